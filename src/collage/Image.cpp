#include "collage/Image.h"

#include <algorithm>
#include <cstring>

namespace vantor::collage {

Image Image::filled(int width, int height, bool hasAlpha, Pixel argb)
{
    Image image;
    if (width <= 0 || height <= 0)
        return image;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.pixels_ = std::shared_ptr<Pixel>(new Pixel[count], std::default_delete<Pixel[]>());
    image.width_ = width;
    image.height_ = height;
    image.stride_ = width;
    image.hasAlpha_ = hasAlpha;
    std::fill_n(image.pixels_.get(), count, hasAlpha ? argb : (argb | 0xFF000000u));
    return image;
}

Image Image::wrap(Pixel* pixels, int width, int height, int stride, bool hasAlpha,
                  std::shared_ptr<void> owner)
{
    Image image;
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width)
        return image;
    image.pixels_ = std::shared_ptr<Pixel>(std::move(owner), pixels);  // aliasing: owner keeps the memory
    image.width_ = width;
    image.height_ = height;
    image.stride_ = stride;
    image.hasAlpha_ = hasAlpha;
    return image;
}

Image Image::clone() const
{
    if (isNull())
        return {};
    Image copy = filled(width_, height_, hasAlpha_, 0);
    for (int y = 0; y < height_; ++y)
        std::memcpy(copy.row(y), row(y), static_cast<std::size_t>(width_) * sizeof(Pixel));
    return copy;
}

}  // namespace vantor::collage
