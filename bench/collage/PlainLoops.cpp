/*
 * Adjusts contrast, tints to sepia, fills a canvas and copies opaque pixels, all as scalar loops
 * over packed 32-bit pixels with alpha in the top byte. The two filters rewrite a flat run of
 * pixels in place and keep its alpha, working each channel out as a signed int that is clamped
 * before repacking.
 */
#include "PlainLoops.h"

#include <cstdlib>
#include <new>

namespace vantor::bench::plain {
namespace {

inline int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

// A factor of 256 changes nothing: v = 100 gives -55 * 256 >> 9 = -28, and adding 128 returns 100.
// At 384, v = 240 gives 168 + 128 = 296, which clamps to 255.
void contrast(std::uint32_t* pixels, std::size_t count, int factor)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const int r = clampByte((((2 * static_cast<int>((p >> 16) & 0xFF) - 255) * factor) >> 9) + 128);
        const int g = clampByte((((2 * static_cast<int>((p >> 8) & 0xFF) - 255) * factor) >> 9) + 128);
        const int b = clampByte((((2 * static_cast<int>(p & 0xFF) - 255) * factor) >> 9) + 128);
        pixels[i] = (p & 0xFF000000u) | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
                    static_cast<std::uint32_t>(b);
    }
}

void sepia(std::uint32_t* pixels, std::size_t count, int red, int green, int blue)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        // The weights add up to 256 and the 128 rounds to nearest, so white stays 255; only the
        // offsets below can leave the byte range.
        const int y = (77 * static_cast<int>((p >> 16) & 0xFF) + 150 * static_cast<int>((p >> 8) & 0xFF) +
                       29 * static_cast<int>(p & 0xFF) + 128) >>
                      8;
        pixels[i] = (p & 0xFF000000u) | static_cast<std::uint32_t>(clampByte(y + red)) << 16 |
                    static_cast<std::uint32_t>(clampByte(y + green)) << 8 |
                    static_cast<std::uint32_t>(clampByte(y + blue));
    }
}

std::uint32_t* filledCanvas(int width, int height, std::uint32_t argb)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto* pixels = static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t)));
    // Memory comes from malloc, so it must go back through std::free.
    if (!pixels) throw std::bad_alloc();
    for (std::size_t i = 0; i < count; ++i) pixels[i] = argb;
    return pixels;
}

void opaqueCopy(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to, std::ptrdiff_t toStride,
                int width, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) to[y * toStride + x] = from[y * fromStride + x] | 0xFF000000u;
}

}  // namespace vantor::bench::plain
