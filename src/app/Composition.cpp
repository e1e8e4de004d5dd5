#include "app/Composition.h"

#include "app/Tiles.h"

namespace vantor::app {

void Composition::buildIt()
{
    const core::AppState& s = c_.state;
    const std::vector<collage::Image>& photos = run_.photosToCompose();
    if (window_.isVisible()) window_.playOut();

    collage::Build build = compose_(photos, s.theStyle, s.theGrid, s.maxPerson, s.theScale);
    c_.state.headerSize = build.headerSize;
    c_.state.footerSize = build.footerSize;
    c_.state.theHeader = build.theHeader;
    c_.state.theFooter = build.theFooter;
    c_.state.imageFilters = build.imageFilters;
    c_.state.shownCollage = build.canvas;
    c_.platform.screen.setImage("theImage", c_.state.shownCollage);
    const std::vector<platform::Tile> tiles = collageTiles(s, s.theGrid, s.maxPerson, s.theScale, build.headerSize);
    c_.platform.screen.setTiles("theImage", tiles);
    run_.composed();

    if (afterShown_) afterShown_();
}

}  // namespace vantor::app
