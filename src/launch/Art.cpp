#include "launch/Art.h"

#include <QFile>

#include "collage/Assets.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"
#include "codec/PngDecoder.h"

namespace vantor::launch {

namespace {

// One picture of the catalogue, checked against its entry; or what is wrong with it.
struct PictureLoad {
    collage::Image image;
    std::string problem;
};

PictureLoad loadPicture(const collage::ArtPicture& picture, int scale, const QString& folder)
{
    const std::string name = collage::artKey(picture.name, scale);
    const int width = picture.width * scale;
    const int height = picture.height * scale;
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    codec::PngDecode decoded =
        codec::decodePng(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         codec::kMaxPngSide, codec::kMaxPngSide * codec::kMaxPngSide);
    if (decoded.image.isNull()) return {{}, name + ": missing or undecodable (" + path.toStdString() + ")"};
    if (decoded.image.width() != width || decoded.image.height() != height)
        return {{},
                name + ": " + std::to_string(decoded.image.width()) + " x " + std::to_string(decoded.image.height()) +
                    ", expected " + std::to_string(width) + " x " + std::to_string(height)};
    return {std::move(decoded.image), {}};
}

}  // namespace

ArtLoad loadArt(const QString& folder)
{
    ArtLoad load;
    for (int scale = 1; scale <= collage::kMaxScale; ++scale)
        for (const collage::ArtPicture& picture : collage::artCatalogue()) {
            PictureLoad one = loadPicture(picture, scale, folder);
            if (one.problem.empty())
                load.art.emplace(collage::artKey(picture.name, scale), std::move(one.image));
            else
                load.problems.push_back(std::move(one.problem));
        }
    return load;
}

collage::ArtSource artSource(std::function<void(const std::string& problem)> onProblem, const QString& folder)
{
    return [onProblem = std::move(onProblem), folder](std::string_view name, int scale) -> collage::Image {
        for (const collage::ArtPicture& picture : collage::artCatalogue()) {
            if (picture.name != name) continue;
            if (scale < 1 || scale > collage::kMaxScale) break;
            PictureLoad one = loadPicture(picture, scale, folder);
            if (!one.problem.empty() && onProblem) onProblem(one.problem);
            return std::move(one.image);
        }
        if (onProblem) onProblem(collage::artKey(name, scale) + ": not in the art catalogue");
        return {};
    };
}

}  // namespace vantor::launch
