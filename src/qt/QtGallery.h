#pragma once
// The photo gallery of a desktop: the user's Pictures folder, in a folder named
// after the app. Each picture is a PNG with a timestamped name that never
// replaces an earlier one.
#include <QString>
#include <functional>

#include "platform/Outputs.h"

namespace vantor::qt {

class QtGallery final : public platform::Gallery {
public:
    // `folder`: where pictures go; empty: galleryFolder().
    explicit QtGallery(QString folder = {});

    // "<Pictures>/Vantor+", from QStandardPaths (XDG_PICTURES_DIR); empty when there is none.
    static QString galleryFolder();

    // False where the folder cannot be made (then saving does nothing at all).
    bool supportsAddImage() const override;
    void addImage(const collage::Image& image) override;

    // The file of the last picture added, or its problem; for the screen to tell and for tests.
    QString lastFile() const { return lastFile_; }
    QString lastProblem() const { return lastProblem_; }

private:
    QString folder_;
    QString lastFile_;
    QString lastProblem_;
};

}  // namespace vantor::qt
