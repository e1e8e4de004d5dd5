#pragma once
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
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
// An expected load (up to kMaxExpected at once) is fetched at once and answered from that
// when it is asked for. A reply is decoded on a worker thread (up to kDecodeThreads at once), so
// the event thread goes on with the other transfers and the downloader while photos decode; the
// decoded photo comes back as an event on the loader's thread. A reply of more than
// kMaxWorkerBytes, or one whose header does not declare a picture of at most the largest tile at
// the largest scale (kMaxScaledSide squared: a photo service that ignores the size asked, a
// hostile reply), is decoded on the event thread itself, one at a time, so such replies keep the
// memory of one decoder.
class QtImageLoader final : public platform::ImageLoader {
public:
    static constexpr std::size_t kMaxEncodedBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxExpected = 4;
    static constexpr int kDecodeThreads = 4;
    static constexpr std::size_t kMaxWorkerBytes = 512 * 1024;

    // `downloadDeadline`: how long a whole download may take (the HTTP layer's deadline for a reply).
    explicit QtImageLoader(platform::Http& http, std::chrono::milliseconds downloadDeadline = std::chrono::minutes(2));
    // Waits for the decodes under way; their answers are dropped.
    ~QtImageLoader() override;
    QtImageLoader(const QtImageLoader&) = delete;
    QtImageLoader& operator=(const QtImageLoader&) = delete;

    void load(const std::string& url, int keepSide, std::function<void(platform::ImageLoad)> done) override;
    void startDownload() override;
    void expect(const std::string& url, int keepSide) override;

private:
    // A load fetched ahead: its answer, or the load waiting for it.
    struct Expected {
        std::string url;
        int keepSide = 0;
        std::optional<platform::ImageLoad> answer;
        std::function<void(platform::ImageLoad)> waiting;
    };
    void fetch(const std::string& url, int kept, std::function<void(platform::ImageLoad)> done);
    void post(std::function<void()> task);

    platform::Http& http_;
    std::chrono::milliseconds downloadDeadline_;
    std::optional<std::chrono::steady_clock::time_point> downloadEnds_;  // none before the first download
    std::list<std::shared_ptr<Expected>> expected_;                      // not yet asked for
    QThreadPool decoders_;
    std::unique_ptr<QObject> receiver_;  // lives on the loader's thread: the decoded photos are posted to it
};

inline constexpr int kMaxImageSide = 4096;
inline constexpr long long kMaxPngPixels = 2048 * 2048;     // what a PNG may decode to, in full (16 MiB)
inline constexpr int kMaxKeptSide = collage::kLargestSide;  // the largest tile of every layout at 1x
// The largest tile at the largest scale: no load keeps more, whatever side it asks for.
inline constexpr int kMaxScaledSide = collage::kLargestSide * collage::kMaxScale;

// Decodes encoded image bytes (JPEG or PNG) within the bounds above, fitted
// into a `keepSide` square. Takes any bytes: the decoders' entry for fuzzing.
platform::ImageLoad decodeImage(std::string_view bytes, int keepSide = kMaxKeptSide);

// The number of pixels the header of a JPEG (its frame) or a PNG (IHDR) declares; none when
// the bytes are neither or the header is not found.
std::optional<long long> declaredPixels(std::string_view bytes);

// Converts to ARGB32 (with alpha) or RGB32 (without) and hands the pixels to a
// collage::Image that keeps the QImage alive: no copy when `image` is the only
// holder of its pixels and already in one of those formats. (QtImageWrap.cpp)
collage::Image wrapImage(QImage image);

}  // namespace vantor::qt
