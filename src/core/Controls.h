#pragma once
// Names and colours of the screen's controls that the logic drives, as tables.
#include <array>
#include <string_view>

namespace vantor::core {

inline constexpr std::string_view kHighlight = "#0095FF";  // rec label of a pressed or selected control
inline constexpr std::string_view kPlain = "#FFFFFF";      // rec label otherwise
inline constexpr std::string_view kIdleText = "#000000";   // list entries accept presses
inline constexpr std::string_view kBusyText = "#C3C3C3";   // a run is busy

// One list entry: its size, its control and its rec label.
struct ListEntry {
    int size;
    std::string_view control;
    std::string_view rec;
};
inline constexpr std::array<ListEntry, 4> kListEntries{{
    {10, "top10", "rec10"},
    {25, "top25", "rec25"},
    {50, "top50", "rec50"},
    {100, "top100", "rec100"},
}};

// Buttons with press feedback and their rec labels (the list entries are above).
struct PressFeedback {
    std::string_view control;
    std::string_view rec;
};
inline constexpr std::array<PressFeedback, 11> kButtons{{
    {"moreButton", "morerec"},
    {"styleButton", "stylerec"},
    {"gridButton", "gridrec"},
    {"saveButton", "saverec"},
    {"shareButton", "sharerec"},
    {"aboutButton", "aboutrec"},
    {"appButton", "apprec"},
    {"rateButton", "raterec"},
    {"signButton", "signrec"},
    {"tipsButton", "tipsrec"},
    {"hiddenButton", "hiddenrec"},
}};

inline constexpr std::array<std::string_view, 11> kStyleRecs{"style1rec", "style2rec",  "style3rec", "style4rec",
                                                             "style5rec", "style6rec",  "style7rec", "style8rec",
                                                             "style9rec", "style10rec", "style11rec"};
inline constexpr std::array<std::string_view, 4> kGridRecs{"grid1rec", "grid2rec", "grid3rec", "grid4rec"};
inline constexpr std::array<std::string_view, 3> kTagRecs{"tag1rec", "tag2rec", "tag3rec"};

// The controls whose text size follows the width of `huh`.
inline constexpr std::array<std::string_view, 35> kFontSized{
    "top10",      "top25",       "top50",      "top100",     "moreButton", "gridButton",  "styleButton",
    "saveButton", "shareButton", "tipsButton", "rateButton", "appButton",  "aboutButton", "signButton",
    "tipHeader",  "tipText",     "style1",     "style2",     "style3",     "style4",      "style5",
    "style6",     "style7",      "style8",     "style9",     "style10",    "style11",     "grid1",
    "grid2",      "grid3",       "grid4",      "tag1",       "tag2",       "tag3",        "hiddenButton"};

}  // namespace vantor::core
