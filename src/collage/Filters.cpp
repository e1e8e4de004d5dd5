#include "collage/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantor::collage {
namespace {

constexpr Pixel kAlpha = 0xFF000000u;

std::uint8_t toByte(double unit)  // 0..1 -> 0..255, clamped and rounded
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

inline int clampByte(int v) { return std::clamp(v, 0, 255); }

template <typename Kernel>
void eachRow(Image& image, Kernel&& kernel)
{
    for (int y = 0; y < image.height(); ++y)
        kernel(image.row(y), image.width());
}

}  // namespace

// --- Filter ---------------------------------------------------------------

Filter::Filter(std::string name, std::vector<Parameter> defaults)
    : name_(std::move(name)), parameters_(std::move(defaults))
{
}

bool Filter::set(std::string_view parameter, std::span<const double> values)
{
    for (Parameter& p : parameters_) {
        if (p.name != parameter)
            continue;
        if (values.size() != p.value.size())
            return false;
        std::copy(values.begin(), values.end(), p.value.begin());
        return true;
    }
    return false;
}

std::span<const double> Filter::get(std::string_view parameter) const
{
    for (const Parameter& p : parameters_)
        if (p.name == parameter)
            return p.value;
    return {};
}

void Filter::apply(Image& image)
{
    if (!image.isNull())
        run(image);
}

Filter* FilterSet::find(std::string_view name)
{
    for (Filter* filter : {static_cast<Filter*>(&con), static_cast<Filter*>(&sep),
                           static_cast<Filter*>(&outline), static_cast<Filter*>(&bal)})
        if (filter->name() == name)
            return filter;
    return nullptr;
}

// --- kernels --------------------------------------------------------------
//
// Pixels are 0xAARRGGBB words: B, G, R, A in memory on the little-endian
// machines we build for, which the SSE2 variants rely on.

namespace kernels {
namespace {

inline int lumaOf(Pixel p)
{
    return static_cast<int>((77u * ((p >> 16) & 0xFF) + 150u * ((p >> 8) & 0xFF) + 29u * (p & 0xFF) + 128u) >> 8);
}

inline Pixel pack(Pixel alphaFrom, int r, int g, int b)
{
    return (alphaFrom & kAlpha) | static_cast<Pixel>(r) << 16 | static_cast<Pixel>(g) << 8 | static_cast<Pixel>(b);
}

#if defined(__SSE2__)
// Four pixels: the colour bytes of `result` with the alpha bytes of `source`.
inline __m128i keepAlpha(__m128i result, __m128i source)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
    return _mm_or_si128(_mm_andnot_si128(alpha, result), _mm_and_si128(alpha, source));
}

// The luma of two pixels held as 16-bit B, G, R, A lanes, in the low word of 32-bit lanes 0 and 2.
inline __m128i lumaPairs(__m128i bgra16)
{
    const __m128i weights = _mm_set_epi16(0, 77, 150, 29, 0, 77, 150, 29);
    const __m128i sums = _mm_madd_epi16(bgra16, weights);  // [29B + 150G, 77R] per pixel
    const __m128i total = _mm_add_epi32(sums, _mm_srli_epi64(sums, 32));
    return _mm_srli_epi32(_mm_add_epi32(total, _mm_set1_epi32(128)), 8);
}
#endif

}  // namespace

bool vectorised()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

void contrastRowScalar(Pixel* row, int width, int factor)
{
    auto channel = [factor](Pixel p, int shift) {
        const int v = static_cast<int>((p >> shift) & 0xFF);
        return clampByte((((2 * v - 255) * factor) >> 9) + 128);
    };
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        row[x] = pack(p, channel(p, 16), channel(p, 8), channel(p, 0));
    }
}

void contrastRow(Pixel* row, int width, int factor)
{
    int x = 0;
#if defined(__SSE2__)
    // Per byte in 16-bit lanes: (v * 256 - 32640) = 128 (2v - 255), whose
    // high product with K is (2v - 255) K >> 9; packus clamps to 0..255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(static_cast<short>(factor));
    const __m128i centre = _mm_set1_epi16(32640);
    const __m128i mid = _mm_set1_epi16(128);
    auto half = [&](__m128i bytes16) {
        const __m128i d = _mm_sub_epi16(_mm_slli_epi16(bytes16, 8), centre);
        return _mm_add_epi16(_mm_mulhi_epi16(d, k), mid);
    };
    for (; x + 4 <= width; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero)), half(_mm_unpackhi_epi8(p, zero)));
        _mm_storeu_si128(at, keepAlpha(out, p));
    }
#endif
    contrastRowScalar(row + x, width - x, factor);
}

void sepiaRowScalar(Pixel* row, int width, SepiaOffsets offsets)
{
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        const int y = lumaOf(p);
        row[x] = pack(p, clampByte(y + offsets.red), clampByte(y + offsets.green), clampByte(y + offsets.blue));
    }
}

void sepiaRow(Pixel* row, int width, SepiaOffsets offsets)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i add = _mm_set_epi16(0, static_cast<short>(offsets.red), static_cast<short>(offsets.green),
                                      static_cast<short>(offsets.blue), 0, static_cast<short>(offsets.red),
                                      static_cast<short>(offsets.green), static_cast<short>(offsets.blue));
    auto toned = [&](__m128i bgra16) {
        const __m128i y = lumaPairs(bgra16);
        const __m128i spread = _mm_shufflehi_epi16(_mm_shufflelo_epi16(y, 0), 0);  // Y0 x4, Y1 x4
        return _mm_add_epi16(spread, add);
    };
    for (; x + 4 <= width; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i out = _mm_packus_epi16(toned(_mm_unpacklo_epi8(p, zero)), toned(_mm_unpackhi_epi8(p, zero)));
        _mm_storeu_si128(at, keepAlpha(out, p));
    }
#endif
    sepiaRowScalar(row + x, width - x, offsets);
}

void lumaRowScalar(const Pixel* row, int width, std::uint8_t* luma)
{
    for (int x = 0; x < width; ++x)
        luma[x] = static_cast<std::uint8_t>(lumaOf(row[x]));
}

void lumaRow(const Pixel* row, int width, std::uint8_t* luma)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = lumaPairs(_mm_unpacklo_epi8(p, zero));  // pixels 0, 1 in lanes 0, 2
        const __m128i hi = lumaPairs(_mm_unpackhi_epi8(p, zero));  // pixels 2, 3
        const __m128i four = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 2, 0)),
                                                _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 2, 0)));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(four, zero), zero);
        const int word = _mm_cvtsi128_si32(bytes);
        luma[x] = static_cast<std::uint8_t>(word);
        luma[x + 1] = static_cast<std::uint8_t>(word >> 8);
        luma[x + 2] = static_cast<std::uint8_t>(word >> 16);
        luma[x + 3] = static_cast<std::uint8_t>(word >> 24);
    }
#endif
    lumaRowScalar(row + x, width - x, luma + x);
}

void gradientRowScalar(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
                       std::uint16_t* gradient)
{
    for (int x = 1; x <= width; ++x) {
        const int gx = (above[x + 1] + 2 * at[x + 1] + below[x + 1]) - (above[x - 1] + 2 * at[x - 1] + below[x - 1]);
        const int gy = (below[x - 1] + 2 * below[x] + below[x + 1]) - (above[x - 1] + 2 * above[x] + above[x + 1]);
        gradient[x - 1] = static_cast<std::uint16_t>(std::abs(gx) + std::abs(gy));
    }
}

void gradientRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
                 std::uint16_t* gradient)
{
    int x = 0;  // output index; the padded inputs are read at x, x + 1, x + 2
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto load8 = [&](const std::uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    auto absolute = [](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); };
    for (; x + 8 <= width; x += 8) {
        const __m128i a0 = load8(above + x), a1 = load8(above + x + 1), a2 = load8(above + x + 2);
        const __m128i c0 = load8(at + x), c2 = load8(at + x + 2);
        const __m128i b0 = load8(below + x), b1 = load8(below + x + 1), b2 = load8(below + x + 2);
        const __m128i right = _mm_add_epi16(_mm_add_epi16(a2, b2), _mm_slli_epi16(c2, 1));
        const __m128i left = _mm_add_epi16(_mm_add_epi16(a0, b0), _mm_slli_epi16(c0, 1));
        const __m128i down = _mm_add_epi16(_mm_add_epi16(b0, b2), _mm_slli_epi16(b1, 1));
        const __m128i up = _mm_add_epi16(_mm_add_epi16(a0, a2), _mm_slli_epi16(a1, 1));
        const __m128i g = _mm_add_epi16(absolute(_mm_sub_epi16(right, left)), absolute(_mm_sub_epi16(down, up)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(gradient + x), g);
    }
#endif
    gradientRowScalar(above + x, at + x, below + x, width - x, gradient + x);
}

void curvesRow(Pixel* row, int width, const Curve& red, const Curve& green, const Curve& blue)
{
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        row[x] = pack(p, red[(p >> 16) & 0xFF], green[(p >> 8) & 0xFF], blue[p & 0xFF]);
    }
}

}  // namespace kernels

// --- con ------------------------------------------------------------------

ContrastFilter::ContrastFilter() : Filter("con", {{"contrast", {1.0}}}) {}

int ContrastFilter::factor(double contrast)
{
    return static_cast<int>(std::lround(std::clamp(contrast * 256.0, -32768.0, 32767.0)));
}

Curve ContrastFilter::curve(double contrast)
{
    Curve c{};
    for (int v = 0; v < 256; ++v) {
        Pixel p = static_cast<Pixel>(v);
        kernels::contrastRowScalar(&p, 1, factor(contrast));
        c[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(p & 0xFF);
    }
    return c;
}

void ContrastFilter::run(Image& image)
{
    const int k = factor(value(0));
    if (!kernels::vectorised()) {
        // Without SIMD one table lookup per channel beats the arithmetic; same levels.
        const Curve c = curve(value(0));
        eachRow(image, [&](Pixel* row, int width) { kernels::curvesRow(row, width, c, c, c); });
        return;
    }
    eachRow(image, [&](Pixel* row, int width) { kernels::contrastRow(row, width, k); });
}

// --- sep ------------------------------------------------------------------

SepiaFilter::SepiaFilter() : Filter("sep", {{"intensity", {0.0}}}) {}

SepiaOffsets SepiaFilter::offsets(double intensity)
{
    auto level = [&](double axis) {
        return static_cast<int>(std::lround(std::clamp(axis * intensity * 255.0, -255.0, 255.0)));
    };
    return {level(0.956), level(-0.272), level(-1.106)};
}

void SepiaFilter::run(Image& image)
{
    const SepiaOffsets o = offsets(value(0));
    eachRow(image, [&](Pixel* row, int width) { kernels::sepiaRow(row, width, o); });
}

// --- outline --------------------------------------------------------------

OutlineFilter::OutlineFilter() : Filter("outline", {{"difference", {0.5, 0.06}}}) {}

std::vector<Pixel> OutlineFilter::lineCurve(double full, double threshold)
{
    constexpr int kMaxGradient = 2 * 4 * 255;
    std::vector<Pixel> c(kMaxGradient + 1);
    for (int g = 0; g <= kMaxGradient; ++g) {
        const double strength = g / (4.0 * 255.0);
        double darkness = 0.0;
        if (strength > threshold)
            darkness = full > threshold ? (strength - threshold) / (full - threshold) : 1.0;
        c[static_cast<std::size_t>(g)] = Pixel{toByte(1.0 - darkness)} * 0x010101u;
    }
    return c;
}

void OutlineFilter::run(Image& image)
{
    curve_ = lineCurve(value(0, 0), value(0, 1));
    const int width = image.width();
    const auto padded = static_cast<std::size_t>(width) + 2;
    luma_.resize(3 * padded);
    gradient_.resize(static_cast<std::size_t>(width));
    std::uint8_t* rows[3] = {luma_.data(), luma_.data() + padded, luma_.data() + 2 * padded};
    auto load = [&](int y, std::uint8_t* into) {
        kernels::lumaRow(image.row(y), width, into + 1);
        into[0] = into[1];
        into[width + 1] = into[width];
    };
    // rows[0] is above, rows[1] the current row, rows[2] below; each holds the
    // luma of the image before this pass, read before its row is rewritten.
    load(0, rows[1]);
    std::copy_n(rows[1], padded, rows[0]);
    for (int y = 0; y < image.height(); ++y) {
        if (y + 1 < image.height())
            load(y + 1, rows[2]);
        else
            std::copy_n(rows[1], padded, rows[2]);
        kernels::gradientRow(rows[0], rows[1], rows[2], width, gradient_.data());
        Pixel* out = image.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = (out[x] & kAlpha) | curve_[gradient_[static_cast<std::size_t>(x)]];
        std::rotate(rows, rows + 1, rows + 3);
    }
}

// --- bal ------------------------------------------------------------------

BalanceFilter::BalanceFilter()
    : Filter("bal", {{"shadows", {0.0, 0.0, 0.0}},
                     {"midtones", {0.0, 0.0, 0.0}},
                     {"highlights", {0.0, 0.0, 0.0}},
                     {"amount", {0.0}}})
{
}

std::array<Curve, 3> BalanceFilter::curves(std::span<const double, 3> shadows, std::span<const double, 3> midtones,
                                           std::span<const double, 3> highlights, double amount)
{
    std::array<Curve, 3> c{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (int v = 0; v < 256; ++v) {
            const double u = v / 255.0;
            const double shift = shadows[channel] * (1 - u) * (1 - u) + midtones[channel] * 2 * u * (1 - u) +
                                 highlights[channel] * u * u;
            c[channel][static_cast<std::size_t>(v)] = toByte(u + amount * shift * kBalanceRange);
        }
    }
    return c;
}

void BalanceFilter::run(Image& image)
{
    const auto component = [&](std::size_t p) {
        return std::array<double, 3>{value(p, 0), value(p, 1), value(p, 2)};
    };
    const auto s = component(0), m = component(1), h = component(2);
    const auto c = curves(s, m, h, value(3));
    eachRow(image, [&](Pixel* row, int width) { kernels::curvesRow(row, width, c[0], c[1], c[2]); });
}

}  // namespace vantor::collage
