#pragma once
// The PNG encoders the app's writer (src/codec/PngWriter.h) was chosen from, kept to compare it
// against: every row filter, libpng's adaptive choice per row, and zlib besides libdeflate.
#include <cstdint>
#include <vector>

#include "codec/PngWriter.h"
#include "collage/Image.h"

namespace vantor::bench {

// The row filter. Adaptive picks, for each row, the filter whose output has the smallest sum of
// magnitudes (what libpng does by default). Auto is the app's choice: None for a flat picture,
// Paeth otherwise.
enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive, Auto };

// What compresses the filtered rows: libdeflate at a level, zlib at level 1, or zlib with
// run-length matches only (Z_RLE: one pass, no match search).
enum class PngDeflater { Libdeflate, Zlib, ZlibRle };

struct PngOptions {
    PngDeflater deflater = PngDeflater::Libdeflate;
    int level = 1;  // libdeflate: 1 (fastest) to 12 (smallest); unused by the zlib ones
    PngFilter filter = PngFilter::Auto;
};

// The picture as a PNG written with `options`; empty on a null image or a failed compression.
std::vector<std::uint8_t> encodePngVariant(const collage::Image& image, const PngOptions& options);

// The band compressor the app's writer had before igzip's (codec::igzipBand): zlib at level 1,
// primed with deflateSetDictionary, each band but the last ended by Z_SYNC_FLUSH. For
// codec::bandedPng.
codec::DeflatedBand zlibBand(const collage::Image& image, codec::PngFilter filter, int first, int last, bool final);

}  // namespace vantor::bench
