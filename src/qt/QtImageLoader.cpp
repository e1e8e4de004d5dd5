#include "qt/QtImageLoader.h"

#include <memory>
#include <optional>

#include <QBuffer>
#include <QImageReader>

#include "qt/JpegDecoder.h"
#include "qt/PngDecoder.h"

namespace vantor::qt {

namespace {

// Qt's reader may allocate one picture of the largest size it is given, in
// 32-bit pixels (16 MiB), with a little room for its own rounding.
constexpr int kAllocationLimitMb = static_cast<int>(kMaxReaderPixels * 4 / (1024 * 1024)) + 1;

platform::ImageLoad failure(std::string error)
{
    platform::ImageLoad result;
    result.error = std::move(error);
    return result;
}

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

}  // namespace

void QtImageLoader::load(const std::string& url, std::function<void(platform::ImageLoad)> done)
{
    platform::HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxEncodedBytes;
    http_.send(std::move(request), [done = std::move(done)](platform::HttpResponse response) {
        using Outcome = platform::HttpResponse::Outcome;
        if (response.outcome != Outcome::Completed) {
            done(failure(response.error));
            return;
        }
        if (response.status < 200 || response.status > 299) {
            done(failure("HTTP status " + std::to_string(response.status)));
            return;
        }
        done(decodeImage(response.body));
    });
}

platform::ImageLoad decodeImage(std::string_view bytes, int keepSide)
{
    if (bytes.empty())
        return failure("empty reply, not an image");
    if (isJpeg(bytes)) {
        if (std::optional<JpegDecode> jpeg = decodeJpeg(bytes, kMaxImageSide, keepSide)) {
            if (jpeg->image.isNull())
                return failure(jpeg->error);
            platform::ImageLoad result;
            result.ok = true;
            result.image = std::move(jpeg->image);
            return result;
        }
        // Colours libjpeg-turbo does not convert (CMYK): Qt's reader below.
    }
    if (isPng(bytes)) {
        PngDecode png = decodePng(bytes, kMaxImageSide, kMaxReaderPixels);
        if (png.image.isNull())
            return failure(png.error);
        platform::ImageLoad result;
        result.image = keptWithin(png.image, keepSide);
        result.ok = true;
        return result;
    }
    // The reader only reads from the buffer; fromRawData avoids copying the bytes.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead())
        return failure("not an image");

    // The header alone tells a picture too large to take from a broken one.
    const QSize announced = reader.size();
    if (announced.isValid() && (announced.width() > kMaxImageSide || announced.height() > kMaxImageSide ||
                                static_cast<long long>(announced.width()) * announced.height() > kMaxReaderPixels))
        return failure("image too large: " + sizeText(announced));

    QImage image;
    if (!reader.read(&image) || image.isNull())
        return failure("undecodable image: " + reader.errorString().toStdString());
    if (image.width() > kMaxImageSide || image.height() > kMaxImageSide)
        return failure("image too large: " + sizeText(image.size()));

    platform::ImageLoad result;
    result.image = keptWithin(wrapImage(std::move(image)), keepSide);
    result.ok = !result.image.isNull();
    if (!result.ok)
        result.error = "image conversion failed";
    return result;
}

collage::Image wrapImage(QImage image)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    if (image.isNull() || image.format() != format)
        return {};
    auto owner = std::make_shared<QImage>(std::move(image));
    auto* pixels = reinterpret_cast<collage::Pixel*>(owner->bits());  // the only holder: no detach
    const int stride = static_cast<int>(owner->bytesPerLine() / 4);
    return collage::Image::wrap(pixels, owner->width(), owner->height(), stride, alpha, owner);
}

}  // namespace vantor::qt
