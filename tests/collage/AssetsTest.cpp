#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "Png.h"
#include "Tiles.h"
#include "collage/Assets.h"
#include "collage/Compose.h"
#include "collage/Styles.h"

namespace vantor::collage {
namespace {

const std::string kAssets = VANTOR_ASSETS_DIR;

ArtCatalog loadArt()
{
    ArtCatalog art;
    for (const ArtPicture& picture : artCatalogue())
        art.emplace(std::string(picture.name), testing::readPng(kAssets + "/" + artFile(picture.name)));
    return art;
}

// Every picture of the catalogue is there at the size of its band, and opaque,
// so no hidden colour of a transparent pixel reaches the canvas.
TEST(Assets, ArtHasTheSizeOfItsBandAndIsOpaque)
{
    // The catalogue names every picture of the art folder, and only those.
    std::set<std::string> files, named;
    const std::filesystem::path folder = std::filesystem::path(kAssets + "/" + artFile("x")).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.insert(entry.path().filename().string());
    for (const ArtPicture& picture : artCatalogue())
        named.insert(std::filesystem::path(artFile(picture.name)).filename().string());
    EXPECT_EQ(files, named);
    for (const ArtPicture& picture : artCatalogue()) {
        SCOPED_TRACE(std::string(picture.name));
        const Image image = testing::readPng(kAssets + "/" + artFile(picture.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), picture.width);
        EXPECT_EQ(image.height(), picture.height);
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y)
            for (int x = 0; x < image.width(); ++x) opaque = opaque && (image.pixel(x, y) >> 24) == 0xFF;
        EXPECT_TRUE(opaque);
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
