// A photo reply's bytes as the image loader decodes them (JPEG with libjpeg-turbo, any other
// format with Qt's readers): nothing larger than the largest tile is kept.
#include "Check.h"

#include <QCoreApplication>

#include "qt/QtImageLoader.h"

using namespace vantor;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::ImageLoad load = qt::decodeImage(fuzz::text(data, size));
    if (load.ok) {
        fuzz::check(!load.image.isNull(), "a decoded photo has pixels");
        fuzz::check(load.image.width() <= qt::kMaxKeptSide && load.image.height() <= qt::kMaxKeptSide,
                    "a decoded photo is kept no larger than the largest tile");
    } else {
        fuzz::check(!load.error.empty(), "a failed load says why");
    }
    return 0;
}
