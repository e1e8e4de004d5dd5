/*
 * Moves collage images to and from PNG files through libpng's simplified API, handing it the
 * image's own pixel memory in both directions, so the word layout and the row stride must match
 * what libpng is told.
 */
#include "Png.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <vector>

namespace vantor::collage::testing {

static_assert(std::endian::native == std::endian::little, "0xAARRGGBB words are B, G, R, A in memory");

Image readPng(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    png.format = PNG_FORMAT_BGRA;  // B, G, R, A in memory: 0xAARRGGBB on a little-endian machine
    Image image = Image::filled(static_cast<int>(png.width), static_cast<int>(png.height), true, 0);
    // The image's stride counts 4-byte pixels, while libpng wants bytes for this format, hence the
    // factor of 4.
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.row(0), static_cast<png_int_32>(image.stride() * 4), nullptr)) {
        // When the image is null, png_image_finish_read never runs, so the state opened by the
        // begin call has to be released here.
        png_image_free(&png);
        return {};
    }
    return image;
}

bool writePng(const std::string& path, const Image& image)
{
    if (image.isNull()) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_BGRA;  // an opaque image carries 0xFF in its alpha byte already
    return png_image_write_to_file(&png, path.c_str(), 0, image.row(0), static_cast<png_int_32>(image.stride() * 4),
                                   nullptr) != 0;
}

}  // namespace vantor::collage::testing
