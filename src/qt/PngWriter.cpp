/*
 * Turns a picture into a complete PNG in memory and, on request, into a file. The encoder settles
 * on a filter, filters the rows from top to bottom into one buffer, deflates that buffer in a
 * single call and wraps the result in chunks. Prediction works on the unfiltered bytes of the row
 * above, so the previous row is carried along through the loop. A failure travels up as an empty
 * optional, then an empty vector, then a message, and the file is opened only after the encoding
 * has succeeded.
 */
#include "qt/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libdeflate.h>
#include <zlib.h>

#include <QSaveFile>

namespace vantor::qt {

namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG stores its integers with the most significant byte first, whatever the machine's order: 300
// becomes 00 00 01 2C.
void appendBigEndian(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void appendChunk(Bytes& out, const char (&type)[5], const std::uint8_t* data, std::size_t size)
{
    appendBigEndian(out, static_cast<std::uint32_t>(size));
    // Marks the place after the length, because a chunk's CRC covers its type and data but not its
    // length.
    const std::size_t start = out.size();
    // The array's fifth character is the string's terminator and stays out of the file.
    out.insert(out.end(), type, type + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    appendBigEndian(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// One row of 0xAARRGGBB words as PNG bytes: R, G, B (and A).
void unpackRow(const collage::Pixel* pixels, int width, bool alpha, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        // The casts keep the low byte, so 0x80FF4020 gives FF 40 20, followed by 80 when there is
        // alpha.
        const collage::Pixel p = pixels[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        if (alpha)
            *out++ = static_cast<std::uint8_t>(p >> 24);
    }
}

// Paeth's predictor of byte i from its left (a), upper (b) and upper-left (c)
// neighbours, in the form without branches: p - a = b - c, p - b = a - c,
// p - c = a + b - 2c.
int paethPredictor(int a, int b, int c)
{
    // With a = 10, b = 20 and c = 15 the distances are 5, 5 and 0, so c is chosen. Ties go to a,
    // then b; a decoder breaks them the same way, so the order of the comparisons must stay.
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - c - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Eight bytes at a time in 16-bit lanes (SSE2 or NEON through the compiler's
// vector extension): ten times the scalar speed, the same bytes.
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Lanes16 = std::int16_t __attribute__((vector_size(16)));

// The copy through memcpy allows any alignment. Signed 16-bit lanes are needed because a + b - 2c
// runs from -510 to 510.
Lanes16 widen(const std::uint8_t* p)
{
    Bytes8 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes16);
}

Lanes16 absolute(Lanes16 x)
{
    return x < 0 ? -x : x;
}

// Gives the bytes paethPredictor would give one at a time. The neighbours come from the unfiltered
// `row`, never from `out`, so no residual depends on another and eight can be computed together
// although a pixel has only three or four bytes.
void paethRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    // With a and c zero the distances are b, 0 and b, so the predictor comes down to the byte
    // above.
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);  // left and upper-left are zero
    std::size_t i = bpp;
    for (; i + 8 <= n; i += 8) {
        const Lanes16 a = widen(row + i - bpp), b = widen(prior + i), c = widen(prior + i - bpp);
        const Lanes16 pa = absolute(b - c), pb = absolute(a - c), pc = absolute(a + b - c - c);
        const Lanes16 predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        Bytes8 bytes;
        std::memcpy(&bytes, row + i, sizeof bytes);
        // Byte lanes wrap modulo 256, as PNG's filters require: 3 - 5 is stored as 254.
        const Bytes8 residual = bytes - __builtin_convertvector(predicted, Bytes8);
        std::memcpy(out + i, &residual, sizeof residual);
    }
    // The tail too short for eight bytes: five RGB pixels make 15 bytes, of which 3 to 10 go
    // through the lanes and 11 to 14 through here.
    for (; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - paethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
}

// Filters `row` against `prior` (all zero for the first row) into out[0..n).
void applyFilter(PngFilter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int bpp,
                 std::uint8_t* out)
{
    const std::size_t step = static_cast<std::size_t>(bpp);
    switch (filter) {
    case PngFilter::None:
    // encodePng replaces Auto and tries Adaptive's candidates one by one before it calls this, so
    // these two labels only complete the switch.
    case PngFilter::Adaptive:
    case PngFilter::Auto:
        std::copy(row, row + n, out);
        break;
    case PngFilter::Sub:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - (i >= step ? row[i - step] : 0));
        break;
    case PngFilter::Up:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
        break;
    case PngFilter::Average:
        // The sum is formed as an int, so it does not wrap before it is halved: 200 and 101
        // predict 150.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - ((i >= step ? row[i - step] : 0) + prior[i]) / 2);
        break;
    case PngFilter::Paeth:
        paethRow(row, prior, n, step, out);
        break;
    }
}

std::uint8_t filterTypeByte(PngFilter filter)
{
    switch (filter) {
    case PngFilter::None: return 0;
    case PngFilter::Sub: return 1;
    case PngFilter::Up: return 2;
    case PngFilter::Average: return 3;
    case PngFilter::Paeth: return 4;
    case PngFilter::Adaptive:
    case PngFilter::Auto: break;
    }
    return 0;
}

// Scores a filtered row, lower being better. Bytes count as signed, so a residual of 255 is -1 and
// adds 1, not 255.
std::uint64_t magnitude(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(bytes[i]))));
    return sum;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Produces a zlib stream, which is what IDAT holds. Levels outside 1 to 12 are clamped, so 0
// compresses at level 1.
std::optional<Bytes> deflateLibdeflate(const std::uint8_t* raw, std::size_t size, int level)
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!compressor)
        return std::nullopt;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);  // written, never read, beyond the result
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), raw, size, out.get(), bound);
    if (written == 0)
        return std::nullopt;
    return Bytes(out.get(), out.get() + written);
}

std::optional<Bytes> deflateZlib(const std::uint8_t* raw, std::size_t size, int level, int strategy)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy) != Z_OK)
        return std::nullopt;
    // Room for the worst case, so that the single Z_FINISH call below can complete the stream.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(size));
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);
    stream.next_in = const_cast<Bytef*>(raw);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&stream, Z_FINISH);
    // Read before deflateEnd, and the status is tested after it, so the stream's memory is
    // released on failure too.
    const auto written = static_cast<std::size_t>(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return Bytes(out.get(), out.get() + written);
}

// The share of pixels that repeat their left neighbour: high for drawn art,
// low for photographs (sensor grain and compression noise).
// Every fourth row is a fair sample for a choice this coarse.
double flatShare(const collage::Image& image)
{
    std::size_t same = 0;
    std::size_t seen = 0;
    for (int y = 0; y < image.height(); y += 4) {
        const collage::Pixel* row = image.row(y);
        for (int x = 1; x < image.width(); ++x)
            same += row[x] == row[x - 1] ? 1u : 0u;
        // Counts the first pixel as well, though it has no left neighbour: a row of four equal
        // pixels gives 3/4. The caller has already refused a null image.
        seen += static_cast<std::size_t>(image.width());
    }
    return static_cast<double>(same) / static_cast<double>(seen);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const collage::Image& image, const PngOptions& requested)
{
    if (image.isNull())
        return {};
    PngOptions options = requested;
    if (options.filter == PngFilter::Auto)
        options.filter = flatShare(image) >= kFlatShare ? PngFilter::None : PngFilter::Paeth;
    const bool alpha = image.hasAlpha();
    const int bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    const std::size_t rowBytes = width * static_cast<std::size_t>(bpp);

    // The filtered scanlines, each led by its filter type byte. Every byte is
    // written below, so the buffer is left uninitialised.
    const std::size_t rawSize = height * (rowBytes + 1);
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawSize]);
    // `prior` starts as zeros, which PNG prescribes as the row above the first.
    Bytes current(rowBytes), prior(rowBytes, 0), trial(rowBytes);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = raw.get() + y * (rowBytes + 1);
        if (options.filter == PngFilter::None) {
            line[0] = 0;
            unpackRow(image.row(static_cast<int>(y)), image.width(), alpha, line + 1);  // no other row needed
            continue;
        }
        unpackRow(image.row(static_cast<int>(y)), image.width(), alpha, current.data());
        if (options.filter == PngFilter::Adaptive) {
            // Any score beats this start value, so None always fills the line first; a later
            // filter replaces it only with a strictly lower score.
            std::uint64_t best = UINT64_MAX;
            for (PngFilter f : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
                applyFilter(f, current.data(), prior.data(), rowBytes, bpp, trial.data());
                // None is judged on the raw bytes, the others on their residuals, like libpng.
                const std::uint64_t score = magnitude(trial.data(), rowBytes);
                if (score < best) {
                    best = score;
                    line[0] = filterTypeByte(f);
                    std::copy(trial.begin(), trial.end(), line + 1);
                }
            }
        } else {
            line[0] = filterTypeByte(options.filter);
            applyFilter(options.filter, current.data(), prior.data(), rowBytes, bpp, line + 1);
        }
        // The unfiltered row becomes the next row's `prior` without a copy; the old buffer is
        // overwritten whole by the next unpackRow.
        std::swap(current, prior);
    }

    std::optional<Bytes> compressed;
    // Only libdeflate follows options.level; the zlib choices use a fixed level, and Z_RLE limits
    // matches to a distance of one byte.
    if (options.deflater == PngDeflater::Libdeflate)
        compressed = deflateLibdeflate(raw.get(), rawSize, options.level);
    else if (options.deflater == PngDeflater::Zlib)
        compressed = deflateZlib(raw.get(), rawSize, 1, Z_DEFAULT_STRATEGY);
    else
        compressed = deflateZlib(raw.get(), rawSize, Z_DEFAULT_COMPRESSION, Z_RLE);
    if (!compressed)
        return {};

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Everything around the compressed data takes 57 bytes: 8 of signature, 12 for each of the
    // three chunks and 13 of header.
    png.reserve(compressed->size() + 64);
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // Eight bits a channel, colour type 6 (RGBA) or 2 (RGB), which must agree with `bpp`, then
    // standard compression and filtering, not interlaced.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    appendChunk(png, "IHDR", header.data(), header.size());
    appendChunk(png, "IDAT", compressed->data(), compressed->size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

std::optional<std::string> writePng(const collage::Image& image, const std::string& path, const PngOptions& options)
{
    if (image.isNull())
        return "no picture to write";
    const Bytes png = encodePng(image, options);
    if (png.empty())
        return "the picture could not be encoded";
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return "cannot write " + path + ": " + file.errorString().toStdString();
    const auto size = static_cast<qint64>(png.size());
    if (file.write(reinterpret_cast<const char*>(png.data()), size) != size) {
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return "cannot write " + path + ": " + error;
    }
    // The target is replaced only here; until then the bytes are in a temporary file.
    if (!file.commit())
        return "cannot write " + path + ": " + file.errorString().toStdString();
    return std::nullopt;
}

}  // namespace vantor::qt
