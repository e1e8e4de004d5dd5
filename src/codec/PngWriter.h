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

// Pictures of up to this many pixels are compressed as one stream by libdeflate, on the calling
// thread: every 1x collage (the largest, the Big layout's Top 100 in the Keep Calm style, is
// 411 x 2132 = 876 252 pixels), so their files stay what they were byte for byte.
inline constexpr std::size_t kWholePixels = 1'000'000;

// A larger picture (a 2x or 3x collage: up to 1233 x 6396) is cut into bands of rows,
// compressed at zlib's fastest level on up to kMaxBandThreads threads at once and joined into one
// stream, each band primed with the 32 KiB before it. For the 3x Big Top 100 (1233 x 5502) one
// stream by libdeflate took 60 ms; bands of 2 MiB 36 to 40 ms on a busy shared machine, 14 of them
// on the calling thread, at 1.05 times the size (bench/qt, BM_VantorDefault with
// VANTOR_BENCH_CANVAS). The number of bands is a multiple of kMaxBandThreads, the fewest that keeps
// each within kBandBytes of scanlines, so every thread has an equal share of every round and a
// busy core holds up only a small band: against bands of 2 MiB (5 for the 2x Showcase, 822 x 3422,
// 10 for the 3x, 12 for the 3x Big in style 10), 20.9 -> 8 to 9 ms, 27.9 -> 13 ms and
// 30.1 -> 15 ms, at 0.999 to 1.003 times the size. The threads end before the call returns.
inline constexpr std::size_t kBandBytes = std::size_t{512} << 10;
inline constexpr unsigned kMaxBandThreads = 8;

// The rows in each band of a width x height picture (the last band may have fewer): depends on
// the picture alone, so the bytes written do not depend on the number of threads.
int bandRows(int width, int height, bool alpha);

// Encodes an image as an 8-bit PNG: RGB when it has no alpha, else RGBA
// (non-premultiplied, as stored), in one IDAT, on up to as many threads as the processor has
// cores (kMaxBandThreads at most). Empty on a null image or when memory runs out.
std::vector<std::uint8_t> encodePng(const collage::Image& image);
// The same on up to `threads` threads (at least the calling one): the same bytes for any number.
std::vector<std::uint8_t> encodePng(const collage::Image& image, unsigned threads);

// ---- The pieces of an encoding, shared with the benchmark's other encoders ----

// One row of 0xAARRGGBB words as PNG bytes: R, G, B (and A).
void unpackRow(const collage::Pixel* pixels, int width, bool alpha, std::uint8_t* out);

// The Paeth residuals of `n` bytes of `row` against `prior` (all zero above the first row),
// `bpp` bytes per pixel.
void paethRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp, std::uint8_t* out);

// A whole PNG file around one IDAT chunk of zlib-compressed scanlines.
std::vector<std::uint8_t> pngFile(int width, int height, bool alpha, std::span<const std::uint8_t> idat);

}  // namespace vantor::codec
