#pragma once
// The share sheet of a desktop: the screen shows the subject and the text and
// offers to copy the text, copy the picture, save the picture as a file, and,
// where the desktop has `xdg-email`, to write an e-mail with the picture
// attached. This object holds what is being shared and does each of those.
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/Outputs.h"

namespace vantor::qt {

class QtShareSheet final : public QObject, public platform::ShareSheet {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(bool canEmail READ canEmail CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit QtShareSheet(QObject* parent = nullptr);

    bool isOffered() const override { return true; }
    bool create() override { return true; }
    bool isAvailable() const override { return true; }
    void share(const platform::ShareRequest& request) override;

    bool isOpen() const { return open_; }
    QString subject() const { return subject_; }
    QString text() const { return text_; }
    QImage picture() const { return picture_; }
    bool canEmail() const { return !mailer_.isEmpty(); }
    QString status() const { return status_; }
    // The two numbers the logic passes with every share, unchanged.
    int width() const { return width_; }
    int height() const { return height_; }

    Q_INVOKABLE void copyText();
    Q_INVOKABLE void copyPicture();
    // Writes the picture as a PNG to `file` (a local file URL); false, with a status, if it could not.
    Q_INVOKABLE bool savePictureAs(const QUrl& file);
    // Opens the desktop's mail program with subject, text and the picture attached.
    Q_INVOKABLE bool email();
    Q_INVOKABLE void close();
    // Where "Save Picture As…" starts: the Pictures folder.
    Q_INVOKABLE QUrl suggestedFile() const;
    // The folder "Save Picture As…" opens in: the Pictures folder, made when it is missing (the
    // home folder where the desktop names none).
    Q_INVOKABLE QUrl suggestedFolder() const;

signals:
    void changed();
    void statusChanged();

private:
    void setStatus(const QString& status);

    bool open_ = false;
    QString subject_;
    QString text_;
    QImage picture_;
    int width_ = 0;
    int height_ = 0;
    QString mailer_;  // xdg-email's path, if the desktop has it
    QString status_;
};

}  // namespace vantor::qt
