#pragma once
// Names and colours of the screen's controls that the logic drives, as tables.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::core {

inline constexpr std::string_view kHighlight = "#0095FF";  // rec label of a pressed or selected control
inline constexpr std::string_view kPlain = "#FFFFFF";      // rec label otherwise
inline constexpr std::string_view kIdleText = "#000000";   // list entries accept presses
inline constexpr std::string_view kBusyText = "#C3C3C3";   // a run is busy

// One list entry: its size, its control and its rec label ("top25", "rec25"), one per list size
// of the layout tables (collage::kListSizes).
struct ListEntry {
    int size;
    std::string control;
    std::string rec;
    std::string caption;  // "Top 25", also its accessible name
};
const std::vector<ListEntry>& listEntries();

// The numbered series of entries: the style, layout and share-format panels. Entry n of a series
// is the control prefix + n ("style3"), its rec label that name + "rec" ("style3rec").
inline constexpr std::string_view kStyleSeries = "style";
inline constexpr std::string_view kGridSeries = "grid";
inline constexpr std::string_view kTagSeries = "tag";
inline constexpr std::string_view kScaleSeries = "scale";  // the scale of a saved or shared collage
std::string seriesControl(std::string_view series, int n);
std::string seriesRec(std::string_view series, int n);
// The number of `control` in `series` ("style3" -> 3), or 0 when it is not of the series.
int seriesNumber(std::string_view series, std::string_view control);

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

}  // namespace vantor::core
