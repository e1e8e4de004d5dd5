#include "Tiles.h"

#include <cmath>
#include <functional>

#include "collage/Assets.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage::testing {

Pixel tileColour(int i)
{
    const auto u = static_cast<Pixel>(i);
    // The multipliers are odd, so within 256 consecutive indexes no channel value repeats and the
    // 100 tiles all differ. Tile 0 is (20, 50, 90); tile 10 wraps to (134, 192, 108).
    return 0xFF000000u | (((37 * u + 20) & 0xFF) << 16) | (((91 * u + 50) & 0xFF) << 8) | ((53 * u + 90) & 0xFF);
}

// The downloader's size table, written out here so the layout tables are checked against it.
int requestedSide(int layout, int i)
{
    switch (layout) {
    case 1: return i == 0 ? 200 : i <= 4 ? 98 : i <= 14 ? 75 : 38;
    case 2: return i <= 3 ? 200 : i <= 9 ? 130 : i <= 49 ? 75 : 38;
    case 3: return 38;
    default: return 75;
    }
}

std::vector<Image> solidTiles(int layout, int scale)
{
    std::vector<Image> tiles;
    for (int i = 0; i < 100; ++i) {
        const int side = requestedSide(layout, i) * scale;
        tiles.push_back(Image::filled(side, side, false, tileColour(i)));
    }
    return tiles;
}

namespace {
Pixel mix(Pixel a, Pixel b, double t)
{
    auto channel = [&](int shift) {
        // Linear blend of one channel: t = 0 gives a and t = 1 gives b. The alpha bytes of both
        // inputs are ignored.
        const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return static_cast<Pixel>(std::lround(x)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}
}  // namespace

std::vector<Image> avatarTiles(int layout)
{
    static const Pixel skins[] = {0xF1C27D, 0xE0AC69, 0xC68642, 0x8D5524, 0xFFDBAC, 0xD9A07A};
    static const Pixel hair[] = {0x2B1B10, 0x4A2F1B, 0x0E0E0E, 0x9A6B3F, 0xC9A86A, 0x5A5A5A};
    static const Pixel backs[] = {0x4F86C6, 0x6AB187, 0xE4572E, 0x8E6C8A, 0xF3A712, 0x29335C, 0x3FB8AF, 0xDB7F8E};
    std::vector<Image> tiles;
    for (int i = 0; i < 100; ++i) {
        const int side = requestedSide(layout, i);
        // Each tile needs its own image, since copies of an Image share their pixels.
        Image tile = Image::filled(side, side, false, 0);
        // The palettes have 8 and 6 entries, so the combination of colours repeats after 24 tiles.
        const Pixel back = backs[i % 8], skin = skins[(i * 5) % 6], hairColour = hair[(i * 7 + 1) % 6];
        const double s = side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Pixel centres as fractions of the side, so one drawing fits every tile size.
                // Later shapes paint over earlier ones, which makes the order of the steps below
                // matter.
                const double u = (x + 0.5) / s, v = (y + 0.5) / s;
                Pixel p = mix(back, 0xFFFFFF, 0.25 * v);                              // soft backdrop
                // The ellipse is centred below the bottom edge, so only its top shows, from about
                // v = 0.73 down.
                const double body = std::hypot((u - 0.5) / 0.42, (v - 1.05) / 0.32);  // shoulders
                if (body < 1.0) p = mix(backs[(i + 3) % 8], 0x000000, 0.35);
                const double head = std::hypot((u - 0.5) / 0.22, (v - 0.45) / 0.27);
                if (head < 1.0) p = mix(skin, 0x000000, 0.15 * (u - 0.3));
                const bool hairCap = std::hypot((u - 0.5) / 0.24, (v - 0.36) / 0.22) < 1.0 && v < 0.36;
                if (hairCap) p = hairColour;
                const double eyeL = std::hypot(u - 0.42, v - 0.45), eyeR = std::hypot(u - 0.58, v - 0.45);
                if (head < 1.0 && (eyeL < 0.025 || eyeR < 0.025)) p = 0xFF222222u;
                if (head < 1.0 && std::abs(v - 0.58) < 0.012 && std::abs(u - 0.5) < 0.07) p = mix(skin, 0x7A2E2E, 0.7);
                // Hair colours come straight from the table with a zero alpha byte, so it is set
                // here.
                tile.setPixel(x, y, p | 0xFF000000u);
            }
        tiles.push_back(tile);
    }
    return tiles;
}

Pixel artColour(const std::string& name)
{
    // std::hash is only guaranteed to be stable within one run of the program, so tests should
    // call this function rather than store its values.
    return 0xFF000000u | (static_cast<Pixel>(std::hash<std::string>{}(name)) & 0x00FFFFFFu);
}

ArtCatalog solidArt()
{
    ArtCatalog art;
    for (int scale = 1; scale <= kMaxScale; ++scale)
        for (const ArtPicture& picture : artCatalogue()) {
            const std::string name(picture.name);
            art.emplace(artKey(name, scale),
                        Image::filled(picture.width * scale, picture.height * scale, false, artColour(name)));
        }
    return art;
}

}  // namespace vantor::collage::testing
