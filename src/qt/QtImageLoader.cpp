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
        const std::optional<long long> pixels = declaredPixels(response.body);
        if (response.body.size() > kMaxWorkerBytes || !pixels ||
            *pixels > static_cast<long long>(kMaxScaledSide) * kMaxScaledSide) {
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

std::optional<long long> declaredPixels(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto big16 = [&](std::size_t i) { return (static_cast<long long>(byte(i)) << 8) | byte(i + 1); };
    if (codec::isPng(bytes)) {
        // The signature, then IHDR's length and type, then its width and height.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
        // Each side capped at 2^31 (all a valid PNG may declare), so the product cannot overflow.
        constexpr long long kCap = 1LL << 31;
        return std::min((big16(16) << 16) | big16(18), kCap) * std::min((big16(20) << 16) | big16(22), kCap);
    }
    if (!codec::isJpeg(bytes)) return std::nullopt;
    // The segments after SOI, each FF, a marker and a length, up to the frame header (SOF0 to
    // SOF15 but DHT, JPG and DAC), which holds the precision, the height and the width.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        const unsigned marker = byte(at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const long long length = big16(at + 2);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
            return big16(at + 5) * big16(at + 7);
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;  // no frame before the scan
        at += 2 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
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
