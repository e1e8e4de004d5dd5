#pragma once
// The side length at which each photo is requested: the side of its slot in the layout table, so
// that every photo arrives at the exact size of its tile.
#include <string>

namespace vantor::download {

// Side length in pixels of photo `index` (0..99) in layout 1..4.
int photoSide(int layout, int index);

// The request suffix, "?sz=" and the side length: "?sz=200".
std::string sizeSuffix(int layout, int index);

}  // namespace vantor::download
