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

// What compresses the filtered rows: libdeflate at a level, or zlib with
// run-length matches only (Z_RLE: one pass, no match search).
enum class PngDeflater { Libdeflate, ZlibRle };

// The defaults are the measured choice for collages (bench/qt): Paeth rows,
// libdeflate level 1. Against libpng at zlib level 6 on the 411 x 2132 canvas
// they are 3 to 18 times faster at 1.0 to 1.12 times the size; run-length is
// faster still but up to 1.5 times larger on the filtered styles.
struct PngOptions {
    PngDeflater deflater = PngDeflater::Libdeflate;
    int level = 1;  // libdeflate: 1 (fastest) to 12 (smallest); unused by run-length
    PngFilter filter = PngFilter::Paeth;
};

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
