#pragma once
// `buildIt` and the frame around the compositor: fill the photo list, compose, show, end the run.
#include <functional>

#include "core/Context.h"
#include "core/MessageWindow.h"
#include "core/Run.h"
#include "collage/Compose.h"

namespace vantor::app {

// Hands the photos to the compositor and shows the canvas.
class Composition {
public:
    using ComposeFn =
        std::function<collage::Build(std::span<const collage::Image>, int style, int layout, int listSize, int scale)>;

    Composition(core::Context context, core::MessageWindow& window, core::Run& run, ComposeFn compose)
        : c_(context), window_(window), run_(run), compose_(std::move(compose))
    {
    }

    // Runs once the collage is on screen: a quiet moment for notices that must not disturb a run.
    void setAfterShown(std::function<void()> afterShown) { afterShown_ = std::move(afterShown); }

    void buildIt();
    // The collage on screen as composed at `scale`: the shown canvas itself when it is at that
    // scale, else the same photos, style, layout and list size composed again (a view that needs
    // more pixels than the saved scale shows a larger one). Null while none is shown.
    collage::Image collageAt(int scale);
    // Small pictures of each entry of the style panel (the current layout in every style) or of
    // the layout panel (the current style in every layout), from the photos of the collage on
    // screen or, before one, from demo tiles; each set as the image "<entry>preview" ("style3preview").
    void previewStyles();
    void previewLayouts();

private:
    void preview(std::string_view series, int count, bool byStyle);

    core::Context c_;
    core::MessageWindow& window_;
    core::Run& run_;
    ComposeFn compose_;
    std::function<void()> afterShown_;
};

}  // namespace vantor::app
