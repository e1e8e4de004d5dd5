#include "codec/JpegDecoder.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "collage/Compose.h"

namespace vantor::codec {

namespace {

// What the decoder may allocate for itself besides the picture and, for a progressive
// photo, its coefficients. A progressive JPEG holds the coefficients of the whole picture
// until its last scan, whatever the scale it is decoded at: for a photo within the largest
// side (4096 x 4096, up to 96 MiB for three full-resolution components) that memory is
// granted on top, computed from the frame header, so such a photo decodes scaled down as a
// baseline one does; a header that claims more is refused before it is read.
constexpr long kDecoderMemoryBytes = 32L * 1024 * 1024;

// The memory of the whole picture's coefficients, as libjpeg keeps them for a progressive scan.
long coefficientBytes(const jpeg_decompress_struct& info)
{
    long bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const long rows = (static_cast<long>(component.height_in_blocks) + component.v_samp_factor - 1) /
                          component.v_samp_factor * component.v_samp_factor;
        const long columns = (static_cast<long>(component.width_in_blocks) + component.h_samp_factor - 1) /
                             component.h_samp_factor * component.h_samp_factor;
        bytes += columns * rows * static_cast<long>(sizeof(JBLOCK));
    }
    return bytes;
}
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
    bool cmyk = false;  // decoded as CMYK, converted to RGB afterwards
    std::string tooLarge;
    collage::Image decoded;  // at the decoder's scale
    Size wanted{0, 0};
};

// Returns false when libjpeg stopped with an error (its text in errors.message).
bool run(Job& job, const unsigned char* data, unsigned long size)
{
    if (setjmp(job.errors.jump) != 0) return false;
    jpeg_mem_src(&job.info, data, size);
    jpeg_read_header(&job.info, TRUE);
    const int width = static_cast<int>(job.info.image_width);
    const int height = static_cast<int>(job.info.image_height);
    if (width > job.maxSide || height > job.maxSide) {
        job.tooLarge = "image too large: " + std::to_string(width) + " x " + std::to_string(height);
        return true;
    }
    if (job.info.progressive_mode) job.info.mem->max_memory_to_use = kDecoderMemoryBytes + coefficientBytes(job.info);
    job.cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    job.wanted = fitInto(width, height, job.keepSide);
    job.info.out_color_space = job.cmyk ? JCS_CMYK : kNativeArgb;  // four bytes a pixel either way
    job.info.scale_num = 1;
    job.info.scale_denom = 1;
    for (unsigned denominator : {8u, 4u, 2u}) {
        const auto scaled = [denominator](int side) {
            return static_cast<int>((side + denominator - 1) / denominator);
        };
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

}  // namespace

Size fitInto(int width, int height, int side)
{
    const int longest = std::max(width, height);
    if (longest <= side) return {width, height};
    const auto fit = [&](int length) {
        return std::max(1, static_cast<int>((static_cast<long long>(length) * side + longest / 2) / longest));
    };
    return {fit(width), fit(height)};
}

namespace {

// Inverted CMYK bytes, four a pixel, to opaque 0xAARRGGBB words in place.
void cmykToArgb(collage::Image& image)
{
    for (int y = 0; y < image.height(); ++y) {
        collage::Pixel* row = image.row(y);
        const auto* bytes = reinterpret_cast<const unsigned char*>(row);
        for (int x = 0; x < image.width(); ++x) {
            const unsigned c = bytes[4 * x], m = bytes[4 * x + 1], yellow = bytes[4 * x + 2], k = bytes[4 * x + 3];
            row[x] = 0xFF000000u | (c * k / 255) << 16 | (m * k / 255) << 8 | (yellow * k / 255);
        }
    }
}

}  // namespace

JpegDecode decodeJpeg(std::string_view bytes, int maxSide, int keepSide)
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

    const bool ran =
        run(job, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_destroy_decompress(&job.info);

    JpegDecode result;
    if (!ran) {
        result.error = std::string("undecodable image: ") + job.errors.message;
        return result;
    }
    if (!job.tooLarge.empty()) {
        result.error = job.tooLarge;
        return result;
    }
    if (job.cmyk) cmykToArgb(job.decoded);
    result.image = keptWithin(job.decoded, job.keepSide);
    return result;
}

collage::Image keptWithin(const collage::Image& image, int side)
{
    const Size kept = fitInto(image.width(), image.height(), side);
    if (image.isNull() || (kept.width == image.width() && kept.height == image.height())) return image;
    return collage::areaScaled(image, kept.width, kept.height);
}

}  // namespace vantor::codec
