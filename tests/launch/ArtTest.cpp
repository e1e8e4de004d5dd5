#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "collage/Assets.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"
#include "launch/Art.h"

namespace vantor::launch {
namespace {

TEST(Art, EveryPictureOfTheCatalogueIsEmbeddedAtItsSize)
{
    const ArtLoad load = loadArt();
    for (const std::string& problem : load.problems) ADD_FAILURE() << problem;
    ASSERT_EQ(load.art.size(), collage::artCatalogue().size() * collage::kMaxScale);
    for (int scale = 1; scale <= collage::kMaxScale; ++scale)
        for (const collage::ArtPicture& picture : collage::artCatalogue()) {
            SCOPED_TRACE(collage::artKey(picture.name, scale));
            const auto it = load.art.find(collage::artKey(picture.name, scale));
            ASSERT_NE(it, load.art.end());
            EXPECT_EQ(it->second.width(), picture.width * scale);
            EXPECT_EQ(it->second.height(), picture.height * scale);
        }
    // Decoded pixels, not just the right size: the same as the file in assets/.
    const QImage source =
        QImage(QStringLiteral(VANTOR_ASSETS "/art/header25.png")).convertToFormat(QImage::Format_ARGB32);
    const collage::Image& embedded = load.art.at("header25");
    for (int y = 0; y < source.height(); y += 13)
        for (int x = 0; x < source.width(); x += 17)
            ASSERT_EQ(embedded.pixel(x, y) | 0xFF000000u, source.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST(Art, MissingOrMisfitPicturesAreNamed)
{
    QTemporaryDir dir;
    const auto catalogue = collage::artCatalogue();
    ASSERT_GE(catalogue.size(), 2u);
    // The first picture at a wrong size, the second as a broken file, the rest absent.
    QImage(catalogue[0].width + 1, catalogue[0].height, QImage::Format_RGB32)
        .save(dir.path() + "/" +
              QString::fromLatin1(catalogue[0].name.data(), static_cast<qsizetype>(catalogue[0].name.size())) + ".png");
    QFile broken(dir.path() + "/" +
                 QString::fromLatin1(catalogue[1].name.data(), static_cast<qsizetype>(catalogue[1].name.size())) +
                 ".png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();

    const ArtLoad load = loadArt(dir.path());
    EXPECT_TRUE(load.art.empty());
    ASSERT_EQ(load.problems.size(), catalogue.size() * collage::kMaxScale);
    EXPECT_NE(load.problems[0].find("expected " + std::to_string(catalogue[0].width)), std::string::npos)
        << load.problems[0];
    EXPECT_NE(load.problems[1].find("undecodable"), std::string::npos) << load.problems[1];
}

// One picture at a time: the same pixels as the whole catalogue's, and a missing
// or unknown picture is a null image with its problem named.
TEST(Art, TheSourceDecodesOnePictureAtATime)
{
    std::vector<std::string> problems;
    const collage::ArtSource source = artSource([&](const std::string& problem) { problems.push_back(problem); });
    const ArtLoad all = loadArt();
    for (int scale = 1; scale <= collage::kMaxScale; ++scale) {
        const collage::Image one = source("drawn50", scale);
        ASSERT_FALSE(one.isNull());
        const collage::Image& same = all.art.at(collage::artKey("drawn50", scale));
        ASSERT_EQ(one.width(), 411 * scale);
        ASSERT_EQ(one.width(), same.width());
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) ASSERT_EQ(one.pixel(x, y), same.pixel(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(problems.empty());

    EXPECT_TRUE(source("header1000", 1).isNull());
    EXPECT_TRUE(source("header10", collage::kMaxScale + 1).isNull());
    QTemporaryDir dir;
    EXPECT_TRUE(artSource([&](const std::string& problem) { problems.push_back(problem); }, dir.path())("thinfoot", 2)
                    .isNull());
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("header1000: not in the art catalogue"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("header10@4x: not in the art catalogue"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("thinfoot@2x: missing"), std::string::npos) << problems[2];
}

// Decoded ahead on threads of their own, a style's two pictures are the same pixels as the
// source's; a picture not asked ahead is decoded when it is asked; a problem of a prefetched
// picture is told when the picture is asked for, on the thread that asks.
TEST(Art, PrefetchedPicturesAreTheSourcesPictures)
{
    std::vector<std::string> problems;
    ArtPrefetcher prefetcher([&](const std::string& problem) { problems.push_back(problem); });
    const collage::Style* style = collage::styleTable(10);
    ASSERT_NE(style, nullptr);
    const std::string header = style->header.nameFor(50);
    const std::string footer = style->footer.nameFor(50);
    ASSERT_FALSE(header.empty());
    ASSERT_FALSE(footer.empty());
    for (int scale = 1; scale <= collage::kMaxScale; ++scale) prefetcher.prefetch(10, 50, scale);
    prefetcher.prefetch(10, 50, 2);  // asked twice: started once
    const collage::ArtSource source = prefetcher.source();
    const collage::ArtSource plain = artSource([&](const std::string& problem) { problems.push_back(problem); });
    for (int scale = 1; scale <= collage::kMaxScale; ++scale)
        for (const std::string& name : {header, footer, std::string("drawn25")}) {  // drawn25: not prefetched
            SCOPED_TRACE(collage::artKey(name, scale));
            const collage::Image ahead = source(name, scale);
            const collage::Image now = plain(name, scale);
            ASSERT_FALSE(ahead.isNull());
            ASSERT_EQ(ahead.width(), now.width());
            ASSERT_EQ(ahead.height(), now.height());
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x) ASSERT_EQ(ahead.pixel(x, y), now.pixel(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(problems.empty());

    QTemporaryDir dir;
    ArtPrefetcher empty([&](const std::string& problem) { problems.push_back(problem); }, dir.path());
    empty.prefetch(10, 50, 3);
    empty.prefetch(collage::styleCount() + 1, 50, 1);  // no such style: nothing to start
    EXPECT_TRUE(problems.empty());                     // nothing is told before the picture is asked for
    EXPECT_TRUE(empty.source()(header, 3).isNull());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(collage::artKey(header, 3) + ": missing"), std::string::npos) << problems[0];
}

// A picture the compositor has decoded is not started again, and the pictures started that no build
// took are let go: each is then decoded when it is asked for, from the folder as it is by then.
TEST(Art, DecodedPicturesAreNotStartedAndUnclaimedOnesAreLetGo)
{
    const collage::Style* style = collage::styleTable(10);
    ASSERT_NE(style, nullptr);
    const std::string header = collage::artKey(style->header.nameFor(50), 2);
    const std::string footer = collage::artKey(style->footer.nameFor(50), 2);
    QTemporaryDir dir;
    const auto copyIn = [&](const std::string& key) {
        const QString name = QString::fromStdString(key) + QStringLiteral(".png");
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/art/") + name, dir.filePath(name)));
    };
    std::vector<std::string> problems;
    const auto told = [&](const std::string& problem) { problems.push_back(problem); };

    // The header is the compositor's already; the footer starts while the folder is empty.
    ArtPrefetcher prefetcher(told, dir.path());
    prefetcher.prefetch(10, 50, 2, collage::ArtCatalog{{header, collage::Image::filled(1, 1, false, 0)}});
    EXPECT_TRUE(prefetcher.source()(style->footer.nameFor(50), 2).isNull());  // decoded while missing
    copyIn(header);
    EXPECT_FALSE(prefetcher.source()(style->header.nameFor(50), 2).isNull());  // decoded when asked

    // Both started while the folder lacks the footer, then let go: asked later, they are decoded then.
    ArtPrefetcher dropped(told, dir.path());
    dropped.prefetch(10, 50, 2);
    dropped.dropUnclaimed();
    copyIn(footer);
    EXPECT_FALSE(dropped.source()(style->footer.nameFor(50), 2).isNull());
    EXPECT_EQ(problems.size(), 1u);  // the footer's, while missing
}

}  // namespace
}  // namespace vantor::launch
