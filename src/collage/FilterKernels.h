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
#include <cstdint>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::collage::kernels {

// Per-channel offsets added to the luma by `sep`, in levels (-255..255).
struct SepiaOffsets {
    int red = 0, green = 0, blue = 0;
};

// The outline's line by gradient g (0..2040): darkness
// d = clamp((g * slope - offset + 2^15) >> 16, 0, 255), grey 255 - d.
// slope is at most 2^20 and offset 0..2^20 * 2040, so g * slope - offset
// stays inside 32 bits.
struct OutlineLine {
    std::int32_t slope = 0;
    std::int32_t offset = 0;
};

// The shift of `bal` per channel (0 red, 1 green, 2 blue) at full weight of
// the shadows, midtones and highlights, in sixteenths of a level, each held
// to -kBalanceLimit..kBalanceLimit.
struct BalanceShifts {
    static constexpr int kBalanceLimit = 32000;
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
void edgeRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
             OutlineLine line, Pixel* out);

// Each channel v (0..255) is read as u = w / 256 with w = v + (v >> 7)
// (white is 256), weighed by (1 - u)^2, 2u(1 - u) and u^2 (they sum to 1
// exactly), and moves by the weighted shifts, rounded and clamped:
//     v + ((s (256 - w)^2 + m 2w(256 - w) + h w^2 + 2^19) >> 20).
void balanceRowScalar(Pixel* row, int width, const BalanceShifts& shifts);
void balanceRow(Pixel* row, int width, const BalanceShifts& shifts);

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
