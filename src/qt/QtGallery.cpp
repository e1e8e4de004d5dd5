#include "qt/QtGallery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "qt/PngFile.h"

namespace vantor::qt {

QtGallery::QtGallery(QString folder) : folder_(folder.isEmpty() ? galleryFolder() : std::move(folder)) {}

QString QtGallery::galleryFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) return {};
    return pictures + QStringLiteral("/Vantor+");
}

bool QtGallery::supportsAddImage() const
{
    return !folder_.isEmpty() && QDir().mkpath(folder_);
}

void QtGallery::addImage(const collage::Image& image)
{
    lastFile_.clear();
    lastProblem_.clear();
    if (image.isNull() || !supportsAddImage()) {
        lastProblem_ = QStringLiteral("nothing to save");
        return;
    }
    // Claim a fresh name first (NewOnly fails if the file exists), so an earlier picture saved in
    // the same second, or a file the user put there, is never replaced.
    const QString stem =
        QStringLiteral("Vantor+ ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path;
    for (int n = 1; n < 1000 && path.isEmpty(); ++n) {
        const QString candidate = folder_ + QLatin1Char('/') + stem +
                                  (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".png");
        QFile claim(candidate);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) path = candidate;
    }
    if (path.isEmpty()) {
        lastProblem_ = QStringLiteral("no free file name in ") + folder_;
        return;
    }
    if (auto problem = writePng(image, path.toStdString())) {
        QFile::remove(path);
        lastProblem_ = QString::fromStdString(*problem);
        return;
    }
    lastFile_ = path;
}

}  // namespace vantor::qt
