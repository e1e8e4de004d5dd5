#include "qt/JpegDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace vantor::qt {

namespace {

// What the decoder may allocate for itself besides the picture: enough for the
// coefficients of a progressive photo of about 3000 x 2000, far less than a
// hostile header can ask for.
constexpr long kDecoderMemoryBytes = 32L * 1024 * 1024;
// A progressive JPEG has about ten scans; thousands of tiny ones are a way to
// keep a decoder busy for minutes with a few kilobytes.
constexpr int kMaxScans = 200;

// The byte order of 0xAARRGGBB words in memory, as libjpeg-turbo names it.
constexpr J_COLOR_SPACE kNativeArgb = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void stop(j_common_ptr info)
{
    auto* errors = reinterpret_cast<Errors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void quiet(j_common_ptr) {}  // warnings (a truncated file, say) are not printed

void countScans(j_common_ptr info)
{
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<Errors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

// The decoder's state and results; everything the function with setjmp touches,
// so that it holds no object of its own a jump could skip.
struct Job {
    jpeg_decompress_struct info{};
    Errors errors{};
    jpeg_progress_mgr progress{};
    int maxSide = 0;
    int keepSide = 0;
    bool foreignColours = false;  // CMYK or YCCK: left to a general decoder
    std::string tooLarge;
    collage::Image decoded;  // at the decoder's scale
    Size wanted{0, 0};
};

// Returns false when libjpeg stopped with an error (its text in errors.message).
bool run(Job& job, const unsigned char* data, unsigned long size)
{
    if (setjmp(job.errors.jump) != 0)
        return false;
    jpeg_mem_src(&job.info, data, size);
    jpeg_read_header(&job.info, TRUE);
    const int width = static_cast<int>(job.info.image_width);
    const int height = static_cast<int>(job.info.image_height);
    if (width > job.maxSide || height > job.maxSide) {
        job.tooLarge = "image too large: " + std::to_string(width) + " x " + std::to_string(height);
        return true;
    }
    if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK) {
        job.foreignColours = true;
        return true;
    }
    job.wanted = fitInto(width, height, job.keepSide);
    job.info.out_color_space = kNativeArgb;
    job.info.scale_num = 1;
    job.info.scale_denom = 1;
    for (unsigned denominator : {8u, 4u, 2u}) {
        const auto scaled = [denominator](int side) { return static_cast<int>((side + denominator - 1) / denominator); };
        if (scaled(width) >= job.wanted.width && scaled(height) >= job.wanted.height) {
            job.info.scale_denom = denominator;
            break;
        }
    }
    jpeg_start_decompress(&job.info);
    job.decoded = collage::Image::filled(static_cast<int>(job.info.output_width),
                                         static_cast<int>(job.info.output_height), false, 0xFF000000u);
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(job.decoded.row(static_cast<int>(job.info.output_scanline)));
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    return true;
}

// Which source pixels make one destination pixel along an axis, and how much each counts.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(int from, int to)
{
    std::vector<Span> out(static_cast<std::size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double start = i * scale, end = (i + 1) * scale;
        Span& span = out[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(std::floor(start));
        const int last = std::min(from, static_cast<int>(std::ceil(end)));
        for (int s = span.first; s < last; ++s) {
            const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, start);
            span.weights.push_back(static_cast<float>(overlap / scale));
        }
    }
    return out;
}

std::uint32_t channel(float value)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Size fitInto(int width, int height, int side)
{
    const int longest = std::max(width, height);
    if (longest <= side)
        return {width, height};
    const auto fit = [&](int length) {
        return std::max(1, static_cast<int>((static_cast<long long>(length) * side + longest / 2) / longest));
    };
    return {fit(width), fit(height)};
}

std::optional<JpegDecode> decodeJpeg(std::string_view bytes, int maxSide, int keepSide)
{
    Job job;
    job.maxSide = maxSide;
    job.keepSide = keepSide;
    job.info.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = stop;
    job.errors.base.output_message = quiet;
    job.progress.progress_monitor = countScans;
    jpeg_create_decompress(&job.info);
    job.info.mem->max_memory_to_use = kDecoderMemoryBytes;
    job.info.progress = &job.progress;

    const bool ran = run(job, reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned long>(bytes.size()));
    jpeg_destroy_decompress(&job.info);

    JpegDecode result;
    if (!ran) {
        result.error = std::string("undecodable image: ") + job.errors.message;
        return result;
    }
    if (job.foreignColours)
        return std::nullopt;
    if (!job.tooLarge.empty()) {
        result.error = job.tooLarge;
        return result;
    }
    result.image = scaleDown(job.decoded, job.wanted.width, job.wanted.height);
    return result;
}

collage::Image scaleDown(const collage::Image& source, int width, int height)
{
    if (source.isNull() || (width == source.width() && height == source.height()))
        return source;
    width = std::clamp(width, 1, source.width());
    height = std::clamp(height, 1, source.height());
    const bool alpha = source.hasAlpha();
    const std::vector<Span> across = spans(source.width(), width);
    const std::vector<Span> down = spans(source.height(), height);

    // Rows first: every source row narrowed to `width`, four channels a pixel
    // (colours premultiplied by alpha, so that transparent pixels add no colour).
    std::vector<float> narrowed(static_cast<std::size_t>(source.height()) * width * 4);
    for (int y = 0; y < source.height(); ++y) {
        const collage::Pixel* row = source.row(y);
        float* out = narrowed.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Span& span = across[static_cast<std::size_t>(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (std::size_t i = 0; i < span.weights.size(); ++i) {
                const collage::Pixel p = row[span.first + static_cast<int>(i)];
                const float pa = alpha ? static_cast<float>(p >> 24) : 255.0f;
                const float w = span.weights[i] * (alpha ? pa / 255.0f : 1.0f);
                a += span.weights[i] * pa;
                r += w * static_cast<float>((p >> 16) & 0xFF);
                g += w * static_cast<float>((p >> 8) & 0xFF);
                b += w * static_cast<float>(p & 0xFF);
            }
            out[4 * x] = a;
            out[4 * x + 1] = r;
            out[4 * x + 2] = g;
            out[4 * x + 3] = b;
        }
    }
    collage::Image result = collage::Image::filled(width, height, alpha, 0);
    std::vector<float> sum(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const Span& span = down[static_cast<std::size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t i = 0; i < span.weights.size(); ++i) {
            const float* in = narrowed.data() + static_cast<std::size_t>(span.first + static_cast<int>(i)) * width * 4;
            for (std::size_t k = 0; k < sum.size(); ++k)
                sum[k] += span.weights[i] * in[k];
        }
        collage::Pixel* out = result.row(y);
        for (int x = 0; x < width; ++x) {
            const float a = sum[4 * x];
            // Premultiplied colours back to straight ones; fully transparent stays black.
            const float unpremultiply = alpha ? (a > 0 ? 255.0f / a : 0.0f) : 1.0f;
            out[x] = (alpha ? channel(a) : 0xFFu) << 24 | channel(sum[4 * x + 1] * unpremultiply) << 16 |
                     channel(sum[4 * x + 2] * unpremultiply) << 8 | channel(sum[4 * x + 3] * unpremultiply);
        }
    }
    return result;
}

}  // namespace vantor::qt
