#pragma once
#include <functional>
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

}  // namespace vantor::launch
