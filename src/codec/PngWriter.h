#pragma once
// The PNG writer of the app: every collage, gallery picture and shared file is written one way,
// the measured choice for collages (bench/qt, which also holds the other filters and compressors
// it was measured against): rows unfiltered for drawn art, Paeth for photographs, compressed by
// libdeflate at its fastest level. Against libpng at zlib level 6 on the 411 x 2132 canvas, about
// 3 times faster on drawn art (the demo people) and 10 to 15 times on photographs, at 0.85 to 1.11
// times the size.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::codec {

// The two row filters the app writes with (their PNG filter type bytes).
enum class PngFilter : std::uint8_t { None = 0, Paeth = 4 };

// The share of pixels equal to their left neighbour from which a picture counts as flat and
// goes unfiltered (drawn collages measure above 0.9, photographic ones below 0.35).
inline constexpr double kFlatShare = 0.75;

// The filter for a picture: None when it is flat, Paeth otherwise.
PngFilter chooseFilter(const collage::Image& image);

// Encodes an image as an 8-bit PNG: RGB when it has no alpha, else RGBA
// (non-premultiplied, as stored), in one IDAT.
// Empty on a null image.
std::vector<std::uint8_t> encodePng(const collage::Image& image);

// ---- The pieces of an encoding, shared with the benchmark's other encoders ----

// One row of 0xAARRGGBB words as PNG bytes: R, G, B (and A).
void unpackRow(const collage::Pixel* pixels, int width, bool alpha, std::uint8_t* out);

// The Paeth residuals of `n` bytes of `row` against `prior` (all zero above the first row),
// `bpp` bytes per pixel.
void paethRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp, std::uint8_t* out);

// A whole PNG file around one IDAT chunk of zlib-compressed scanlines.
std::vector<std::uint8_t> pngFile(int width, int height, bool alpha, std::span<const std::uint8_t> idat);

}  // namespace vantor::codec
