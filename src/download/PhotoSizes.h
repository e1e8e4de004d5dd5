#pragma once
// The side length at which each photo is requested: the side of its slot in the layout table, so
// that every photo arrives at the exact size of its tile.
#include <string>

namespace vantor::download {

// Side length in pixels of photo `index` (0..99) in a layout, for a collage at `scale`
// (1: the layout table's pixels).
int photoSide(int layout, int index, int scale = 1);

// The request suffix, "?sz=" and the side length: "?sz=200".
std::string sizeSuffix(int layout, int index, int scale = 1);

}  // namespace vantor::download
