// The PNG write of the largest canvas (Big layout, Top 100: 411 x 2132), made
// from real photos: the local service's demo people, signed in and downloaded
// as the app does, composed by the app's compositor. VANTOR_BENCH_CANVAS=FILE
// measures another picture instead (e.g. a collage written by `vantor render`);
// VANTOR_BENCH_STYLE=N composes in style N instead of 10;
// VANTOR_BENCH_SAVE_CANVAS=PREFIX writes the canvases measured (PREFIX-0.png, PREFIX-1.png).
//
//   vantor_bench_png --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// Each case reports its median time and the file size ("bytes").
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <png.h>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "account/Crypto.h"
#include "core/AppConfig.h"
#include "collage/Compose.h"
#include "download/PhotoSizes.h"
#include "launch/Art.h"
#include "PngVariants.h"
#include "codec/PngWriter.h"
#include "qt/PngFile.h"
#include "qt/QtImageLoader.h"
#include "vantor/service/Service.h"

namespace {

using vantor::bench::PngDeflater;
using vantor::bench::PngFilter;
using vantor::bench::PngOptions;
using vantor::collage::Image;

// Takes the text from the first "key=" up to the next '&' and percent-decodes it; if decoding
// gives nothing, the raw text is returned. The search is a plain substring match, so a longer name
// ending in `key` would match too.
std::string queryValue(const std::string& title, const std::string& key)
{
    const auto at = title.find(key + "=");
    if (at == std::string::npos) throw std::runtime_error("no " + key + " in \"" + title + "\"");
    const auto start = at + key.size() + 1;
    // With no '&' left, find returns npos and the count is huge; substr then stops at the end of
    // the title.
    const auto value = title.substr(start, title.find('&', start) - start);
    return vantor::account::percentDecode(value).value_or(value);
}

// The 100 photos of a run in the Big layout, each at the size of its tile.
std::vector<Image> downloadPhotos()
{
    // The service runs inside this process, and its own configuration supplies the addresses and
    // the client values for the sign-in below.
    vantor::service::Service service;
    service.start();
    const auto pairs = service.appConfig();
    std::map<std::string, std::string> config(pairs.begin(), pairs.end());
    using vantor::account::percentEncode;
    // PKCE asks for 43 to 128 characters; this has 47. The consent gets its hash and the token
    // request the verifier itself, so both must come from the same string.
    const std::string verifier = "bench-verifier-0123456789-0123456789-0123456789";
    const std::string title = service.consent(
        config["AUTH_URL"] + "?response_type=code&client_id=" + percentEncode(config["APP_ID"]) +
            "&redirect_uri=" + percentEncode(vantor::core::APP_URL) + "&scope=" + percentEncode(config["LOGIN_SCOPE"]) +
            "&state=bench&code_challenge=" + vantor::account::pkceChallenge(verifier) + "&code_challenge_method=S256",
        true);
    // One kept-alive connection carries the token request, the people request and the photo
    // downloads.
    httplib::Client client(service.baseUrl());
    client.set_keep_alive(true);
    const auto token = client.Post("/o/oauth2/token", httplib::Params{{"grant_type", "authorization_code"},
                                                                      {"code", queryValue(title, "code")},
                                                                      {"client_id", config["APP_ID"]},
                                                                      {"client_secret", config["APP_SECRET"]},
                                                                      {"redirect_uri", vantor::core::APP_URL},
                                                                      {"code_verifier", verifier}});
    if (!token || token->status != 200) throw std::runtime_error("token exchange failed");
    const std::string access = nlohmann::json::parse(token->body).at("access_token");
    // The client is bound to the base URL and wants a path, so the base is cut off the front. This
    // relies on the configured URL starting with it.
    const std::string peoplePath = config["PEOPLE_URL"].substr(service.baseUrl().size());
    const auto people = client.Get(peoplePath + "?maxResults=100&orderBy=best",
                                   httplib::Headers{{"Authorization", "Bearer " + access}});
    if (!people || people->status != 200) throw std::runtime_error("people request failed");
    std::vector<Image> photos;
    int index = 0;
    for (const auto& item : nlohmann::json::parse(people->body).at("items")) {
        std::string url = item.at("image").at("url");
        // Replaces the feed's size of 50 with the suffix for this slot in layout 4. The index
        // moves on with each item, so the order of the feed decides which slot, and so which size,
        // a photo gets.
        url = url.substr(0, url.find("?sz=50")) + vantor::download::sizeSuffix(4, index++);
        const auto photo = client.Get(url.substr(service.baseUrl().size()));
        if (!photo || photo->status != 200) throw std::runtime_error("photo failed: " + url);
        photos.push_back(vantor::qt::decodeImage(photo->body).image);
    }
    // The photos are already decoded into memory, so the service can go. A feed with fewer than
    // 100 people is then topped up with transparent 1 x 1 images to give the compositor its 100
    // entries.
    service.stop();
    while (photos.size() < 100) photos.push_back(Image::filled(1, 1, true, 0x00000000));
    return photos;
}

// A photo-like tile: smooth multi-scale noise in colour, through a JPEG round
// trip at quality 85, the statistics of a real portrait photo more than of the
// demo people's flat drawings.
Image photoLikeTile(int side, std::uint32_t seed)
{
    QImage tile(side, side, QImage::Format_RGB32);
    // Hashes the seed, the point and the channel to a value from 0 to 1. It keeps no state:
    // neighbouring cells get the same value for a shared corner, which makes the noise continuous,
    // and a given seed yields the same tile in every run.
    auto lattice = [seed](int x, int y, int c) {
        std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                          static_cast<std::uint32_t>(y) * 0xC2B2AE3Du ^ static_cast<std::uint32_t>(c) * 0x27D4EB2Fu;
        // The result uses just the low 16 bits, so the shifts fold the high bits down into them.
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return static_cast<double>(h & 0xFFFF) / 65535.0;
    };
    // Blends the four lattice points around (x, y) linearly: at x = 2.25, column 2 weighs 0.75 and
    // column 3 weighs 0.25. The casts truncate, which equals rounding down only for coordinates of
    // 0 and above, as the pixel loops supply.
    auto noise = [&](double x, double y, int c) {
        const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
        const double fx = x - x0, fy = y - y0;
        const double top = lattice(x0, y0, c) * (1 - fx) + lattice(x0 + 1, y0, c) * fx;
        const double bottom = lattice(x0, y0 + 1, c) * (1 - fx) + lattice(x0 + 1, y0 + 1, c) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                // Broad shapes a third of the tile wide, finer detail at each octave, a little grain.
                double v = 0, amplitude = 0.55, frequency = 3.0 / side;
                // Five octaves, from 3 to 48 lattice cells across the tile, with amplitudes from
                // 0.55 down to about 0.034, add up to at most about 1.066. The channel argument
                // gives each colour and octave its own lattice: 0 to 4, 7 to 11 and 14 to 18, with
                // 99 to 101 kept for the grain.
                for (int octave = 0; octave < 5; ++octave, amplitude /= 2, frequency *= 2)
                    v += amplitude * noise(x * frequency, y * frequency, c * 7 + octave);
                v += (lattice(x, y, 99 + c) - 0.5) * 0.02;
                // Stretches the sum a little beyond the byte range and clamps it: 0.5 becomes 130,
                // while the maximum of about 1.07 would give nearly 290 and is cut to 255.
                rgb[c] = std::clamp(static_cast<int>(v * 280 - 10), 0, 255);
            }
            tile.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "JPG", 85);
    // Decoding goes through the same function as the downloaded photos. The view points into
    // `jpeg`, which has to stay alive during the call.
    return vantor::qt::decodeImage(std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size()))).image;
}

// The style of the canvases: VANTOR_BENCH_STYLE (1-11), else 10.
int benchStyle()
{
    // Text that is not a number makes atoi return 0, which the range check below turns into 10,
    // like other values outside 1 to 11.
    const char* style = std::getenv("VANTOR_BENCH_STYLE");
    const int value = style != nullptr ? std::atoi(style) : 10;
    return value >= 1 && value <= 11 ? value : 10;
}

// The canvas of photo-like tiles at `scale`, each tile drawn at its size at that scale.
Image photoLikeCanvas(int scale)
{
    vantor::collage::Compositor compositor(vantor::launch::loadArt().art);
    std::vector<Image> photos;
    photos.reserve(100);
    for (int i = 0; i < 100; ++i)
        photos.push_back(photoLikeTile(vantor::download::photoSide(4, i) * scale, static_cast<std::uint32_t>(i + 1)));
    return compositor.compose(photos, benchStyle(), 4, 100, scale).canvas;
}

// Which canvas to measure: 0 the demo people's, 1 one of photo-like tiles, 2 the same at 3x
// (1233 x 6396: the largest the app writes, in bands).
const Image& canvas(int which = 0)
{
    if (which == 1) {
        static const Image photoLike = photoLikeCanvas(1);
        return photoLike;
    }
    if (which == 2) {
        static const Image photoLike3x = photoLikeCanvas(3);
        return photoLike3x;
    }
    static const Image image = [] {
        if (const char* file = std::getenv("VANTOR_BENCH_CANVAS")) {
            QImage picture(QString::fromLocal8Bit(file));
            if (picture.isNull()) throw std::runtime_error(std::string("cannot read ") + file);
            return vantor::qt::wrapImage(std::move(picture));
        }
        vantor::collage::Compositor compositor(vantor::launch::loadArt().art);
        const std::vector<Image> photos = downloadPhotos();
        return compositor.compose(photos, benchStyle(), 4, 100).canvas;
    }();
    return image;
}

// The reference: libpng with its default adaptive row filters and zlib level 6.
std::vector<unsigned char> libpngLevel6(const Image& image)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed");
    // libpng hands over its output in pieces, and the callback appends them to `out`, which it
    // gets back through the io pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* buffer = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            buffer->insert(buffer->end(), data, data + size);
        },
        nullptr);
    png_set_compression_level(png, 6);
    const bool alpha = image.hasAlpha();
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The header describes the file, with 3 or 4 channels. The transforms set after it describe
    // how the rows lie in memory.
    png_write_info(png, info);
    // 0xAARRGGBB words, little-endian in memory: B, G, R, A.
    png_set_bgr(png);
    // An opaque canvas still has four bytes per pixel. The filler setting makes libpng skip the
    // fourth; without it the rows would be read as packed three-byte pixels.
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height(); ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(image.row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Times the whole encode, including the growth of the output vector. The size is the same in each
// iteration, so the last one is reported.
void BM_Libpng_Zlib6(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = libpngLevel6(canvas(static_cast<int>(state.range(0))));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_QImageSave(benchmark::State& state)
{
    const Image& image = canvas(static_cast<int>(state.range(0)));
    // Wraps the canvas pixels without copying them, so the canvas must outlive the view; it is a
    // static. QImage wants the row length in bytes, and the stride counts pixels of 4 bytes.
    const QImage view(reinterpret_cast<const uchar*>(image.row(0)), image.width(), image.height(), image.stride() * 4,
                      image.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::size_t bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        view.save(&buffer, "PNG");
        bytes = static_cast<std::size_t>(png.size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// level 0: zlib run-length; 1-12: libdeflate at that level.
PngOptions optionsOf(std::int64_t level, std::int64_t filter)
{
    // The filter number is cast straight to the enum, so the benchmark arguments depend on the
    // order of PngFilter: 0 is None and 5 is Adaptive. Level 0 is passed on as well, but the
    // run-length encoder does not read it.
    return {level == 0 ? PngDeflater::ZlibRle : PngDeflater::Libdeflate, static_cast<int>(level),
            static_cast<PngFilter>(filter)};
}

// A variant whose file does not decode to the canvas it was given is not worth timing.
bool decodesTo(const std::vector<std::uint8_t>& png, const Image& image)
{
    // Both sides are compared as 0xAARRGGBB words, whatever format the decoder chose.
    const QImage decoded = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                               .convertToFormat(image.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Data that cannot be decoded gives a null image of size 0 x 0, so an empty or broken file is
    // turned down here, before pixels are read.
    if (decoded.width() != image.width() || decoded.height() != image.height()) return false;
    // A decoded opaque picture has alpha 0xFF in each pixel, while the canvas may hold something
    // else in that byte. It is therefore set before comparing: 0x00202020 counts as 0xFF202020.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (decoded.pixel(x, y) != (image.pixel(x, y) | (image.hasAlpha() ? 0u : 0xFF000000u))) return false;
    return true;
}

// The arguments are canvas, level and filter, in the order of the ArgsProduct lists at the
// registration.
void BM_Vantor(benchmark::State& state)
{
    const PngOptions options = optionsOf(state.range(1), state.range(2));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = vantor::bench::encodePngVariant(canvas(static_cast<int>(state.range(0))), options);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_VantorDefault(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = vantor::codec::encodePng(canvas(static_cast<int>(state.range(0))));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The banded encoding of a large picture, by the band compressor the app had (zlib level 1) or the
// one it has (igzip level 1), on 1 or 8 threads: the same bands, joined the same way.
std::vector<std::uint8_t> banded(const Image& image, std::int64_t deflater, std::int64_t threads, bool paeth = false)
{
    const vantor::codec::PngFilter filter =
        paeth ? vantor::codec::PngFilter::Paeth : vantor::codec::chooseFilter(image);
    return vantor::codec::bandedPng(image, filter, static_cast<unsigned>(threads),
                                    deflater == 0 ? vantor::bench::zlibBand : vantor::codec::igzipBand);
}

void BM_Bands(benchmark::State& state)
{
    const Image& image = canvas(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = banded(image, state.range(1), state.range(2), state.range(3) == 4);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

// canvas: 0 the demo people, 1 photo-like tiles, 2 photo-like tiles at 3x
BENCHMARK(BM_Libpng_Zlib6)->ArgName("canvas")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImageSave)->ArgName("canvas")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VantorDefault)->ArgName("canvas")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// deflater (0 zlib level 1, the app's before; 1 igzip level 1, the app's) x threads
BENCHMARK(BM_Bands)
    ->ArgsProduct({{0, 2}, {0, 1}, {1, 8}, {0, 4}})
    ->ArgNames({"canvas", "deflater", "threads", "filter"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// level (0: zlib run-length, 1-12: libdeflate) x filter (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth, 5 Adaptive)
BENCHMARK(BM_Vantor)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 4, 6}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"canvas", "level", "filter"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the service draws its portraits with QtGui
    benchmark::Initialize(&argc, argv);
    const Image& image = canvas();
    if (const char* save = std::getenv("VANTOR_BENCH_SAVE_CANVAS")) {
        for (int which : {0, 1})
            if (auto error =
                    vantor::qt::writePng(canvas(which), std::string(save) + "-" + std::to_string(which) + ".png"))
                std::cerr << *error << "\n";
    }
    for (int which : {0, 1}) {
        const Image& c = canvas(which);
        std::size_t same = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 1; x < c.width(); ++x) same += c.row(y)[x] == c.row(y)[x - 1] ? 1u : 0u;
        std::cerr << "canvas " << which << ": " << 100.0 * static_cast<double>(same) / (c.width() * c.height())
                  << "% of pixels equal their left neighbour\n";
    }
    for (int which : {0, 1})
        for (std::int64_t level : {0, 1, 2, 4, 6})
            for (std::int64_t filter = 0; filter <= 5; ++filter)
                if (!decodesTo(vantor::bench::encodePngVariant(canvas(which), optionsOf(level, filter)),
                               canvas(which))) {
                    std::cerr << "canvas " << which << ", level " << level << ", filter " << filter
                              << ": the PNG does not decode to the canvas\n";
                    return 1;
                }
    for (int which : {0, 2})
        for (std::int64_t deflater : {0, 1})
            if (!decodesTo(banded(canvas(which), deflater, 8), canvas(which))) {
                std::cerr << "canvas " << which << ", deflater " << deflater
                          << " in bands: the PNG does not decode to the canvas\n";
                return 1;
            }
    std::cerr << "canvas " << image.width() << " x " << image.height() << (image.hasAlpha() ? " RGBA" : " RGB") << "\n";
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
