#pragma once
// The four image filters of the styles: `con`, `sep`, `outline`, `bal`.
//
// Each filter is a long-lived object with named real-valued parameters (one to
// three components each) that keep their values until set again, and a kernel
// that rewrites a whole image in place, each output pixel computed from the
// image as it stood before the filter began. The alpha byte passes through.
// The arithmetic of each kernel is described on its class.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collage/FilterKernels.h"
#include "collage/Image.h"

namespace vantor::collage {

// A filter: its name, its parameters and its kernel.
class Filter {
public:
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    const std::string& name() const { return name_; }

    // Sets a parameter by name; false (and no change) for an unknown name or a
    // list of the wrong length.
    bool set(std::string_view parameter, std::span<const double> values);
    bool set(std::string_view parameter, std::initializer_list<double> values)
    {
        return set(parameter, std::span<const double>(values.begin(), values.size()));
    }

    // The current value of a parameter; empty for an unknown name.
    std::span<const double> get(std::string_view parameter) const;

    // Rewrites the whole image in place.
    void apply(Image& image);

protected:
    struct Parameter {
        std::string name;
        std::vector<double> value;
    };
    Filter(std::string name, std::vector<Parameter> defaults);

    double value(std::size_t parameter, std::size_t component = 0) const
    {
        return parameters_[parameter].value[component];
    }
    virtual void run(Image& image) = 0;

private:
    std::string name_;
    std::vector<Parameter> parameters_;
};

// An 8-bit transfer curve.
using Curve = std::array<std::uint8_t, 256>;

// `con`: contrast around mid-grey. Each colour channel v (0..255) becomes
//     clamp(((2v - 255) * K >> 9) + 128),  K = round(256 * contrast),
// that is 127.5 + (v - 127.5) * contrast rounded to the nearest level, in
// fixed point (K is held to -32768..32767, contrast about -128..128).
// 1 changes nothing, above 1 pushes values away from mid-grey (127 and 128
// stay), below 1 flattens towards it, 0 gives flat grey 128.
class ContrastFilter final : public Filter {
public:
    ContrastFilter();
    static int factor(double contrast);   // K
    static Curve curve(double contrast);  // the transfer of one channel, for inspection

private:
    void run(Image& image) override;
};

using kernels::SepiaOffsets;

// `sep`: sepia toning. The luma Y = (77 R + 150 G + 29 B + 128) >> 8 (Rec. 601
// weights in 8-bit fixed point; a grey keeps its level) is tinted along the I
// axis of YIQ: R = Y + 0.956 i, G = Y - 0.272 i, B = Y - 1.106 i with
// i = `intensity` on the 0..1 scale, each offset rounded to whole levels
// once, the sums clamped to 0..255. Intensity 0 is plain greyscale; a
// positive one tints towards brown, a negative one towards blue.
class SepiaFilter final : public Filter {
public:
    SepiaFilter();
    static SepiaOffsets offsets(double intensity);

private:
    void run(Image& image) override;
};

// `outline`: dark lines on white where the picture has edges. The edge
// strength is the Sobel gradient of the luma (as `sep` computes it),
// g = |Gx| + |Gy| on 0..2040, read as s = g / 1020 so that a step of height h
// (0..1) between flat areas measures h. With `difference` = (full, threshold),
// strengths up to `threshold` stay white, from there the line darkens
// linearly and is black from `full` on: grey = 1 - clamp((s - threshold) /
// (full - threshold)), in 16-bit fixed point (the threshold is held to 0..2;
// a line steeper than black 1/32 after the threshold, or a `full` at or
// below it, turns black 1/32 after it). Colour is dropped;
// the image borders repeat their outermost pixels.
class OutlineFilter final : public Filter {
public:
    OutlineFilter();
    static kernels::OutlineLine line(double full, double threshold);

private:
    void run(Image& image) override;
    std::vector<std::uint8_t> luma_;  // three padded rows, reused between builds
};

// `bal`: colour balance. `shadows`, `midtones` and `highlights` each shift the
// three axes cyan-red, magenta-green and yellow-blue (one per channel R, G, B;
// positive towards red, green, blue). A channel value u (0..1) moves by
//     amount * (s (1-u)^2 + m 2u(1-u) + h u^2) * kBalanceRange,
// rounded and clamped: the three weights sum to 1 and peak in the shadows, the
// midtones and the highlights, and pure black or white moves only by the
// shadows or highlights component. `amount` 0 changes nothing. The shifts are
// held in eighths of a level, each product of `amount` and a component to
// -2..2 (255 levels); see kernels::balanceRow for the fixed-point form.
class BalanceFilter final : public Filter {
public:
    static constexpr double kBalanceRange = 0.5;  // the largest shift, as part of the full scale
    BalanceFilter();
    static kernels::BalanceShifts shifts(std::span<const double, 3> shadows, std::span<const double, 3> midtones,
                                         std::span<const double, 3> highlights, double amount);
    // The transfer of each channel (R, G, B), for inspection.
    static std::array<Curve, 3> curves(std::span<const double, 3> shadows, std::span<const double, 3> midtones,
                                       std::span<const double, 3> highlights, double amount);

private:
    void run(Image& image) override;
};

// The four filters of the app, made once and kept.
struct FilterSet {
    ContrastFilter con;
    SepiaFilter sep;
    OutlineFilter outline;
    BalanceFilter bal;

    Filter* find(std::string_view name);
};

}  // namespace vantor::collage
