#pragma once
// Writes the app's PNGs to files (the encoding is codec/PngWriter's).
#include <optional>
#include <string>

#include "collage/Image.h"

namespace vantor::qt {

// Writes the PNG to `path` atomically (a temporary file renamed over the
// target), so a failed write never leaves half a picture. Returns what went
// wrong, or nothing when the file is written.
std::optional<std::string> writePng(const collage::Image& image, const std::string& path);

}  // namespace vantor::qt
