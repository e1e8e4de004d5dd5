/*
 * Checks the collage's colour filters at three levels: single filters on small synthetic images,
 * the vector row kernels against their scalar versions, and whole canvases composed with a style.
 * Filters work in place, so tests compare against a clone, a hand-worked number or the filter's
 * own curve. The kernel tests repeat for each compiled target; their fixture pins one target
 * before the body and releases it afterwards, because that choice outlives a single call. The
 * style tests keep one compositor through several builds, so values left in its filters by one
 * build are present when the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdlib>
#include <vector>

#include "Tiles.h"
#include "collage/Compose.h"
#include "collage/Filters.h"
#include "collage/Styles.h"

namespace vantor::collage {
namespace {

// The channel readers return int rather than Pixel, so that callers can subtract levels and get a
// negative result, as the balance test does.
int red(Pixel p)
{
    return static_cast<int>((p >> 16) & 0xFF);
}
int green(Pixel p)
{
    return static_cast<int>((p >> 8) & 0xFF);
}
int blue(Pixel p)
{
    return static_cast<int>(p & 0xFF);
}
// Each argument must lie in 0..255. Nothing is masked, so an overflow spills into the next
// channel: rgb(0, 0, 256) reads back as green 1, blue 0. The top byte is set to 0xFF because
// pixels of an image without alpha are expected to read back that way.
Pixel rgb(int r, int g, int b)
{
    return 0xFF000000u | static_cast<Pixel>(r << 16 | g << 8 | b);
}

// Every 8-bit level in every channel, in varied combinations, 256 x 3.
Image gradientImage()
{
    Image image = Image::filled(256, 3, false, 0);
    for (int x = 0; x < 256; ++x) {
        image.setPixel(x, 0, rgb(x, x, x));
        // 7 and 3 share no factor with 256, so x * 7 and x * 3 modulo 256 still visit each level
        // once while pairing it with different levels in the other channels. That exposes a filter
        // that mixes up channels, which the grey row cannot.
        image.setPixel(x, 1, rgb(x, 255 - x, (x * 7) % 256));
        image.setPixel(x, 2, rgb((x * 3) % 256, x, 255 - x));
    }
    return image;
}

TEST(FilterParameters, SetByNameWithTheirLengthAndKept)
{
    FilterSet filters;
    EXPECT_TRUE(filters.outline.set("difference", {0.3, 0.1}));
    EXPECT_FALSE(filters.outline.set("difference", {0.3}));  // wrong length
    EXPECT_FALSE(filters.outline.set("contrast", {1.0}));    // not this filter's
    EXPECT_FALSE(filters.bal.set("shadows", {1.0, 2.0, 3.0, 4.0}));
    // The stored values are still those of the first call, so a refused set leaves the parameter
    // as it was. They are copied into a vector because the returned range has no equality operator
    // of its own.
    EXPECT_EQ(std::vector<double>(filters.outline.get("difference").begin(), filters.outline.get("difference").end()),
              (std::vector<double>{0.3, 0.1}));
    EXPECT_TRUE(filters.outline.get("nothing").empty());

    Image image = gradientImage();
    filters.outline.apply(image);  // applying keeps the values
    EXPECT_EQ(filters.outline.get("difference")[0], 0.3);

    ASSERT_NE(filters.find("bal"), nullptr);
    EXPECT_EQ(filters.find("bal")->name(), "bal");
    // The pointer must be the member itself, not a copy: settings made through find() have to
    // reach the filter that is later applied.
    EXPECT_EQ(filters.find("con"), &filters.con);
    EXPECT_EQ(filters.find("blur"), nullptr);
}

TEST(ContrastFilter, MovesValuesAwayFromMidGreyAndKeepsIt)
{
    const Curve c = ContrastFilter::curve(1.5);
    // The fixed point is 127.5, between two levels, so both neighbours stay put only through
    // rounding: 127.5 - 0.5 * 1.5 = 126.75 gives 127, and 127.5 + 0.5 * 1.5 = 128.25 gives 128.
    EXPECT_EQ(c[127], 127);
    EXPECT_EQ(c[128], 128);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[255], 255);
    EXPECT_EQ(c[64], 32);  // 0.5 + (0.251 - 0.5) * 1.5 = 0.1265
    // 127.5 + (200 - 127.5) * 1.5 = 236.25, rounded to 236.
    EXPECT_EQ(c[200], 236);
    for (int v = 1; v < 256; ++v) {
        EXPECT_GE(c[v], c[v - 1]) << v;  // keeps the order of values
        // Distance is measured from 127.5, the true middle of 0..255. With a contrast above 1 no
        // level may come nearer to it, and levels clamped at 0 or 255 still satisfy this.
        EXPECT_GE(std::abs(c[v] - 127.5), std::abs(v - 127.5)) << v;
    }
    const Curve identity = ContrastFilter::curve(1.0);
    const Curve flat = ContrastFilter::curve(0.0);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(identity[v], v);
        // With contrast 0 each level lands on 127.5, which rounds up to 128.
        EXPECT_EQ(flat[v], 128);
    }

    FilterSet filters;
    filters.con.set("contrast", {1.5});
    Image image = gradientImage();
    const Image before = image.clone();
    filters.con.apply(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            const Pixel a = before.pixel(x, y), b = image.pixel(x, y);
            // The curve is looked up separately for each channel. Comparing whole pixels also
            // checks that the top byte is still 0xFF.
            ASSERT_EQ(b, rgb(c[red(a)], c[green(a)], c[blue(a)]));
        }
}

TEST(SepiaFilter, IntensityZeroIsGreyscaleAndPositiveTintsBrown)
{
    FilterSet filters;
    Image image = gradientImage();
    filters.sep.set("intensity", {0.0});
    filters.sep.apply(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            const Pixel p = image.pixel(x, y);
            ASSERT_EQ(red(p), green(p)) << x << "," << y;
            ASSERT_EQ(green(p), blue(p)) << x << "," << y;
            if (y == 0) {
                ASSERT_EQ(red(p), x);  // a grey keeps its level
            }
        }
    // Luma weights: green counts most, blue least.
    Image pure = Image::filled(3, 1, false, 0);
    pure.setPixel(0, 0, rgb(255, 0, 0));
    pure.setPixel(1, 0, rgb(0, 255, 0));
    pure.setPixel(2, 0, rgb(0, 0, 255));
    filters.sep.apply(pure);
    // Weights 77, 150 and 29 out of 256, with 128 added for rounding: (77 * 255 + 128) >> 8 = 77,
    // (150 * 255 + 128) >> 8 = 149, (29 * 255 + 128) >> 8 = 29. They add up to 256, which is why a
    // grey keeps its exact level above.
    EXPECT_EQ(red(pure.pixel(0, 0)), 77);
    EXPECT_EQ(red(pure.pixel(1, 0)), 149);
    EXPECT_EQ(red(pure.pixel(2, 0)), 29);

    filters.sep.set("intensity", {0.06});
    Image grey = Image::filled(1, 1, false, 0x808080);
    filters.sep.apply(grey);
    const Pixel toned = grey.pixel(0, 0);
    EXPECT_GT(red(toned), green(toned));
    EXPECT_GT(green(toned), blue(toned));
    EXPECT_EQ(red(toned), 143);   // 128 + 0.956 * 0.06 * 255 = 142.6
    EXPECT_EQ(blue(toned), 111);  // 128 - 1.106 * 0.06 * 255 = 111.1
}

// A filter that keeps the alpha byte of an image with alpha.
TEST(Filters, KeepTheAlphaByte)
{
    FilterSet filters;
    // Gives the balance filter a real shift to apply; with amount 0 it would leave the pixels
    // alone and the alpha check would say little about it.
    filters.bal.set("amount", {1.0});
    filters.bal.set("shadows", {1.0, 1.0, 1.0});
    // The casts give the braced list one element type. Without them the four different filter
    // classes leave the list's type undeducible.
    for (Filter* f : {static_cast<Filter*>(&filters.con), static_cast<Filter*>(&filters.sep),
                      static_cast<Filter*>(&filters.outline), static_cast<Filter*>(&filters.bal)}) {
        Image image = Image::filled(4, 4, true, 0x40123456u);
        f->apply(image);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) ASSERT_EQ(image.pixel(x, y) >> 24, 0x40u) << f->name();
    }
}

TEST(OutlineFilter, FlatAreasTurnWhiteAndEdgesDark)
{
    FilterSet filters;
    filters.outline.set("difference", {0.5, 0.06});
    // Several colours are needed for the border pixels: if neighbours outside the image were read
    // as some fixed colour, at least one of these fills would differ from it and draw a frame.
    for (Pixel flat : {0x000000u, 0x3366CCu, 0xA8AAA0u}) {
        Image image = Image::filled(7, 5, false, flat);
        filters.outline.apply(image);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu);
    }

    // A horizontal step from black to white: a line on both sides of the
    // edge, symmetric (each row read from the image before the pass), white
    // further away.
    Image step = Image::filled(9, 10, false, 0xFFFFFF);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) step.setPixel(x, y, 0xFF000000u);
    // The step lies between rows 4 and 5. Row 4 sees white below it and row 5 sees black above it,
    // so both turn black, while rows 3 and 6 have only their own colour around them.
    filters.outline.apply(step);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(step.pixel(x, 4), 0xFF000000u) << x;
        EXPECT_EQ(step.pixel(x, 5), 0xFF000000u) << x;
        for (int y : {0, 1, 2, 3, 6, 7, 8, 9}) EXPECT_EQ(step.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }

    // Strength: below the threshold stays white, above the full difference is
    // black, between them a grey line.
    const struct {
        // With the difference at {0.5, 0.06}, the steps as fractions of 255 are 10 = 0.039 (below
        // the threshold, white), 150 = 0.588 (above the full difference, black) and 70 = 0.275
        // (between, grey). The last two sit on either side of the threshold: 15 = 0.0588 stays
        // white and 17 = 0.0667 gives the faintest line.
        int low, high;
        int minGrey, maxGrey;
    } steps[] = {{100, 110, 255, 255}, {100, 250, 0, 0}, {100, 170, 80, 200}, {0, 15, 255, 255}, {0, 17, 240, 254}};
    for (const auto& s : steps) {
        Image image = Image::filled(6, 3, false, rgb(s.high, s.high, s.high));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) image.setPixel(x, y, rgb(s.low, s.low, s.low));
        filters.outline.apply(image);
        // Columns 0 to 2 are low and 3 to 5 high, so the line falls on columns 2 and 3 with equal
        // strength, and the outer columns stay white.
        const int line = red(image.pixel(2, 1));
        EXPECT_GE(line, s.minGrey) << s.low << "->" << s.high;
        EXPECT_LE(line, s.maxGrey) << s.low << "->" << s.high;
        EXPECT_EQ(red(image.pixel(3, 1)), line);
        EXPECT_EQ(image.pixel(0, 1), 0xFFFFFFFFu);
        EXPECT_EQ(image.pixel(5, 1), 0xFFFFFFFFu);
    }

    // Tiny images: one row, one column, one pixel.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 4}, std::pair{4, 1}}) {
        // In these sizes a pixel lacks neighbours on both sides in at least one direction. A flat
        // image must still come out white.
        Image tiny = Image::filled(w, h, false, 0x202020);
        filters.outline.apply(tiny);
        EXPECT_EQ(tiny.pixel(w - 1, h - 1), 0xFFFFFFFFu);
    }
}

TEST(BalanceFilter, AmountZeroChangesNothingAndComponentsShiftTheirRange)
{
    FilterSet filters;
    filters.bal.set("shadows", {1.0, 0.34, 1.0});
    filters.bal.set("midtones", {0.5, -0.5, 0.2});
    filters.bal.set("highlights", {1.0, 1.0, -0.06});
    // The other parameters are deliberately strong, so that an unchanged image can be due only to
    // the amount.
    filters.bal.set("amount", {0.0});
    Image image = gradientImage();
    const Image before = image.clone();
    filters.bal.apply(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(image.pixel(x, y), before.pixel(x, y));

    // Shadows towards red: dark levels move most, white not at all.
    const std::array<double, 3> zero{0, 0, 0}, redShadows{1, 0, 0}, blueHighlights{0, 0, -1}, greenMid{0, 1, 0};
    // Arguments are shadows, midtones, highlights and amount, and the result holds one curve per
    // channel: index 0 red, 1 green, 2 blue. Only red is pushed here, so the green and blue curves
    // must be the identity.
    const auto s = BalanceFilter::curves(redShadows, zero, zero, 1.0);
    EXPECT_EQ(s[0][0], 128);  // the largest shift, half the scale
    EXPECT_GT(s[0][40] - 40, s[0][200] - 200);
    EXPECT_EQ(s[0][255], 255);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(s[1][v], v);
        EXPECT_EQ(s[2][v], v);
    }
    const auto h = BalanceFilter::curves(zero, zero, blueHighlights, 0.5);
    // 255 - 63.75 = 191.25, rounded to 191. Highlights mirror shadows: the shift is largest at 255
    // and gone at 0.
    EXPECT_EQ(h[2][255], 191);  // 255 - 0.5 * 0.5 * 255
    EXPECT_EQ(h[2][0], 0);
    EXPECT_LT(h[2][200] - 200, h[2][50] - 50);
    const auto m = BalanceFilter::curves(zero, greenMid, zero, 1.0);
    EXPECT_EQ(m[1][0], 0);
    EXPECT_EQ(m[1][255], 255);
    EXPECT_EQ(m[1][128], 128 + 64);  // 2 * 0.5 * 0.5 * 0.5 * 255 = 63.75

    // Far beyond the scale the shifts are held, and the levels clamp instead
    // of wrapping round: black and mid-grey go to full red, white stays.
    const std::array<double, 3> up{1, -1, 0};
    const auto held = BalanceFilter::curves(up, up, zero, 1e6);
    for (int v : {0, 1, 64, 128}) {
        EXPECT_EQ(held[0][v], 255) << v;
        EXPECT_EQ(held[1][v], 0) << v;
        EXPECT_EQ(held[2][v], v) << v;
    }
    EXPECT_EQ(held[0][255], 255);
    // Green is pushed down by the same huge amount, yet white stays, because the shadow and
    // midtone shifts both have no weight at level 255. A limit alone would not give this.
    EXPECT_EQ(held[1][255], 255);
}

// Every SIMD target of this build against the scalar references, on rows of
// random pixels (random alpha too) at odd widths, so that the vector bodies
// and their scalar tails both run at every vector length (4 to 64 words).
// A target the processor lacks is reported as skipped.
std::vector<Pixel> randomRow(std::mt19937& random, int width)
{
    // The generator is taken by reference so that successive rows differ, while the fixed seed in
    // each test makes a failure repeatable.
    std::vector<Pixel> row(static_cast<std::size_t>(width));
    for (Pixel& p : row) p = static_cast<Pixel>(random());
    return row;
}

// The widths fall just beside the powers of two up to 128, with 4 and 8 themselves included. For
// 16-word vectors, for example, 15 is shorter than one vector and 33 is two vectors and a tail of
// one. 411 is the width of the canvas checked in the style tests.
const int kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 17, 31, 33, 63, 65, 127, 129, 411, 1001};

class KernelTarget : public ::testing::TestWithParam<kernels::Target> {
protected:
    void SetUp() override
    {
        // The skip must come before useOnly, as selecting instructions the processor lacks could
        // not be tested here. GTEST_SKIP returns from SetUp and the test body is not run.
        if (!GetParam().runsHere) GTEST_SKIP() << "this processor lacks " << GetParam().name;
        kernels::useOnly(GetParam().id);
        // Confirms that the pinned target is really in use. Otherwise a kernel call could go to
        // another target and the comparison would pass without testing this one; a fatal failure
        // here also stops the body from running.
        ASSERT_EQ(kernels::activeTarget(), GetParam().id) << GetParam().name;
    }
    // gtest calls this after a skip or a failed SetUp too, so the pinned target does not carry
    // over into later tests in the same process.
    void TearDown() override { kernels::useOnly(0); }
};

TEST_P(KernelTarget, ContrastAndSepiaMatchTheScalarReference)
{
    std::mt19937 random(7);
    for (int width : kWidths) {
        for (double contrast : {1.5, 1.0, 0.0, 0.37, 2.75, -1.0, 127.0, 200.0, -200.0}) {
            // The double is turned into an integer factor once and both versions receive the same
            // one, so a difference can come only from the row arithmetic. The list covers identity
            // (1.0), flat grey (0.0), inversion (negative values) and very large factors.
            const int k = ContrastFilter::factor(contrast);
            std::vector<Pixel> a = randomRow(random, width), b = a;
            kernels::contrastRow(a.data(), width, k);
            kernels::contrastRowScalar(b.data(), width, k);
            ASSERT_EQ(a, b) << "contrast " << contrast << " width " << width;
        }
        for (double intensity : {0.0, 0.06, 0.5, -0.3, 1.0, -1.0}) {
            const SepiaOffsets o = SepiaFilter::offsets(intensity);
            std::vector<Pixel> a = randomRow(random, width), b = a;
            kernels::sepiaRow(a.data(), width, o);
            kernels::sepiaRowScalar(b.data(), width, o);
            ASSERT_EQ(a, b) << "intensity " << intensity << " width " << width;
        }
    }
}

TEST_P(KernelTarget, LumaAndEdgesMatchTheScalarReference)
{
    std::mt19937 random(11);
    // Pairs of full difference and threshold. Besides ordinary ones there are pairs where full is
    // below, equal to or barely above the threshold, which leaves no ramp between white and black
    // or a very steep one, and one negative threshold.
    const std::pair<double, double> differences[] = {{0.5, 0.06},   {1.0, 0.0}, {2.0, 0.0}, {0.06, 0.5},
                                                     {0.1, 0.0999}, {2.0, 2.0}, {0.5, -1.0}};
    for (int width : kWidths) {
        const std::vector<Pixel> pixels = randomRow(random, width);
        std::vector<std::uint8_t> fast(static_cast<std::size_t>(width)), slow(fast.size());
        kernels::lumaRow(pixels.data(), width, fast.data());
        kernels::lumaRowScalar(pixels.data(), width, slow.data());
        ASSERT_EQ(fast, slow) << "width " << width;

        // Extremes as well as random levels: 0/255 stripes give the largest gradients.
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<std::uint8_t> rows[3];
            for (int r = 0; r < 3; ++r) {
                // Two levels more than the pixels written leave room for a neighbour on the left
                // and right of each output pixel; the three rows supply those above and below.
                rows[r].resize(static_cast<std::size_t>(width) + 2);
                for (std::size_t x = 0; x < rows[r].size(); ++x)
                    rows[r][x] = pattern == 0   ? static_cast<std::uint8_t>(random())
                                 : pattern == 1 ? static_cast<std::uint8_t>((x + static_cast<std::size_t>(r)) % 2 * 255)
                                                : static_cast<std::uint8_t>(r == 1 ? 0 : 255);
            }
            for (auto [full, threshold] : differences) {
                const kernels::OutlineLine line = OutlineFilter::line(full, threshold);
                // Both outputs start from the same random pixels, so a pixel that one version
                // fails to write, or an alpha byte it treats differently, shows up as a mismatch.
                std::vector<Pixel> a = randomRow(random, width), b = a;
                kernels::edgeRow(rows[0].data(), rows[1].data(), rows[2].data(), width, line, a.data());
                kernels::edgeRowScalar(rows[0].data(), rows[1].data(), rows[2].data(), width, line, b.data());
                ASSERT_EQ(a, b) << "width " << width << " pattern " << pattern << " difference (" << full << ", "
                                << threshold << ")";
            }
        }
    }
}

// The copy onto an opaque image: every row of the rectangle, alpha set, nothing beside it touched
// (strides wider than the rows, so a write past a row's end shows).
TEST_P(KernelTarget, OpaqueCopyMatchesTheScalarReference)
{
    std::mt19937 random(17);
    for (int width : kWidths) {
        for (int height : {1, 3}) {
            // Different strides for source and target expose code that uses one in place of the
            // other. Whole buffers are compared below, including the gaps between rows.
            const int fromStride = width + 3, toStride = width + 5;
            const std::vector<Pixel> from = randomRow(random, fromStride * height);
            std::vector<Pixel> fast = randomRow(random, toStride * height), slow = fast;
            kernels::opaqueCopy(from.data(), fromStride, fast.data(), toStride, width, height);
            kernels::opaqueCopyScalar(from.data(), fromStride, slow.data(), toStride, width, height);
            ASSERT_EQ(fast, slow) << "width " << width << " height " << height;
            // Checks the reference itself against the source, at the first pixel of the last row.
            // With height 3 that is index 2 * toStride against 2 * fromStride, so two versions
            // sharing the same stride error would not pass.
            ASSERT_EQ(slow[static_cast<std::size_t>(toStride) * (height - 1)],
                      from[static_cast<std::size_t>(fromStride) * (height - 1)] | 0xFF000000u);
        }
    }
}

// The fill of a new image: every word of the run, and nothing past it.
TEST_P(KernelTarget, FillSetsTheRunAndNothingPastIt)
{
    std::mt19937 random(19);
    for (int width : kWidths) {
        const auto count = static_cast<std::size_t>(width);
        const Pixel value = static_cast<Pixel>(random());
        // Three spare words after the run keep their random values in both buffers unless one of
        // the versions writes too far.
        std::vector<Pixel> fast = randomRow(random, width + 3), slow = fast;
        kernels::fill(fast.data(), count, value);
        kernels::fillScalar(slow.data(), count, value);
        ASSERT_EQ(fast, slow) << "width " << width;
        // Agreement alone would also hold if neither version wrote anything, so the value is
        // counted in the reference's run.
        EXPECT_EQ(std::count(slow.begin(), slow.begin() + width, value), width);
    }
}

TEST_P(KernelTarget, BalanceMatchesTheScalarReference)
{
    std::mt19937 random(13);
    // Shifts are drawn straight from the whole permitted range, including combinations that
    // shifts() may not produce. The standard fixes the output of mt19937 but not of this
    // distribution, so the cases can differ between standard libraries.
    std::uniform_int_distribution<int> shift(-kernels::BalanceShifts::kBalanceLimit,
                                             kernels::BalanceShifts::kBalanceLimit);
    const std::array<double, 3> zero{0, 0, 0}, one{1, 1, 1}, minusOne{-1, -1, -1};
    std::vector<kernels::BalanceShifts> cases = {
        BalanceFilter::shifts(std::array<double, 3>{1, 0.34, 1}, zero, std::array<double, 3>{1, 1, -0.06}, 0.5),
        BalanceFilter::shifts(zero, zero, zero, 1.0),
        BalanceFilter::shifts(one, minusOne, one, 1000.0),  // held at the limits
        BalanceFilter::shifts(minusOne, one, minusOne, 1000.0),
    };
    for (int i = 0; i < 4; ++i) {
        kernels::BalanceShifts s;
        for (std::size_t c = 0; c < 3; ++c) {
            s.shadows[c] = shift(random);
            s.midtones[c] = shift(random);
            s.highlights[c] = shift(random);
        }
        cases.push_back(s);
    }
    for (int width : kWidths)
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::vector<Pixel> a = randomRow(random, width), b = a;
            kernels::balanceRow(a.data(), width, cases[i]);
            kernels::balanceRowScalar(b.data(), width, cases[i]);
            ASSERT_EQ(a, b) << "case " << i << " width " << width;
        }
}

// gtest appends this to the test's name, so target names must be unique, not empty, and made of
// letters, digits and underscores.
std::string targetName(const ::testing::TestParamInfo<kernels::Target>& target)
{
    return target.param.name;
}

// The list holds what was compiled, not what can run here, which is why SetUp checks runsHere.
INSTANTIATE_TEST_SUITE_P(Compiled, KernelTarget, ::testing::ValuesIn(kernels::compiledTargets()), targetName);

// gtest builds a new fixture for each test, so filter values carry over between builds inside one
// test but not from test to test.
class StyledFilters : public ::testing::Test {
protected:
    Compositor compositor{testing::solidArt()};
    std::vector<Image> tiles = testing::avatarTiles(1);
};

// After a build each filter of the style holds exactly the style's values;
// every name in the style table is one the filter knows.
TEST_F(StyledFilters, EachStyleSetsItsValues)
{
    using Values = std::vector<double>;
    const struct {
        int style;
        const char* filter;
        const char* parameter;
        Values value;
    } cases[] = {
        {7, "con", "contrast", {1.5}},
        {7, "sep", "intensity", {0.0}},
        {8, "outline", "difference", {0.5, 0.06}},
        {9, "con", "contrast", {1.5}},
        {9, "sep", "intensity", {0.06}},
        {11, "bal", "shadows", {1.0, 0.34, 1.0}},
        {11, "bal", "midtones", {0.0, 0.0, 0.0}},
        {11, "bal", "highlights", {1.0, 1.0, -0.06}},
        {11, "bal", "amount", {0.5}},
    };
    // Scramble every parameter first, so a value the build does not set shows.
    for (const auto& c : cases) compositor.filter(c.filter)->set(c.parameter, Values(c.value.size(), 9.0));
    for (const auto& c : cases) {
        compositor.compose(tiles, c.style, 3, 10);
        // This is a view, not a copy, so it is compared before the next build can change the
        // filter's values.
        const std::span<const double> held = compositor.filter(c.filter)->get(c.parameter);
        EXPECT_EQ(Values(held.begin(), held.end()), c.value) << "style " << c.style << " " << c.parameter;
    }
    // Runs after the value checks because it writes to the filters itself. It covers the whole
    // style table, where a misspelt filter name gives null and a wrong parameter name or length
    // makes set return false.
    for (int style = 1; style <= styleCount(); ++style)
        for (const FilterStep& step : styleTable(style)->filters) {
            Filter* f = compositor.filter(step.filter);
            ASSERT_NE(f, nullptr) << step.filter;
            for (const FilterSetting& setting : step.settings)
                EXPECT_TRUE(f->set(setting.parameter, setting.components())) << setting.parameter;
        }
}

// The filters of a style do not depend on the build before it.
TEST_F(StyledFilters, StyleNineThenSevenThenNineGiveTheSameCanvas)
{
    const Image first = compositor.compose(tiles, 9, 1, 25).canvas;
    const Image seven = compositor.compose(tiles, 7, 1, 25).canvas;
    const Image again = compositor.compose(tiles, 9, 1, 25).canvas;
    ASSERT_EQ(first.height(), again.height());
    bool sevenDiffers = false;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            ASSERT_EQ(first.pixel(x, y), again.pixel(x, y)) << x << "," << y;
            // Canvas heights can differ between styles, so the row is tested before the pixel is
            // read. The flag shows that the build in between really gave another picture;
            // otherwise equal first and last canvases would prove little.
            sevenDiffers = sevenDiffers || (y < seven.height() && seven.pixel(x, y) != first.pixel(x, y));
        }
    EXPECT_TRUE(sevenDiffers);
    EXPECT_EQ(compositor.filter("sep")->get("intensity")[0], 0.06);
    EXPECT_EQ(compositor.filter("con")->get("contrast")[0], 1.5);
}

// The filters treat the art and the background like the photos.
TEST_F(StyledFilters, ReachTheBandsAndTheBackground)
{
    // Recomputes the expected pixel with contrast first and sepia second; the order matters
    // because contrast works on each channel before they merge into one luma. For the background
    // 0xA8AAA0, channels 168, 170, 160 become 188, 191, 176, the luma is 188, and offsets +15 and
    // -17 give red 203 and blue 171.
    auto conThenSep = [](Pixel p, double intensity) {
        const Curve c = ContrastFilter::curve(1.5);
        const SepiaOffsets s = SepiaFilter::offsets(intensity);
        const int r = c[red(p)], g = c[green(p)], b = c[blue(p)];
        const int y = (77 * r + 150 * g + 29 * b + 128) >> 8;
        auto level = [](int v) { return std::clamp(v, 0, 255); };
        return rgb(level(y + s.red), level(y + s.green), level(y + s.blue));
    };
    const Build nine = compositor.compose(tiles, 9, 1, 25);  // header 150, body 411, footer 150
    EXPECT_EQ(nine.canvas.pixel(0, 0), conThenSep(testing::artColour("wanted"), 0.06));
    // Column 410 is the last of 411, and row 150 + 411 = 561 is the first of the footer, so this
    // also pins where the body ends.
    EXPECT_EQ(nine.canvas.pixel(410, 150 + 411), conThenSep(testing::artColour("wantedfoot25"), 0.06));
    EXPECT_EQ(nine.canvas.pixel(0, 150), conThenSep(0xA8AAA0, 0.06));  // the top-left body margin
    // Guards against a helper that returns its input: the background must visibly have changed.
    EXPECT_NE(nine.canvas.pixel(0, 150), 0xFFA8AAA0u);

    const Build seven = compositor.compose(tiles, 7, 1, 25);
    for (int y = 0; y < seven.canvas.height(); ++y)
        for (int x = 0; x < 411; ++x) {
            // Sepia at intensity 0 is the last step here, so the three channels must be equal
            // across photos, art and background alike.
            const Pixel p = seven.canvas.pixel(x, y);
            ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p)) << x << "," << y;
        }

    // Style 11 warms the white background's highlights (blue -0.06 at amount 0.5).
    const Build eleven = compositor.compose(tiles, 11, 1, 25);
    // 255 - 0.5 * 0.5 * 0.06 * 255 = 251.2, so blue becomes 251. Red and green are pushed up but
    // are already at 255 and clamp there.
    EXPECT_EQ(eleven.canvas.pixel(0, 0), rgb(255, 255, 251));

    // Style 8: the white margins stay white, the edge of tile 0 is a dark line.
    const Build eight = compositor.compose(testing::solidTiles(1), 8, 1, 25);
    EXPECT_EQ(eight.canvas.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(eight.canvas.pixel(100, 100), 0xFFFFFFFFu);  // inside the flat tile 0
    // Columns 3 and 4 lie on either side of the tile's left edge, and the line covers both, as in
    // the step test. The bound is loose because the line's darkness depends on how far the tile's
    // colour is from white.
    EXPECT_LT(red(eight.canvas.pixel(4, 100)), 200);
    EXPECT_LT(red(eight.canvas.pixel(3, 100)), 200);
}

}  // namespace

namespace kernels {
// Readable parameters in failure messages.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}
}  // namespace kernels

}  // namespace vantor::collage
