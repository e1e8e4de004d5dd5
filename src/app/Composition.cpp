#include "app/Composition.h"

namespace vantor::app {
namespace {
constexpr std::size_t kPositions = 100;
}

collage::Image placeholderTile()
{
    return collage::Image::filled(1, 1, true, 0x00000000);
}

void Composition::buildIt()
{
    core::AppState& s = c_.state;
    if (s.myImages.size() < kPositions) {
        const collage::Image placeholder = placeholderTile();
        // Every position shares one placeholder: tiles are only read by the compositor.
        s.myImages.resize(kPositions, placeholder);
    }

    s.canClose = true;
    if (window_.isVisible()) window_.playOut();

    collage::Build build = compose_(s.myImages, s.theStyle, s.theGrid, s.maxPerson);
    s.headerSize = build.headerSize;
    s.footerSize = build.footerSize;
    s.theHeader = build.theHeader;
    s.theFooter = build.theFooter;
    s.imageFilters = build.imageFilters;

    s.shownCollage = build.canvas;
    c_.platform.screen.setImage("theImage", s.shownCollage);

    s.imageReady = true;
    const bool endsRun = !s.isThisEnabled;
    run_.unlockEntries();
    if (endsRun) c_.platform.runs.runEnded({platform::RunEnd::Outcome::CollageShown, std::nullopt, s.photosFailed});

    if (afterShown_) afterShown_();
}

}  // namespace vantor::app
