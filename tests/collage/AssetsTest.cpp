#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Png.h"
#include "Tiles.h"
#include "collage/Assets.h"
#include "collage/Compose.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage {
namespace {

const std::string kAssets = VANTOR_ASSETS_DIR;

ArtCatalog loadArt()
{
    ArtCatalog art;
    for (int scale = 1; scale <= kMaxScale; ++scale)
        for (const ArtPicture& picture : artCatalogue())
            art.emplace(artKey(picture.name, scale), testing::readPng(kAssets + "/" + artFile(picture.name, scale)));
    return art;
}

// Every picture of the catalogue is there at every scale, at the size of its band times the
// scale, and opaque, so no hidden colour of a transparent pixel reaches the canvas.
TEST(Assets, ArtHasTheSizeOfItsBandAndIsOpaque)
{
    // The catalogue names every picture of the art folder, and only those.
    std::set<std::string> files, named;
    const std::filesystem::path folder = std::filesystem::path(kAssets + "/" + artFile("x")).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.insert(entry.path().filename().string());
    for (int scale = 1; scale <= kMaxScale; ++scale)
        for (const ArtPicture& picture : artCatalogue())
            named.insert(std::filesystem::path(artFile(picture.name, scale)).filename().string());
    EXPECT_EQ(files, named);
    EXPECT_EQ(artFile("header10", 1), "art/header10.png");
    EXPECT_EQ(artFile("header10", 3), "art/header10@3x.png");
    for (int scale = 1; scale <= kMaxScale; ++scale)
        for (const ArtPicture& picture : artCatalogue()) {
            SCOPED_TRACE(artFile(picture.name, scale));
            const Image image = testing::readPng(kAssets + "/" + artFile(picture.name, scale));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), picture.width * scale);
            EXPECT_EQ(image.height(), picture.height * scale);
            bool opaque = true;
            for (int y = 0; y < image.height() && opaque; ++y)
                for (int x = 0; x < image.width(); ++x) opaque = opaque && (image.pixel(x, y) >> 24) == 0xFF;
            EXPECT_TRUE(opaque);
        }
}

// The pictures of a larger scale are the same art drawn finer, not the scale 1 picture enlarged:
// shrunk back by area averaging each is close to its scale 1 picture, and each holds detail finer
// than a scale 1 pixel (an enlarged picture has none: every scale x scale square is one colour).
TEST(Assets, LargerScalesAreTheSameArtDrawnFiner)
{
    const ArtCatalog art = loadArt();
    for (int scale = 2; scale <= kMaxScale; ++scale)
        for (const ArtPicture& picture : artCatalogue()) {
            SCOPED_TRACE(artFile(picture.name, scale));
            const Image& one = art.at(artKey(picture.name, 1));
            const Image& fine = art.at(artKey(picture.name, scale));
            ASSERT_FALSE(one.isNull());
            ASSERT_FALSE(fine.isNull());
            const Image back = areaScaled(fine, one.width(), one.height());
            double shrunk = 0, within = 0;
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x)
                    for (int shift : {0, 8, 16}) {
                        const auto channel = [shift](Pixel p) { return static_cast<int>((p >> shift) & 0xFF); };
                        shrunk += std::abs(channel(back.pixel(x, y)) - channel(one.pixel(x, y)));
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                within += std::abs(channel(fine.pixel(x * scale + dx, y * scale + dy)) -
                                                   channel(back.pixel(x, y)));
                    }
            const double pixels = 3.0 * one.width() * one.height();
            EXPECT_LT(shrunk / pixels, 8.0);                    // the same picture
            EXPECT_GT(within / (pixels * scale * scale), 0.5);  // with detail of its own
        }
}

// The catalogue's band sizes agree with the style table that uses each picture.
TEST(Assets, CatalogueSizesMatchTheStyleBands)
{
    for (int style = 1; style <= styleCount(); ++style) {
        const Style* s = styleTable(style);
        for (int listSize : {10, 25, 50, 100}) {
            for (const auto& [ref, band] : {std::pair{s->header, s->headerSize}, std::pair{s->footer, s->footerSize}}) {
                if (ref.none()) {
                    EXPECT_EQ(band, 0) << style;
                    continue;
                }
                const std::string name = ref.nameFor(listSize);
                bool found = false;
                for (const ArtPicture& picture : artCatalogue())
                    if (picture.name == name) {
                        found = true;
                        EXPECT_EQ(picture.height, band) << name;
                        EXPECT_EQ(picture.width, 411) << name;
                    }
                EXPECT_TRUE(found) << name;
            }
        }
    }
}

TEST(Assets, SplashImagesAndFont)
{
    for (const SplashImage& splash : kSplashImages) {
        const std::string path = kAssets + "/" + std::string(splash.file);
        const Image image = testing::readPng(path);
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), splash.width);
        EXPECT_EQ(image.height(), splash.height);
    }
    // The loop above only compares files with their table entries. This list pins the entries
    // themselves, in order, so changing an image and its entry together still fails.
    const std::pair<int, int> sizes[] = {{640, 960}, {768, 1024}, {960, 640}, {810, 480}, {1024, 768}, {480, 810}};
    for (std::size_t i = 0; i < kSplashImages.size(); ++i)
        EXPECT_EQ(sizes[i], std::pair(kSplashImages[i].width, kSplashImages[i].height));
    EXPECT_TRUE(std::filesystem::is_regular_file(kAssets + "/" + std::string(kEmbeddedFontFile)));
    EXPECT_TRUE(std::filesystem::is_regular_file(kAssets + "/fonts/Quicksand-LICENSE.txt"));
}

// A Top 25 collage of every style with the real art, written to the build
// folder (collage-style<N>.png) for a person to look at.
TEST(Assets, WritesATop25CollageOfEachStyle)
{
    Compositor compositor(loadArt());
    const std::vector<Image> tiles = testing::avatarTiles(1);
    for (int style = 1; style <= styleCount(); ++style) {
        const Build build = compositor.compose(tiles, style, 1, 25);
        const std::string path =
            std::string(VANTOR_TEST_OUTPUT_DIR) + "/collage-style" + std::to_string(style) + ".png";
        ASSERT_TRUE(testing::writePng(path, build.canvas)) << path;
        const Image back = testing::readPng(path);
        ASSERT_EQ(back.height(), build.canvas.height());
        EXPECT_EQ(back.pixel(200, back.height() / 2), build.canvas.pixel(200, back.height() / 2));
    }
}

}  // namespace
}  // namespace vantor::collage
