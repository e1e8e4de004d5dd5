#pragma once
// PNG reading and writing for the collage tests (the library itself does no I/O).

#include <string>

#include "collage/Image.h"

namespace vantor::collage::testing {

// Decodes a PNG into an image with alpha; a null image when the file cannot be read.
Image readPng(const std::string& path);

// Writes an image as an 8-bit RGBA PNG; false on failure.
bool writePng(const std::string& path, const Image& image);

}  // namespace vantor::collage::testing
