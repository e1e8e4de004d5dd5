/*
 * Turns real-valued filter parameters into fixed-point integers and runs the row kernels with them
 * over an image. Filter holds the names and values; apply() drops null images and passes the rest
 * to the concrete run(), which reads its values by index, converts them once per call and then
 * rewrites the pixels. Contrast, sepia and balance treat each pixel alone and go through eachRun,
 * while the outline needs neighbouring rows and keeps luma rows in a buffer of its own. The
 * conversions are static, so their results can be had without an image.
 */
#include "collage/Filters.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdlib>

namespace vantor::collage {
namespace {

template <typename Kernel>
void eachRun(Image& image, Kernel&& kernel)
{
    // The kernels are pixel-wise: rows that lie end to end are one run, so the vector body covers
    // (nearly) all of them and the scalar tail and the dispatch come once, not once per row.
    const long long count = static_cast<long long>(image.width()) * image.height();
    // The kernel takes its length as an int, so the single run is used only when the pixel count
    // fits one. With a stride wider than the width, the words between rows are not part of the
    // image, and the loop below leaves them alone.
    if (image.height() > 0 && image.stride() == image.width() && count <= std::numeric_limits<int>::max()) {
        kernel(image.row(0), static_cast<int>(count));
        return;
    }
    for (int y = 0; y < image.height(); ++y) kernel(image.row(y), image.width());
}

}  // namespace

// --- Filter ---------------------------------------------------------------

Filter::Filter(std::string name, std::vector<Parameter> defaults)
    : name_(std::move(name)), parameters_(std::move(defaults))
{
}

// Overwrites the values in place, so a parameter keeps the component count its constructor gave
// it. value() indexes without a check and relies on that.
bool Filter::set(std::string_view parameter, std::span<const double> values)
{
    for (Parameter& p : parameters_) {
        if (p.name != parameter) continue;
        if (values.size() != p.value.size()) return false;
        std::copy(values.begin(), values.end(), p.value.begin());
        return true;
    }
    return false;
}

// The span looks into the filter's own storage: it shows the effect of later set() calls and must
// not outlive the filter.
std::span<const double> Filter::get(std::string_view parameter) const
{
    for (const Parameter& p : parameters_)
        if (p.name == parameter) return p.value;
    return {};
}

void Filter::apply(Image& image)
{
    // OutlineFilter::run loads row 0 before its loop starts, so an image without rows must not get
    // that far.
    if (!image.isNull()) run(image);
}

Filter* FilterSet::find(std::string_view name)
{
    // The casts give the list one element type. The result points at a member, so it is valid only
    // as long as this FilterSet.
    for (Filter* filter : {static_cast<Filter*>(&con), static_cast<Filter*>(&sep), static_cast<Filter*>(&outline),
                           static_cast<Filter*>(&bal)})
        if (filter->name() == name) return filter;
    return nullptr;
}

// --- con ------------------------------------------------------------------

ContrastFilter::ContrastFilter() : Filter("con", {{"contrast", {1.0}}}) {}

int ContrastFilter::factor(double contrast)
{
    // Contrast 1.5 gives 384 and 1 gives 256; the clamp comes before the rounding, so huge values
    // still fit the 16-bit range.
    return static_cast<int>(std::lround(std::clamp(contrast * 256.0, -32768.0, 32767.0)));
}

Curve ContrastFilter::curve(double contrast)
{
    Curve c{};
    for (int v = 0; v < 256; ++v) {
        // The level travels in the lowest byte alone and is read back from there, so the curve
        // comes from the kernel's own arithmetic and not from a second formula.
        Pixel p = static_cast<Pixel>(v);
        kernels::contrastRowScalar(&p, 1, factor(contrast));
        c[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(p & 0xFF);
    }
    return c;
}

void ContrastFilter::run(Image& image)
{
    const int k = factor(value(0));
    eachRun(image, [&](Pixel* row, int width) { kernels::contrastRow(row, width, k); });
}

// --- sep ------------------------------------------------------------------

SepiaFilter::SepiaFilter() : Filter("sep", {{"intensity", {0.0}}}) {}

SepiaOffsets SepiaFilter::offsets(double intensity)
{
    auto level = [&](double axis) {
        // Intensity 0.06 is 15.3 levels, so the offsets become 14.63 -> 15, -4.16 -> -4 and -16.92
        // -> -17.
        return static_cast<int>(std::lround(std::clamp(axis * intensity * 255.0, -255.0, 255.0)));
    };
    return {level(0.956), level(-0.272), level(-1.106)};
}

void SepiaFilter::run(Image& image)
{
    const SepiaOffsets o = offsets(value(0));
    eachRun(image, [&](Pixel* row, int width) { kernels::sepiaRow(row, width, o); });
}

// --- outline --------------------------------------------------------------

OutlineFilter::OutlineFilter() : Filter("outline", {{"difference", {0.5, 0.06}}}) {}

kernels::OutlineLine OutlineFilter::line(double full, double threshold)
{
    // 4096 times the darkness in levels per gradient unit, 255 / ((full - threshold) * 1020);
    // the steepest reaches black 32 units after the threshold.
    constexpr double kSteepest = 32767;
    threshold = std::clamp(threshold, 0.0, 2.0);
    // 1024 is 4096 * 255 / 1020. For (0.5, 0.06) the slope is 1024 / 0.44 = 2327 and the origin
    // below 979.2 - 14.08 = 965. A distance above 2048 rounds the slope to 0, hence the test
    // before the division.
    const double slope = std::round(full > threshold ? std::min(1024.0 / (full - threshold), kSteepest) : kSteepest);
    // 16 times the gradient at the threshold, less half a level so that the floor rounds.
    const double origin = slope > 0 ? 16.0 * 1020.0 * threshold - 8.0 * 4096.0 / slope : 0.0;
    // Both fit 16 bits: the slope ends at 32767, and the origin at 16 * 1020 * 2 = 32640. A
    // threshold near 0 would make the origin negative, and it is held at 0.
    return {static_cast<std::int16_t>(slope), static_cast<std::int16_t>(std::lround(std::clamp(origin, 0.0, 32640.0)))};
}

void OutlineFilter::run(Image& image)
{
    const kernels::OutlineLine l = line(value(0, 0), value(0, 1));
    const int width = image.width();
    const auto padded = static_cast<std::size_t>(width) + 2;
    // The buffer belongs to the filter, so one OutlineFilter can work on only one image at a time.
    // The two extra bytes per row hold the repeated edge pixels.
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
        // Row y + 1 has to be read before edgeRow overwrites row y, and it is still untouched
        // here. The last row stands in for its own lower neighbour.
        if (y + 1 < image.height())
            load(y + 1, rows[2]);
        else
            std::copy_n(rows[1], padded, rows[2]);
        kernels::edgeRow(rows[0], rows[1], rows[2], width, l, image.row(y));
        // The current row becomes the one above and the row below becomes current; the old upper
        // buffer moves to the end, to be overwritten by the next load.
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

kernels::BalanceShifts BalanceFilter::shifts(std::span<const double, 3> shadows, std::span<const double, 3> midtones,
                                             std::span<const double, 3> highlights, double amount)
{
    // Eighths of a level: the full scale (255 levels) times the range, times 8.
    constexpr double kScale = 255.0 * kBalanceRange * 8.0;
    constexpr double kLimit = kernels::BalanceShifts::kBalanceLimit;
    auto held = [&](double component) {
        return static_cast<int>(std::lround(std::clamp(amount * component * kScale, -kLimit, kLimit)));
    };
    kernels::BalanceShifts s;
    for (std::size_t c = 0; c < 3; ++c) {
        s.shadows[c] = held(shadows[c]);
        s.midtones[c] = held(midtones[c]);
        s.highlights[c] = held(highlights[c]);
    }
    return s;
}

std::array<Curve, 3> BalanceFilter::curves(std::span<const double, 3> shadows, std::span<const double, 3> midtones,
                                           std::span<const double, 3> highlights, double amount)
{
    const kernels::BalanceShifts s = shifts(shadows, midtones, highlights, amount);
    std::array<Curve, 3> c{};
    for (int v = 0; v < 256; ++v) {
        // The multiplication puts v into all three colour bytes, so one kernel call yields a point
        // of each curve; the shifts 16, 8 and 0 below pick out R, G and B.
        Pixel p = static_cast<Pixel>(v) * 0x010101u;
        kernels::balanceRowScalar(&p, 1, s);
        for (std::size_t channel = 0; channel < 3; ++channel)
            c[channel][static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(p >> (16 - 8 * channel));
    }
    return c;
}

void BalanceFilter::run(Image& image)
{
    // The indices follow the order of the parameters in the constructor: shadows, midtones,
    // highlights, amount. Reordering them there means changing them here.
    const auto component = [&](std::size_t p) { return std::array<double, 3>{value(p, 0), value(p, 1), value(p, 2)}; };
    const auto s = shifts(component(0), component(1), component(2), value(3));
    eachRun(image, [&](Pixel* row, int width) { kernels::balanceRow(row, width, s); });
}

}  // namespace vantor::collage
