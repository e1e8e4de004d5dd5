#pragma once
// Who is who in the collage: the places of a composed collage with what each shows.
#include <vector>

#include "core/AppState.h"
#include "platform/Screen.h"

namespace vantor::app {

// The places 1..listSize of `layout` at `scale` below a header band of `headerSize` (canvas pixels),
// each named by its place and the person's display name, or as an empty place or a photo that
// could not be loaded.
std::vector<platform::Tile> collageTiles(const core::AppState& state, int layout, int listSize, int scale,
                                         double headerSize);

}  // namespace vantor::app
