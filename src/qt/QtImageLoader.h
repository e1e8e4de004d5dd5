#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include "collage/Layouts.h"
#include "platform/Http.h"
#include "platform/ImageLoader.h"

namespace vantor::qt {

// Loads photos over the Http port and decodes them within fixed bounds: at most
// 8 MiB of encoded bytes and 4096 pixels a side; JPEG with libjpeg-turbo,
// scaled down as it is decoded, with bounded decoder memory; PNG with libpng,
// at most 4 megapixels. What is kept is never larger than the largest tile.
// Another format, whatever falls outside, or fails to decode, is reported as a
// failed load.
//
// Photos decode on threads of their own, so the next request goes out while one decodes. A
// reply's decode starts (and its arrival is told) only while the pictures decoding declare no
// more than kDecodePixels between them, and at most kDecodeThreads at once: photos of a collage's
// sizes decode several at a time, while a host that answers faster than its pictures decode, or
// declares them huge, has one decoded at a time and holds no more than that in memory.
//
// A reply of under half its image's bytes is kept with the image (a photo at the side asked is a
// tenth of it), so the app may let the image go and decode it again (decodeAgain) when it is
// composed anew; a larger one, such as a photo far larger than the side asked, is not.
class QtImageLoader final : public platform::ImageLoader {
public:
    static constexpr std::size_t kMaxEncodedBytes = 8 * 1024 * 1024;
    static constexpr int kDecodeThreads = 4;
    static constexpr long long kDecodePixels = 2048LL * 2048;  // what one PNG may decode to

    // `downloadDeadline`: how long a whole download may take (the HTTP layer's deadline for a reply).
    explicit QtImageLoader(platform::Http& http, std::chrono::milliseconds downloadDeadline = std::chrono::minutes(2));
    ~QtImageLoader() override;
    QtImageLoader(const QtImageLoader&) = delete;
    QtImageLoader& operator=(const QtImageLoader&) = delete;

    void load(const std::string& url, int keepSide, platform::ImageReplies replies) override;
    void startDownload() override;
    collage::Image decodeAgain(const platform::KeptReply& kept) override;

private:
    struct Reply {
        std::string bytes;
        int keepSide = 0;
        long long pixels = 0;  // as declared; the most a picture may have when it declares none
        platform::ImageReplies replies;
    };
    void admitWaiting();

    platform::Http& http_;
    std::chrono::milliseconds downloadDeadline_;
    std::optional<std::chrono::steady_clock::time_point> downloadEnds_;  // none before the first download
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);              // what the HTTP answers check
    int decoding_ = 0;
    long long pixelsDecoding_ = 0;
    std::deque<Reply> waiting_;
    QObject context_;       // the event thread's: a decoded photo comes back through it
    QThreadPool decoders_;  // waited for before context_ goes
};

inline constexpr int kMaxImageSide = 4096;
inline constexpr long long kMaxPngPixels = 2048 * 2048;     // what a PNG may decode to, in full (16 MiB)
inline constexpr int kMaxKeptSide = collage::kLargestSide;  // the largest tile of every layout at 1x
// The largest tile at the largest scale: no load keeps more, whatever side it asks for.
inline constexpr int kMaxScaledSide = collage::kLargestSide * collage::kMaxScale;

// Decodes encoded image bytes (JPEG or PNG) within the bounds above, fitted
// into a `keepSide` square. Takes any bytes: the decoders' entry for fuzzing.
platform::ImageLoad decodeImage(std::string_view bytes, int keepSide = kMaxKeptSide);
// The same, with the reply kept in the result (ImageLoad::kept) where it is worth keeping.
platform::ImageLoad decodeKeeping(std::string bytes, int keepSide);

// Converts to ARGB32 (with alpha) or RGB32 (without) and hands the pixels to a
// collage::Image that keeps the QImage alive: no copy when `image` is the only
// holder of its pixels and already in one of those formats. (QtImageWrap.cpp)
collage::Image wrapImage(QImage image);

}  // namespace vantor::qt
