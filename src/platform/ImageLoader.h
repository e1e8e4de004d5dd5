#pragma once
// Loads one address and decodes it into the app's image type.
#include <functional>
#include <memory>
#include <string>

#include "collage/Image.h"

namespace vantor::platform {

// A photo's reply as it came, compressed, where that is much smaller than its image: the image
// can be let go while it is not needed and made again from it (ImageLoader::decodeAgain).
struct KeptReply {
    std::shared_ptr<const std::string> bytes;  // null: none kept
    int keepSide = 0;                          // the side the photo was asked at
};

struct ImageLoad {
    bool ok = false;
    collage::Image image;  // set when ok
    KeptReply kept;        // may be set when ok
    std::string error;     // set when not
};

// What a load tells, each as an event of its own.
struct ImageReplies {
    // The reply is whole and its decode has begun off the event thread: the connection is free
    // for the next request while this photo decodes. Not told for a reply that failed.
    std::function<void()> arrived;
    // The decoded image, or why there is none: after `arrived`, or alone for a reply that failed.
    std::function<void(ImageLoad)> done;
};

class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Answers later, as events. `keepSide`: the side the photo is asked at; nothing larger
    // than a square of it is kept (a photo service that ignores the size asked costs no memory).
    virtual void load(const std::string& url, int keepSide, ImageReplies replies) = 0;
    // A download starts: the loads until the next call share one deadline from now, the loader's
    // deadline for a reply applied to them all, so a host that trickles holds a download no
    // longer than one reply. A load asked after it has passed fails at once, unsent.
    virtual void startDownload() = 0;
    // The image a load decoded from `kept`, made again on the calling thread: the same pixels.
    // Null when there is none.
    virtual collage::Image decodeAgain(const KeptReply& kept) = 0;
};

}  // namespace vantor::platform
