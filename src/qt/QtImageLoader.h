#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QImage>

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
class QtImageLoader final : public platform::ImageLoader {
public:
    static constexpr std::size_t kMaxEncodedBytes = 8 * 1024 * 1024;

    // `downloadDeadline`: how long a whole download may take (the HTTP layer's deadline for a reply).
    explicit QtImageLoader(platform::Http& http, std::chrono::milliseconds downloadDeadline = std::chrono::minutes(2))
        : http_(http), downloadDeadline_(downloadDeadline)
    {
    }

    void load(const std::string& url, int keepSide, std::function<void(platform::ImageLoad)> done) override;
    void startDownload() override;

private:
    platform::Http& http_;
    std::chrono::milliseconds downloadDeadline_;
    std::optional<std::chrono::steady_clock::time_point> downloadEnds_;  // none before the first download
};

inline constexpr int kMaxImageSide = 4096;
inline constexpr long long kMaxPngPixels = 2048 * 2048;     // what a PNG may decode to, in full (16 MiB)
inline constexpr int kMaxKeptSide = collage::kLargestSide;  // the largest tile of every layout at 1x
// The largest tile at the largest scale: no load keeps more, whatever side it asks for.
inline constexpr int kMaxScaledSide = collage::kLargestSide * collage::kMaxScale;

// Decodes encoded image bytes (JPEG or PNG) within the bounds above, fitted
// into a `keepSide` square. Takes any bytes: the decoders' entry for fuzzing.
platform::ImageLoad decodeImage(std::string_view bytes, int keepSide = kMaxKeptSide);

// Converts to ARGB32 (with alpha) or RGB32 (without) and hands the pixels to a
// collage::Image that keeps the QImage alive: no copy when `image` is the only
// holder of its pixels and already in one of those formats. (QtImageWrap.cpp)
collage::Image wrapImage(QImage image);

}  // namespace vantor::qt
