#include "collage/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantor::collage {
namespace {

std::uint8_t toByte(double unit)  // 0..1 -> 0..255, clamped and rounded
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

constexpr Pixel kAlpha = 0xFF000000u;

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

namespace kernels {

void curvesRow(Pixel* row, int width, const Curve& red, const Curve& green, const Curve& blue)
{
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        row[x] = (p & kAlpha) | (Pixel{red[(p >> 16) & 0xFF]} << 16) | (Pixel{green[(p >> 8) & 0xFF]} << 8) |
                 Pixel{blue[p & 0xFF]};
    }
}

namespace {
inline unsigned luma(Pixel p)  // Rec. 601 weights 77, 150, 29 of 256, rounded
{
    return (77u * ((p >> 16) & 0xFF) + 150u * ((p >> 8) & 0xFF) + 29u * (p & 0xFF) + 128u) >> 8;
}
}  // namespace

void sepiaRow(Pixel* row, int width, const SepiaFilter::Curves& curves)
{
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        const unsigned y = luma(p);
        row[x] = (p & kAlpha) | (Pixel{curves.red[y]} << 16) | (Pixel{curves.green[y]} << 8) |
                 Pixel{curves.blue[y]};
    }
}

void lumaRow(const Pixel* row, int width, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(luma(row[x]));
}

void outlineRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
                const std::uint8_t* curve, Pixel* out)
{
    for (int x = 1; x <= width; ++x) {
        const int gx = (above[x + 1] + 2 * at[x + 1] + below[x + 1]) - (above[x - 1] + 2 * at[x - 1] + below[x - 1]);
        const int gy = (below[x - 1] + 2 * below[x] + below[x + 1]) - (above[x - 1] + 2 * above[x] + above[x + 1]);
        const Pixel grey = curve[std::abs(gx) + std::abs(gy)];
        Pixel& p = out[x - 1];
        p = (p & kAlpha) | (grey << 16) | (grey << 8) | grey;
    }
}

}  // namespace kernels

// --- con ------------------------------------------------------------------

ContrastFilter::ContrastFilter() : Filter("con", {{"contrast", {1.0}}}) {}

Curve ContrastFilter::curve(double contrast)
{
    Curve c{};
    for (int v = 0; v < 256; ++v)
        c[static_cast<std::size_t>(v)] = toByte(0.5 + (v / 255.0 - 0.5) * contrast);
    return c;
}

void ContrastFilter::run(Image& image)
{
    const Curve c = curve(value(0));
    eachRow(image, [&](Pixel* row, int width) { kernels::curvesRow(row, width, c, c, c); });
}

// --- sep ------------------------------------------------------------------

SepiaFilter::SepiaFilter() : Filter("sep", {{"intensity", {0.0}}}) {}

SepiaFilter::Curves SepiaFilter::curves(double intensity)
{
    Curves c{};
    for (int y = 0; y < 256; ++y) {
        const double luma = y / 255.0;
        const auto i = static_cast<std::size_t>(y);
        c.red[i] = toByte(luma + 0.956 * intensity);
        c.green[i] = toByte(luma - 0.272 * intensity);
        c.blue[i] = toByte(luma - 1.106 * intensity);
    }
    return c;
}

void SepiaFilter::run(Image& image)
{
    const Curves c = curves(value(0));
    eachRow(image, [&](Pixel* row, int width) { kernels::sepiaRow(row, width, c); });
}

// --- outline --------------------------------------------------------------

OutlineFilter::OutlineFilter() : Filter("outline", {{"difference", {0.5, 0.06}}}) {}

std::vector<std::uint8_t> OutlineFilter::lineCurve(double full, double threshold)
{
    constexpr int kMaxGradient = 2 * 4 * 255;  // |Gx| + |Gy| of the 3 x 3 Sobel pair
    std::vector<std::uint8_t> c(kMaxGradient + 1);
    for (int g = 0; g <= kMaxGradient; ++g) {
        const double strength = g / (4.0 * 255.0);  // a step of height h measures h
        double darkness = 0.0;
        if (strength > threshold)
            darkness = full > threshold ? (strength - threshold) / (full - threshold) : 1.0;
        c[static_cast<std::size_t>(g)] = toByte(1.0 - darkness);
    }
    return c;
}

void OutlineFilter::run(Image& image)
{
    curve_ = lineCurve(value(0, 0), value(0, 1));
    const int width = image.width();
    const auto padded = static_cast<std::size_t>(width) + 2;
    luma_.resize(3 * padded);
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
        kernels::outlineRow(rows[0], rows[1], rows[2], width, curve_.data(), image.row(y));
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
