// Kept apart from the loader: a program that never hands a QImage over (the
// command line) then needs no Qt Gui at all.
#include <memory>

#include "qt/QtImageLoader.h"

namespace vantor::qt {

collage::Image wrapImage(QImage image)
{
    if (image.isNull()) return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format) image.convertTo(format);
    if (image.isNull() || image.format() != format) return {};
    auto owner = std::make_shared<QImage>(std::move(image));
    auto* pixels = reinterpret_cast<collage::Pixel*>(owner->bits());  // the only holder: no detach
    const int stride = static_cast<int>(owner->bytesPerLine() / 4);
    return collage::Image::wrap(pixels, owner->width(), owner->height(), stride, alpha, owner);
}

}  // namespace vantor::qt
