#pragma once
// The PNG writer of the app: every collage, gallery picture and shared file is written one way,
// the measured choice for collages (bench/qt, which also holds the other filters and compressors
// it was measured against): rows unfiltered for drawn art, Paeth for photographs, compressed by
// libdeflate at its fastest level (a 2x or 3x collage: by igzip's, in bands, below). Against libpng
// at zlib level 6 on the 411 x 2132 canvas, about 3 times faster on drawn art (the demo people) and
// 10 to 15 times on photographs, at 0.85 to 1.11 times the size.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The filter for a picture compressed whole (below): None when it is flat, Paeth otherwise. A
// banded picture is always Paeth-filtered: igzip finds fewer of the long matches of unfiltered
// flat rows than zlib did, and on Paeth rows it writes a drawn 3x collage 0.85 times the size of
// the unfiltered one, as fast.
PngFilter chooseFilter(const collage::Image& image);

// Pictures of up to this many pixels are compressed as one stream by libdeflate, on the calling
// thread: every 1x collage (the largest, the Big layout's Top 100 in the Keep Calm style, is
// 411 x 2132 = 876 252 pixels), so their files stay what they were byte for byte.
inline constexpr std::size_t kWholePixels = 1'000'000;

// A larger picture (a 2x or 3x collage: up to 1233 x 6396) is cut into bands of rows,
// compressed by ISA-L's igzip at level 1 on up to kMaxBandThreads threads at once and joined into
// one stream, each band primed with the 32 KiB before it. Against zlib's level 1, which the bands
// had before (bench/qt, BM_Bands with VANTOR_BENCH_CANVAS, medians on a busy shared machine): the
// 3x Big in style 10 (1233 x 6396, the demo people, drawn art and so unfiltered) 95 -> 31 ms on
// one thread and 15 to 19 -> 6 to 7 ms on 8, at 1.08 times the size (unfiltered rows suit zlib's
// match search better; Paeth-filtered, the same picture takes 0.85 times zlib's unfiltered size);
// the 3x canvas of photo-like tiles (Paeth) 216 -> 66 ms and 32 -> 12 ms, at 0.95 times the size.
// The number of bands is a multiple of kMaxBandThreads, the fewest that keeps each within
// kBandBytes of scanlines, so every thread has an equal share of every round and a busy core holds
// up only a small band. With igzip, bands of 256 KiB, 512 KiB and 1 MiB take the same time within
// the noise (on 8 threads: the 3x Big in style 10 6.6, 7.1 and 6.9 ms, the 3x Showcase 6.0, 5.5
// and 5.8, the 2x Big 3.6, 3.3 and 3.3), bands of 2 MiB longer (7.0, 9.7 and 7.6: fewer rounds of
// longer bands). The threads end before the call returns. igzip picks its code for the processor
// it runs on, so a 2x or 3x file's bytes may differ from one kind of machine to another (an arm64
// build's are not an amd64 one's), never its pixels, and never with the number of threads.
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

// Rows first to last - 1 of `image` as filtered scanlines, each led by its filter type byte, into
// `out` (last - first rows of width * bytes per pixel + 1). Paeth reads the row above `first` itself.
void scanlines(const collage::Image& image, PngFilter filter, int first, int last, std::uint8_t* out);

// What a band is primed with: the DEFLATE window of scanlines before it. And the scanlines are
// filtered and handed to the compressor a few rows at a time, about kBandChunkBytes, while they
// are still in the cache: a band's scanlines are never held whole, so its thread touches no fresh
// pages but those of its output.
inline constexpr std::size_t kBandWindow = std::size_t{32} << 10;
inline constexpr std::size_t kBandChunkBytes = std::size_t{64} << 10;

// The rows of a band's priming and chunks: the scanline's size, the rows before `first` that
// hold kBandWindow (all of them near the top), and the rows of a chunk (at least one).
struct BandPriming {
    std::size_t lineBytes = 0;
    int rows = 0;
    int chunkRows = 0;
};
BandPriming bandPriming(const collage::Image& image, int first);

// One compressed band: raw DEFLATE data that ends on a byte boundary (a sync flush) unless it is
// the last band, which ends the DEFLATE stream, and the Adler-32 of its scanlines.
struct DeflatedBand {
    std::unique_ptr<std::uint8_t[]> deflated;  // only its first `size` bytes are written
    std::size_t size = 0;
    std::uint32_t adler = 1;
    std::size_t rawSize = 0;
    bool ok = false;
};

// Compresses rows first to last - 1 of a picture, primed with the kBandWindow of scanlines before
// them (made again from the rows above, so no band waits for another); `final` for the last band.
using BandDeflater = DeflatedBand (*)(const collage::Image& image, PngFilter filter, int first, int last, bool final);

// The app's band compressor: ISA-L's igzip at level 1.
DeflatedBand igzipBand(const collage::Image& image, PngFilter filter, int first, int last, bool final);

// The whole PNG of a picture cut into bands of bandRows rows, compressed by `deflater` on up to
// `threads` threads at once and joined into one zlib stream (as pigz joins its blocks), straight
// into the file; empty when a band fails. The threads end before the call returns.
std::vector<std::uint8_t> bandedPng(const collage::Image& image, PngFilter filter, unsigned threads,
                                    BandDeflater deflater);

}  // namespace vantor::codec
