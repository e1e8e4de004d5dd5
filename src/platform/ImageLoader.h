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
    // Answers later, as an event.
    virtual void load(const std::string& url, std::function<void(ImageLoad)> done) = 0;
};

}  // namespace vantor::platform
