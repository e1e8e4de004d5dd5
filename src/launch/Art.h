#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "collage/Compose.h"

namespace vantor::launch {

// The header and footer art of the styles, decoded.
struct ArtLoad {
    collage::ArtCatalog art;            // by picture name and scale (collage::artKey: "header25", "thinfoot@3x")
    std::vector<std::string> problems;  // pictures missing, undecodable or of the wrong size
};

// Where the art is embedded: the PNGs of assets/art as Qt resources.
inline constexpr const char* kArtResources = ":/art";

// Loads every picture of the app's catalogue (collage::artCatalogue()) at every scale from
// `folder`, "<name>.png", "<name>@2x.png", ... (collage::artFile), checking its size (the
// catalogue's times the scale). A picture with a problem is left out of the catalogue and named
// in `problems`.
ArtLoad loadArt(const QString& folder = QString::fromLatin1(kArtResources));

// The same one picture at a time, as a build asks for it: what a front end hands
// the compositor, so that the start-up decodes none of the 22 pictures and a
// build only its style's two at its scale. A picture with a problem is a null image, and the
// problem goes to `onProblem`.
collage::ArtSource artSource(std::function<void(const std::string& problem)> onProblem,
                             const QString& folder = QString::fromLatin1(kArtResources));

// The same source, with pictures that can be decoded ahead on threads of their own: `prefetch`
// starts the two pictures of a style at a scale while the event thread goes on (with the
// keychain, the sign-in, the people and the photos); the source hands a prefetched picture over,
// waiting for its decode if it is still under way, and decodes any other on the calling thread.
// Problems go to `onProblem` on the thread that asks the source. Used from one thread; the
// decodes under way are waited for when the last copy of the source goes.
class ArtPrefetcher {
public:
    explicit ArtPrefetcher(std::function<void(const std::string& problem)> onProblem,
                           const QString& folder = QString::fromLatin1(kArtResources));
    // The header and footer of `style` for a list of `listSize` at `scale`; a picture already
    // started, or among those a compositor has decoded (`decoded`), is not started again, and one
    // that cannot start a thread is left to the source.
    void prefetch(int style, int listSize, int scale, const collage::ArtCatalog& decoded = {});
    // Lets go of the pictures started that no build took (waiting for a decode still under way).
    void dropUnclaimed();
    collage::ArtSource source() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vantor::launch
