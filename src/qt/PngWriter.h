#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::qt {

// The per-row PNG filter. Adaptive picks, for each row, the filter whose
// output has the smallest sum of magnitudes (what libpng does by default).
enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive };

struct PngOptions {
    int level = 4;                        // libdeflate level, 1 (fastest) to 12 (smallest)
    PngFilter filter = PngFilter::Paeth;  // the choice measured on real collages (bench/qt)
};

// Encodes an image as an 8-bit PNG: RGB when it has no alpha, else RGBA
// (non-premultiplied, as stored). Compressed with libdeflate in one IDAT.
// Empty on a null image.
std::vector<std::uint8_t> encodePng(const collage::Image& image, const PngOptions& options = {});

// Writes the PNG to `path` atomically (a temporary file renamed over the
// target), so a failed write never leaves half a picture. Returns what went
// wrong, or nothing when the file is written.
std::optional<std::string> writePng(const collage::Image& image, const std::string& path,
                                    const PngOptions& options = {});

}  // namespace vantor::qt
