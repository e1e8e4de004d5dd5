#pragma once
// The raster image of the whole app: photos, tiles, art and the canvas.
//
// Pixels are 32-bit words 0xAARRGGBB in native byte order, rows `stride`
// words apart: the memory layout of QImage::Format_ARGB32 (with alpha,
// non-premultiplied) and QImage::Format_RGB32 (without alpha, the top byte
// always 0xFF), so an Image hands over to Qt and back without a copy.
// Non-premultiplied storage keeps the colour channels of a fully transparent
// pixel.
//
// Copies are shallow: a copy shares the pixels of the original, like a handle.
// `clone()` makes an independent copy.
//
// Transparent pixels on an opaque image: `copyFrom` never blends. Onto an image
// with alpha it copies the word as it is; onto an opaque image it keeps the
// colour channels of the source and sets alpha to 0xFF, whatever the source
// alpha was. So a fully transparent white failure tile leaves white on the
// canvas and a fully transparent black placeholder leaves black.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>

namespace vantor::collage {

using Pixel = std::uint32_t;  // 0xAARRGGBB

class Image {
public:
    Image() = default;  // the null image: 0 x 0

    // A new image of the given size, every pixel `argb` (the alpha byte is
    // forced to 0xFF when the image has no alpha channel).
    static Image filled(int width, int height, bool hasAlpha, Pixel argb);
    // The same with its pixels from `memory`, which must outlive every copy of the image.
    static Image filled(int width, int height, bool hasAlpha, Pixel argb, std::pmr::memory_resource& memory);

    // Wraps pixels that something else owns; `owner` is kept alive as long as
    // any copy of the image lives. `stride` is in pixels.
    static Image wrap(Pixel* pixels, int width, int height, int stride, bool hasAlpha, std::shared_ptr<void> owner);

    bool isNull() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }  // in pixels
    bool hasAlpha() const { return hasAlpha_; }

    Pixel* row(int y) { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    const Pixel* row(int y) const { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Pixel p) { row(y)[x] = p; }

    // True when both images share the same pixel memory.
    bool sharesPixelsWith(const Image& other) const { return pixels_ == other.pixels_; }

    Image clone() const;

    // Every pixel becomes `argb` (alpha forced to 0xFF without an alpha channel).
    void fill(Pixel argb);

    // Copies the whole of `source` with its top-left corner at (x, y), without
    // blending (see above); what falls outside this image is dropped.
    void copyFrom(const Image& source, int x, int y);

private:
    std::shared_ptr<Pixel> pixels_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    bool hasAlpha_ = false;
};

}  // namespace vantor::collage
