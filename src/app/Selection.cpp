/*
 * Carries out a choice of style or layout: highlight it, put it in the shared state, store it.
 * Numbers start at 1. A new style leads to composing again, a new layout to the downloader's
 * restart, while restore only brings back state and highlights.
 */
#include "app/Selection.h"

#include <string>

#include "core/Controls.h"

namespace vantor::app {

// Compares with each number's own decimal text, so for 1 to 4 "3" is accepted, but "03", "3 " and
// "5" give nothing.
std::optional<int> storedChoice(const std::optional<std::string>& text, int first, int last)
{
    if (!text) return std::nullopt;
    for (int n = first; n <= last; ++n) {
        if (*text == std::to_string(n)) return n;
    }
    return std::nullopt;
}

void Selection::markStyle(int n)
{
    // Entry i stands for number i + 1: n = 3 highlights index 2 and resets the others.
    for (std::size_t i = 0; i < core::kStyleRecs.size(); ++i) {
        c_.platform.screen.setBackgroundColor(core::kStyleRecs[i],
                                              static_cast<int>(i) + 1 == n ? core::kHighlight : core::kPlain);
    }
}

void Selection::markGrid(int n)
{
    for (std::size_t i = 0; i < core::kGridRecs.size(); ++i) {
        c_.platform.screen.setBackgroundColor(core::kGridRecs[i],
                                              static_cast<int>(i) + 1 == n ? core::kHighlight : core::kPlain);
    }
}

void Selection::styleChosen(int n)
{
    if (n < 1 || n > static_cast<int>(core::kStyleRecs.size())) return;
    markStyle(n);
    c_.state.theStyle = n;
    c_.platform.settings.write("style", std::to_string(n));
    c_.platform.settings.flush();
    if (c_.state.imageReady) composition_.buildIt();
}

void Selection::gridChosen(int n)
{
    if (n < 1 || n > static_cast<int>(core::kGridRecs.size())) return;
    markGrid(n);
    // Pressing the current layout again stops here, without a write or a restart.
    if (c_.state.theGrid == n) return;
    c_.state.theGrid = n;
    c_.platform.settings.write("grid", std::to_string(n));
    c_.platform.settings.flush();
    downloader_.layoutRestart();  // only after a finished download
}

void Selection::restore()
{
    if (const auto style = storedChoice(c_.platform.settings.read("style"), 1, 11)) {
        c_.state.theStyle = *style;
        markStyle(*style);
    }
    if (const auto grid = storedChoice(c_.platform.settings.read("grid"), 1, 4)) {
        c_.state.theGrid = *grid;
        markGrid(*grid);
    }
}

}  // namespace vantor::app
