#include <gtest/gtest.h>

#include <vector>

#include "collage/Compose.h"
#include "collage/Image.h"

namespace vantor::collage {
namespace {

// A source whose every pixel is distinct, so a misplaced copy shows.
Image numbered(int width, int height, bool hasAlpha)
{
    Image image = Image::filled(width, height, hasAlpha, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<Pixel>(0x010000 * (x + 1) + 0x000100 * (y + 1) + 0x33));
    return image;
}

TEST(Image, FilledForcesOpaqueAlphaOnlyWithoutAlphaChannel)
{
    const Image opaque = Image::filled(3, 2, false, 0x00123456u);
    const Image alpha = Image::filled(3, 2, true, 0x00123456u);
    EXPECT_FALSE(opaque.hasAlpha());
    EXPECT_TRUE(alpha.hasAlpha());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(opaque.pixel(x, y), 0xFF123456u);
            EXPECT_EQ(alpha.pixel(x, y), 0x00123456u);
        }
    EXPECT_TRUE(Image::filled(0, 5, false, 0).isNull());
    EXPECT_TRUE(Image::filled(5, -1, false, 0).isNull());
}

TEST(Image, CopiesAreShallowAndCloneIsDeep)
{
    Image a = Image::filled(2, 2, false, 0x000000);
    Image shallow = a;
    Image deep = a.clone();
    a.setPixel(1, 1, 0xFFABCDEFu);
    EXPECT_TRUE(shallow.sharesPixelsWith(a));
    EXPECT_EQ(shallow.pixel(1, 1), 0xFFABCDEFu);
    EXPECT_FALSE(deep.sharesPixelsWith(a));
    EXPECT_EQ(deep.pixel(1, 1), 0xFF000000u);
}

TEST(Image, WrapKeepsTheOwnerAliveAndHonoursTheStride)
{
    auto storage = std::make_shared<std::vector<Pixel>>(4 * 2, 0xFF0000FFu);  // 3 wide, stride 4
    (*storage)[3] = 0xFFFF0000u;                                              // padding, never read
    Image wrapped = Image::wrap(storage->data(), 3, 2, 4, false, storage);
    const std::weak_ptr<std::vector<Pixel>> watch = storage;
    storage.reset();
    ASSERT_FALSE(watch.expired());
    wrapped.setPixel(0, 1, 0xFF00FF00u);

    Image canvas = Image::filled(4, 2, false, 0xFFFFFF);
    canvas.copyFrom(wrapped, 0, 0);
    EXPECT_EQ(canvas.pixel(0, 1), 0xFF00FF00u);
    EXPECT_EQ(canvas.pixel(2, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(3, 0), 0xFFFFFFFFu);  // the padding word was not copied

    wrapped = Image{};
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(Image::wrap(nullptr, 3, 2, 4, false, nullptr).isNull());
    std::vector<Pixel> small(4);
    EXPECT_TRUE(Image::wrap(small.data(), 3, 1, 2, false, nullptr).isNull());  // stride below width
}

// Copying a 3 x 2 source onto a 5 x 4 image at origins inside, across every
// edge and wholly outside: each pixel is the source's where the source lands
// and untouched elsewhere.
TEST(Image, CopyFromDropsWhatFallsOutside)
{
    const Image source = numbered(3, 2, false);
    constexpr Pixel kBackground = 0xFF777777u;
    const struct {
        int x, y;
    } origins[] = {{0, 0},   {1, 1},  {2, 2},  {3, 3}, {4, 0}, {0, 3},    {-1, 0},  {0, -1},
                   {-2, -1}, {-3, 0}, {0, -2}, {5, 0}, {0, 4}, {-100, 2}, {2, 100}, {2147483000, 0}};
    for (const auto& o : origins) {
        SCOPED_TRACE(testing::Message() << "origin " << o.x << "," << o.y);
        Image canvas = Image::filled(5, 4, false, kBackground);
        canvas.copyFrom(source, o.x, o.y);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const long long sx = static_cast<long long>(x) - o.x;
                const long long sy = static_cast<long long>(y) - o.y;
                const bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
                const Pixel expected = inside ? source.pixel(static_cast<int>(sx), static_cast<int>(sy)) : kBackground;
                ASSERT_EQ(canvas.pixel(x, y), expected) << "at " << x << "," << y;
            }
    }
}

// Without blending: a transparent pixel keeps its colour on an opaque image
// (the alpha byte becomes 0xFF) and is copied as it is onto an image with alpha.
TEST(Image, TransparentPixelsLeaveTheirColourChannels)
{
    Image canvas = Image::filled(40, 40, false, 0x3366CC);
    canvas.copyFrom(failureTile(), 1, 1);
    canvas.copyFrom(placeholderTile(), 0, 0);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF000000u);  // placeholder: black
    EXPECT_EQ(canvas.pixel(1, 1), 0xFFFFFFFFu);  // failure tile: white
    EXPECT_EQ(canvas.pixel(38, 38), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(39, 39), 0xFF3366CCu);  // beyond the 38 x 38 tile
    EXPECT_EQ(canvas.pixel(1, 0), 0xFF3366CCu);
    canvas.copyFrom(Image::filled(1, 1, true, 0x80102030u), 39, 0);  // half transparent: no blending either
    EXPECT_EQ(canvas.pixel(39, 0), 0xFF102030u);

    Image layer = Image::filled(2, 1, true, 0xFF3366CCu);
    Image half = Image::filled(1, 1, true, 0x80102030u);
    layer.copyFrom(half, 1, 0);
    EXPECT_EQ(layer.pixel(1, 0), 0x80102030u);
    EXPECT_EQ(layer.pixel(0, 0), 0xFF3366CCu);
}

TEST(Image, CopyFromNullOrOntoNullDoesNothing)
{
    Image canvas = Image::filled(2, 2, false, 0x111111);
    canvas.copyFrom(Image{}, 0, 0);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF111111u);
    Image null;
    null.copyFrom(canvas, 0, 0);
    EXPECT_TRUE(null.isNull());
}

TEST(Image, FillKeepsOrForcesAlpha)
{
    Image opaque = Image::filled(2, 2, false, 0);
    opaque.fill(0x00ABCDEFu);
    EXPECT_EQ(opaque.pixel(1, 1), 0xFFABCDEFu);
    Image alpha = Image::filled(2, 2, true, 0);
    alpha.fill(0x00ABCDEFu);
    EXPECT_EQ(alpha.pixel(1, 1), 0x00ABCDEFu);
}

}  // namespace
}  // namespace vantor::collage
