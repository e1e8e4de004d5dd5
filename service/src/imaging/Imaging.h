#pragma once
// Pictures of the photo service: decoding the sources, square crop, high-quality scaling and
// JPEG encoding (libjpeg-turbo, libpng).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::service {

// 8-bit RGB, rows top to bottom, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}
    std::uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// Guards against decompression bombs: the most pixels we decode into memory, and the most a
// JPEG may have at full size (it is decoded at a built-in reduction, so phones' 200-megapixel
// photos still pass).
inline constexpr std::int64_t kMaxSourcePixels = 32LL * 1024 * 1024;  // 96 MiB of RGB
inline constexpr std::int64_t kMaxJpegPixels = 256LL * 1024 * 1024;
// The largest side of a photo the service makes or keeps.
inline constexpr int kMaxPhotoSide = 1024;

// Reads only the header of a JPEG or PNG file: its size, or nullopt when it is not a picture we
// can decode (unknown format, broken header, beyond the limits above, a CMYK or YCCK JPEG: those
// need colour management to look right, and are refused rather than shown wrong).
struct ImageInfo {
    int width = 0;
    int height = 0;
};
std::optional<ImageInfo> probeImage(std::string_view bytes);

// The Exif orientation of a JPEG (1 to 8; 1 when absent or unreadable).
int exifOrientation(std::string_view jpeg);
// Turns a picture stored with Exif orientation `orientation` the right way up.
RgbImage orient(const RgbImage& image, int orientation);

// Decodes a JPEG (turned the right way up by its Exif orientation) or a PNG (transparency over white). A JPEG is decoded at the smallest of its
// built-in reductions that keeps both sides at least `minSide` (0: full size).
std::optional<RgbImage> decodeImage(std::string_view bytes, int minSide = 0);

// The centred square of the largest possible side.
RgbImage cropCentreSquare(const RgbImage& image);

// A square of a picture, in its pixels.
struct Square {
    int x = 0;
    int y = 0;
    int side = 0;
};
// That square of `image` (it lies inside the picture).
RgbImage cropSquare(const RgbImage& image, const Square& square);

// Scales with a Lanczos-3 filter (widened when shrinking, so it also averages).
RgbImage resample(const RgbImage& image, int width, int height);

std::string encodeJpeg(const RgbImage& image, int quality = 90);

// Halves both sides, each pixel the mean of four (an odd last row or column is dropped).
RgbImage halve(const RgbImage& image);

// A picture as the photo service keeps it, made once at start-up so that no request decodes a
// big source: one whose short side is at most `side` and whose file is at most `keepBytes`
// stays as it is; a bigger one becomes its centre square at `side` x `side` (JPEG, quality 95).
// With `frame`, which picks a square of the decoded picture (a portrait's, on the face), that
// square is kept instead whenever it picks one. nullopt when it does not decode.
using Framing = std::function<std::optional<Square>(const RgbImage&)>;
std::optional<std::string> keptPicture(std::string_view bytes, int side, std::size_t keepBytes,
                                       const Framing& frame = {});

}  // namespace vantor::service
