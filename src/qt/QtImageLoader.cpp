#include "qt/QtImageLoader.h"

#include <algorithm>

#include "codec/JpegDecoder.h"
#include "codec/PngDecoder.h"

namespace vantor::qt {

namespace {

platform::ImageLoad failure(std::string error)
{
    platform::ImageLoad result;
    result.error = std::move(error);
    return result;
}

}  // namespace

void QtImageLoader::startDownload()
{
    downloadEnds_ = std::chrono::steady_clock::now() + downloadDeadline_;
}

void QtImageLoader::load(const std::string& url, int keepSide, std::function<void(platform::ImageLoad)> done)
{
    platform::HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxEncodedBytes;
    if (downloadEnds_) {
        request.deadline =
            std::chrono::ceil<std::chrono::milliseconds>(*downloadEnds_ - std::chrono::steady_clock::now());
    }
    const int kept = std::clamp(keepSide, 1, kMaxScaledSide);
    http_.send(std::move(request), [kept, done = std::move(done)](const platform::HttpResponse& response) {
        using Outcome = platform::HttpResponse::Outcome;
        if (response.outcome != Outcome::Completed) {
            done(failure(response.error));
            return;
        }
        if (response.status < 200 || response.status > 299) {
            done(failure("HTTP status " + std::to_string(response.status)));
            return;
        }
        done(decodeImage(response.body, kept));
    });
}

platform::ImageLoad decodeImage(std::string_view bytes, int keepSide)
{
    if (bytes.empty()) return failure("empty reply, not an image");
    if (codec::isJpeg(bytes)) {
        codec::JpegDecode jpeg = codec::decodeJpeg(bytes, kMaxImageSide, keepSide);
        if (jpeg.image.isNull()) return failure(jpeg.error);
        platform::ImageLoad result;
        result.ok = true;
        result.image = std::move(jpeg.image);
        return result;
    }
    if (codec::isPng(bytes)) {
        codec::PngDecode png = codec::decodePng(bytes, kMaxImageSide, kMaxPngPixels);
        if (png.image.isNull()) return failure(png.error);
        platform::ImageLoad result;
        result.image = codec::keptWithin(png.image, keepSide);
        result.ok = true;
        return result;
    }
    return failure("not an image (JPEG and PNG are read)");
}

}  // namespace vantor::qt
