/*
 * Turns JPEG and PNG bytes into RGB pixels, crops and scales them, and writes JPEG again. The
 * first bytes choose the format, and the size from the header is checked before a pixel buffer is
 * allocated. JPEGs go through a reduced decoding and then the Exif turn, while PNGs are decoded at
 * full size. keptPicture strings the steps together: decode, crop to a square, halve, resample,
 * encode. Undecodable input comes back as nullopt, whereas a failed encoding throws.
 */
#include "imaging/Imaging.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace vantor::service {

namespace {

bool isJpeg(std::string_view b)
{
    return b.size() > 3 && b[0] == '\xFF' && b[1] == '\xD8' && b[2] == '\xFF';
}
bool isPng(std::string_view b)
{
    return b.size() > 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h)
    {
        if (!handle) throw std::runtime_error("libjpeg-turbo could not start");
    }
    ~TjHandle() { tjDestroy(handle); }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// A fresh handle per call: after a failed read a turbojpeg handle can stay in a broken state.
struct Decoder : TjHandle {
    Decoder() : TjHandle(tjInitDecompress()) {}
};
struct Encoder : TjHandle {
    Encoder() : TjHandle(tjInitCompress()) {}
};

const auto* bytesOf(std::string_view b)
{
    return reinterpret_cast<const unsigned char*>(b.data());
}

std::optional<ImageInfo> jpegInfo(std::string_view bytes)
{
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    Decoder decoder;
    if (tjDecompressHeader3(decoder.handle, bytesOf(bytes), static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp,
                            &colorspace) != 0 ||
        colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        return std::nullopt;
    }
    return ImageInfo{w, h};
}

std::optional<ImageInfo> pngInfo(std::string_view bytes)
{
    png_image image{};
    // libpng rejects the call unless version is set. After a successful begin the image holds
    // reader state, which is freed here because no finish call follows.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    ImageInfo info{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    return info;
}

// The product is taken in 64 bits, as 65536 x 65536 would overflow an int. The limit is inclusive:
// 8192 x 4096 is exactly kMaxSourcePixels and passes.
bool acceptable(const ImageInfo& info, std::int64_t limit = kMaxSourcePixels)
{
    return info.width > 0 && info.height > 0 && static_cast<std::int64_t>(info.width) * info.height <= limit;
}

// Checks the size twice: the header's against the JPEG limit, then the chosen reduction against
// the lower limit for decoded pixels. A 16320 x 12240 photo passes the first, and reduced to 2040
// x 1530 also the second; with minSide 0 it stays at full size and is refused.
std::optional<RgbImage> decodeJpeg(std::string_view bytes, int minSide)
{
    const auto info = jpegInfo(bytes);
    if (!info || !acceptable(*info, kMaxJpegPixels)) return std::nullopt;
    int width = info->width, height = info->height;
    if (minSide > 0) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) continue;  // never enlarge here
            const int w = TJSCALED(info->width, f), h = TJSCALED(info->height, f);
            // For 4000 x 3000 and minSide 1024, 3/8 gives 1500 x 1125 and is taken, while 1/4
            // leaves a short side of 750 and is not. The bound drops to the source's own short
            // side when that is below minSide.
            if (std::min(w, h) >= std::min(minSide, std::min(info->width, info->height)) &&
                static_cast<std::int64_t>(w) * h < static_cast<std::int64_t>(width) * height) {
                width = w;
                height = h;
            }
        }
    }
    if (!acceptable({width, height})) return std::nullopt;
    RgbImage out(width, height);
    Decoder decoder;
    // turbojpeg picks its reduction from the width and height passed here, so they must be a
    // scaled size found above. A non-zero result that is not fatal is a warning, for example on a
    // truncated file, and the picture is kept.
    if (tjDecompress2(decoder.handle, bytesOf(bytes), static_cast<unsigned long>(bytes.size()), out.pixels.data(),
                      width, width * 3, height, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0 &&
        tjGetErrorCode(decoder.handle) == TJERR_FATAL) {
        return std::nullopt;
    }
    return out;
}

std::optional<RgbImage> decodePng(std::string_view bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (!acceptable({static_cast<int>(image.width), static_cast<int>(image.height)})) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Asking for a format without alpha makes libpng blend transparent pixels onto the background
    // colour. It must be set after begin, which fills in the file's own format.
    image.format = PNG_FORMAT_RGB;
    RgbImage out(static_cast<int>(image.width), static_cast<int>(image.height));
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// The product sinc(x) * sinc(x / 3), cut to zero from 3 outwards. At zero the formula would divide
// 0 by 0, so its limit 1 is returned.
double lanczos3(double x)
{
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The taps of one output sample: first source index and normalised weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Works out which input samples make up each output sample, and with what weight. Sample centres
// sit at half positions: 8 inputs to 4 outputs give scale 2 and a first centre of 1.0; the support
// is 6, and the range -5 to 7 is cut to 0 to 7.
std::vector<Taps> filterTaps(int inSize, int outSize)
{
    const double scale = static_cast<double>(inSize) / outSize;
    const double widen = std::max(scale, 1.0);
    const double support = 3.0 * widen;
    std::vector<Taps> taps(static_cast<std::size_t>(outSize));
    for (int i = 0; i < outSize; ++i) {
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(inSize - 1, static_cast<int>(std::ceil(centre + support)));
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.first = lo;
        double sum = 0;
        std::vector<double> w;
        for (int j = lo; j <= hi; ++j) {
            const double v = lanczos3((j + 0.5 - centre) / widen);
            w.push_back(v);
            sum += v;
        }
        // Dividing by the sum makes the weights add up to 1, so flat areas keep their brightness
        // even where the range was cut at a border.
        for (double v : w) t.weights.push_back(static_cast<float>(v / sum));
    }
    return taps;
}

// Lanczos weights can be negative, so sums may land below 0 or above 255 near sharp edges.
std::uint8_t clampByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

// Walks the marker segments up to the image data and reads tag 0x0112 from the first Exif block it
// finds. A malformed segment or entry list ends the search with 1, meaning no turn.
int exifOrientation(std::string_view jpeg)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(jpeg[i])); };
    std::size_t at = 2;  // after SOI
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const unsigned marker = byte(at + 1);
        // The length is big-endian and counts its own two bytes but not the marker's. Below 2 it
        // would make length - 2 wrap around, hence the check that follows.
        const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
        if (marker == 0xDA || length < 2 || at + 2 + length > jpeg.size()) break;  // the image data begins
        const std::string_view segment = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && segment.size() > 14 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            const std::string_view tiff = segment.substr(6);
            const bool little = tiff.substr(0, 2) == "II";
            if (!little && tiff.substr(0, 2) != "MM") return 1;
            const auto u16 = [&](std::size_t i) -> unsigned {
                // Reading beyond the block yields 0, so an entry list offset that points outside
                // gives no entries and the default orientation.
                if (i + 2 > tiff.size()) return 0;
                const unsigned a = static_cast<unsigned char>(tiff[i]), b = static_cast<unsigned char>(tiff[i + 1]);
                return little ? (b << 8 | a) : (a << 8 | b);
            };
            const auto u32 = [&](std::size_t i) -> std::size_t {
                return little ? (std::size_t{u16(i + 2)} << 16 | u16(i)) : (std::size_t{u16(i)} << 16 | u16(i + 2));
            };
            const std::size_t ifd = u32(4);
            const unsigned entries = u16(ifd);
            for (unsigned e = 0; e < entries; ++e) {
                // Offsets count from the TIFF header. A 2-byte count comes first, then 12-byte
                // entries with the tag at 0 and the value at 8. In a list at offset 8, entry 2 is
                // thus at 34.
                const std::size_t entry = ifd + 2 + e * 12;
                if (entry + 12 > tiff.size()) break;
                if (u16(entry) == 0x0112) {
                    const unsigned value = u16(entry + 8);
                    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
            }
            return 1;
        }
        at += 2 + length;
    }
    return 1;
}

// Looks up the source pixel for each output pixel, so none is left unset. With orientation 6, a 4
// x 3 source gives a 3 x 4 result whose top left pixel is read from (0, 2), the source's bottom
// left.
RgbImage orient(const RgbImage& image, int orientation)
{
    if (orientation <= 1 || orientation > 8) return image;
    const int w = image.width, h = image.height;
    const bool swaps = orientation >= 5;
    RgbImage out(swaps ? h : w, swaps ? w : h);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4: sy = h - 1 - y; break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;  // shown turned a quarter clockwise
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y;
                sy = x;
                break;  // shown turned a quarter anticlockwise
            }
            std::memcpy(out.at(x, y), image.at(sx, sy), 3);
        }
    }
    return out;
}

std::optional<ImageInfo> probeImage(std::string_view bytes)
{
    if (isJpeg(bytes)) {
        // Decodable at its smallest reduction (an eighth of each side).
        auto info = jpegInfo(bytes);
        // A pass here does not cover every minSide: decodeImage checks the reduction it actually
        // chooses, and can refuse a large JPEG asked for at full size.
        if (info &&
            (!acceptable(*info, kMaxJpegPixels) || !acceptable({(info->width + 7) / 8, (info->height + 7) / 8}))) {
            return std::nullopt;
        }
        return info;
    }
    if (isPng(bytes)) {
        auto info = pngInfo(bytes);
        if (info && !acceptable(*info)) return std::nullopt;
        return info;
    }
    return std::nullopt;
}

// minSide affects JPEGs only. Turning after the reduced decoding moves fewer pixels, and swapping
// the sides does not change the length of the shorter one.
std::optional<RgbImage> decodeImage(std::string_view bytes, int minSide)
{
    if (isJpeg(bytes)) {
        auto image = decodeJpeg(bytes, minSide);
        if (image) *image = orient(*image, exifOrientation(bytes));
        return image;
    }
    if (isPng(bytes)) return decodePng(bytes);
    return std::nullopt;
}

RgbImage cropCentreSquare(const RgbImage& image)
{
    const int side = std::min(image.width, image.height);
    const int x0 = (image.width - side) / 2, y0 = (image.height - side) / 2;
    RgbImage out(side, side);
    for (int y = 0; y < side; ++y) {
        std::memcpy(out.at(0, y), image.at(x0, y0 + y), static_cast<std::size_t>(side) * 3);
    }
    return out;
}

RgbImage cropSquare(const RgbImage& image, const Square& square)
{
    RgbImage out(square.side, square.side);
    for (int y = 0; y < square.side; ++y) {
        std::memcpy(out.at(0, y), image.at(square.x, square.y + y), static_cast<std::size_t>(square.side) * 3);
    }
    return out;
}

// Filters rows and columns separately, which takes far fewer multiplications than a
// two-dimensional kernel. Values stay unrounded between the passes, so rounding and clamping
// happen once, at the end.
RgbImage resample(const RgbImage& image, int width, int height)
{
    if (width == image.width && height == image.height) return image;
    const auto xTaps = filterTaps(image.width, width);
    const auto yTaps = filterTaps(image.height, height);
    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> rows(static_cast<std::size_t>(image.height) * width * 3);
    for (int y = 0; y < image.height; ++y) {
        float* dst = rows.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const Taps& t = xTaps[static_cast<std::size_t>(x)];
            float r = 0, g = 0, b = 0;
            const std::uint8_t* src = image.at(t.first, y);
            for (float w : t.weights) {
                r += w * src[0];
                g += w * src[1];
                b += w * src[2];
                src += 3;
            }
            dst[x * 3] = r;
            dst[x * 3 + 1] = g;
            dst[x * 3 + 2] = b;
        }
    }
    RgbImage out(width, height);
    std::vector<float> acc(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const Taps& t = yTaps[static_cast<std::size_t>(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const float w = t.weights[k];
            const float* src = rows.data() + static_cast<std::size_t>(t.first + static_cast<int>(k)) * width * 3;
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += w * src[i];
        }
        std::uint8_t* dst = out.at(0, y);
        for (std::size_t i = 0; i < acc.size(); ++i) dst[i] = clampByte(acc[i]);
    }
    return out;
}

// A null buffer tells turbojpeg to allocate the output itself; it must be given back with tjFree,
// on the failure path as well.
std::string encodeJpeg(const RgbImage& image, int quality)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Encoder encoder;
    // 4:4:4 keeps colour edges sharp at the small tile sizes (38 and 75 pixels).
    if (tjCompress2(encoder.handle, image.pixels.data(), image.width, image.width * 3, image.height, TJPF_RGB, &buffer,
                    &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT) != 0) {
        tjFree(buffer);
        throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(encoder.handle));
    }
    std::string out(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    return out;
}

RgbImage halve(const RgbImage& image)
{
    RgbImage out(image.width / 2, image.height / 2);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* a = image.at(0, 2 * y);
        const std::uint8_t* b = image.at(0, 2 * y + 1);
        std::uint8_t* dst = out.at(0, y);
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Source pixel 2x starts at byte 6x, its right neighbour 3 bytes later. Adding 2
                // before dividing rounds to nearest: a sum of 43 gives 11, where plain division
                // gives 10.
                const int sum = a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c];
                dst[3 * x + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// side must be positive, or the halving loop would not end. The frame sees the decoded picture,
// already turned and possibly reduced, so its square is measured in those pixels and not the
// file's.
std::optional<std::string> keptPicture(std::string_view bytes, int side, std::size_t keepBytes, const Framing& frame)
{
    auto image = decodeImage(bytes, side);
    if (!image) return std::nullopt;
    const std::optional<Square> framed = frame ? frame(*image) : std::nullopt;
    const bool inside = framed && framed->side > 0 && framed->x >= 0 && framed->y >= 0 &&
                        framed->x + framed->side <= image->width && framed->y + framed->side <= image->height;
    // Handing back the file's own bytes avoids a second lossy encoding; a usable frame rules this
    // out, since its crop needs encoding anew.
    if (!inside && std::min(image->width, image->height) <= side && bytes.size() <= keepBytes)
        return std::string(bytes);
    RgbImage square = inside ? cropSquare(*image, *framed) : cropCentreSquare(*image);
    image.reset();
    // Halving first keeps the filter's buffers small for a big source; the mean of four loses
    // nothing the final Lanczos step would keep.
    while (square.width >= 2 * side) square = halve(square);
    if (square.width > side) square = resample(square, side, side);
    return encodeJpeg(square, 95);
}

}  // namespace vantor::service
