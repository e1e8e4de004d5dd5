/*
 * Turns the run's photos into a collage through the compose function given at construction.
 * buildIt stores the result in the shared state, puts canvas and tiles on screen and then ends the
 * run. collageAt and the previews compose from the same source but leave the shown collage and its
 * recorded scale alone. They also release the photos themselves once they are done with them.
 */
#include "app/Composition.h"

#include <array>

#include "app/Tiles.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"
#include "core/Controls.h"

namespace vantor::app {

void Composition::buildIt()
{
    const core::AppState& s = c_.state;
    const std::vector<collage::Image>& photos = run_.photosToCompose();
    if (window_.isVisible()) window_.playOut();

    // Read once, so that the canvas, the recorded shownScale and the tiles all agree on the same
    // scale.
    const int scale = s.composedScale();
    collage::Build build = compose_(photos, s.theStyle, s.theGrid, s.maxPerson, scale);
    c_.state.headerSize = build.headerSize;
    c_.state.footerSize = build.footerSize;
    c_.state.theHeader = build.theHeader;
    c_.state.theFooter = build.theFooter;
    c_.state.imageFilters = build.imageFilters;
    c_.state.shownCollage = build.canvas;
    // Must change together with shownCollage: collageAt compares against it to decide whether that
    // canvas can be returned as it is.
    c_.state.shownScale = scale;
    c_.platform.screen.setImage("theImage", c_.state.shownCollage);
    const std::vector<platform::Tile> tiles = collageTiles(s, s.theGrid, s.maxPerson, scale, build.headerSize);
    c_.platform.screen.setTiles("theImage", tiles);
    run_.composed();

    // The callback is optional, and calling an empty std::function would throw. It comes last,
    // after the run has been told it is composed.
    if (afterShown_) afterShown_();
}

collage::Image Composition::collageAt(int scale)
{
    const core::AppState& s = c_.state;
    if (!s.imageReady) return {};
    if (scale == s.shownScale) return s.shownCollage;
    collage::Image canvas = compose_(run_.photosToCompose(), s.theStyle, s.theGrid, s.maxPerson, scale).canvas;
    // Only after composing, which still reads the photos.
    run_.letPhotosGo();
    return canvas;
}

namespace {

constexpr int kPreviewWidth = 120;  // pixels of a preview picture
// Also the number of demo colours and the list size passed to the compositor, so these three stay
// equal.
constexpr int kPreviewList = 10;    // the people a preview shows
// The demo people before any collage: one colour each.
constexpr std::array<collage::Pixel, kPreviewList> kDemoColours{0xFFD0B060u, 0xFFC09050u, 0xFF6070C0u, 0xFF8060C0u,
                                                                0xFFC08050u, 0xFF4080C0u, 0xFF40B0A0u, 0xFFC05050u,
                                                                0xFF60B050u, 0xFFA050C0u};

}  // namespace

void Composition::previewStyles()
{
    preview(core::kStyleSeries, collage::styleCount(), true);
}

void Composition::previewLayouts()
{
    preview(core::kGridSeries, collage::layoutCount(), false);
}

void Composition::preview(std::string_view series, int count, bool byStyle)
{
    const core::AppState& s = c_.state;
    std::vector<collage::Image> photos;
    if (s.imageReady && !s.myImages.empty()) {
        const std::vector<collage::Image>& all = run_.photosToCompose();
        photos.assign(all.begin(), all.begin() + kPreviewList);
        run_.letPhotosGo();  // the previews hold their ten
    } else {
        for (const collage::Pixel colour : kDemoColours)
            photos.push_back(collage::Image::filled(100, 100, false, colour));
    }
    for (int n = 1; n <= count; ++n) {
        // Only one of the two choices varies: entry 3 of the style panel is style 3 in the current
        // layout, entry 3 of the layout panel is the current style in layout 3.
        const collage::Build build =
            compose_(photos, byStyle ? n : s.theStyle, byStyle ? s.theGrid : n, kPreviewList, 1);
        if (build.canvas.isNull()) continue;
        // Keeps the proportions. Multiplying first matters in integer arithmetic: a 600 by 900
        // canvas gives 900 * 120 / 600 = 180, whereas 120 / 600 would already be 0.
        const int height = build.canvas.height() * kPreviewWidth / build.canvas.width();
        c_.platform.screen.setImage(core::seriesControl(series, n) + "preview",
                                    collage::areaScaled(build.canvas, kPreviewWidth, height));
    }
}

}  // namespace vantor::app
