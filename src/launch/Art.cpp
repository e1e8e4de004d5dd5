#include "launch/Art.h"

#include <QImage>

#include "collage/Styles.h"
#include "qt/QtImageLoader.h"

namespace vantor::launch {

ArtLoad loadArt(const QString& folder)
{
    ArtLoad load;
    for (const collage::ArtPicture& picture : collage::artCatalogue()) {
        const std::string name(picture.name);
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
        QImage image(path, "PNG");
        if (image.isNull()) {
            load.problems.push_back(name + ": missing or undecodable (" + path.toStdString() + ")");
            continue;
        }
        if (image.width() != picture.width || image.height() != picture.height) {
            load.problems.push_back(name + ": " + std::to_string(image.width()) + " x " +
                                    std::to_string(image.height()) + ", expected " + std::to_string(picture.width) +
                                    " x " + std::to_string(picture.height));
            continue;
        }
        load.art.emplace(name, qt::wrapImage(std::move(image)));
    }
    return load;
}

}  // namespace vantor::launch
