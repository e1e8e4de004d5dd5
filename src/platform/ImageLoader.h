#pragma once
// Loads one address and decodes it into the app's image type.
#include <functional>
#include <string>

#include "collage/Image.h"

namespace vantor::platform {

struct ImageLoad {
    bool ok = false;
    collage::Image image;  // set when ok
    std::string error;     // set when not
};

class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Answers later, as an event. `keepSide`: the side the photo is asked at; nothing larger
    // than a square of it is kept (a photo service that ignores the size asked costs no memory).
    virtual void load(const std::string& url, int keepSide, std::function<void(ImageLoad)> done) = 0;
    // A download starts: the loads until the next call share one deadline from now, the loader's
    // deadline for a reply applied to them all, so a host that trickles holds a download no
    // longer than one reply. A load asked after it has passed fails at once, unsent.
    virtual void startDownload() = 0;
};

}  // namespace vantor::platform
