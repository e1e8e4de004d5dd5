#include "qt/QtImageLoader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QMetaObject>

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
    : http_(http), downloadDeadline_(downloadDeadline), receiver_(std::make_unique<QObject>())
{
    decoders_.setMaxThreadCount(kDecodeThreads);
}

QtImageLoader::~QtImageLoader()
{
    decoders_.clear();
    decoders_.waitForDone();
    receiver_.reset();  // the answers still queued for it go with it
}

void QtImageLoader::startDownload()
{
    downloadEnds_ = std::chrono::steady_clock::now() + downloadDeadline_;
    expected_.clear();  // a fetch still on its way ends into its own, dropped, entry
}

void QtImageLoader::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(receiver_.get(), std::move(task), Qt::QueuedConnection);
}

void QtImageLoader::expect(const std::string& url, int keepSide)
{
    const int kept = std::clamp(keepSide, 1, kMaxScaledSide);
    if (expected_.size() >= kMaxExpected) return;
    for (const auto& e : expected_)
        if (e->url == url && e->keepSide == kept) return;
    auto entry = std::make_shared<Expected>(Expected{url, kept, std::nullopt, {}});
    expected_.push_back(entry);
    fetch(url, kept, [entry](platform::ImageLoad answer) {
        if (entry->waiting) {
            auto waiting = std::move(entry->waiting);
            waiting(std::move(answer));
        } else {
            entry->answer = std::move(answer);
        }
    });
}

void QtImageLoader::load(const std::string& url, int keepSide, std::function<void(platform::ImageLoad)> done)
{
    const int kept = std::clamp(keepSide, 1, kMaxScaledSide);
    for (auto it = expected_.begin(); it != expected_.end(); ++it) {
        if ((*it)->url != url || (*it)->keepSide != kept) continue;
        const std::shared_ptr<Expected> entry = *it;
        expected_.erase(it);
        if (entry->answer) {
            // Answered already: handed over as an event of its own, never inside this call.
            post([answer = std::move(*entry->answer), done = std::move(done)]() mutable { done(std::move(answer)); });
        } else {
            entry->waiting = std::move(done);
        }
        return;
    }
    fetch(url, kept, std::move(done));
}

void QtImageLoader::fetch(const std::string& url, int kept, std::function<void(platform::ImageLoad)> done)
{
    platform::HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxEncodedBytes;
    if (downloadEnds_) {
        request.deadline =
            std::chrono::ceil<std::chrono::milliseconds>(*downloadEnds_ - std::chrono::steady_clock::now());
    }
    http_.send(std::move(request), [this, kept, done = std::move(done)](platform::HttpResponse response) mutable {
        using Outcome = platform::HttpResponse::Outcome;
        if (response.outcome != Outcome::Completed) {
            done(failure(response.error));
            return;
        }
        if (response.status < 200 || response.status > 299) {
            done(failure("HTTP status " + std::to_string(response.status)));
            return;
        }
        if (response.body.size() > kMaxWorkerBytes) {
            done(decodeImage(response.body, kept));
            return;
        }
        // The receiver outlives every decode (the loader waits for them before it lets it go).
        QObject* receiver = receiver_.get();
        auto answer = std::make_shared<std::function<void(platform::ImageLoad)>>(std::move(done));
        decoders_.start([receiver, kept, body = std::move(response.body), answer]() mutable {
            auto decoded = std::make_shared<platform::ImageLoad>(decodeImage(body, kept));
            std::string().swap(body);
            QMetaObject::invokeMethod(
                receiver, [decoded, answer] { (*answer)(std::move(*decoded)); }, Qt::QueuedConnection);
        });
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
