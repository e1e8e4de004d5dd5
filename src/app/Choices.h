#pragma once
// The screen's numbered series of entries as one list, each read from its own table: the styles
// (collage/Styles.cpp), the layouts (collage/Layouts.cpp) and the share formats
// (output/ShareText.cpp). The dispatch of their clicks, the front ends' panels, captions,
// accessible names and the command line's ranges and help all come from here.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::app {

struct Series {
    std::string_view prefix;                  // entry n is the control prefix + n, its rec label that + "rec"
    std::string_view panel;                   // the group that holds the entries
    std::vector<std::string_view> captions;   // entry n's caption at n - 1 (its accessible name too)
    std::vector<std::string_view> summaries;  // the command line's few words for entry n
    int count() const { return static_cast<int>(captions.size()); }
};

const Series& styleSeries();
const Series& layoutSeries();
const Series& shareSeries();
// The scales of a saved or shared collage, 1 to collage::kMaxScale ("2×"), a row of the layout panel.
const Series& scaleSeries();
// The four, in the order of their panels.
std::span<const Series* const> allSeries();

// The overlays that start hidden, on every front end: the message window, the More menu, the
// Hidden People panel and the panels of the series.
const std::vector<std::string>& hiddenAtLaunch();

// The controls whose text size follows the width of `huh`: the list entries, the buttons, the
// message window's texts and every entry of the series.
const std::vector<std::string>& fontSizedControls();

}  // namespace vantor::app
