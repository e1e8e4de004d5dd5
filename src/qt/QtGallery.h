#pragma once
// The photo gallery of a desktop: the user's Pictures folder, in a folder named
// after the app. Each picture is a PNG with a timestamped name that never
// replaces an earlier one.
#include <QString>

#include "platform/Outputs.h"

namespace vantor::qt {

class QtGallery final : public platform::Gallery {
public:
    // `folder`: where pictures go; empty: galleryFolder().
    explicit QtGallery(QString folder = {});

    // "<Pictures>/Vantor+", from QStandardPaths (XDG_PICTURES_DIR); empty when there is none.
    static QString galleryFolder();
    QString folder() const { return folder_; }

    // False only where the desktop names no Pictures folder at all.
    bool supportsAddImage() const override;
    // Makes the folder when it is missing, then writes the picture whole under a new name.
    platform::GallerySave addImage(const collage::Image& image) override;

    // The file of the last picture added, or its problem; for tests.
    QString lastFile() const { return lastFile_; }
    QString lastProblem() const { return lastProblem_; }

private:
    platform::GallerySave failed(platform::GallerySave::Outcome outcome, QString problem);

    QString folder_;
    QString lastFile_;
    QString lastProblem_;
};

}  // namespace vantor::qt
