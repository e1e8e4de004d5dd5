// A photo reply's bytes as the image loader decodes them (JPEG with libjpeg-turbo, PNG with
// libpng): nothing larger than the largest tile is kept.
#include "Check.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

#include "qt/QtImageLoader.h"

using namespace vantor;

namespace {

// Pictures that would be decoded at more than a megapixel are left out: a few bytes can declare
// a progressive JPEG of 4096 x 4096, whose coefficients (about 50 MB) libjpeg allocates and
// clears whatever the data, and that is the same code as for a small one. With them the fuzzer
// spent most of its time clearing memory (about 1,200 inputs a second). Those declaring more
// than the loader takes are kept: they are refused from the header. The largest pictures the
// loader decodes are tested in tests/qt (QtImageLoaderTest).
constexpr long long kMaxFuzzedPixels = 1024 * 1024;

// The width and height a PNG's or JPEG's header declares, as far as a quick look finds them.
std::optional<std::pair<long long, long long>> declaredSize(std::string_view b)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(b[at]); };
    const auto be16 = [&](std::size_t at) { return (byte(at) << 8) | byte(at + 1); };
    if (b.size() >= 24 && b.substr(1, 3) == "PNG" && b.substr(12, 4) == "IHDR") {
        const auto be32 = [&](std::size_t at) { return (static_cast<long long>(be16(at)) << 16) | be16(at + 2); };
        return std::pair{be32(16), be32(20)};
    }
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    // As libjpeg reads markers: bytes before one are skipped, fill bytes too, and a few stand alone.
    for (std::size_t at = 2; at + 9 <= b.size();) {
        if (byte(at) != 0xFF || byte(at + 1) == 0xFF || byte(at + 1) == 0) {
            ++at;
            continue;
        }
        const int marker = byte(at + 1);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return std::pair{static_cast<long long>(be16(at + 7)), static_cast<long long>(be16(at + 5))};
        const bool alone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
        at += alone ? 2 : 2 + static_cast<std::size_t>(be16(at + 2));
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::text(data, size);
    if (const auto declared = declaredSize(bytes)) {
        const auto [width, height] = *declared;
        const bool refusedFromHeader = width > qt::kMaxImageSide || height > qt::kMaxImageSide;
        if (!refusedFromHeader && width * height > kMaxFuzzedPixels) return 0;
    }
    const platform::ImageLoad load = qt::decodeImage(bytes);
    if (load.ok) {
        fuzz::check(!load.image.isNull(), "a decoded photo has pixels");
        fuzz::check(load.image.width() <= qt::kMaxKeptSide && load.image.height() <= qt::kMaxKeptSide,
                    "a decoded photo is kept no larger than the largest tile");
    } else {
        fuzz::check(!load.error.empty(), "a failed load says why");
    }
    return 0;
}
