#pragma once
// Where the built-in pictures and the embedded font live under assets/.
// The platform loads them at start-up; the collage module only names them.

#include <array>
#include <string>
#include <string_view>

namespace vantor::collage {

// The art catalogue picture `name` ("header10", see artCatalogue()) as drawn for a collage at
// `scale` (1 to kMaxScale): the name itself at 1, "header10@2x" at 2 and "header10@3x" at 3, each
// drawn at that scale by tools/make_art.py rather than enlarged. The key of an ArtCatalog.
inline std::string artKey(std::string_view name, int scale = 1)
{
    std::string key(name);
    if (scale != 1) key += "@" + std::to_string(scale) + "x";
    return key;
}

// The file of that picture, relative to assets/.
inline std::string artFile(std::string_view name, int scale = 1)
{
    return "art/" + artKey(name, scale) + ".png";
}

// One splash image, for screens of its size.
struct SplashImage {
    int width;
    int height;
    std::string_view file;  // relative to assets/
};

inline constexpr std::array<SplashImage, 6> kSplashImages{{
    {640, 960, "splash/splash-640x960.png"},
    {768, 1024, "splash/splash-768x1024.png"},
    {960, 640, "splash/splash-960x640.png"},
    {810, 480, "splash/splash-810x480.png"},
    {1024, 768, "splash/splash-1024x768.png"},
    {480, 810, "splash/splash-480x810.png"},
}};

// The embedded font: Quicksand Light (SIL Open Font License, licence beside
// it), registered under the family name the app's styles use.
inline constexpr std::string_view kEmbeddedFontFile = "fonts/Quicksand-Light.ttf";  // relative to assets/
inline constexpr std::string_view kEmbeddedFontFamily = "NexaLight";

}  // namespace vantor::collage
