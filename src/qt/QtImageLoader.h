#pragma once
#include <cstddef>
#include <string_view>

#include <QImage>

#include "platform/Http.h"
#include "platform/ImageLoader.h"

namespace vantor::qt {

// Loads photos over the Http port and decodes them with Qt's image readers,
// within fixed bounds: at most 8 MiB of encoded bytes, at most 4096 pixels a
// side, and an allocation limit for the decoder. Whatever falls outside, or
// fails to decode, is reported as a failed load.
class QtImageLoader final : public platform::ImageLoader {
public:
    static constexpr std::size_t kMaxEncodedBytes = 8 * 1024 * 1024;

    explicit QtImageLoader(platform::Http& http) : http_(http) {}

    void load(const std::string& url, std::function<void(platform::ImageLoad)> done) override;

private:
    platform::Http& http_;
};

inline constexpr int kMaxImageSide = 4096;

// Decodes encoded image bytes (any format Qt reads) within the bounds above.
platform::ImageLoad decodeImage(std::string_view bytes);

// Converts to ARGB32 (with alpha) or RGB32 (without) and hands the pixels to a
// collage::Image that keeps the QImage alive: no copy when `image` is the only
// holder of its pixels and already in one of those formats.
collage::Image wrapImage(QImage image);

}  // namespace vantor::qt
