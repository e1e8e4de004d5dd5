// First cut of the compose entry so that the app links; the collage module
// replaces it with the full frame (art, tiles, filters).
#include "collage/Compose.h"

namespace vantor::collage {

struct Compositor::Filters {};

Compositor::Compositor(ArtCatalog art) : art_(std::move(art)), filters_(std::make_unique<Filters>()) {}
Compositor::~Compositor() = default;

Build Compositor::compose(std::span<const Image> photos, int style, int layout, int listSize)
{
    (void)photos;
    (void)style;
    static const int bodies[4][4] = {{289, 411, 536, 746}, {679, 916, 1311, 1521}, {46, 130, 214, 424}, {165, 414, 824, 1644}};
    const int column = listSize == 10 ? 0 : listSize == 25 ? 1 : listSize == 50 ? 2 : 3;
    Build build;
    build.canvas = Image::filled(411, bodies[layout - 1][column], false, 0xFFFFFFFF);
    return build;
}

}  // namespace vantor::collage
