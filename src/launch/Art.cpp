#include "launch/Art.h"

#include <QFile>

#include "collage/Styles.h"
#include "codec/PngDecoder.h"

namespace vantor::launch {

namespace {

// One picture of the catalogue, checked against its entry; or what is wrong with it.
struct PictureLoad {
    collage::Image image;
    std::string problem;
};

PictureLoad loadPicture(const collage::ArtPicture& picture, const QString& folder)
{
    const std::string name(picture.name);
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    codec::PngDecode decoded =
        codec::decodePng(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         codec::kMaxPngSide, codec::kMaxPngSide * codec::kMaxPngSide);
    if (decoded.image.isNull()) return {{}, name + ": missing or undecodable (" + path.toStdString() + ")"};
    if (decoded.image.width() != picture.width || decoded.image.height() != picture.height)
        return {{},
                name + ": " + std::to_string(decoded.image.width()) + " x " + std::to_string(decoded.image.height()) +
                    ", expected " + std::to_string(picture.width) + " x " + std::to_string(picture.height)};
    return {std::move(decoded.image), {}};
}

}  // namespace

ArtLoad loadArt(const QString& folder)
{
    ArtLoad load;
    for (const collage::ArtPicture& picture : collage::artCatalogue()) {
        PictureLoad one = loadPicture(picture, folder);
        if (one.problem.empty())
            load.art.emplace(std::string(picture.name), std::move(one.image));
        else
            load.problems.push_back(std::move(one.problem));
    }
    return load;
}

collage::ArtSource artSource(std::function<void(const std::string& problem)> onProblem, const QString& folder)
{
    return [onProblem = std::move(onProblem), folder](std::string_view name) -> collage::Image {
        for (const collage::ArtPicture& picture : collage::artCatalogue()) {
            if (picture.name != name) continue;
            PictureLoad one = loadPicture(picture, folder);
            if (!one.problem.empty() && onProblem) onProblem(one.problem);
            return std::move(one.image);
        }
        if (onProblem) onProblem(std::string(name) + ": not in the art catalogue");
        return {};
    };
}

}  // namespace vantor::launch
