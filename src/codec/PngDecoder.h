#pragma once
// PNG decoding with libpng's simplified interface straight into the app's
// image type: no image-format plugins to look up, no conversion afterwards.
#include <string>
#include <string_view>

#include "collage/Image.h"

namespace vantor::codec {

struct PngDecode {
    collage::Image image;  // set on success; with alpha where the file has any
    std::string error;     // set on failure
    int width = 0;         // as the header states them, also when refused
    int height = 0;
};

inline bool isPng(std::string_view bytes)
{
    return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

inline constexpr int kMaxPngSide = 4096;

// Decodes a PNG whose header states at most `maxPixels` pixels and at most
// `maxSide` a side; larger ones are refused before anything is inflated.
PngDecode decodePng(std::string_view bytes, int maxSide, long long maxPixels);

}  // namespace vantor::codec
