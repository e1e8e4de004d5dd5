/*
 * Holds one shared subject, text and picture and carries out what the user then picks: copy, save
 * or e-mail. share() fills the state and opens the sheet. The other actions read that state
 * without changing it and leave their outcome in the status line. close() only hides the sheet, so
 * the content stays until the next share replaces it.
 */
#include "qt/QtShareSheet.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "qt/PngFile.h"
#include "qt/QtImageLoader.h"

namespace vantor::qt {

// The search for the mail helper runs once, here. An empty path means it was not found, and
// canEmail() stays false for the life of the object.
QtShareSheet::QtShareSheet(QObject* parent)
    : QObject(parent), mailer_(QStandardPaths::findExecutable(QStringLiteral("xdg-email")))
{
}

void QtShareSheet::share(const platform::ShareRequest& request)
{
    subject_ = QString::fromStdString(request.subject);
    text_ = QString::fromStdString(request.message);
    // A deep copy: the sheet keeps its picture whatever the collage view shows next.
    picture_ = request.image.isNull()
                   ? QImage()
                   : QImage(reinterpret_cast<const uchar*>(request.image.row(0)), request.image.width(),
                            request.image.height(), static_cast<qsizetype>(request.image.stride()) * 4,
                            request.image.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                         .copy();
    width_ = request.width;
    height_ = request.height;
    open_ = true;
    // The outcome of an earlier share must not show under the new one. Every field is set before
    // the signals go out, so a reader woken by them sees one complete share.
    status_.clear();
    emit changed();
    emit statusChanged();
}

void QtShareSheet::setStatus(const QString& status)
{
    status_ = status;
    emit statusChanged();
}

void QtShareSheet::copyText()
{
    QGuiApplication::clipboard()->setText(text_);
    setStatus(QStringLiteral("Text copied"));
}

void QtShareSheet::copyPicture()
{
    QGuiApplication::clipboard()->setImage(picture_);
    setStatus(QStringLiteral("Picture copied"));
}

bool QtShareSheet::savePictureAs(const QUrl& file)
{
    // An URL that is not a local file has no path to write to, so it is refused before
    // toLocalFile().
    if (!file.isLocalFile() || picture_.isNull()) {
        setStatus(QStringLiteral("The picture could not be saved there"));
        return false;
    }
    QString path = file.toLocalFile();
    // The content is PNG whatever name was typed: "a.jpg" becomes "a.jpg.png", while "a.PNG" stays
    // as it is.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    if (auto problem = writePng(wrapImage(picture_), path.toStdString())) {
        setStatus(QStringLiteral("Not saved: ") + QString::fromStdString(*problem));
        return false;
    }
    setStatus(QStringLiteral("Saved as ") + QDir::toNativeSeparators(path));
    return true;
}

bool QtShareSheet::email()
{
    if (mailer_.isEmpty() || picture_.isNull()) return false;
    // The attachment must outlive this call: the mail program reads it later.
    // One file for each hand-over: a second e-mail never replaces the picture of the first while
    // its mail program still reads it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // QTemporaryFile does not create missing folders, so the folder must exist before open().
    QDir().mkpath(folder);
    QTemporaryFile claim(folder + QStringLiteral("/shared-collage-XXXXXX.png"));
    // Otherwise the destructor would delete the attachment as this method returns.
    claim.setAutoRemove(false);
    if (!claim.open()) {
        setStatus(QStringLiteral("Not attached: cannot write in ") + QDir::toNativeSeparators(folder));
        return false;
    }
    // The X's are replaced only by open(), so the final name is read after it. The file is then
    // closed and rewritten by name.
    const QString attachment = claim.fileName();
    claim.close();
    if (auto problem = writePng(wrapImage(picture_), attachment.toStdString())) {
        // With automatic removal off, a failed write has to clear away its claimed file itself.
        QFile::remove(attachment);
        setStatus(QStringLiteral("Not attached: ") + QString::fromStdString(*problem));
        return false;
    }
    // Arguments, never a shell: the text goes to the mail program as it is.
    const bool started =
        QProcess::startDetached(mailer_, {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject_,
                                          QStringLiteral("--body"), text_, QStringLiteral("--attach"), attachment});
    // True means that the process started, not that a mail was sent.
    setStatus(started ? QStringLiteral("Opening your mail program") : QStringLiteral("No mail program started"));
    return started;
}

void QtShareSheet::close()
{
    if (!open_) return;
    open_ = false;
    emit changed();
}

QUrl QtShareSheet::suggestedFolder() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // mkpath() also succeeds for a folder that already exists, so home is used only when there is
    // no usable Pictures folder.
    if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QUrl QtShareSheet::suggestedFile() const
{
    return QUrl::fromLocalFile(suggestedFolder().toLocalFile() + QLatin1Char('/') + subject_ + QStringLiteral(".png"));
}

}  // namespace vantor::qt
