#pragma once
// Where a collage and the user go outside the app: the photo gallery, the
// share sheet, the rating prompt and the system browser. Optional components
// say whether this platform offers them.
#include <string>

#include "collage/Image.h"

namespace vantor::platform {

// What became of a picture handed to the gallery.
struct GallerySave {
    enum class Outcome {
        Saved,           // the picture is whole on disk
        FolderUnusable,  // the folder could not be made, or a file could not be written in it
        DiskFull,        // the disk that holds the folder has no room for it
    };
    Outcome outcome = Outcome::Saved;
    std::string folder;  // the gallery's folder, as the user would look for it
};

class Gallery {
public:
    virtual ~Gallery() = default;
    // The platform has a gallery at all (the command line has none).
    virtual bool supportsAddImage() const = 0;
    // Returns once the picture is written whole, or with the reason it is not.
    virtual GallerySave addImage(const collage::Image& image) = 0;
};

struct ShareRequest {
    std::string subject;
    std::string message;
    bool isHtml = false;
    collage::Image image;
    int width = 0;  // passed through to the sheet unchanged
    int height = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual bool isOffered() const = 0;    // the platform has a share component at all
    virtual bool create() = 0;             // false: it could not be created
    virtual bool isAvailable() const = 0;  // generic sharing works now
    virtual void share(const ShareRequest& request) = 0;
};

struct RatingTexts {
    std::string title;
    std::string message;
    std::string rate;
    std::string later;
    std::string never;
};

class RatingPrompt {
public:
    virtual ~RatingPrompt() = default;
    virtual bool isOffered() const = 0;
    virtual bool create(const std::string& id, const RatingTexts& texts) = 0;
    virtual void setAutoPrompt(bool enabled) = 0;
    virtual void show(const RatingTexts& texts) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) = 0;
};

}  // namespace vantor::platform
