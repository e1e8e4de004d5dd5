#include "codec/PngWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

namespace vantor::codec {

namespace {

using Bytes = std::vector<std::uint8_t>;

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
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    appendBigEndian(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

}  // namespace

void unpackRow(const collage::Pixel* pixels, int width, bool alpha, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        const collage::Pixel p = pixels[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        if (alpha) *out++ = static_cast<std::uint8_t>(p >> 24);
    }
}

namespace {

// Paeth's predictor of byte i from its left (a), upper (b) and upper-left (c)
// neighbours, in the form without branches: p - a = b - c, p - b = a - c,
// p - c = a + b - 2c.
int paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - c - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Eight bytes at a time in 16-bit lanes (SSE2 or NEON through the compiler's
// vector extension): ten times the scalar speed, the same bytes.
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Lanes16 = std::int16_t __attribute__((vector_size(16)));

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

}  // namespace

void paethRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);  // left and upper-left are zero
    std::size_t i = bpp;
    for (; i + 8 <= n; i += 8) {
        const Lanes16 a = widen(row + i - bpp), b = widen(prior + i), c = widen(prior + i - bpp);
        const Lanes16 pa = absolute(b - c), pb = absolute(a - c), pc = absolute(a + b - c - c);
        const Lanes16 predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        Bytes8 bytes;
        std::memcpy(&bytes, row + i, sizeof bytes);
        const Bytes8 residual = bytes - __builtin_convertvector(predicted, Bytes8);
        std::memcpy(out + i, &residual, sizeof residual);
    }
    for (; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - paethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
}

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// zlib data of `size` bytes at libdeflate's fastest level; none when it fails.
std::optional<Bytes> deflate(const std::uint8_t* raw, std::size_t size)
{
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return std::nullopt;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);  // written, never read, beyond the result
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), raw, size, out.get(), bound);
    if (written == 0) return std::nullopt;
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
        for (int x = 1; x < image.width(); ++x) same += row[x] == row[x - 1] ? 1u : 0u;
        seen += static_cast<std::size_t>(image.width());
    }
    return static_cast<double>(same) / static_cast<double>(seen);
}

}  // namespace

PngFilter chooseFilter(const collage::Image& image)
{
    return flatShare(image) >= kFlatShare ? PngFilter::None : PngFilter::Paeth;
}

int bandRows(int width, int height, bool alpha)
{
    const std::size_t lineBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3) + 1;
    const std::size_t rawBytes = lineBytes * static_cast<std::size_t>(std::max(height, 1));
    const std::size_t atMost = (rawBytes + kBandBytes - 1) / kBandBytes;  // bands of at most kBandBytes
    const std::size_t bands = (atMost + kMaxBandThreads - 1) / kMaxBandThreads * kMaxBandThreads;
    const std::size_t rows = static_cast<std::size_t>(std::max(height, 1));
    return static_cast<int>(std::max<std::size_t>(1, (rows + bands - 1) / bands));
}

namespace {

// The PNG signature and the IHDR chunk, with room reserved for `more` bytes after them.
Bytes pngHead(int width, int height, bool alpha, std::size_t more)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(more + 64);
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    appendChunk(png, "IHDR", header.data(), header.size());
    return png;
}

}  // namespace

std::vector<std::uint8_t> pngFile(int width, int height, bool alpha, std::span<const std::uint8_t> idat)
{
    Bytes png = pngHead(width, height, alpha, idat.size());
    appendChunk(png, "IDAT", idat.data(), idat.size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

void scanlines(const collage::Image& image, PngFilter filter, int first, int last, std::uint8_t* out)
{
    const bool alpha = image.hasAlpha();
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * bpp;
    Bytes current(rowBytes), prior(rowBytes, 0);
    if (filter == PngFilter::Paeth && first > 0) unpackRow(image.row(first - 1), image.width(), alpha, prior.data());
    for (int y = first; y < last; ++y) {
        std::uint8_t* line = out + static_cast<std::size_t>(y - first) * (rowBytes + 1);
        line[0] = static_cast<std::uint8_t>(filter);
        if (filter == PngFilter::None) {
            unpackRow(image.row(y), image.width(), alpha, line + 1);  // no other row needed
            continue;
        }
        unpackRow(image.row(y), image.width(), alpha, current.data());
        paethRow(current.data(), prior.data(), rowBytes, bpp, line + 1);
        std::swap(current, prior);
    }
}

namespace {

// The whole picture's scanlines in one buffer, compressed as one stream by libdeflate.
std::optional<Bytes> compressWhole(const collage::Image& image, PngFilter filter)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (image.hasAlpha() ? 4 : 3);
    // Every byte is written by scanlines, so the buffer is left uninitialised.
    const std::size_t rawSize = static_cast<std::size_t>(image.height()) * (rowBytes + 1);
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawSize]);
    scanlines(image, filter, 0, image.height(), raw.get());
    return deflate(raw.get(), rawSize);
}

// The output of a band, grown (its written bytes copied) when igzip fills it: it starts at half the
// scanlines, twice what the photo-like tiles of the benchmark need (0.23), and only pictures that
// hardly compress (noise) outgrow it. Left uninitialised, so the pages igzip does not reach are
// never touched.
constexpr std::size_t kOutputRoom = 1024;

void growOutput(DeflatedBand& band, isal_zstream& stream, std::size_t& capacity)
{
    const std::size_t used = capacity - stream.avail_out;
    capacity *= 2;
    std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[capacity]);
    std::memcpy(larger.get(), band.deflated.get(), used);
    band.deflated = std::move(larger);
    stream.next_out = band.deflated.get() + used;
    stream.avail_out = static_cast<std::uint32_t>(capacity - used);
}

}  // namespace

BandPriming bandPriming(const collage::Image& image, int first)
{
    BandPriming priming;
    priming.lineBytes = static_cast<std::size_t>(image.width()) * (image.hasAlpha() ? 4 : 3) + 1;
    priming.rows = std::min(first, static_cast<int>((kBandWindow + priming.lineBytes - 1) / priming.lineBytes));
    priming.chunkRows = std::max(1, static_cast<int>(kBandChunkBytes / priming.lineBytes));
    return priming;
}

DeflatedBand igzipBand(const collage::Image& image, PngFilter filter, int first, int last, bool final)
{
    DeflatedBand band;
    const BandPriming priming = bandPriming(image, first);
    const std::size_t primeBytes = static_cast<std::size_t>(priming.rows) * priming.lineBytes;
    band.rawSize = static_cast<std::size_t>(last - first) * priming.lineBytes;
    const std::size_t bufferBytes =
        static_cast<std::size_t>(std::max(priming.rows, priming.chunkRows)) * priming.lineBytes;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferBytes]);

    // The stream's state holds igzip's history buffer and hash table: on the heap, not on the stack.
    const auto stream = std::make_unique<isal_zstream>();
    const std::unique_ptr<std::uint8_t[]> levelBuffer(new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]);
    isal_deflate_init(stream.get());
    stream->level = 1;
    stream->level_buf = levelBuffer.get();
    stream->level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    stream->gzip_flag = IGZIP_DEFLATE;  // raw DEFLATE: the zlib header and Adler-32 are the joiner's
    if (priming.rows > 0) {
        scanlines(image, filter, first - priming.rows, first, buffer.get());
        const std::size_t prime = std::min(primeBytes, kBandWindow);
        if (isal_deflate_set_dict(stream.get(), buffer.get() + primeBytes - prime, static_cast<std::uint32_t>(prime)) !=
            COMP_OK)
            return band;
    }
    // The state a band ends in: the stream's end, or ready for the next block after a sync flush.
    const isal_zstate_state ended = final ? ZSTATE_END : ZSTATE_NEW_HDR;
    std::size_t capacity = band.rawSize / 2 + 4096;
    band.deflated.reset(new std::uint8_t[capacity]);
    stream->next_out = band.deflated.get();
    stream->avail_out = static_cast<std::uint32_t>(capacity);
    for (int y = first; y < last; y += priming.chunkRows) {
        const int stop = std::min(last, y + priming.chunkRows);
        const std::size_t size = static_cast<std::size_t>(stop - y) * priming.lineBytes;
        scanlines(image, filter, y, stop, buffer.get());
        band.adler = static_cast<std::uint32_t>(libdeflate_adler32(band.adler, buffer.get(), size));
        stream->next_in = buffer.get();  // igzip copies what it keeps of the input into its own history
        stream->avail_in = static_cast<std::uint32_t>(size);
        const bool lastRows = stop == last;
        // A sync flush ends every band but the last on a byte boundary (an empty stored block that
        // is not final), so the next band's blocks follow it in the one DEFLATE stream.
        stream->flush = lastRows && !final ? SYNC_FLUSH : NO_FLUSH;
        stream->end_of_stream = lastRows && final ? 1 : 0;
        // igzip returns when its input is used up or its output (nearly) full: it writes a block's
        // header or a flush only with room for it. Called until all of the input is taken and, at
        // a band's end, the flush or the stream's end written; a call that moves nothing with
        // room to spare fails the band rather than loop.
        for (;;) {
            if (stream->avail_out < kOutputRoom) growOutput(band, *stream, capacity);
            const std::uint32_t in = stream->avail_in, out = stream->avail_out;
            if (isal_deflate(stream.get()) != COMP_OK) return band;
            if (stream->avail_in == 0 && (!lastRows || stream->internal_state.state == ended)) break;
            if (stream->avail_in == in && stream->avail_out == out) return band;
        }
    }
    band.size = capacity - stream->avail_out;
    band.ok = true;
    return band;
}

std::vector<std::uint8_t> bandedPng(const collage::Image& image, PngFilter filter, unsigned threads,
                                    BandDeflater deflater)
{
    const int rowsPerBand = bandRows(image.width(), image.height(), image.hasAlpha());
    const int count = (image.height() + rowsPerBand - 1) / rowsPerBand;
    std::vector<DeflatedBand> bands(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int b = next++; b < count; b = next++) {
            const int first = b * rowsPerBand;
            const int last = std::min(image.height(), first + rowsPerBand);
            try {
                bands[static_cast<std::size_t>(b)] = deflater(image, filter, first, last, b == count - 1);
            } catch (const std::bad_alloc&) {
                // left not ok: the whole encoding fails
            }
        }
    };
    std::vector<std::thread> helpers;
    const unsigned helperCount = std::min(std::max(1u, threads), static_cast<unsigned>(count)) - 1;
    try {
        for (unsigned i = 0; i < helperCount; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // fewer helpers: this thread does the rest
    }
    work();
    for (std::thread& helper : helpers) helper.join();

    std::size_t idatSize = 2 + 4;  // the zlib header and the Adler-32 around the bands
    for (const DeflatedBand& band : bands) {
        if (!band.ok) return {};
        idatSize += band.size;
    }
    Bytes png = pngHead(image.width(), image.height(), image.hasAlpha(), idatSize + 24);
    appendBigEndian(png, static_cast<std::uint32_t>(idatSize));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});  // zlib header: deflate, 32 KiB window, fastest level
    std::uint32_t adler = 1;
    for (DeflatedBand& band : bands) {
        png.insert(png.end(), band.deflated.get(), band.deflated.get() + band.size);
        band.deflated.reset();
        adler = static_cast<std::uint32_t>(adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawSize)));
    }
    appendBigEndian(png, adler);
    appendBigEndian(png, static_cast<std::uint32_t>(libdeflate_crc32(0, png.data() + typeAt, idatSize + 4)));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

namespace {

unsigned bandThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxBandThreads);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const collage::Image& image)
{
    return encodePng(image, bandThreads());
}

std::vector<std::uint8_t> encodePng(const collage::Image& image, unsigned threads)
{
    if (image.isNull()) return {};
    const std::size_t pixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    if (pixels > kWholePixels) return bandedPng(image, PngFilter::Paeth, threads, igzipBand);
    const std::optional<Bytes> compressed = compressWhole(image, chooseFilter(image));
    if (!compressed) return {};
    return pngFile(image.width(), image.height(), image.hasAlpha(), *compressed);
}

}  // namespace vantor::codec
