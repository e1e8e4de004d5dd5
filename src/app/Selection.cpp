#include "app/Selection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "collage/Layouts.h"
#include "collage/Styles.h"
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

namespace {

// One rec label of a series' `count` shows kHighlight, the others kPlain.
void mark(platform::Screen& screen, std::string_view series, int count, int chosen)
{
    for (int i = 1; i <= count; ++i)
        screen.setBackgroundColor(core::seriesRec(series, i), i == chosen ? core::kHighlight : core::kPlain);
}

}  // namespace

void Selection::markStyle(int n)
{
    mark(c_.platform.screen, core::kStyleSeries, collage::styleCount(), n);
}

void Selection::markGrid(int n)
{
    mark(c_.platform.screen, core::kGridSeries, collage::layoutCount(), n);
}

void Selection::styleChosen(int n)
{
    if (n < 1 || n > collage::styleCount()) return;
    markStyle(n);
    c_.state.theStyle = n;
    c_.platform.settings.write("style", std::to_string(n));
    c_.platform.settings.flush();
    if (c_.state.imageReady) composition_.buildIt();
}

void Selection::gridChosen(int n)
{
    if (n < 1 || n > collage::layoutCount()) return;
    markGrid(n);
    if (c_.state.theGrid == n) return;
    c_.state.theGrid = n;
    c_.platform.settings.write("grid", std::to_string(n));
    c_.platform.settings.flush();
    downloader_.layoutRestart();  // only after a finished download
}

void Selection::markScale(int n)
{
    mark(c_.platform.screen, core::kScaleSeries, collage::kMaxScale, n);
}

void Selection::useScale(int n)
{
    if (n < 1 || n > collage::kMaxScale) return;
    markScale(n);
    if (c_.state.theScale == n) return;
    const int composed = c_.state.composedScale();
    c_.state.theScale = n;
    // Photos of other sides for a collage composed at another scale; the same collage when the
    // view's need decides it.
    if (c_.state.composedScale() != composed) downloader_.layoutRestart();  // only after a finished download
}

int viewScaleFor(int devicePixels)
{
    if (devicePixels <= 0) return 0;
    const double perPixel = static_cast<double>(devicePixels) / collage::kCanvasWidth;
    return std::clamp(static_cast<int>(std::ceil(perPixel - kViewScaleSlack)), 1, collage::kMaxScale);
}

void Selection::viewPixels(int devicePixels)
{
    const int needed = viewScaleFor(devicePixels);
    if (needed == c_.state.viewScale) return;
    c_.state.viewScale = needed;
    // A collage on screen with fewer pixels than the view now needs is composed again at once from
    // its photos; the photos of the next download come at the new sides. A view that needs fewer
    // keeps the larger collage, drawn smaller.
    if (c_.state.imageReady && c_.state.composedScale() > c_.state.shownScale) composition_.buildIt();
}

void Selection::scaleChosen(int n)
{
    if (n < 1 || n > collage::kMaxScale) return;
    c_.platform.settings.write("scale", std::to_string(n));
    c_.platform.settings.flush();
    useScale(n);
}

void Selection::restore()
{
    if (const auto style = storedChoice(c_.platform.settings.read("style"), 1, collage::styleCount())) {
        c_.state.theStyle = *style;
        markStyle(*style);
    }
    if (const auto grid = storedChoice(c_.platform.settings.read("grid"), 1, collage::layoutCount())) {
        c_.state.theGrid = *grid;
        markGrid(*grid);
    }
    // A screen that offers the choice starts at the stored one, else at its own; the command
    // line's is 1 unless it says otherwise.
    if (const int preferred = c_.platform.screen.preferredScale(); preferred > 0) {
        const int last = collage::kMaxScale;
        c_.state.theScale =
            storedChoice(c_.platform.settings.read("scale"), 1, last).value_or(std::clamp(preferred, 1, last));
        markScale(c_.state.theScale);
    }
}

}  // namespace vantor::app
