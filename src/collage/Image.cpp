/*
 * Creates, wraps, copies and fills the pixel memory behind Image handles. The memory hangs on a
 * shared pointer whose deleter or owner frees it with the last handle, so a write through one
 * handle shows in all that share it. Sizes that make no sense give the null image instead of an
 * error, and the copying functions accept null images.
 */
#include "collage/Image.h"

#include <algorithm>
#include <cstring>

#include "collage/FilterKernels.h"

namespace vantor::collage {

Image Image::filled(int width, int height, bool hasAlpha, Pixel argb)
{
    return filled(width, height, hasAlpha, argb, *std::pmr::new_delete_resource());
}

Image Image::filled(int width, int height, bool hasAlpha, Pixel argb, std::pmr::memory_resource& memory)
{
    Image image;
    if (width <= 0 || height <= 0) return image;
    // Widened before multiplying, since the product of two ints could overflow.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // As new Pixel[] aligns: a larger alignment sends glibc down memalign, whose big blocks freed on
    // the decoders' threads it does not reuse well (a photo of 16 MB at a time held 300 MB).
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    const std::size_t bytes = count * sizeof(Pixel);
    // A memory resource must get back the same size and alignment it was asked for, so the deleter
    // carries the byte count. It holds the resource by reference.
    image.pixels_ = std::shared_ptr<Pixel>(static_cast<Pixel*>(memory.allocate(bytes, kAlign)),
                                           [&memory, bytes](Pixel* p) { memory.deallocate(p, bytes, kAlign); });
    image.width_ = width;
    image.height_ = height;
    image.stride_ = width;
    image.hasAlpha_ = hasAlpha;
    kernels::fill(image.pixels_.get(), count, hasAlpha ? argb : (argb | 0xFF000000u));
    return image;
}

Image Image::wrap(Pixel* pixels, int width, int height, int stride, bool hasAlpha, std::shared_ptr<void> owner)
{
    Image image;
    // A stride below the width would make rows overlap. On success the pixels are taken as they
    // are: no alpha byte is forced, even for hasAlpha false.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return image;
    image.pixels_ = std::shared_ptr<Pixel>(std::move(owner), pixels);  // aliasing: owner keeps the memory
    image.width_ = width;
    image.height_ = height;
    image.stride_ = stride;
    image.hasAlpha_ = hasAlpha;
    return image;
}

Image Image::clone() const
{
    if (isNull()) return {};
    // The clone is packed, with its stride equal to its width, and comes from the default heap
    // whatever resource the original used. Copying by rows skips any padding in the source.
    Image copy = filled(width_, height_, hasAlpha_, 0);
    for (int y = 0; y < height_; ++y)
        std::memcpy(copy.row(y), row(y), static_cast<std::size_t>(width_) * sizeof(Pixel));
    return copy;
}

void Image::fill(Pixel argb)
{
    const Pixel value = hasAlpha_ ? argb : (argb | 0xFF000000u);
    for (int y = 0; y < height_; ++y) kernels::fill(row(y), static_cast<std::size_t>(width_), value);
}

void Image::copyFrom(const Image& source, int x, int y)
{
    if (isNull() || source.isNull()) return;
    // Clip the source rectangle to this image (64-bit sums: no overflow for any int origin).
    const long long left = std::max<long long>(0, x);
    // With x = -10 and a source 75 wide, left is 0 and right 65, so 65 pixels are copied from
    // source column 10 on.
    const long long top = std::max<long long>(0, y);
    const long long right = std::min<long long>(width_, static_cast<long long>(x) + source.width());
    const long long bottom = std::min<long long>(height_, static_cast<long long>(y) + source.height());
    if (left >= right || top >= bottom) return;
    const auto count = static_cast<std::size_t>(right - left);
    const auto sourceX = static_cast<std::ptrdiff_t>(left - x);
    const Pixel* from = source.row(static_cast<int>(top - y)) + sourceX;
    Pixel* to = row(static_cast<int>(top)) + left;
    // An opaque target needs its alpha bytes set, which memcpy cannot do. The memcpy below
    // requires that source and target rows do not overlap in memory.
    if (!hasAlpha_) {
        kernels::opaqueCopy(from, source.stride(), to, stride_, static_cast<int>(count),
                            static_cast<int>(bottom - top));
        return;
    }
    for (long long dy = 0; dy < bottom - top; ++dy)
        std::memcpy(to + dy * stride_, from + dy * source.stride(), count * sizeof(Pixel));
}

}  // namespace vantor::collage
