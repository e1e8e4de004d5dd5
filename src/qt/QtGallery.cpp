#include "qt/QtGallery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>

#include "codec/PngWriter.h"

namespace vantor::qt {
namespace {

using Outcome = platform::GallerySave::Outcome;

// The number of names tried with a " (n)" after the time, for pictures saved in the same second.
constexpr int kNamesPerSecond = 100;

}  // namespace

QtGallery::QtGallery(QString folder) : folder_(folder.isEmpty() ? galleryFolder() : std::move(folder)) {}

QString QtGallery::galleryFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) return {};
    return pictures + QStringLiteral("/Vantor+");
}

bool QtGallery::supportsAddImage() const
{
    return !folder_.isEmpty();
}

platform::GallerySave QtGallery::failed(Outcome outcome, QString problem)
{
    lastProblem_ = std::move(problem);
    return {outcome, QDir::toNativeSeparators(folder_).toStdString()};
}

platform::GallerySave QtGallery::addImage(const collage::Image& image)
{
    lastFile_.clear();
    lastProblem_.clear();
    if (folder_.isEmpty() || image.isNull()) return failed(Outcome::FolderUnusable, QStringLiteral("nothing to save"));
    if (!QDir().mkpath(folder_)) {
        return failed(errno == ENOSPC ? Outcome::DiskFull : Outcome::FolderUnusable,
                      QStringLiteral("cannot make ") + folder_);
    }
    const std::vector<std::uint8_t> png = codec::encodePng(image);
    if (png.empty()) return failed(Outcome::FolderUnusable, QStringLiteral("the picture could not be encoded"));

    // Claim a fresh name first (NewOnly fails if the file exists), so an earlier picture saved in
    // the same second, or a file the user put there, is never replaced. A name that cannot be
    // claimed for any other reason than that it is taken ends the search: the folder refuses.
    const QString stem =
        QStringLiteral("Vantor+ ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (int n = 1; n <= kNamesPerSecond; ++n) {
        const QString path = folder_ + QLatin1Char('/') + stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) +
                             QStringLiteral(".png");
        QFile claim(path);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path)) continue;
            return failed(errno == ENOSPC ? Outcome::DiskFull : Outcome::FolderUnusable,
                          QStringLiteral("cannot write ") + path + QStringLiteral(": ") + claim.errorString());
        }
        claim.close();
        // Written beside the claimed name and renamed over it once it is whole and on the disk
        // (QSaveFile syncs before the rename): "Photo Saved" follows only a complete picture, and a
        // failed write leaves no half picture behind.
        QSaveFile file(path);
        const auto size = static_cast<qint64>(png.size());
        const bool written =
            file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(png.data()), size) == size;
        const bool noRoom = file.error() == QFileDevice::ResourceError || errno == ENOSPC || errno == EDQUOT;
        if (!written || !file.commit()) {
            const bool full = noRoom || file.error() == QFileDevice::ResourceError || errno == ENOSPC;
            const QString why = file.errorString();
            file.cancelWriting();
            QFile::remove(path);
            return failed(full ? Outcome::DiskFull : Outcome::FolderUnusable,
                          QStringLiteral("cannot write ") + path + QStringLiteral(": ") + why);
        }
        lastFile_ = path;
        return {Outcome::Saved, QDir::toNativeSeparators(folder_).toStdString()};
    }
    return failed(Outcome::FolderUnusable, QStringLiteral("no free file name in ") + folder_);
}

}  // namespace vantor::qt
