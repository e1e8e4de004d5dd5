#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "LoopbackServer.h"
#include "TestSupport.h"
#include "qt/QtHttp.h"
#include "codec/DeclaredSize.h"
#include "qt/QtImageLoader.h"

namespace vantor::qt {
namespace {

using test::LoopbackServer;
using test::runUntil;

// The picture is saved into memory, with format as Qt's name for it, such as "PNG". A save that
// fails is recorded as a test failure, and the test goes on with whatever bytes were written.
std::string encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: 4097 is
// 0x00001001 and becomes 00 00 10 01.
void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length field counts the data alone, while the checksum covers type and data but not the
// length. With empty data, as for IEND, the chunk is still 12 bytes: 4 of length, 4 of type and 4
// of checksum.
std::string pngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    appendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    appendBigEndian(chunk, static_cast<std::uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

// A well-formed PNG header claiming a huge picture, with a few bytes of data:
// what a decompression bomb looks like before it is inflated.
std::string pngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::string ihdr;
    appendBigEndian(ihdr, width);
    appendBigEndian(ihdr, height);
    // The length is given because the bytes include zeros; read as a C string, the literal would
    // end after its second byte and leave the header too short.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
    const std::string zeros(1024, '\0');
    // compress() takes the room available in size and replaces it with the length it really wrote.
    // The buffer therefore starts at the upper bound and is cut down afterwards, or padding would
    // end up in the chunk.
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()),
             static_cast<uLong>(zeros.size()));
    idat.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

// Each channel follows its own formula, so swapped channels or swapped axes show up as wrong
// pixels. Alpha starts at 40 in column 0 and reaches 148 in column 36; in RGB32 it is dropped and
// the pixels are opaque.
QImage gradient(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, (x * 3 + 40) % 256));
    return image;
}

platform::ImageLoad loadOver(platform::ImageLoader& loader, const std::string& url, int keepSide = kMaxKeptSide)
{
    const test::Loaded loaded = test::loadAndWait(loader, url, keepSide);
    // Whatever decoded came whole off the wire, so it arrived first.
    if (loaded.load.ok) {
        EXPECT_TRUE(loaded.arrived);
    }
    return loaded.load;
}

TEST(QtImageLoader, DecodesPhotosOverHttpIntoTheAppsImageType)
{
    LoopbackServer server;
    const QImage withAlpha = gradient(37, 23, QImage::Format_ARGB32);
    const std::string png = encode(withAlpha, "PNG");
    const std::string jpeg = encode(gradient(50, 40, QImage::Format_RGB32), "JPG");
    // The grey PNG has one channel, so its pixels must be widened to colour with full alpha before
    // the app can use them.
    const std::string grey =
        encode(gradient(9, 9, QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale8), "PNG");
    // The handlers refer to these strings instead of copying them, so the strings must stay alive
    // and unchanged while requests are served.
    server.server.Get("/alpha.png",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server.server.Get("/photo.jpg",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg, "image/jpeg"); });
    server.server.Get("/grey.png",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(grey, "image/png"); });

    QtHttp http;
    QtImageLoader loader(http);

    const platform::ImageLoad alpha = loadOver(loader, server.url("/alpha.png"));
    ASSERT_TRUE(alpha.ok) << alpha.error;
    EXPECT_EQ(alpha.image.width(), 37);
    EXPECT_EQ(alpha.image.height(), 23);
    EXPECT_TRUE(alpha.image.hasAlpha());
    // PNG is lossless, so the sampled pixels must match exactly. As alpha is below 255 here,
    // colours left multiplied by alpha would fail too.
    for (int y = 0; y < 23; y += 5)
        for (int x = 0; x < 37; x += 6) EXPECT_EQ(alpha.image.pixel(x, y), withAlpha.pixel(x, y)) << x << "," << y;

    for (const char* path : {"/photo.jpg", "/grey.png"}) {
        SCOPED_TRACE(path);
        const platform::ImageLoad opaque = loadOver(loader, server.url(path));
        ASSERT_TRUE(opaque.ok) << opaque.error;
        EXPECT_FALSE(opaque.image.hasAlpha());
        for (int y = 0; y < opaque.image.height(); ++y)
            for (int x = 0; x < opaque.image.width(); ++x) ASSERT_EQ(opaque.image.pixel(x, y) >> 24, 0xFFu);
    }
}

// Every reply is labelled image/png, so the label cannot be what decides. The 404 and 500 replies
// carry a good PNG, which means that only their status can make them fail.
TEST(QtImageLoader, AnythingButABoundedPictureIsAFailedLoad)
{
    LoopbackServer server;
    const std::string png = encode(gradient(8, 8, QImage::Format_ARGB32), "PNG");
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::string error;
    };
    // The corrupt case begins with a true PNG signature, so it is recognised and fails later than
    // plain text does. At four bytes a pixel the 30000 x 30000 picture would take 3.6 GB, so it
    // must be refused from its header. 4097 is one more than the largest side accepted, and the
    // oversized body is one byte over 8 MiB.
    const Case cases[] = {
        {"text", 200, "<html>Not an image</html>", "not an image"},
        {"empty", 200, "", "empty"},
        {"corrupt", 200, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\x5A'), "undecodable"},
        {"bomb", 200, pngClaiming(30000, 30000), "too large: 30000 x 30000"},
        {"too-wide", 200, pngClaiming(4097, 1), "too large: 4097 x 1"},
        {"oversized", 200, std::string(QtImageLoader::kMaxEncodedBytes + 1, '\xFF'), "larger than 8388608"},
        {"not-found", 404, png, "HTTP status 404"},
        {"server-error", 500, png, "HTTP status 500"},
    };
    // Each handler holds a reference to its element of cases, not to a copy. That works because
    // the loop variable is itself a reference into the array, which outlives the requests.
    for (const Case& c : cases)
        server.server.Get("/" + c.name, [&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "image/png");
        });

    QtHttp http;
    QtImageLoader loader(http);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ImageLoad load = loadOver(loader, server.url("/" + c.name));
        EXPECT_FALSE(load.ok);
        EXPECT_TRUE(load.image.isNull());
        EXPECT_NE(load.error.find(c.error), std::string::npos) << load.error;
    }
}

// A load keeps the side it asks for, from a photo of 1x's 38 to 3x's largest tile, and never more.
TEST(QtImageLoader, ALoadKeepsTheSideItAsksForUpToTheLargestTileAtTheLargestScale)
{
    LoopbackServer server;
    const std::string jpeg = encode(gradient(1024, 1024, QImage::Format_RGB32), "JPG");
    server.server.Get("/big.jpg",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(jpeg, "image/jpeg"); });
    QtHttp http;
    QtImageLoader loader(http);
    for (const auto& [asked, kept] : {std::pair{38, 38}, {200, 200}, {400, 400}, {600, 600}, {5000, kMaxScaledSide}}) {
        SCOPED_TRACE(asked);
        const platform::ImageLoad load = loadOver(loader, server.url("/big.jpg"), asked);
        ASSERT_TRUE(load.ok) << load.error;
        EXPECT_EQ(load.image.width(), kept);
        EXPECT_EQ(load.image.height(), kept);
    }
}

// Scaling the long side to 200 would leave 16 x 200 / 4096 = 0.78 of a row. The height must come
// out as 1, because a height of 0 would be no image at all.
TEST(QtImageLoader, TheLargestSideIsStillAcceptedAndKeptWithinTheLargestTile)
{
    for (const char* format : {"PNG", "JPG"}) {
        SCOPED_TRACE(format);
        const platform::ImageLoad load = decodeImage(encode(gradient(kMaxImageSide, 16, QImage::Format_RGB32), format));
        ASSERT_TRUE(load.ok) << load.error;
        EXPECT_EQ(load.image.width(), kMaxKeptSide);
        EXPECT_EQ(load.image.height(), 1);
    }
}

// Two flat areas, red to the left of width / 2 and blue from there on, keep their colour through
// JPEG loss and scaling everywhere except near the line between them.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, x < width / 2 ? qRgb(220, 40, 30) : qRgb(30, 50, 210));
    return image;
}

// The result is the largest difference in any one colour channel, with alpha left out: (216, 43,
// 30) against (220, 40, 30) gives 4.
int channelDistance(collage::Pixel a, QRgb b)
{
    return std::max({std::abs(static_cast<int>((a >> 16) & 0xFF) - qRed(b)),
                     std::abs(static_cast<int>((a >> 8) & 0xFF) - qGreen(b)),
                     std::abs(static_cast<int>(a & 0xFF) - qBlue(b))});
}

// QImage::save has no switch for progressive output, so this goes through QImageWriter.
std::string progressive(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

// A photo larger than the largest tile is reduced as it is decoded and kept
// within 200 x 200, its aspect and its colours intact; smaller ones stay as sent.
// Progressive JPEGs ("PJPG") as baseline ones, up to the largest side.
TEST(QtImageLoader, LargePhotosAreScaledDownAsTheyAreDecoded)
{
    struct Case {
        const char* format;
        int width, height;
        int keptWidth, keptHeight;
    };
    const Case cases[] = {
        {"JPG", 1600, 1200, 200, 150}, {"JPG", 401, 401, 200, 200},  {"JPG", 200, 200, 200, 200},
        {"JPG", 75, 75, 75, 75},       {"JPG", 199, 50, 199, 50},    {"JPG", 300, 2400, 25, 200},
        {"PNG", 800, 400, 200, 100},   {"PNG", 38, 38, 38, 38},      {"PJPG", 4096, 4096, 200, 200},
        {"PJPG", 4096, 1024, 200, 50}, {"PJPG", 640, 480, 200, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        const QImage picture = halves(c.width, c.height);
        const bool isProgressive = std::string_view(c.format) == "PJPG";
        const platform::ImageLoad load = decodeImage(isProgressive ? progressive(picture) : encode(picture, c.format));
        ASSERT_TRUE(load.ok) << load.error;
        ASSERT_EQ(load.image.width(), c.keptWidth);
        ASSERT_EQ(load.image.height(), c.keptHeight);
        EXPECT_FALSE(load.image.hasAlpha());
        const int y = c.keptHeight / 2;
        const int margin = std::max(1, c.keptWidth / 8);
        EXPECT_LE(channelDistance(load.image.pixel(margin / 2, y), qRgb(220, 40, 30)), 8);
        EXPECT_LE(channelDistance(load.image.pixel(c.keptWidth - 1 - margin / 2, y), qRgb(30, 50, 210)), 8);
        EXPECT_EQ(load.image.pixel(0, y) >> 24, 0xFFu);
    }
}

// A photo at the side asked comes with its reply, which decodes again to the same pixels: the app
// lets the image go and makes it again. A reply larger than half its image is not kept, nor is a failure.
TEST(QtImageLoader, APhotoAtTheSideAskedKeepsItsReplyWhichDecodesAgainToTheSamePixels)
{
    LoopbackServer server;
    const std::string photo = encode(gradient(100, 100, QImage::Format_RGB32), "JPG");
    const std::string huge = encode(gradient(1600, 1200, QImage::Format_RGB32), "JPG");
    server.server.Get("/photo.jpg",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(photo, "image/jpeg"); });
    server.server.Get("/huge.jpg",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(huge, "image/jpeg"); });
    QtHttp http;
    QtImageLoader loader(http);

    const platform::ImageLoad load = loadOver(loader, server.url("/photo.jpg"), 100);
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_TRUE(load.kept.bytes);
    EXPECT_EQ(*load.kept.bytes, photo);
    const collage::Image again = loader.decodeAgain(load.kept);
    ASSERT_EQ(again.width(), load.image.width());
    ASSERT_EQ(again.height(), load.image.height());
    EXPECT_FALSE(again.sharesPixelsWith(load.image));
    for (int y = 0; y < again.height(); ++y)
        ASSERT_TRUE(std::equal(again.row(y), again.row(y) + again.width(), load.image.row(y))) << "row " << y;

    ASSERT_GT(huge.size() * 2, std::size_t{200} * 150 * 4);
    const platform::ImageLoad large = loadOver(loader, server.url("/huge.jpg"), 200);
    ASSERT_TRUE(large.ok) << large.error;
    EXPECT_EQ(large.image.width(), 200);
    EXPECT_FALSE(large.kept.bytes);

    EXPECT_FALSE(loadOver(loader, server.url("/missing.jpg"), 100).kept.bytes);
    EXPECT_TRUE(loader.decodeAgain({}).isNull());
}

// A host that trickles every photo (a byte every 50 ms, so the silence time-out never falls due)
// holds a download no longer than its deadline: the photo on its way ends there, and the ones
// asked after it fail at once, unsent. The next download has a deadline of its own.
TEST(QtImageLoader, ADownloadEndsAtItsDeadline)
{
    QTcpServer trickler;
    ASSERT_TRUE(trickler.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    std::vector<std::unique_ptr<QTimer>> drips;
    QObject::connect(&trickler, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = trickler.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            if (!socket->readAll().startsWith("GET ")) return;
            ++requests;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100000\r\n\r\n");
            auto drip = std::make_unique<QTimer>();
            QObject::connect(drip.get(), &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(50);
            drips.push_back(std::move(drip));
        });
    });
    QtHttpOptions options;
    options.transferTimeout = std::chrono::milliseconds(2000);
    options.replyDeadline = std::chrono::milliseconds(600);
    QtHttp http(options);
    QtImageLoader loader(http, options.replyDeadline);
    const std::string url = "http://127.0.0.1:" + std::to_string(trickler.serverPort()) + "/photo.jpg";

    loader.startDownload();
    const platform::ImageLoad first = loadOver(loader, url);
    EXPECT_FALSE(first.ok);
    EXPECT_NE(first.error.find("timed out: no whole reply within"), std::string::npos) << first.error;
    for (int photo = 1; photo < 4; ++photo) {
        const platform::ImageLoad later = loadOver(loader, url);
        EXPECT_FALSE(later.ok);
        EXPECT_NE(later.error.find("no time left"), std::string::npos) << later.error;
    }
    EXPECT_EQ(requests, 1);

    loader.startDownload();
    const platform::ImageLoad again = loadOver(loader, url);
    EXPECT_NE(again.error.find("timed out: no whole reply within"), std::string::npos) << again.error;
    EXPECT_EQ(requests, 2);
}

// What a picture's header declares, read before any decode.
TEST(QtImageLoader, TheDeclaredSizeIsReadFromTheHeaderAlone)
{
    const std::string jpeg = encode(gradient(50, 40, QImage::Format_RGB32), "JPG");
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::pair<long long, long long>> size;
    };
    const Case cases[] = {
        {"a JPEG", jpeg, std::pair{50LL, 40LL}},
        {"a PNG", encode(gradient(37, 23, QImage::Format_ARGB32), "PNG"), std::pair{37LL, 23LL}},
        {"a PNG declaring more than it holds", pngClaiming(5000, 7000), std::pair{5000LL, 7000LL}},
        {"a JPEG cut before its frame header", jpeg.substr(0, 20), std::nullopt},
        {"not a picture", std::string("GIF89a") + std::string(40, '\0'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto declared = codec::declaredSize(c.bytes);
        ASSERT_EQ(declared.has_value(), c.size.has_value());
        if (declared) {
            EXPECT_EQ(std::pair(declared->width, declared->height), *c.size);
        }
    }
}

// Replies that come faster than their pictures decode: pictures as large as the loader takes
// decode one at a time, whatever the host sends, and small ones no more than the threads; each
// still decodes, in its own slot.
TEST(QtImageLoader, PicturesDecodeAtOnceOnlyWithinTheBounds)
{
    LoopbackServer server;
    // Noise compresses badly, so each of these 2048 x 2048 PNGs takes a while to inflate.
    QImage noise(2048, 2048, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = (state = state * 1664525u + 1013904223u) | 0xFF000000u;
    }
    const std::string large = encode(noise, "PNG");
    const std::string small = encode(noise.copy(0, 0, 75, 75), "PNG");
    server.server.Get(R"(/large/(\d+).png)",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(large, "image/png"); });
    server.server.Get(R"(/small/(\d+).png)",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(small, "image/png"); });
    QtHttp http;
    QtImageLoader loader(http);

    struct Case {
        const char* kind;
        int most;
    };
    for (const Case c : {Case{"large", 1}, Case{"small", QtImageLoader::kDecodeThreads}}) {
        SCOPED_TRACE(c.kind);
        constexpr int kReplies = 6;
        int decoding = 0;
        int most = 0;
        std::vector<std::optional<platform::ImageLoad>> loads(kReplies);
        for (int i = 0; i < kReplies; ++i) {
            platform::ImageReplies replies;
            replies.arrived = [&] { most = std::max(most, ++decoding); };
            replies.done = [&, i](platform::ImageLoad load) {
                if (load.ok) --decoding;
                loads[static_cast<std::size_t>(i)] = std::move(load);
            };
            loader.load(server.url("/" + std::string(c.kind) + "/" + std::to_string(i) + ".png"), 75, replies);
        }
        ASSERT_TRUE(
            runUntil([&] { return std::all_of(loads.begin(), loads.end(), [](auto& l) { return l.has_value(); }); }));
        for (const auto& load : loads) {
            ASSERT_TRUE(load->ok) << load->error;
            EXPECT_EQ(load->image.width(), 75);
        }
        EXPECT_EQ(decoding, 0);
        EXPECT_GE(most, 1);
        EXPECT_LE(most, c.most);
    }
}

// Unscaled, the JPEG path gives the pixels Qt's own reader gives.
TEST(QtImageLoader, AJpegOfTheRightSizeDecodesAsQtDecodesIt)
{
    const std::string jpeg = encode(gradient(75, 75, QImage::Format_RGB32), "JPG");
    const QImage expected = QImage::fromData(QByteArray::fromStdString(jpeg)).convertToFormat(QImage::Format_RGB32);
    const platform::ImageLoad load = decodeImage(jpeg);
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_EQ(load.image.width(), 75);
    int worst = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x)
            worst = std::max(worst, channelDistance(load.image.pixel(x, y), expected.pixel(x, y)));
    // One level per channel is allowed for rounding; a different colour conversion or upsampling
    // would show as more.
    EXPECT_LE(worst, 1);
}

// The JPEG's size as its frame header states it (baseline or progressive).
std::string withDeclaredSize(std::string jpeg, int width, int height)
{
    // The search starts after the two-byte start marker and stops early enough for all the writes
    // to stay inside the string. After the frame marker come two bytes of length and one of
    // precision, so height is at offsets 5 and 6 and width at 7 and 8, high byte first: 4097 is
    // written as 10 01.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == '\xFF' && (jpeg[i + 1] == '\xC0' || jpeg[i + 1] == '\xC2')) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The last scan of a progressive JPEG repeated: a file of a few kilobytes that
// asks the decoder for one pass over the picture per copy.
std::string withRepeatedLastScan(const std::string& jpeg, int copies)
{
    // Inside compressed data a 0xFF byte is followed by a zero or a restart marker, so these
    // searches find real markers and not picture data. The end marker is left out of the copied
    // scan and added once at the very end, since a decoder stops at the first one it meets.
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    const std::size_t end = jpeg.rfind("\xFF\xD9");
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string out = jpeg.substr(0, end);
    for (int i = 0; i < copies; ++i) out += scan;
    return out + "\xFF\xD9";
}

// What a hostile photo server can send: headers that promise huge pictures in a
// few bytes, progressive files whose decoding needs the whole huge picture's
// coefficients, endless scans. Each ends bounded, kept or refused.
TEST(QtImageLoader, HostileJpegsEndBoundedKeptOrRefused)
{
    const std::string small = encode(gradient(16, 16, QImage::Format_RGB32), "JPG");
    const std::string smallProgressive = progressive(gradient(16, 16, QImage::Format_RGB32));
    // A baseline header claiming 4096 x 4096, cut off after its first bytes of data, and a whole
    // progressive file of 16 x 16 claiming as much: decoded at an eighth of their size, the
    // missing data grey, kept at 200 x 200.
    const std::string claim = withDeclaredSize(small, 4096, 4096);
    for (const std::string& tiny :
         {claim.substr(0, claim.find("\xFF\xDA") + 20), withDeclaredSize(smallProgressive, 4096, 4096)}) {
        ASSERT_LT(tiny.size(), 1000u);
        const platform::ImageLoad kept = decodeImage(tiny);
        ASSERT_TRUE(kept.ok) << kept.error;
        EXPECT_EQ(kept.image.width(), 200);
        EXPECT_EQ(kept.image.height(), 200);
    }

    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"baseline claiming 4097 x 8", withDeclaredSize(small, 4097, 8), "too large: 4097 x 8"},
        {"300 scans", withRepeatedLastScan(progressive(gradient(64, 64, QImage::Format_RGB32)), 300),
         "more than 200 scans"},
        {"a header and nothing else", small.substr(0, small.find("\xFF\xDA")), "undecodable image: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ImageLoad load = decodeImage(c.bytes);
        EXPECT_FALSE(load.ok);
        EXPECT_TRUE(load.image.isNull());
        EXPECT_NE(load.error.find(c.error), std::string::npos) << load.error;
    }
}

// A CMYK JPEG as Adobe's applications write it (inverted, with the Adobe marker
// libjpeg adds): red is C 0, M 100%, Y 100%, K 0, stored as 255, 0, 0, 255.
std::string cmykJpeg(int width, int height, const unsigned char (&inverted)[4])
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so no error return is
    // checked below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first. The quality comes after
    // them because jpeg_set_defaults would overwrite its tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) std::copy(std::begin(inverted), std::end(inverted), row.begin() + 4 * x);
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // out and size are final only after jpeg_finish_compress. The library allocated the buffer
    // with malloc and leaves it to the caller, so the bytes are copied before std::free.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

TEST(QtImageLoader, CmykJpegsAreConvertedAndScaledLikeAnyOther)
{
    // With inverted inks each colour is its ink value times K over 255: C gives red, M green and Y
    // blue. darkBlue therefore becomes 0, 0 and 255 x 128 / 255 = 128.
    const unsigned char red[4] = {255, 0, 0, 255};
    const unsigned char darkBlue[4] = {0, 0, 255, 128};  // C and M full, K half: blue at half strength
    // A side of 60 is kept as it is and 900 has to be reduced, so the colour conversion is checked
    // with and without scaling.
    for (int side : {60, 900}) {
        SCOPED_TRACE(side);
        const platform::ImageLoad r = decodeImage(cmykJpeg(side, side, red));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.image.width(), std::min(side, kMaxKeptSide));
        EXPECT_LE(channelDistance(r.image.pixel(r.image.width() / 2, r.image.height() / 2), qRgb(255, 0, 0)), 6);
        const platform::ImageLoad b = decodeImage(cmykJpeg(side, side, darkBlue));
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_LE(channelDistance(b.image.pixel(3, 3), qRgb(0, 0, 128)), 6);
    }
}

// Formats other than JPEG and PNG are not read.
TEST(QtImageLoader, OtherFormatsAreNotImagesHere)
{
    for (const char* format : {"BMP", "GIF", "PPM"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!gradient(8, 8, QImage::Format_RGB32).save(&buffer, format)) continue;  // no writer for it in this Qt
        // Qt has just written a valid file, so the refusal comes from the format and not from
        // damage.
        const platform::ImageLoad load = decodeImage(bytes.toStdString());
        EXPECT_FALSE(load.ok);
        EXPECT_NE(load.error.find("not an image"), std::string::npos) << load.error;
    }
}

TEST(QtImageLoader, WrappingKeepsThePixelsInPlace)
{
    QImage image = gradient(5, 3, QImage::Format_ARGB32);
    // constBits() does not detach the image, so this is the address of the buffer about to be
    // moved. Equality below proves that the pixels were taken over and not copied.
    const uchar* bits = image.constBits();
    const collage::Image wrapped = wrapImage(std::move(image));
    ASSERT_FALSE(wrapped.isNull());
    EXPECT_EQ(reinterpret_cast<const uchar*>(wrapped.row(0)), bits);

    // Another format converts first; the result is the app's byte order either way.
    const QImage rgb888 = gradient(5, 3, QImage::Format_RGB32).convertToFormat(QImage::Format_RGB888);
    const collage::Image converted = wrapImage(rgb888);
    ASSERT_FALSE(converted.isNull());
    EXPECT_FALSE(converted.hasAlpha());
    // This is the last pixel of the last row. RGB888 rows hold 15 bytes padded to 16, so reading
    // them as four bytes a pixel would go wrong here.
    EXPECT_EQ(converted.pixel(4, 2), rgb888.pixel(4, 2));
}

}  // namespace
}  // namespace vantor::qt
