/*
 * Encodes the picture in memory before it opens the target, so a null image or a failed encoding
 * leaves the path untouched; each failure comes back as text.
 */
#include "qt/PngFile.h"

#include <QSaveFile>

#include "codec/PngWriter.h"

namespace vantor::qt {

std::optional<std::string> writePng(const collage::Image& image, const std::string& path)
{
    if (image.isNull()) return "no picture to write";
    const std::vector<std::uint8_t> png = codec::encodePng(image);
    if (png.empty()) return "the picture could not be encoded";
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return "cannot write " + path + ": " + file.errorString().toStdString();
    const auto size = static_cast<qint64>(png.size());
    if (file.write(reinterpret_cast<const char*>(png.data()), size) != size) {
        // Copied first, so that the message tells of the failed write and not of the cancelling.
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return "cannot write " + path + ": " + error;
    }
    if (!file.commit()) return "cannot write " + path + ": " + file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace vantor::qt
