#pragma once
// The same work as the project's kernels, written as plain C loops for the
// compiler to vectorise by itself (this file's TU is built with -O3
// -march=native): the measure the Highway kernels are held to.
#include <cstddef>
#include <cstdint>

namespace vantor::bench::plain {

// Each colour channel v: clamp(((2v - 255) * factor >> 9) + 128), over `count` pixels.
void contrast(std::uint32_t* pixels, std::size_t count, int factor);
// The luma Y = (77 R + 150 G + 29 B + 128) >> 8, then each channel clamp(Y + offset).
void sepia(std::uint32_t* pixels, std::size_t count, int red, int green, int blue);

// A new canvas of `width` x `height` filled with `argb`, in memory of its own (the caller frees it).
std::uint32_t* filledCanvas(int width, int height, std::uint32_t argb);
// `rows` rows of `width` pixels from `from` onto `to`, each with its alpha byte set (strides in pixels).
void opaqueCopy(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to, std::ptrdiff_t toStride,
                int width, int rows);

}  // namespace vantor::bench::plain
