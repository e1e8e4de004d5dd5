#pragma once
// Test tiles and art: solid colours at the photo sizes the downloader requests.

#include <string>
#include <vector>

#include "collage/Compose.h"
#include "collage/Image.h"

namespace vantor::collage::testing {

// A distinct opaque colour for tile i.
Pixel tileColour(int i);

// The side the downloader requests for photo i of a layout (1 Tall .. 4 Big).
int requestedSide(int layout, int i);

// 100 solid tiles of a layout at their requested sides (times `scale`).
std::vector<Image> solidTiles(int layout, int scale = 1);

// 100 face-like avatar tiles of a layout at their requested sides, for pictures a person looks at.
std::vector<Image> avatarTiles(int layout);

// Every catalogue picture at every scale (collage::artKey) at its expected size, one solid colour
// each name, the same at every scale.
ArtCatalog solidArt();
Pixel artColour(const std::string& name);

}  // namespace vantor::collage::testing
