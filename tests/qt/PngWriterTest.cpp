#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "codec/PngWriter.h"
#include "qt/PngFile.h"

namespace vantor::codec {
namespace {

// Pixels that exercise every filter: gradients, sharp edges, noise, and
// (with alpha) fully transparent pixels whose colour must survive.
collage::Image pattern(int width, int height, bool alpha, int stride)
{
    auto storage = std::make_shared<std::vector<collage::Pixel>>(static_cast<std::size_t>(stride) * height, 0xDEADBEEF);
    collage::Image image = collage::Image::wrap(storage->data(), width, height, stride, alpha, storage);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1));
            const std::uint32_t g = (x / 7 + y / 5) % 2 ? 250u : 3u;
            const std::uint32_t b = (noise >> 16) & 0xFF;
            const std::uint32_t a = alpha ? static_cast<std::uint32_t>((x + y) % 4 == 0 ? 0 : (y * 37) % 256) : 0xFF;
            image.setPixel(x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    return image;
}

// The filter type of the first scanline: inflate the IDAT data (one chunk, as written).
int decodeFirstRowFilter(const std::vector<std::uint8_t>& png)
{
    const std::size_t idat = 8 + 25;  // signature, then the IHDR chunk
    const std::uint32_t length = (std::uint32_t{png[idat]} << 24) | (std::uint32_t{png[idat + 1]} << 16) |
                                 (std::uint32_t{png[idat + 2]} << 8) | png[idat + 3];
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    std::uint8_t first = 0xFF;
    uLongf size = 1;
    // A one-byte window into the stream is enough: uncompress reports Z_BUF_ERROR, having written it.
    uncompress(&first, &size, png.data() + idat + 8, length);
    return first;
}

// The whole IDAT stream inflated by zlib, which checks its Adler-32: its size, or -1 when it fails.
long long inflatedSize(const std::vector<std::uint8_t>& png, std::size_t expected)
{
    const std::size_t idat = 8 + 25;
    const std::uint32_t length = (std::uint32_t{png[idat]} << 24) | (std::uint32_t{png[idat + 1]} << 16) |
                                 (std::uint32_t{png[idat + 2]} << 8) | png[idat + 3];
    std::vector<std::uint8_t> out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, png.data() + idat + 8, length) != Z_OK) return -1;
    return static_cast<long long>(size);
}

QImage decode(const std::vector<std::uint8_t>& png)
{
    return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

// Both ways the app writes a picture, unfiltered (flat art) and Paeth (photographs), in every shape.
TEST(PngWriter, FlatAndPhotographicPicturesRoundTripToTheSamePixels)
{
    struct Shape {
        int width, height, stride;
        bool alpha;
    };
    const Shape shapes[] = {
        {411, 37, 411, false}, {37, 23, 40, true}, {1, 1, 1, false}, {1, 9, 3, true}, {5, 1, 5, false}};
    for (bool flat : {true, false}) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(testing::Message() << (flat ? "flat " : "photographic ") << s.width << "x" << s.height
                                            << (s.alpha ? " alpha" : ""));
            collage::Image image = pattern(s.width, s.height, s.alpha, s.stride);
            if (flat) {
                // Runs of equal pixels, with an edge and a transparent one to keep.
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        image.setPixel(x, y,
                                       x < s.width / 2 ? 0x00336699u | (s.alpha ? 0u : 0xFF000000u) : 0xFFF0E0D0u);
            }
            const std::vector<std::uint8_t> png = encodePng(image);
            if (s.width >= 37) {  // wide enough for the flat share to tell
                EXPECT_EQ(decodeFirstRowFilter(png), flat ? 0 : 4);
            }
            const QImage decoded = decode(png);
            ASSERT_FALSE(decoded.isNull());
            ASSERT_EQ(decoded.width(), s.width);
            ASSERT_EQ(decoded.height(), s.height);
            EXPECT_EQ(decoded.hasAlphaChannel(), s.alpha);
            const QImage argb = decoded.convertToFormat(s.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(argb.pixel(x, y), image.pixel(x, y) | (s.alpha ? 0u : 0xFF000000u))
                        << "at " << x << "," << y;
        }
    }
}

// The pixels of a PNG as libpng's simplified reader gives them (0xAARRGGBB words, opaque when the
// file has no alpha), or none when libpng refuses the file: a decoder that shares no code with ours.
std::optional<std::vector<std::uint32_t>> libpngPixels(const std::vector<std::uint8_t>& png, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
    image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
    if (image.width != static_cast<png_uint_32>(width) || image.height != static_cast<png_uint_32>(height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
    return pixels;
}

// A picture larger than any 1x collage is compressed in bands on several threads and joined into
// one stream: libpng decodes it to the same pixels and zlib inflates it whole, checking the joined
// Adler-32, whatever the number of threads, which changes no byte. Heights that are not a multiple
// of the band (a short last band), a picture just over kWholePixels, alpha, flat art and noise
// that does not compress (its output outgrows the first guess of its size).
TEST(PngWriter, ALargePictureIsCompressedInBandsToTheSamePixelsOnAnyNumberOfThreads)
{
    enum class Kind { Photographic, Flat, Noise };
    struct Case {
        int width, height;
        bool alpha;
        Kind kind;
    };
    const Case cases[] = {{1001, 1000, false, Kind::Photographic}, {1100, 1003, false, Kind::Flat},
                          {600, 1801, true, Kind::Photographic},   {600, 1800, true, Kind::Flat},
                          {1233, 1379, false, Kind::Noise},        {707, 1500, true, Kind::Noise}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.alpha ? " alpha " : " ")
                                        << static_cast<int>(c.kind));
        ASSERT_GT(static_cast<std::size_t>(c.width) * c.height, kWholePixels);
        collage::Image image = pattern(c.width, c.height, c.alpha, c.width);
        std::uint32_t noise = 99;
        for (int y = 0; y < c.height && c.kind != Kind::Photographic; ++y)
            for (int x = 0; x < c.width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const collage::Pixel flat = (x / 100 + y / 90) % 2 ? 0xFF336699u : 0x80F0E0D0u;
                const collage::Pixel p = c.kind == Kind::Flat ? flat : noise;
                image.setPixel(x, y, c.alpha ? p : p | 0xFF000000u);
            }
        const std::vector<std::uint8_t> one = encodePng(image, 1);
        ASSERT_FALSE(one.empty());
        for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(encodePng(image, threads), one) << threads << " threads";
        EXPECT_EQ(decodeFirstRowFilter(one), 4) << "a banded picture is Paeth-filtered, flat or not";
        const std::size_t rawBytes = static_cast<std::size_t>(c.height) * (c.width * (c.alpha ? 4u : 3u) + 1);
        EXPECT_EQ(inflatedSize(one, rawBytes), static_cast<long long>(rawBytes));
        if (c.kind == Kind::Noise) {
            EXPECT_GT(one.size(), rawBytes / 2) << "the noise compressed";
        }
        const auto pixels = libpngPixels(one, c.width, c.height);
        ASSERT_TRUE(pixels.has_value());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ((*pixels)[static_cast<std::size_t>(y) * c.width + x],
                          image.pixel(x, y) | (c.alpha ? 0u : 0xFF000000u))
                    << "at " << x << "," << y;
    }
}

// Every picture of up to kWholePixels (every 1x collage) is still one stream by libdeflate at
// level 1, byte for byte: no bands, whatever the number of threads.
TEST(PngWriter, APictureOfUpToAMillionPixelsIsOneLibdeflateStream)
{
    for (const collage::Image& image : {pattern(411, 2132, false, 411), pattern(1000, 1000, true, 1000)}) {
        SCOPED_TRACE(testing::Message() << image.width() << "x" << image.height());
        const std::size_t lineBytes = static_cast<std::size_t>(image.width()) * (image.hasAlpha() ? 4 : 3) + 1;
        std::vector<std::uint8_t> raw(lineBytes * static_cast<std::size_t>(image.height()));
        scanlines(image, chooseFilter(image), 0, image.height(), raw.data());
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
        ASSERT_NE(compressor, nullptr);
        std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(compressor, raw.size()));
        idat.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), idat.data(), idat.size()));
        libdeflate_free_compressor(compressor);
        const std::vector<std::uint8_t> expected = pngFile(image.width(), image.height(), image.hasAlpha(), idat);
        EXPECT_EQ(encodePng(image, 1), expected);
        EXPECT_EQ(encodePng(image, 8), expected);
    }
}

// The bands of the 2x and 3x collages: a multiple of the most threads the writer uses, so each
// round of the threads is full, none over kBandBytes of scanlines, and no more than that needs.
TEST(PngWriter, TheBandsOfALargeCollageFillEveryRoundOfTheThreads)
{
    struct Shape {
        int width, height;
        bool alpha;
    };
    for (const Shape& s : {Shape{822, 1228, false}, Shape{822, 3422, false}, Shape{1233, 2808, false},
                           Shape{1233, 5133, false}, Shape{1233, 6396, false}, Shape{600, 1800, true}}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const std::size_t lineBytes = static_cast<std::size_t>(s.width) * (s.alpha ? 4u : 3u) + 1;
        const int rows = bandRows(s.width, s.height, s.alpha);
        ASSERT_GT(rows, 0);
        const int count = (s.height + rows - 1) / rows;
        EXPECT_EQ(count % static_cast<int>(kMaxBandThreads), 0) << count << " bands of " << rows << " rows";
        EXPECT_LE(static_cast<std::size_t>(rows) * lineBytes, kBandBytes);
        const std::size_t fewer = static_cast<std::size_t>(count) - kMaxBandThreads;  // the next multiple down
        EXPECT_GT(lineBytes * static_cast<std::size_t>(s.height), fewer * kBandBytes);
    }
}

TEST(PngWriter, FlatArtGoesUnfilteredAndPhotographsThroughPaeth)
{
    EXPECT_EQ(chooseFilter(collage::Image::filled(411, 40, false, 0xFF336699)), PngFilter::None);
    EXPECT_EQ(chooseFilter(pattern(411, 40, false, 411)), PngFilter::Paeth);
    // The filter type byte of the first row sits right after the zlib header of the IDAT data.
    EXPECT_EQ(decodeFirstRowFilter(encodePng(collage::Image::filled(411, 40, false, 0xFF336699))), 0);
    EXPECT_EQ(decodeFirstRowFilter(encodePng(pattern(411, 40, false, 411))), 4);
}

TEST(PngWriter, WritesTheFileWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/collage.png").toStdString();
    const collage::Image first = pattern(411, 20, false, 411);
    EXPECT_EQ(qt::writePng(first, path), std::nullopt);
    const collage::Image second = pattern(30, 30, true, 30);
    EXPECT_EQ(qt::writePng(second, path), std::nullopt);
    const QImage read(QString::fromStdString(path));
    EXPECT_EQ(read.size(), QSize(30, 30));

    const auto missingFolder = qt::writePng(first, (dir.path() + "/no/such/folder/c.png").toStdString());
    ASSERT_TRUE(missingFolder.has_value());
    EXPECT_NE(missingFolder->find("cannot write"), std::string::npos) << *missingFolder;
    EXPECT_TRUE(qt::writePng(collage::Image(), path).has_value());
    EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(30, 30));  // the old picture is intact
}

}  // namespace
}  // namespace vantor::codec
