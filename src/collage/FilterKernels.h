#pragma once
// The row kernels of the four filters.
//
// Each kernel has a scalar reference (`...Scalar`) and a variant without the
// suffix that gives the same pixels, bit for bit, written once with Highway
// and compiled for every SIMD target of the processor family (SSSE3, SSE4,
// AVX2 and AVX-512 on x86-64, NEON and SVE on ARM, portable code elsewhere);
// the best target the running processor has is chosen at the first call.
// The arithmetic is integer throughout, so every target agrees exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::collage::kernels {

// Per-channel offsets added to the luma by `sep`, in levels (-255..255).
struct SepiaOffsets {
    int red = 0, green = 0, blue = 0;
};

// The outline's line by gradient g (0..2040), in 16-bit fixed point:
// darkness d = clamp((16 g - origin) * slope >> 16, 0, 255), grey 255 - d;
// slope is 4096 times the darkness per gradient unit (0..32767), origin
// 16 times the gradient where the line starts, less half a level (0..32640).
struct OutlineLine {
    std::int16_t slope = 0;
    std::int16_t origin = 0;
};

// The shift of `bal` per channel (0 red, 1 green, 2 blue) at full weight of
// the shadows, midtones and highlights, in eighths of a level, each held to
// -kBalanceLimit..kBalanceLimit (255 levels).
struct BalanceShifts {
    static constexpr int kBalanceLimit = 2040;
    std::array<int, 3> shadows{}, midtones{}, highlights{};
};

// Each colour channel v: clamp(((2v - 255) * factor >> 9) + 128);
// factor is -32768..32767.
void contrastRowScalar(Pixel* row, int width, int factor);
void contrastRow(Pixel* row, int width, int factor);

// The luma Y = (77 R + 150 G + 29 B + 128) >> 8, then each channel
// clamp(Y + offset).
void sepiaRowScalar(Pixel* row, int width, SepiaOffsets offsets);
void sepiaRow(Pixel* row, int width, SepiaOffsets offsets);

// The luma as `sep` computes it, one byte per pixel.
void lumaRowScalar(const Pixel* row, int width, std::uint8_t* luma);
void lumaRow(const Pixel* row, int width, std::uint8_t* luma);

// One row of the outline: g = |Gx| + |Gy| of the 3 x 3 Sobel pair from the
// luma of the rows above, at and below it (each padded with one repeated
// pixel at both ends, index 0 and width + 1), turned into a grey by the line;
// `out` keeps its alpha bytes.
void edgeRowScalar(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
                   OutlineLine line, Pixel* out);
void edgeRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width, OutlineLine line,
             Pixel* out);

// Each channel v (0..255) is read as u = w / 256 with w = v + (v >> 7)
// (white is 256) and moves by s (1 - u)^2 + m 2u(1 - u) + h u^2, rounded and
// clamped, evaluated by Horner's rule as s + u (b + u c) with b = 2 (m - s)
// and c = s - 2m + h, in 16 bits with rounded products of 15 fractional
// bits, q(x, y) = (x y + 2^14) >> 15, and u as u14 = 64 w:
//     v + ((s + q(2b + q(4c, u14), u14) + 4) >> 3).
void balanceRowScalar(Pixel* row, int width, const BalanceShifts& shifts);
void balanceRow(Pixel* row, int width, const BalanceShifts& shifts);

// Not a filter: `Image::copyFrom` onto an opaque image. Each of `height` rows
// of `width` words (strides in words) is copied with its alpha byte set to 0xFF.
void opaqueCopyScalar(const Pixel* from, std::ptrdiff_t fromStride, Pixel* to, std::ptrdiff_t toStride, int width,
                      int height);
void opaqueCopy(const Pixel* from, std::ptrdiff_t fromStride, Pixel* to, std::ptrdiff_t toStride, int width,
                int height);

// Not a filter either: `count` words set to `value` (a new image's fill).
void fillScalar(Pixel* to, std::size_t count, Pixel value);
void fill(Pixel* to, std::size_t count, Pixel value);

// The SIMD targets this build holds, best first, for the tests that compare
// each of them with the scalar references.
struct Target {
    std::int64_t id = 0;
    std::string name;
    bool runsHere = false;  // the processor has it
};
std::vector<Target> compiledTargets();

// Makes the fast kernels use only `target` (0: the best the processor has
// again), and the target they use now.
void useOnly(std::int64_t target);
std::int64_t activeTarget();

}  // namespace vantor::collage::kernels
