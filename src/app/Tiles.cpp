/*
 * Turns the app state into tiles: one per place of the layout, numbered from 1, with its square in
 * canvas pixels and a label. The slot index ties the geometry from collage to the person at the
 * same index in the state's lists. Places past the last person come back as empty ones, without an
 * id or action.
 */
#include "app/Tiles.h"

#include <cmath>
#include <string_view>

#include "collage/Layouts.h"

namespace vantor::app {
namespace {

// The tiles' texts.
constexpr std::string_view kPlaceSeparator = ". ";
constexpr std::string_view kEmptyPlace = "Empty place";
constexpr std::string_view kPhotoMissing = " (photo could not be loaded)";
constexpr std::string_view kHide = "Hide ";

}  // namespace

std::vector<platform::Tile> collageTiles(const core::AppState& state, int layout, int listSize, int scale,
                                         double headerSize)
{
    std::vector<platform::Tile> tiles;
    const int top = static_cast<int>(std::lround(headerSize));
    for (int slot = 0; slot < listSize; ++slot) {
        const int side = collage::slotSide(layout, slot, scale);
        // A side of zero or less ends the list, so fewer than listSize tiles can come back.
        if (side <= 0) break;
        const collage::Point origin = collage::slotOrigin(layout, slot, scale);
        platform::Tile tile;
        tile.place = slot + 1;
        tile.x = origin.x;
        tile.y = top + origin.y;
        tile.side = side;
        tile.label = std::to_string(tile.place);
        tile.label += kPlaceSeparator;
        const auto i = static_cast<std::size_t>(slot);
        // myIDs decides whether a place is taken. myList must be at least as long, while a missing
        // myFailed entry counts as not failed.
        if (i < state.myIDs.size()) {
            const std::string& name = state.myList[i].empty() ? state.myIDs[i] : state.myList[i];
            tile.kind = i < state.myFailed.size() && state.myFailed[i] ? platform::Tile::Kind::Failed
                                                                       : platform::Tile::Kind::Person;
            tile.id = state.myIDs[i];
            tile.label += name;
            if (tile.kind == platform::Tile::Kind::Failed) tile.label += kPhotoMissing;
            tile.action = std::string(kHide) + name;
        } else {
            tile.label += kEmptyPlace;
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

}  // namespace vantor::app
