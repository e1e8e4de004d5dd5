#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::qt {

// The row filter. Adaptive picks, for each row, the filter whose output has
// the smallest sum of magnitudes (what libpng does by default). Auto looks at
// the picture first: a flat one (drawn art: most pixels equal to their left
// neighbour) goes unfiltered, anything photographic through Paeth.
enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive, Auto };

// What compresses the filtered rows: libdeflate at a level, zlib at level 1,
// or zlib with run-length matches only (Z_RLE: one pass, no match search).
enum class PngDeflater { Libdeflate, Zlib, ZlibRle };

// The defaults are the measured choice for collages (bench/qt): against libpng
// at zlib level 6 on the 411 x 2132 canvas, about 3 times faster on drawn art
// (the demo people) and 10 to 15 times on photographs, at 0.85 to 1.11 times
// the size.
struct PngOptions {
    PngDeflater deflater = PngDeflater::Libdeflate;
    int level = 1;  // libdeflate: 1 (fastest) to 12 (smallest); unused by the zlib ones
    PngFilter filter = PngFilter::Auto;
};

// The share of pixels equal to their left neighbour from which Auto treats a
// picture as flat (drawn collages measure above 0.9, photographic ones below 0.35).
inline constexpr double kFlatShare = 0.75;

// Encodes an image as an 8-bit PNG: RGB when it has no alpha, else RGBA
// (non-premultiplied, as stored), in one IDAT.
// Empty on a null image.
std::vector<std::uint8_t> encodePng(const collage::Image& image, const PngOptions& options = {});

// Writes the PNG to `path` atomically (a temporary file renamed over the
// target), so a failed write never leaves half a picture. Returns what went
// wrong, or nothing when the file is written.
std::optional<std::string> writePng(const collage::Image& image, const std::string& path,
                                    const PngOptions& options = {});

}  // namespace vantor::qt
