#pragma once
// Who is who in the collage: the places of a composed collage with what each shows.
#include <vector>

#include "core/AppState.h"
#include "platform/Screen.h"

namespace vantor::app {

// The places 1..listSize of `layout` below a header band of `headerSize`, each named by its place
// and the person's display name, or as an empty place or a photo that could not be loaded.
std::vector<platform::Tile> collageTiles(const core::AppState& state, int layout, int listSize, double headerSize);

}  // namespace vantor::app
