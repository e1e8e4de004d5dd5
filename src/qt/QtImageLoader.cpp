/*
 * Takes each HTTP answer through a queue to a decode on a pool thread and back: load sends the
 * request, the answer joins waiting_, and admitWaiting starts as many decodes as the bounds allow.
 * A finished decode returns as a queued event that frees its share and admits the next reply. The
 * queue and both counters are touched only on the event thread, so they need no lock.
 */
#include "qt/QtImageLoader.h"

#include <algorithm>

#include "codec/DeclaredSize.h"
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

QtImageLoader::QtImageLoader(platform::Http& http, std::chrono::milliseconds downloadDeadline)
    : http_(http), downloadDeadline_(downloadDeadline)
{
    decoders_.setMaxThreadCount(kDecodeThreads);
}

QtImageLoader::~QtImageLoader()
{
    // Decodes not yet begun are dropped and running ones waited for, since they still post to
    // context_. What they posted goes with context_, so those callbacks never run.
    decoders_.clear();
    decoders_.waitForDone();
}

void QtImageLoader::startDownload()
{
    // One end shared by every load until the next call, so later requests get only what is left.
    downloadEnds_ = std::chrono::steady_clock::now() + downloadDeadline_;
}

void QtImageLoader::load(const std::string& url, int keepSide, platform::ImageReplies replies)
{
    platform::HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxEncodedBytes;
    if (downloadEnds_) {
        // Rounded up, so 0.4 ms left is passed on as 1 ms, not 0.
        request.deadline =
            std::chrono::ceil<std::chrono::milliseconds>(*downloadEnds_ - std::chrono::steady_clock::now());
    }
    // A side of zero or less becomes 1.
    const int kept = std::clamp(keepSide, 1, kMaxScaledSide);
    http_.send(std::move(request), [this, alive = std::weak_ptr<int>(alive_), kept,
                                    replies = std::move(replies)](const platform::HttpResponse& response) {
        // The answer may outlive the loader, so this comes before any use of `this`.
        if (alive.expired()) return;
        using Outcome = platform::HttpResponse::Outcome;
        if (response.outcome != Outcome::Completed) {
            replies.done(failure(response.error));
            return;
        }
        if (response.status < 200 || response.status > 299) {
            replies.done(failure("HTTP status " + std::to_string(response.status)));
            return;
        }
        const std::optional<codec::DeclaredSize> declared = codec::declaredSize(response.body);
        const long long most = static_cast<long long>(kMaxImageSide) * kMaxImageSide;
        // Without a declared size, or with a side over 4096, a reply counts as 4096 x 4096 =
        // 16,777,216 pixels, four times kDecodePixels, so it starts only when nothing else is
        // decoding.
        const long long pixels = declared && declared->width <= kMaxImageSide && declared->height <= kMaxImageSide
                                     ? declared->width * declared->height
                                     : most;
        waiting_.push_back({response.body, kept, pixels, replies});
        admitWaiting();
    });
}

// Called whenever a reply joins the queue or a decode ends. With three replies of 1,500,000
// pixels, two start (3,000,000) and the third waits, as 4,500,000 exceeds 4,194,304; smaller
// replies behind it wait too.
void QtImageLoader::admitWaiting()
{
    // In the order the replies came; the first always goes, however large it says it is.
    while (!waiting_.empty() && decoding_ < kDecodeThreads &&
           (decoding_ == 0 || pixelsDecoding_ + waiting_.front().pixels <= kDecodePixels)) {
        Reply reply = std::move(waiting_.front());
        waiting_.pop_front();
        ++decoding_;
        pixelsDecoding_ += reply.pixels;
        decoders_.start([this, bytes = std::move(reply.bytes), kept = reply.keepSide, pixels = reply.pixels,
                         done = reply.replies.done]() mutable {
            platform::ImageLoad load = decodeKeeping(std::move(bytes), kept);
            QMetaObject::invokeMethod(
                &context_,
                [this, done, pixels, load = std::move(load)] {
                    // Takes off the declared pixels that were added, not the decoded size, so the
                    // sum returns to zero.
                    --decoding_;
                    pixelsDecoding_ -= pixels;
                    done(load);
                    admitWaiting();
                },
                Qt::QueuedConnection);
        });
        // Runs before `done` even when the decode is already over, because its result is a queued
        // event.
        if (reply.replies.arrived) reply.replies.arrived();
    }
}

collage::Image QtImageLoader::decodeAgain(const platform::KeptReply& kept)
{
    if (!kept.bytes) return {};
    return decodeImage(*kept.bytes, kept.keepSide).image;
}

platform::ImageLoad decodeKeeping(std::string bytes, int keepSide)
{
    platform::ImageLoad load = decodeImage(bytes, keepSide);
    const auto imageBytes = static_cast<std::size_t>(load.image.width()) *
                            static_cast<std::size_t>(load.image.height()) * sizeof(collage::Pixel);
    // At 4 bytes a pixel, a 1000 x 750 image takes 3,000,000 bytes, so its reply is kept if under
    // 1,500,000. The bytes are moved only now, after the decoder has read them.
    if (load.ok && bytes.size() * 2 < imageBytes)
        load.kept = {std::make_shared<const std::string>(std::move(bytes)), keepSide};
    return load;
}

// The format is told from the bytes alone. A JPEG is given keepSide while decoding; a PNG is
// decoded in full and then reduced, hence its own pixel limit.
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
