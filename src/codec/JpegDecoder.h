#pragma once
// JPEG decoding with libjpeg-turbo straight into the app's image type, scaled
// down while decoding (1/2, 1/4 or 1/8 in the decoder's DCT) when the picture
// is larger than it needs to be.
#include <string>
#include <string_view>

#include "collage/Image.h"

namespace vantor::codec {

struct JpegDecode {
    collage::Image image;  // set on success: opaque, at most `keepSide` a side
    std::string error;     // set on failure
};

inline bool isJpeg(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes[0] == '\xFF' && bytes[1] == '\xD8' && bytes[2] == '\xFF';
}

// Decodes a JPEG of at most `maxSide` pixels a side and keeps it within a
// `keepSide` square (aspect kept; reduced by the decoder's nearest factor that
// is not too small, then by area averaging). The decoder's memory is bounded,
// and so is the number of progressive scans. CMYK and YCCK files are converted
// as Adobe's applications write them (inverted CMYK).
JpegDecode decodeJpeg(std::string_view bytes, int maxSide, int keepSide);

// The size of a width x height picture fitted into a `side` square, aspect kept;
// never larger than it is.
struct Size {
    int width;
    int height;
};
Size fitInto(int width, int height, int side);

// `image` fitted into a `side` square by area averaging; as it is when it fits.
collage::Image keptWithin(const collage::Image& image, int side);

}  // namespace vantor::codec
