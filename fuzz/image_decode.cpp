// A photo reply's bytes as the image loader decodes them (JPEG with libjpeg-turbo, PNG with
// libpng): nothing larger than the largest tile is kept.
#include "Check.h"

#include <QCoreApplication>

#include "codec/DeclaredSize.h"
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
    if (const auto declared = codec::declaredSize(bytes)) {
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
