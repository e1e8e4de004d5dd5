/*
 * Decodes a PNG in two steps with libpng's simplified API: the header first, then the pixels
 * straight into the image's own rows. The size limits are tested between the two, before the
 * picture is allocated. A failure returns early with its text in the error and no image, though a
 * picture refused for its size still reports its width and height.
 */
#include "codec/PngDecoder.h"

#include <bit>

#include <png.h>

namespace vantor::codec {

namespace {

// 0xAARRGGBB words in memory, as libpng names their byte order.
constexpr png_uint_32 kNativeArgb = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

std::string sizeText(png_uint_32 width, png_uint_32 height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

PngDecode decodePng(std::string_view bytes, int maxSide, long long maxPixels)
{
    PngDecode result;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        result.error = std::string("undecodable image: ") + png.message;
        png_image_free(&png);
        return result;
    }
    result.width = static_cast<int>(std::min<png_uint_32>(png.width, 1u << 30));
    result.height = static_cast<int>(std::min<png_uint_32>(png.height, 1u << 30));
    // Multiplied as 64-bit: 65536 x 65536 would wrap to 0 in 32 bits.
    if (png.width > static_cast<png_uint_32>(maxSide) || png.height > static_cast<png_uint_32>(maxSide) ||
        static_cast<long long>(png.width) * png.height > maxPixels) {
        result.error = "image too large: " + sizeText(png.width, png.height);
        png_image_free(&png);
        return result;
    }
    // Taken before the next line overwrites the file's own format.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = kNativeArgb;  // opaque files get alpha 0xFF, as the image type wants
    collage::Image image = collage::Image::filled(static_cast<int>(png.width), static_cast<int>(png.height), alpha, 0);
    const auto rowBytes = static_cast<png_int_32>(image.stride() * sizeof(collage::Pixel));
    if (!png_image_finish_read(&png, nullptr, image.row(0), rowBytes, nullptr)) {
        result.error = std::string("undecodable image: ") + png.message;
        png_image_free(&png);
        return result;
    }
    // A successful finish has already released libpng's state, so only the failing paths free it.
    result.image = std::move(image);
    return result;
}

}  // namespace vantor::codec
