/*
 * Encodes images as PNG with a choice of row filter and deflate library, and deflates single bands
 * of rows with zlib. For a whole image, each row is unpacked to bytes, filtered against the
 * unfiltered row above and stored behind its filter type byte; the finished buffer is compressed
 * in one call and handed to codec::pngFile. A band instead takes its filtered lines from
 * codec::scanlines, chunk by chunk, and yields a raw deflate piece with its own checksum. Failures
 * show as an empty vector, or as a band returned before its ok flag is set.
 */
#include "PngVariants.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <libdeflate.h>
#include <zlib.h>


namespace vantor::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Filters `row` against `prior` (all zero for the first row) into out[0..n).
void applyFilter(PngFilter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int bpp,
                 std::uint8_t* out)
{
    const std::size_t step = static_cast<std::size_t>(bpp);
    switch (filter) {
    // Adaptive and Auto are ways of choosing, not filters: encodePngVariant settles both on a
    // concrete filter before it calls, so their labels only complete the switch.
    case PngFilter::None:
    case PngFilter::Adaptive:
    case PngFilter::Auto: std::copy(row, row + n, out); break;
    case PngFilter::Sub:
        // The first `step` bytes have no pixel to their left and count it as 0. Differences wrap
        // modulo 256: 3 - 250 is stored as 9, and a decoder gets 3 back from 250 + 9.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - (i >= step ? row[i - step] : 0));
        break;
    case PngFilter::Up:
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
        break;
    case PngFilter::Average:
        // The sum is taken as int, so it keeps its ninth bit before halving: 200 and 101 predict
        // 150.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - ((i >= step ? row[i - step] : 0) + prior[i]) / 2);
        break;
    case PngFilter::Paeth: codec::paethRow(row, prior, n, step, out); break;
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

// Scores a filtered row, lower being better. Bytes are read as signed, so a residual of 255 counts
// as 1, the same small step as +1, and 128 counts the most.
std::uint64_t magnitude(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(bytes[i]))));
    return sum;
}

// The compressor has to be released by libdeflate's own function, not by delete.
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Levels outside 1 to 12 are pulled into that range, so 0 compresses at level 1. libdeflate
// reports output that does not fit as 0 bytes written, which becomes nullopt here.
std::optional<Bytes> deflateLibdeflate(const std::uint8_t* raw, std::size_t size, int level)
{
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!compressor) return std::nullopt;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), raw, size, out.get(), bound);
    if (written == 0) return std::nullopt;
    return Bytes(out.get(), out.get() + written);
}

std::optional<Bytes> deflateZlib(const std::uint8_t* raw, std::size_t size, int level, int strategy)
{
    z_stream stream{};
    // 15 window bits ask for a zlib header and trailer around the data, with a 32 KiB window.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy) != Z_OK) return std::nullopt;
    // With room for deflateBound's worst case, a single Z_FINISH call can complete the stream.
    // Both sizes must fit zlib's uInt.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(size));
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[bound]);
    stream.next_in = const_cast<Bytef*>(raw);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&stream, Z_FINISH);
    const auto written = static_cast<std::size_t>(stream.total_out);
    // Ending the stream before looking at the status frees zlib's state on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return Bytes(out.get(), out.get() + written);
}

}  // namespace

std::vector<std::uint8_t> encodePngVariant(const collage::Image& image, const PngOptions& requested)
{
    if (image.isNull()) return {};
    PngOptions options = requested;
    // Auto has two outcomes: whatever codec::chooseFilter names other than None is encoded as
    // Paeth.
    if (options.filter == PngFilter::Auto)
        options.filter = codec::chooseFilter(image) == codec::PngFilter::None ? PngFilter::None : PngFilter::Paeth;
    const bool alpha = image.hasAlpha();
    const int bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    const std::size_t rowBytes = width * static_cast<std::size_t>(bpp);

    // Each line has one extra byte for its filter type: an opaque image 411 wide takes 1233 + 1
    // bytes a row.
    const std::size_t rawSize = height * (rowBytes + 1);
    const std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawSize]);
    Bytes current(rowBytes), prior(rowBytes, 0), trial(rowBytes);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = raw.get() + y * (rowBytes + 1);
        if (options.filter == PngFilter::None) {
            line[0] = 0;
            codec::unpackRow(image.row(static_cast<int>(y)), image.width(), alpha, line + 1);  // no other row needed
            continue;
        }
        codec::unpackRow(image.row(static_cast<int>(y)), image.width(), alpha, current.data());
        if (options.filter == PngFilter::Adaptive) {
            std::uint64_t best = UINT64_MAX;
            for (PngFilter f : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
                applyFilter(f, current.data(), prior.data(), rowBytes, bpp, trial.data());
                // None is judged on the raw bytes, the others on their residuals, like libpng.
                const std::uint64_t score = magnitude(trial.data(), rowBytes);
                // None always beats the starting score, so the line is filled in any case. On a
                // tie the earlier filter in the list stays.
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
        // Filters predict from unfiltered bytes, so the row just unpacked becomes `prior`; the
        // older buffer is overwritten by the next unpackRow.
        std::swap(current, prior);
    }

    // `level` reaches libdeflate only; the zlib choices run at fixed settings, level 1 or
    // run-length matching at the default level.
    std::optional<Bytes> compressed;
    if (options.deflater == PngDeflater::Libdeflate)
        compressed = deflateLibdeflate(raw.get(), rawSize, options.level);
    else if (options.deflater == PngDeflater::Zlib)
        compressed = deflateZlib(raw.get(), rawSize, 1, Z_DEFAULT_STRATEGY);
    else
        compressed = deflateZlib(raw.get(), rawSize, Z_DEFAULT_COMPRESSION, Z_RLE);
    if (!compressed) return {};
    return codec::pngFile(image.width(), image.height(), alpha, *compressed);
}

namespace {

// Ends a zlib stream that initialised.
struct StreamEnd {
    z_stream* stream;
    explicit StreamEnd(z_stream* s) : stream(s) {}
    // A copy would end the same stream a second time.
    StreamEnd(const StreamEnd&) = delete;
    StreamEnd& operator=(const StreamEnd&) = delete;
    ~StreamEnd() { deflateEnd(stream); }
};

}  // namespace

// Deflates rows first to last - 1 so that the result can follow the preceding band's data.
// Negative window bits leave out the zlib header and trailer, which belong to the joined stream,
// so the checksum is kept in the band.
codec::DeflatedBand zlibBand(const collage::Image& image, codec::PngFilter filter, int first, int last, bool final)
{
    codec::DeflatedBand band;
    const codec::BandPriming priming = codec::bandPriming(image, first);
    const std::size_t primeBytes = static_cast<std::size_t>(priming.rows) * priming.lineBytes;
    band.rawSize = static_cast<std::size_t>(last - first) * priming.lineBytes;
    // One buffer serves the priming rows and then each chunk, so it takes the larger of the two.
    const std::size_t bufferBytes =
        static_cast<std::size_t>(std::max(priming.rows, priming.chunkRows)) * priming.lineBytes;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferBytes]);

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
    const StreamEnd end{&stream};
    if (priming.rows > 0) {
        codec::scanlines(image, filter, first - priming.rows, first, buffer.get());
        // Only the tail of the priming lines is used, the bytes directly before the band. They are
        // filtered like the band itself, because a decoder resolves matches against the lines it
        // has already output.
        const std::size_t prime = std::min(primeBytes, codec::kBandWindow);
        if (deflateSetDictionary(&stream, buffer.get() + primeBytes - prime, static_cast<uInt>(prime)) != Z_OK)
            return band;
    }
    // The bound of a whole stream, plus the flush's empty stored block.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(band.rawSize)) + 16;
    band.deflated.reset(new std::uint8_t[bound]);
    stream.next_out = band.deflated.get();
    stream.avail_out = static_cast<uInt>(bound);
    // The last chunk may be short: rows 10 to 75 in chunks of 32 run 10-42, 42-74 and 74-75.
    for (int y = first; y < last; y += priming.chunkRows) {
        const int stop = std::min(last, y + priming.chunkRows);
        const std::size_t size = static_cast<std::size_t>(stop - y) * priming.lineBytes;
        codec::scanlines(image, filter, y, stop, buffer.get());
        // Taken over the filtered lines before compression, which is what a zlib trailer's
        // checksum covers.
        band.adler = static_cast<std::uint32_t>(libdeflate_adler32(band.adler, buffer.get(), size));
        stream.next_in = buffer.get();
        stream.avail_in = static_cast<uInt>(size);
        const bool lastRows = stop == last;
        // Earlier chunks are not flushed, so matches and blocks can run across them. A band that
        // is not final ends in a sync flush, which stops on a byte boundary without marking the
        // end of the stream, so another band can be appended.
        const int status = deflate(&stream, !lastRows ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH);
        // Z_FINISH must reach the stream's end; the other modes must have consumed the whole
        // chunk, as the next one overwrites the buffer.
        if (lastRows && final ? status != Z_STREAM_END : (status != Z_OK || stream.avail_in != 0)) return band;
    }
    band.size = bound - stream.avail_out;
    band.ok = true;
    return band;
}

}  // namespace vantor::bench
