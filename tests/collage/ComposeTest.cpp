#include <gtest/gtest.h>

#include <algorithm>
#include <memory_resource>
#include <string>
#include <vector>

#include "Tiles.h"
#include "collage/Assets.h"
#include "collage/Compose.h"
#include "collage/Filters.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage {
namespace {

using testing::artColour;
using testing::solidArt;
using testing::solidTiles;
using testing::tileColour;

// The style table as the app's design gives it, for the expected canvases.
struct StyleRow {
    int header, footer;
    Pixel background;
    std::string headerArt, footerArt;  // "%" stands for the list size
};
const StyleRow kStyles[] = {
    {130, 60, 0xFFFFFF, "header%", "footer1"},
    {130, 60, 0x000000, "header%", "footer1"},
    {0, 0, 0xFFFFFF, "", ""},
    {0, 0, 0x000000, "", ""},
    {25, 25, 0xFFFFFF, "thin%", "thinfoot"},
    {25, 25, 0x000000, "thin%", "thinfoot"},
    {60, 60, 0xFFFFFF, "drawn%", "drawnfoot"},
    {0, 0, 0xFFFFFF, "", ""},
    {150, 150, 0xA8AAA0, "wanted", "wantedfoot%"},
    {266, 222, 0x000000, "keepcalm", "keepcalmfoot"},
    {0, 0, 0xFFFFFF, "", ""},
};

std::string artFor(std::string pattern, int listSize)
{
    const auto at = pattern.find('%');
    if (at != std::string::npos) pattern.replace(at, 1, std::to_string(listSize));
    return pattern;
}

void paint(Image& canvas, int x, int y, int w, int h, Pixel colour)
{
    for (int yy = std::max(0, y); yy < std::min(canvas.height(), y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(canvas.width(), x + w); ++xx)
            canvas.setPixel(xx, yy, colour | 0xFF000000u);
}

// The canvas a build must give with solid tiles and solid art, painted rectangle by rectangle:
// every length of the design times `scale`.
Image expectedCanvas(int style, int layout, int listSize, int scale = 1)
{
    const StyleRow& s = kStyles[style - 1];
    const int body = bodyHeight(layout, listSize) * scale;
    const int width = 411 * scale, header = s.header * scale, footer = s.footer * scale;
    Image canvas = Image::filled(width, header + body + footer, false, s.background);
    if (!s.headerArt.empty()) paint(canvas, 0, 0, width, header, artColour(artFor(s.headerArt, listSize)));
    for (int i = 0; i < listSize; ++i) {
        const Point o = slotOrigin(layout, i, scale);
        const int side = testing::requestedSide(layout, i) * scale;
        paint(canvas, o.x, header + o.y, side, side, tileColour(i));
    }
    if (!s.footerArt.empty()) paint(canvas, 0, header + body, width, footer, artColour(artFor(s.footerArt, listSize)));
    return canvas;
}

// Index of the first differing pixel, or -1.
long long firstDifference(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height()) return -2;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return static_cast<long long>(y) * a.width() + x;
    return -1;
}

class ComposeTest : public ::testing::Test {
protected:
    Compositor compositor{solidArt()};
};

// Every layout, list size and unfiltered style: canvas size, bands, art and
// every tile, pixel for pixel; Top 10 of 100 photos draws ten tiles only.
TEST_F(ComposeTest, UnfilteredStylesMatchThePaintedCanvas)
{
    for (int layout = 1; layout <= 4; ++layout) {
        const std::vector<Image> tiles = solidTiles(layout);
        for (int listSize : kListSizes)
            for (int style : {1, 2, 3, 4, 5, 6, 10}) {
                SCOPED_TRACE(::testing::Message() << "layout " << layout << " list " << listSize << " style " << style);
                const Build build = compositor.compose(tiles, style, layout, listSize);
                const Image expected = expectedCanvas(style, layout, listSize);
                ASSERT_EQ(build.canvas.width(), 411);
                ASSERT_EQ(build.canvas.height(), expected.height());
                EXPECT_FALSE(build.canvas.hasAlpha());
                const long long diff = firstDifference(build.canvas, expected);
                EXPECT_EQ(diff, -1) << "first wrong pixel at x " << diff % 411 << " y " << diff / 411;
                EXPECT_EQ(build.headerSize, kStyles[style - 1].header);
                EXPECT_EQ(build.footerSize, kStyles[style - 1].footer);
                EXPECT_TRUE(build.imageFilters.empty());
            }
    }
}

// At 2 and 3 times the design's size every length scales: canvas, bands, art, slots and their
// photos (asked for at the scaled sides); the art is enlarged pixel for pixel.
TEST_F(ComposeTest, ALargerScaleScalesEveryLengthOfTheTables)
{
    for (int scale : {2, 3})
        for (int layout = 1; layout <= 4; ++layout) {
            const std::vector<Image> tiles = solidTiles(layout, scale);
            for (int style : {1, 5, 9, 10}) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << " layout " << layout << " style " << style);
                const Build drawn = compositor.composeUnfiltered(tiles, style, layout, 100, scale);
                const Image expected = expectedCanvas(style, layout, 100, scale);
                ASSERT_EQ(drawn.canvas.width(), 411 * scale);
                ASSERT_EQ(drawn.canvas.height(), expected.height());
                const long long diff = firstDifference(drawn.canvas, expected);
                EXPECT_EQ(diff, -1) << "first wrong pixel at x " << diff % expected.width() << " y "
                                    << diff / expected.width();
                EXPECT_EQ(drawn.headerSize, kStyles[style - 1].header * scale);
                EXPECT_EQ(drawn.footerSize, kStyles[style - 1].footer * scale);
            }
        }
}

// A build at a scale draws the pictures drawn for that scale, pixel for pixel; a catalogue without
// them has its scale 1 picture enlarged, each of its pixels to a scale x scale square.
TEST_F(ComposeTest, ALargerScaleDrawsTheArtOfItsScaleElseEnlargesTheArt)
{
    auto striped = [](int width, int height, Pixel seed) {
        Image art = Image::filled(width, height, false, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                art.setPixel(x, y, 0xFF000000u | static_cast<Pixel>(x * 7919 + y * 104729 + seed));
        return art;
    };
    ArtCatalog catalogue = solidArt();
    const Image header = striped(411, 130, 0);
    const Image header3 = striped(411 * 3, 130 * 3, 17);
    catalogue["header10"] = header;
    catalogue["header10@3x"] = header3;
    catalogue.erase("header10@2x");
    Compositor withArt(catalogue);
    const Build three = withArt.compose(solidTiles(3, 3), 1, 3, 10, 3);
    ASSERT_EQ(three.theHeader.width(), 411 * 3);
    for (int y = 0; y < 130 * 3; ++y)
        for (int x = 0; x < 411 * 3; ++x) ASSERT_EQ(three.canvas.pixel(x, y), header3.pixel(x, y)) << x << "," << y;
    const Build two = withArt.compose(solidTiles(3, 2), 1, 3, 10, 2);
    ASSERT_EQ(two.theHeader.width(), 411 * 2);
    for (int y = 0; y < 130 * 2; ++y)
        for (int x = 0; x < 411 * 2; ++x)
            ASSERT_EQ(two.canvas.pixel(x, y), header.pixel(x / 2, y / 2)) << x << "," << y;
    // The scale 1 build is untouched by the larger pictures.
    const Build one = withArt.compose(solidTiles(3), 1, 3, 10);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 411; ++x) ASSERT_EQ(one.canvas.pixel(x, y), header.pixel(x, y)) << x << "," << y;
}

// The filtered styles draw the same way before their filters run; their
// canvases have the heights of their bands (7: 120, 9: 300, 8 and 11: none).
TEST_F(ComposeTest, FilteredStylesDrawLikeTheOthersBeforeTheirFilters)
{
    for (int layout = 1; layout <= 4; ++layout) {
        const std::vector<Image> tiles = solidTiles(layout);
        for (int listSize : kListSizes)
            for (int style : {7, 8, 9, 11}) {
                SCOPED_TRACE(::testing::Message() << "layout " << layout << " list " << listSize << " style " << style);
                const Build drawn = compositor.composeUnfiltered(tiles, style, layout, listSize);
                const Image expected = expectedCanvas(style, layout, listSize);
                EXPECT_EQ(firstDifference(drawn.canvas, expected), -1);
                EXPECT_FALSE(drawn.imageFilters.empty());
                const Build filtered = compositor.compose(tiles, style, layout, listSize);
                EXPECT_EQ(filtered.canvas.height(), expected.height());
                EXPECT_NE(firstDifference(filtered.canvas, expected), -1);
            }
    }
}

// The worked examples of the layouts, point by point in canvas coordinates.
TEST_F(ComposeTest, WorkedExamples)
{
    const struct {
        int layout, listSize, style, height, footerY;
        std::vector<std::pair<int, Point>> tiles;
    } cases[] = {
        {1, 25, 1, 601, 541, {{0, {4, 134}}, {3, {208, 236}}, {12, {168, 419}}, {24, {370, 498}}}},
        {2, 25, 5, 966, 941, {{0, {4, 29}}, {5, {141, 436}}, {12, {168, 704}}, {24, {332, 862}}}},
        {2, 10, 10, 1167, 945, {{0, {4, 270}}}},
        {3, 25, 1, 320, 260, {{0, {4, 134}}, {13, {126, 176}}, {24, {167, 218}}}},
        {4, 10, 9, 465, 315, {{0, {4, 154}}, {7, {168, 236}}, {9, {332, 236}}}},
        {4, 100, 10, 2132, 1910, {{99, {332, 1828}}}},
        {1, 100, 10, 1234, 1012, {{95, {4, 970}}}},
        {3, 10, 3, 46, 46, {{9, {370, 4}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " list " << c.listSize << " style " << c.style);
        const Build build = compositor.compose(solidTiles(c.layout), c.style, c.layout, c.listSize);
        ASSERT_EQ(build.canvas.height(), c.height);
        EXPECT_EQ(c.footerY, build.headerSize + bodyHeight(c.layout, c.listSize));
        for (const auto& [index, at] : c.tiles) {
            // Style 9 tones the tiles: compare with the toned colour.
            Image colour = Image::filled(1, 1, false, tileColour(index));
            if (c.style == 9) {
                FilterSet filters;
                filters.con.set("contrast", {1.5});
                filters.sep.set("intensity", {0.06});
                filters.con.apply(colour);
                filters.sep.apply(colour);
            }
            const Pixel expected = colour.pixel(0, 0);
            EXPECT_EQ(build.canvas.pixel(at.x, at.y), expected) << "tile " << index;
            EXPECT_NE(build.canvas.pixel(at.x - 1, at.y), expected) << "tile " << index;
            EXPECT_NE(build.canvas.pixel(at.x, at.y - 1), expected) << "tile " << index;
        }
    }
}

// Photos of another size than their slot (asked for under another layout, or from a service that
// ignores the size asked) are scaled into the slot: nothing lands on a neighbour, the footer or
// the background, and the canvas is the one of right-sized photos.
TEST_F(ComposeTest, PhotosOfAnotherSizeAreScaledIntoTheirSlot)
{
    for (const int style : {1, 3}) {
        SCOPED_TRACE("style " + std::to_string(style));
        std::vector<Image> tiles = solidTiles(4);
        tiles[0] = Image::filled(200, 200, false, tileColour(0));  // asked for under Tall
        tiles[1] = Image::filled(38, 38, false, tileColour(1));    // smaller than its slot
        tiles[9] = Image::filled(411, 411, false, tileColour(9));  // a service that ignores ?sz=
        tiles[4] = Image::filled(75, 60, true, tileColour(4));     // not even square
        const Build build = compositor.compose(tiles, style, 4, 10);
        EXPECT_EQ(firstDifference(build.canvas, expectedCanvas(style, 4, 10)), -1);
    }
}

// Scaling averages the area each new pixel covers; a photo of the right size is copied untouched.
TEST_F(ComposeTest, ScalingAveragesAndRightSizedPhotosStayAsTheyAre)
{
    Image checker = Image::filled(150, 150, false, 0);
    Image pattern = Image::filled(75, 75, false, 0);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            checker.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
            if (x < 75 && y < 75)
                pattern.setPixel(x, y, 0xFF000000u | static_cast<Pixel>(x * 3) << 16 | static_cast<Pixel>(y * 3));
        }
    std::vector<Image> tiles = solidTiles(4);
    tiles[0] = checker;
    tiles[1] = pattern;
    const Build build = compositor.compose(tiles, 3, 4, 10);
    const Point o0 = slotOrigin(4, 0), o1 = slotOrigin(4, 1);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x) {
            ASSERT_EQ(build.canvas.pixel(o0.x + x, o0.y + y), 0xFF808080u) << x << "," << y;
            ASSERT_EQ(build.canvas.pixel(o1.x + x, o1.y + y), pattern.pixel(x, y)) << x << "," << y;
        }

    // Up and down by other ratios: a half-transparent photo keeps its colour and its alpha.
    const Image half = areaScaled(Image::filled(7, 3, true, 0x80336699u), 10, 10);
    ASSERT_EQ(half.width(), 10);
    ASSERT_EQ(half.height(), 10);
    EXPECT_EQ(half.pixel(0, 0), 0x80336699u);
    EXPECT_EQ(half.pixel(9, 9), 0x80336699u);
    const Image two = areaScaled(Image::filled(4, 1, false, 0xFF000000u), 1, 1);
    EXPECT_EQ(two.pixel(0, 0), 0xFF000000u);
}

// Fewer people than the list size: placeholders leave one black pixel at the
// slot origin and the background elsewhere; a failed photo leaves a 38 x 38
// white square. A short photo list composes like one filled with placeholders.
TEST_F(ComposeTest, PlaceholderAndFailureTiles)
{
    std::vector<Image> tiles = solidTiles(4);
    tiles.resize(12);
    tiles[3] = failureTile();
    std::vector<Image> filled = tiles;
    filled.resize(100, placeholderTile());

    const Build build = compositor.compose(filled, 2, 4, 25);  // black background, header 130
    const Image& c = build.canvas;
    for (int i = 12; i < 25; ++i) {
        const Point o = slotOrigin(4, i);
        EXPECT_EQ(c.pixel(o.x, 130 + o.y), 0xFF000000u);
        EXPECT_EQ(c.pixel(o.x + 1, 130 + o.y), 0xFF000000u);
        EXPECT_EQ(c.pixel(o.x + 74, 130 + o.y + 74), 0xFF000000u);
    }
    const Point f = slotOrigin(4, 3);
    EXPECT_EQ(c.pixel(f.x, 130 + f.y), 0xFFFFFFFFu);
    EXPECT_EQ(c.pixel(f.x + 37, 130 + f.y + 37), 0xFFFFFFFFu);
    EXPECT_EQ(c.pixel(f.x + 38, 130 + f.y), 0xFF000000u);
    EXPECT_EQ(c.pixel(f.x, 130 + f.y + 38), 0xFF000000u);

    // On a white background the placeholder's black pixel is the only trace of an empty slot.
    const Build white = compositor.compose(filled, 3, 4, 25);
    const Point o = slotOrigin(4, 20);
    EXPECT_EQ(white.canvas.pixel(o.x, o.y), 0xFF000000u);
    EXPECT_EQ(white.canvas.pixel(o.x + 1, o.y), 0xFFFFFFFFu);

    const Build shortList = compositor.compose(tiles, 2, 4, 25);
    EXPECT_EQ(firstDifference(shortList.canvas, c), -1);
}

// A 38-pixel slot is filled exactly by a failure tile.
TEST_F(ComposeTest, FailureTileFillsASmallSlot)
{
    std::vector<Image> tiles = solidTiles(3);
    tiles[13] = failureTile();
    const Build build = compositor.compose(tiles, 4, 3, 25);
    const Image expected = [&] {
        Image e = expectedCanvas(4, 3, 25);
        const Point o = slotOrigin(3, 13);
        paint(e, o.x, o.y, 38, 38, 0xFFFFFF);
        return e;
    }();
    EXPECT_EQ(firstDifference(build.canvas, expected), -1);
}

// What the build records, and that it leaves the photos and the art alone.
TEST_F(ComposeTest, BuildRecordsArtAndFiltersAndChangesNoInput)
{
    const std::vector<Image> tiles = solidTiles(1);
    const std::vector<Image> before = [&] {
        std::vector<Image> copies;
        copies.reserve(tiles.size());
        for (const Image& t : tiles) copies.push_back(t.clone());
        return copies;
    }();
    const struct {
        int style;
        const char* header;
        const char* footer;
        std::vector<std::string> filters;
    } cases[] = {
        {1, "header50", "footer1", {}},
        {6, "thin50", "thinfoot", {}},
        {7, "drawn50", "drawnfoot", {"con", "sep"}},
        {8, nullptr, nullptr, {"outline"}},
        {9, "wanted", "wantedfoot50", {"con", "sep"}},
        {10, "keepcalm", "keepcalmfoot", {}},
        {11, nullptr, nullptr, {"bal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style);
        const Build build = compositor.compose(tiles, c.style, 1, 50);
        EXPECT_EQ(build.imageFilters, c.filters);
        if (c.header) {
            EXPECT_TRUE(build.theHeader.sharesPixelsWith(compositor.art().at(c.header)));
            EXPECT_TRUE(build.theFooter.sharesPixelsWith(compositor.art().at(c.footer)));
            EXPECT_FALSE(build.canvas.sharesPixelsWith(build.theHeader));
        } else {
            EXPECT_TRUE(build.theHeader.isNull());
            EXPECT_TRUE(build.theFooter.isNull());
        }
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) ASSERT_EQ(firstDifference(tiles[i], before[i]), -1) << "tile " << i;
    EXPECT_EQ(compositor.art().at("wanted").pixel(5, 5), artColour("wanted"));
}

// Art missing from the catalogue leaves its band to the background; art of a
// wrong size is drawn as it is.
TEST_F(ComposeTest, MissingOrMisfitArt)
{
    ArtCatalog art;
    art.emplace("keepcalm", Image::filled(200, 300, false, 0x123456));  // narrower, and taller than its band
    Compositor partial(std::move(art));
    const Build build = partial.compose(solidTiles(4), 10, 4, 10);  // header 266, body 165, footer 222
    const Image& c = build.canvas;
    EXPECT_EQ(c.pixel(199, 0), 0xFF123456u);
    EXPECT_EQ(c.pixel(200, 0), 0xFF000000u);
    EXPECT_EQ(c.pixel(0, 269), 0xFF123456u);    // reaches into the body's top margin
    EXPECT_EQ(c.pixel(4, 270), tileColour(0));  // where tile 0 covers it
    EXPECT_TRUE(build.theFooter.isNull());
    EXPECT_EQ(c.pixel(200, 266 + 165 + 100), 0xFF000000u);
}

// With an art source, a build asks for its style's two pictures only, each once
// however many builds follow, and draws them as a decoded catalogue would.
TEST_F(ComposeTest, AnArtSourceIsAskedForTheStylesPicturesOnlyAndOnce)
{
    const ArtCatalog all = solidArt();
    std::vector<std::string> asked;
    Compositor lazy([&](std::string_view name, int scale) {
        asked.push_back(artKey(name, scale));
        const auto it = all.find(artKey(name, scale));
        return it == all.end() ? Image{} : it->second;
    });
    const std::vector<Image> tiles = solidTiles(100);
    const Build first = lazy.compose(tiles, 1, 1, 25);
    EXPECT_EQ(asked, (std::vector<std::string>{"header25", "footer1"}));
    lazy.compose(tiles, 1, 2, 25);  // another layout, the same pictures
    EXPECT_EQ(asked.size(), 2u);
    lazy.compose(tiles, 3, 1, 25);  // a style without art asks for nothing
    EXPECT_EQ(asked.size(), 2u);
    lazy.compose(tiles, 7, 1, 100);
    EXPECT_EQ(asked, (std::vector<std::string>{"header25", "footer1", "drawn100", "drawnfoot"}));
    lazy.compose(solidTiles(1, 3), 7, 1, 100, 3);  // another scale, its own pictures
    lazy.compose(solidTiles(1, 3), 7, 1, 100, 3);
    EXPECT_EQ(asked, (std::vector<std::string>{"header25", "footer1", "drawn100", "drawnfoot", "drawn100@3x",
                                               "drawnfoot@3x"}));

    const Build eager = compositor.compose(tiles, 1, 1, 25);
    ASSERT_EQ(first.canvas.width(), eager.canvas.width());
    ASSERT_EQ(first.canvas.height(), eager.canvas.height());
    for (int y = 0; y < eager.canvas.height(); ++y)
        for (int x = 0; x < eager.canvas.width(); ++x)
            ASSERT_EQ(first.canvas.pixel(x, y), eager.canvas.pixel(x, y)) << x << "," << y;
}

// A canvas prepared ahead (while the keychain answers) is taken by the next build of its size and
// background instead of one of its own, and that build is the one made without it. A build of
// another size or background makes its own.
TEST_F(ComposeTest, APreparedCanvasIsTakenOnceByABuildOfItsSizeAndBackground)
{
    struct Counting : std::pmr::memory_resource {
        int canvases = 0;
        void* do_allocate(std::size_t bytes, std::size_t align) override
        {
            ++canvases;
            return std::pmr::new_delete_resource()->allocate(bytes, align);
        }
        void do_deallocate(void* p, std::size_t bytes, std::size_t align) override
        {
            std::pmr::new_delete_resource()->deallocate(p, bytes, align);
        }
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    } memory;
    // Two styles with the same bands and another background.
    int style = 0;
    int other = 0;
    for (int a = 1; a <= styleCount() && !other; ++a)
        for (int b = 1; b <= styleCount() && !other; ++b)
            if (styleTable(a)->headerSize == styleTable(b)->headerSize &&
                styleTable(a)->footerSize == styleTable(b)->footerSize &&
                styleTable(a)->background != styleTable(b)->background) {
                style = a;
                other = b;
            }
    ASSERT_NE(other, 0);
    const std::vector<Image> tiles = solidTiles(4, 2);
    Compositor plain(solidArt());
    Compositor ahead(solidArt());
    ahead.setCanvasMemory(&memory);
    auto same = [](const Image& a, const Image& b) {
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
        return true;
    };

    ahead.prepareCanvas(style, 4, 100, 2);
    EXPECT_EQ(memory.canvases, 1);
    EXPECT_TRUE(same(ahead.compose(tiles, style, 4, 100, 2).canvas, plain.compose(tiles, style, 4, 100, 2).canvas));
    EXPECT_EQ(memory.canvases, 1) << "the build made a canvas of its own";
    EXPECT_TRUE(same(ahead.compose(tiles, style, 4, 100, 2).canvas, plain.compose(tiles, style, 4, 100, 2).canvas));
    EXPECT_EQ(memory.canvases, 2) << "taken twice";

    ahead.prepareCanvas(style, 4, 100, 2);
    EXPECT_TRUE(same(ahead.compose(tiles, other, 4, 100, 2).canvas, plain.compose(tiles, other, 4, 100, 2).canvas));
    EXPECT_TRUE(same(ahead.compose(tiles, style, 1, 100, 2).canvas, plain.compose(tiles, style, 1, 100, 2).canvas));
    EXPECT_EQ(memory.canvases, 5);
}

TEST_F(ComposeTest, ArgumentsOutOfRangeGiveANullCanvas)
{
    const std::vector<Image> tiles = solidTiles(1);
    EXPECT_TRUE(compositor.compose(tiles, 0, 1, 10).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, styleCount() + 1, 1, 10).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, 1, 0, 10).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, 1, layoutCount() + 1, 10).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, 1, 1, 11).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, 1, 1, 10, 0).canvas.isNull());
    EXPECT_TRUE(compositor.compose(tiles, 1, 1, 10, kMaxScale + 1).canvas.isNull());
    EXPECT_FALSE(compositor.compose({}, 3, 1, 10).canvas.isNull());  // all placeholders
}

}  // namespace
}  // namespace vantor::collage
