// The filters' row kernels: the scalar references, and the same arithmetic
// written once with Highway. Highway compiles this file once per SIMD target
// (foreach_target.h includes it again for each) and dispatches at run time.
#include "collage/FilterKernels.h"

#include <algorithm>
#include <cstdlib>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "collage/FilterKernels.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vantor::collage::kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// Highway's last resort (one lane, no byte views of a word) where the
// processor has no SIMD target: the scalar references themselves.
void ContrastRow(Pixel* row, int width, int factor)
{
    contrastRowScalar(row, width, factor);
}
void SepiaRow(Pixel* row, int width, SepiaOffsets offsets)
{
    sepiaRowScalar(row, width, offsets);
}
void LumaRow(const Pixel* row, int width, std::uint8_t* luma)
{
    lumaRowScalar(row, width, luma);
}
void EdgeRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width, OutlineLine line,
             Pixel* out)
{
    edgeRowScalar(above, at, below, width, line, out);
}
void BalanceRow(Pixel* row, int width, const BalanceShifts& shifts)
{
    balanceRowScalar(row, width, shifts);
}
void OpaqueCopy(const Pixel* from, std::ptrdiff_t fromStride, Pixel* to, std::ptrdiff_t toStride, int width, int height)
{
    opaqueCopyScalar(from, fromStride, to, toStride, width, height);
}
void Fill(Pixel* to, std::size_t count, Pixel value)
{
    fillScalar(to, count, value);
}
#else
// Pixels are 0xAARRGGBB words; the vectors hold them as 32-bit lanes, and as
// 16-bit or 8-bit lanes of the same bytes only where the byte order does not
// matter (every colour byte treated alike, or whole words rebuilt).
using D32 = hn::ScalableTag<std::uint32_t>;
using V32 = hn::Vec<D32>;

HWY_INLINE V32 keepAlpha(D32 d, V32 colour, V32 source)  // colour bytes of one, alpha of the other
{
    const V32 alpha = hn::Set(d, 0xFF000000u);
    return hn::Or(hn::And(source, alpha), hn::AndNot(alpha, colour));
}

// (77 R + 150 G + 29 B + 128) >> 8 with 16-bit products, which are cheap
// everywhere: the 16-bit lanes of B, R and of G (A dropped) are weighed, the
// two halves of each word added.
HWY_INLINE V32 lumaOf(D32 d, V32 p)
{
    const hn::Repartition<std::uint16_t, D32> du;
    const V32 low = hn::Set(d, 0x00FF00FFu);
    const auto blueRed = hn::Mul(hn::BitCast(du, hn::And(p, low)), hn::BitCast(du, hn::Set(d, 77u << 16 | 29u)));
    const auto green = hn::Mul(hn::BitCast(du, hn::And(hn::ShiftRight<8>(p), low)), hn::BitCast(du, hn::Set(d, 150u)));
    const V32 sums = hn::BitCast(d, hn::Add(blueRed, green));  // 29 B + 150 G below, 77 R above
    const V32 total = hn::Add(hn::Add(hn::And(sums, hn::Set(d, 0xFFFFu)), hn::ShiftRight<16>(sums)), hn::Set(d, 128u));
    return hn::ShiftRight<8>(total);
}

// A level in each colour byte of a word.
HWY_INLINE V32 greyOf(V32 level)
{
    return hn::Or(hn::Or(level, hn::ShiftLeft<8>(level)), hn::ShiftLeft<16>(level));
}

void ContrastRow(Pixel* HWY_RESTRICT row, int width, int factor)
{
    const D32 d;
    const hn::Repartition<std::uint16_t, D32> du;
    const hn::Repartition<std::int16_t, D32> di;
    // A 16-bit lane holds two colour bytes. For each, in 16 bits,
    // v * 256 - 32640 = 128 (2v - 255), whose high product with K is
    // (2v - 255) K >> 9.
    // The alpha byte is the high byte of each word's high 16-bit lane: there
    // the factor is 256, which maps every level onto itself.
    const auto k = hn::Set(di, static_cast<std::int16_t>(factor));
    const auto kHigh = hn::BitCast(di, hn::Set(d, 256u << 16 | static_cast<std::uint16_t>(factor)));
    const auto centre = hn::Set(du, std::uint16_t{32640});
    const auto highByte = hn::Set(du, std::uint16_t{0xFF00});
    // The product p is -16320..16320; p + 128 clamped to 0..255 is a signed
    // saturating add of 32640 (the top clamp at 32767), then an unsigned
    // saturating subtraction of 32512 (the bottom clamp at 0).
    const auto lift = hn::Set(di, std::int16_t{32640});
    const auto drop = hn::Set(du, std::uint16_t{32512});
    const auto n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n) {
        const V32 p = hn::LoadU(d, row + x);
        const auto pairs = hn::BitCast(du, p);
        const auto low = hn::BitCast(di, hn::Sub(hn::ShiftLeft<8>(pairs), centre));
        const auto high = hn::BitCast(di, hn::Sub(hn::And(pairs, highByte), centre));
        const auto lowOut = hn::SaturatedSub(hn::BitCast(du, hn::SaturatedAdd(hn::MulHigh(low, k), lift)), drop);
        const auto highOut = hn::SaturatedSub(hn::BitCast(du, hn::SaturatedAdd(hn::MulHigh(high, kHigh), lift)), drop);
        hn::StoreU(hn::BitCast(d, hn::Or(hn::ShiftLeft<8>(highOut), lowOut)), d, row + x);
    }
    contrastRowScalar(row + x, width - x, factor);
}

// A 32-bit word with one byte per colour channel, for the saturating adds.
std::uint32_t channelBytes(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue);
}

void SepiaRow(Pixel* HWY_RESTRICT row, int width, SepiaOffsets offsets)
{
    const D32 d;
    const hn::Repartition<std::uint8_t, D32> d8;
    // Y + offset clamped is a saturating add of the positive part and a
    // saturating subtraction of the negative part, one of them zero.
    auto positive = [](int v) { return std::max(v, 0); };
    auto negative = [](int v) { return std::max(-v, 0); };
    const auto up = hn::BitCast(
        d8, hn::Set(d, channelBytes(positive(offsets.red), positive(offsets.green), positive(offsets.blue))));
    const auto down = hn::BitCast(
        d8, hn::Set(d, channelBytes(negative(offsets.red), negative(offsets.green), negative(offsets.blue))));
    const auto n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n) {
        const V32 p = hn::LoadU(d, row + x);
        const auto levels = hn::BitCast(d8, greyOf(lumaOf(d, p)));  // Y in each colour byte, alpha 0
        const auto toned = hn::SaturatedSub(hn::SaturatedAdd(levels, up), down);
        hn::StoreU(hn::Or(hn::And(p, hn::Set(d, 0xFF000000u)), hn::BitCast(d, toned)), d, row + x);
    }
    sepiaRowScalar(row + x, width - x, offsets);
}

void LumaRow(const Pixel* HWY_RESTRICT row, int width, std::uint8_t* HWY_RESTRICT luma)
{
    const D32 d;
    const hn::RebindToSigned<D32> di;
    const hn::Rebind<std::uint8_t, D32> d8;
    const auto n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n)
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, lumaOf(d, hn::LoadU(d, row + x)))), d8, luma + x);
    lumaRowScalar(row + x, width - x, luma + x);
}

void EdgeRow(const std::uint8_t* HWY_RESTRICT above, const std::uint8_t* HWY_RESTRICT at,
             const std::uint8_t* HWY_RESTRICT below, int width, OutlineLine line, Pixel* HWY_RESTRICT out)
{
    const D32 d;
    const hn::RebindToSigned<D32> di;
    const hn::Rebind<std::int16_t, D32> d16;  // the sums of three weighted levels fit 16 bits
    const hn::Rebind<std::uint8_t, D32> d8;
    const auto slope = hn::Set(d16, line.slope);
    const auto origin = hn::Set(d16, line.origin);
    const auto zero = hn::Zero(d16);
    const auto top = hn::Set(d16, std::int16_t{255});
    const auto n = static_cast<int>(hn::Lanes(d));
    int x = 0;  // output index; the padded inputs are read at x, x + 1, x + 2
    for (; x + n <= width; x += n) {
        const auto a0 = hn::PromoteTo(d16, hn::LoadU(d8, above + x));
        const auto a1 = hn::PromoteTo(d16, hn::LoadU(d8, above + x + 1));
        const auto a2 = hn::PromoteTo(d16, hn::LoadU(d8, above + x + 2));
        const auto c0 = hn::PromoteTo(d16, hn::LoadU(d8, at + x));
        const auto c2 = hn::PromoteTo(d16, hn::LoadU(d8, at + x + 2));
        const auto b0 = hn::PromoteTo(d16, hn::LoadU(d8, below + x));
        const auto b1 = hn::PromoteTo(d16, hn::LoadU(d8, below + x + 1));
        const auto b2 = hn::PromoteTo(d16, hn::LoadU(d8, below + x + 2));
        const auto right = hn::Add(hn::Add(a2, b2), hn::Add(c2, c2));
        const auto left = hn::Add(hn::Add(a0, b0), hn::Add(c0, c0));
        const auto down = hn::Add(hn::Add(b0, b2), hn::Add(b1, b1));
        const auto up = hn::Add(hn::Add(a0, a2), hn::Add(a1, a1));
        const auto g = hn::Add(hn::Abs(hn::Sub(right, left)), hn::Abs(hn::Sub(down, up)));
        const auto darkness = hn::MulHigh(hn::Sub(hn::ShiftLeft<4>(g), origin), slope);
        const auto grey = hn::Sub(top, hn::Min(hn::Max(darkness, zero), top));
        const V32 pixel = greyOf(hn::BitCast(d, hn::PromoteTo(di, grey)));
        hn::StoreU(keepAlpha(d, pixel, hn::LoadU(d, out + x)), d, out + x);
    }
    edgeRowScalar(above + x, at + x, below + x, width - x, line, out + x);
}

// One colour byte of each 16-bit lane of `bal` (the low one with kHigh
// false), its channel's coefficients in the lane: v + ((s + q(2b + q(4c, u14),
// u14) + 4) >> 3), clamped.
template <bool kHigh, class D16, class V16>
HWY_INLINE V16 BalancedBytes(D16 d16, V16 lanes, V16 s, V16 b2, V16 c4)
{
    const hn::RebindToUnsigned<D16> du;
    const auto bytes = hn::BitCast(du, lanes);
    const V16 v = hn::BitCast(d16, kHigh ? hn::ShiftRight<8>(bytes) : hn::And(bytes, hn::Set(du, std::uint16_t{0xFF})));
    const V16 u = hn::ShiftLeft<6>(hn::Add(v, hn::ShiftRight<7>(v)));
    const V16 shift = hn::Add(s, hn::MulFixedPoint15(hn::Add(b2, hn::MulFixedPoint15(c4, u)), u));
    const V16 level = hn::Add(v, hn::ShiftRight<3>(shift));
    return hn::Min(hn::Max(level, hn::Zero(d16)), hn::Set(d16, std::int16_t{255}));
}

void BalanceRow(Pixel* HWY_RESTRICT row, int width, const BalanceShifts& shifts)
{
    const D32 d;
    const hn::Repartition<std::int16_t, D32> d16;
    const hn::RebindToUnsigned<decltype(d16)> du;
    // A word's low 16-bit lane holds B (low byte) and G, its high lane R and
    // A; the coefficients follow the same pattern (A with none: unchanged).
    auto pattern = [&](int red, int green, int blue, bool high) {
        const int lowLane = high ? green : blue, highLane = high ? 0 : red;
        return hn::BitCast(d16, hn::Set(d, static_cast<std::uint32_t>(static_cast<std::uint16_t>(highLane)) << 16 |
                                               static_cast<std::uint16_t>(lowLane)));
    };
    auto s = [&](std::size_t c) { return shifts.shadows[c] + 4; };  // with the rounding of the last shift
    auto b2 = [&](std::size_t c) { return 4 * (shifts.midtones[c] - shifts.shadows[c]); };
    auto c4 = [&](std::size_t c) { return 4 * (shifts.shadows[c] - 2 * shifts.midtones[c] + shifts.highlights[c]); };
    const auto sLow = pattern(s(0), 0, s(2), false), sHigh = pattern(0, s(1), 0, true);
    const auto bLow = pattern(b2(0), 0, b2(2), false), bHigh = pattern(0, b2(1), 0, true);
    const auto cLow = pattern(c4(0), 0, c4(2), false), cHigh = pattern(0, c4(1), 0, true);
    const auto n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n) {
        const V32 p = hn::LoadU(d, row + x);
        const auto lanes = hn::BitCast(d16, p);
        const auto low = hn::BitCast(du, BalancedBytes<false>(d16, lanes, sLow, bLow, cLow));
        const auto high = hn::BitCast(du, BalancedBytes<true>(d16, lanes, sHigh, bHigh, cHigh));
        hn::StoreU(hn::BitCast(d, hn::Or(hn::ShiftLeft<8>(high), low)), d, row + x);  // alpha moved by nothing
    }
    balanceRowScalar(row + x, width - x, shifts);
}

// A whole rectangle per call, so the dispatch is paid once per tile rather than once per row.
void OpaqueCopy(const Pixel* HWY_RESTRICT from, std::ptrdiff_t fromStride, Pixel* HWY_RESTRICT to,
                std::ptrdiff_t toStride, int width, int height)
{
    const D32 d;
    const V32 alpha = hn::Set(d, 0xFF000000u);
    const auto n = static_cast<int>(hn::Lanes(d));
    for (int y = 0; y < height; ++y) {
        const Pixel* source = from + y * fromStride;
        Pixel* target = to + y * toStride;
        int x = 0;
        for (; x + 2 * n <= width; x += 2 * n) {  // two vectors a turn: the loads of one overlap the other's stores
            const V32 a = hn::LoadU(d, source + x), b = hn::LoadU(d, source + x + n);
            hn::StoreU(hn::Or(a, alpha), d, target + x);
            hn::StoreU(hn::Or(b, alpha), d, target + x + n);
        }
        for (; x + n <= width; x += n) hn::StoreU(hn::Or(hn::LoadU(d, source + x), alpha), d, target + x);
        opaqueCopyScalar(source + x, 0, target + x, 0, width - x, 1);
    }
}

// A new canvas's background: one word stored across every lane, whole vectors.
void Fill(Pixel* HWY_RESTRICT to, std::size_t count, Pixel value)
{
    const D32 d;
    const V32 v = hn::Set(d, value);
    const std::size_t n = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + n <= count; i += n) hn::StoreU(v, d, to + i);
    fillScalar(to + i, count - i, value);
}

#endif  // HWY_TARGET == HWY_SCALAR

std::int64_t Target()
{
    return HWY_TARGET;
}

}  // namespace HWY_NAMESPACE
}  // namespace vantor::collage::kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vantor::collage::kernels {
namespace {

constexpr Pixel kAlpha = 0xFF000000u;

inline int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

inline int channel(Pixel p, int shift)
{
    return static_cast<int>((p >> shift) & 0xFF);
}

inline int lumaOf(Pixel p)
{
    return (77 * channel(p, 16) + 150 * channel(p, 8) + 29 * channel(p, 0) + 128) >> 8;
}

inline Pixel pack(Pixel alphaFrom, int r, int g, int b)
{
    return (alphaFrom & kAlpha) | static_cast<Pixel>(r) << 16 | static_cast<Pixel>(g) << 8 | static_cast<Pixel>(b);
}

}  // namespace

// --- the scalar references --------------------------------------------------

void contrastRowScalar(Pixel* row, int width, int factor)
{
    auto level = [factor](Pixel p, int shift) {
        return clampByte((((2 * channel(p, shift) - 255) * factor) >> 9) + 128);
    };
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        row[x] = pack(p, level(p, 16), level(p, 8), level(p, 0));
    }
}

void sepiaRowScalar(Pixel* row, int width, SepiaOffsets offsets)
{
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        const int y = lumaOf(p);
        row[x] = pack(p, clampByte(y + offsets.red), clampByte(y + offsets.green), clampByte(y + offsets.blue));
    }
}

void lumaRowScalar(const Pixel* row, int width, std::uint8_t* luma)
{
    for (int x = 0; x < width; ++x) luma[x] = static_cast<std::uint8_t>(lumaOf(row[x]));
}

void edgeRowScalar(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width,
                   OutlineLine line, Pixel* out)
{
    for (int x = 1; x <= width; ++x) {
        const int gx = (above[x + 1] + 2 * at[x + 1] + below[x + 1]) - (above[x - 1] + 2 * at[x - 1] + below[x - 1]);
        const int gy = (below[x - 1] + 2 * below[x] + below[x + 1]) - (above[x - 1] + 2 * above[x] + above[x + 1]);
        const int g = std::abs(gx) + std::abs(gy);
        const int darkness = clampByte(((16 * g - line.origin) * line.slope) >> 16);
        out[x - 1] = (out[x - 1] & kAlpha) | static_cast<Pixel>(255 - darkness) * 0x010101u;
    }
}

void balanceRowScalar(Pixel* row, int width, const BalanceShifts& shifts)
{
    auto q = [](int a, int b) { return (a * b + (1 << 14)) >> 15; };  // a 15-bit fixed-point product, rounded
    auto level = [&](Pixel p, std::size_t c) {
        const int v = channel(p, 16 - 8 * static_cast<int>(c));
        const int u = 64 * (v + (v >> 7));
        const int s = shifts.shadows[c], m = shifts.midtones[c], h = shifts.highlights[c];
        const int b = 2 * (m - s), curve = s - 2 * m + h;
        return clampByte(v + ((s + q(2 * b + q(4 * curve, u), u) + 4) >> 3));
    };
    for (int x = 0; x < width; ++x) {
        const Pixel p = row[x];
        row[x] = pack(p, level(p, 0), level(p, 1), level(p, 2));
    }
}

void opaqueCopyScalar(const Pixel* from, std::ptrdiff_t fromStride, Pixel* to, std::ptrdiff_t toStride, int width,
                      int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) to[y * toStride + x] = from[y * fromStride + x] | kAlpha;
}

void fillScalar(Pixel* to, std::size_t count, Pixel value)
{
    for (std::size_t i = 0; i < count; ++i) to[i] = value;
}

// --- dispatch ---------------------------------------------------------------

HWY_EXPORT(ContrastRow);
HWY_EXPORT(SepiaRow);
HWY_EXPORT(LumaRow);
HWY_EXPORT(EdgeRow);
HWY_EXPORT(BalanceRow);
HWY_EXPORT(OpaqueCopy);
HWY_EXPORT(Fill);
HWY_EXPORT(Target);

void contrastRow(Pixel* row, int width, int factor)
{
    HWY_DYNAMIC_DISPATCH(ContrastRow)(row, width, factor);
}

void sepiaRow(Pixel* row, int width, SepiaOffsets offsets)
{
    HWY_DYNAMIC_DISPATCH(SepiaRow)(row, width, offsets);
}

void lumaRow(const Pixel* row, int width, std::uint8_t* luma)
{
    HWY_DYNAMIC_DISPATCH(LumaRow)(row, width, luma);
}

void edgeRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below, int width, OutlineLine line,
             Pixel* out)
{
    HWY_DYNAMIC_DISPATCH(EdgeRow)(above, at, below, width, line, out);
}

void balanceRow(Pixel* row, int width, const BalanceShifts& shifts)
{
    HWY_DYNAMIC_DISPATCH(BalanceRow)(row, width, shifts);
}

void opaqueCopy(const Pixel* from, std::ptrdiff_t fromStride, Pixel* to, std::ptrdiff_t toStride, int width, int height)
{
    HWY_DYNAMIC_DISPATCH(OpaqueCopy)(from, fromStride, to, toStride, width, height);
}

void fill(Pixel* to, std::size_t count, Pixel value)
{
    HWY_DYNAMIC_DISPATCH(Fill)(to, count, value);
}

std::vector<Target> compiledTargets()
{
    std::vector<Target> targets;
    const std::int64_t supported = hwy::SupportedTargets();
    for (std::int64_t bits = HWY_TARGETS; bits != 0; bits &= bits - 1) {
        const std::int64_t target = bits & -bits;  // lower bits are the better targets
        targets.push_back({target, hwy::TargetName(target), (supported & target) != 0});
    }
    return targets;
}

void useOnly(std::int64_t target)
{
    hwy::SetSupportedTargetsForTest(target);
}

std::int64_t activeTarget()
{
    return HWY_DYNAMIC_DISPATCH(Target)();
}

}  // namespace vantor::collage::kernels
#endif  // HWY_ONCE
