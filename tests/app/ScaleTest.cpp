// The collage at 2x and 3x: photos asked at their tiles' scaled sides, composed at the scale, its
// places scaled for the screen; the screen's choice kept like the style, the command line's not.
#include <gtest/gtest.h>

#include "app/Selection.h"
#include "collage/Layouts.h"
#include "download/PhotoSizes.h"
#include "Harness.h"

namespace vantor::testing {
namespace {

TEST(Scale, PhotosAreAskedAtTheScaledSidesAndTheCollageComposedAtTheScale)
{
    for (int layout = 1; layout <= 4; ++layout) {
        for (int scale = 1; scale <= 3; ++scale) {
            SCOPED_TRACE("layout " + std::to_string(layout) + " at " + std::to_string(scale) + "x");
            Harness h;
            h.p.settings.values["grid"] = std::to_string(layout);
            h.launch();
            h.app->useScale(scale);
            h.app->listPressed(25);
            h.run();
            h.consent();
            h.replyLast(200, tokenJson("access-1", "refresh-1"));
            h.replyLast(200, peopleJson(30));
            h.loadPhotos();
            ASSERT_TRUE(h.state().imageReady);
            ASSERT_EQ(h.p.images.asked.size(), 30u);
            for (std::size_t i = 0; i < h.p.images.asked.size(); ++i) {
                EXPECT_EQ(Harness::sideOf(h.p.images.asked[i].url),
                          scale * download::photoSide(layout, static_cast<int>(i)))
                    << "photo " << i;
                EXPECT_EQ(h.p.images.asked[i].keepSide, scale * download::photoSide(layout, static_cast<int>(i)))
                    << "photo " << i << " is kept at its side";
            }
            EXPECT_EQ(h.calls.back().scale, scale);
            EXPECT_EQ(h.state().shownCollage.width(), collage::kCanvasWidth * scale);
            const std::vector<platform::Tile>& tiles = h.p.screen.tiles["theImage"];
            ASSERT_EQ(tiles.size(), 25u);
            EXPECT_EQ(tiles[24].side, scale * collage::slotSide(layout, 24));
            EXPECT_EQ(tiles[24].x, collage::slotOrigin(layout, 24, scale).x);
            EXPECT_LE(tiles[24].y + tiles[24].side, h.state().shownCollage.height());
            EXPECT_FALSE(h.p.settings.values.contains("scale")) << "a session's scale is not kept";
        }
    }
}

TEST(Scale, AScreenStartsAtTheKeptOrItsOwnScaleTheCommandLineAtOne)
{
    const struct {
        int preferred;
        const char* stored;
        int scale;
    } cases[] = {
        {0, nullptr, 1}, {0, "3", 1}, {2, nullptr, 2}, {3, nullptr, 3}, {2, "1", 1}, {2, "3", 3}, {2, "7", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.preferred) + " " + (c.stored ? c.stored : "-"));
        Harness h;
        h.p.screen.preferred = c.preferred;
        if (c.stored) h.p.settings.values["scale"] = c.stored;
        h.launch();
        EXPECT_EQ(h.state().theScale, c.scale);
        if (c.preferred > 0) {
            EXPECT_EQ(h.p.screen.backgroundOf("scale" + std::to_string(c.scale) + "rec"), "#0095FF");
        }
    }
}

TEST(Scale, ChoosingAnotherScaleKeepsItAndMakesTheCollageAgainAtIt)
{
    Harness h;
    h.p.screen.preferred = 2;
    h.firstRun(10, 12);
    ASSERT_EQ(h.calls.back().scale, 2);
    const std::size_t asked = h.p.images.asked.size();

    h.app->click("scale3");
    h.settle();
    EXPECT_EQ(h.p.settings.flushed.at("scale"), "3");
    EXPECT_EQ(h.p.screen.backgroundOf("scale3rec"), "#0095FF");
    EXPECT_EQ(h.p.screen.backgroundOf("scale2rec"), "#FFFFFF");
    h.loadPhotos();
    ASSERT_TRUE(h.state().imageReady);
    EXPECT_EQ(h.calls.back().scale, 3);
    EXPECT_EQ(h.p.images.asked.size() - asked, 12u);
    EXPECT_EQ(Harness::sideOf(h.p.images.asked[asked].url), 600);

    // The same scale again changes nothing.
    h.app->click("scale3");
    h.settle();
    EXPECT_EQ(h.p.images.asked.size() - asked, 12u);
}

// The device pixels per layout pixel a view draws the collage at, rounded up: what it needs.
TEST(Scale, AViewNeedsItsDevicePixelsPerLayoutPixelRoundedUp)
{
    const struct {
        int devicePixels, scale;
    } cases[] = {{0, 0},   {-5, 0},  {1, 1},   {300, 1}, {411, 1},  {431, 1},  {432, 2},
                 {450, 2}, {822, 2}, {842, 2}, {844, 3}, {1150, 3}, {1233, 3}, {4000, 3}};
    for (const auto& c : cases) EXPECT_EQ(app::viewScaleFor(c.devicePixels), c.scale) << c.devicePixels;
}

// A view that needs more pixels than the saved scale (a 2x save on a wide window) shows a collage
// composed at its own scale, from photos asked at that scale, and still saves and shares the 2x
// picture, composed from the same photos; a view that needs fewer changes nothing.
TEST(Scale, AViewThatNeedsMoreThanTheSavedScaleGetsACollageOfItsOwnScale)
{
    Harness h;
    h.p.screen.preferred = 2;
    h.launch();
    h.app->viewPixels(1150);  // 2.8 device pixels per layout pixel
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("access-1", "refresh-1"));
    h.replyLast(200, peopleJson(12));
    h.loadPhotos();
    ASSERT_TRUE(h.state().imageReady);
    EXPECT_EQ(h.state().theScale, 2);
    EXPECT_EQ(Harness::sideOf(h.p.images.asked[0].url), 3 * download::photoSide(1, 0));
    EXPECT_EQ(h.calls.back().scale, 3);
    EXPECT_EQ(h.state().shownCollage.width(), 3 * 411);
    EXPECT_EQ(h.p.screen.tiles["theImage"][9].side, 3 * collage::slotSide(1, 9));

    h.app->click("saveButton");
    ASSERT_EQ(h.p.gallery.added.size(), 1u);
    const collage::Image& saved = h.p.gallery.added[0];
    EXPECT_EQ(saved.width(), 2 * 411);
    EXPECT_EQ(saved.height() * 3, h.state().shownCollage.height() * 2);
    EXPECT_EQ(h.calls.back().scale, 2);
    EXPECT_EQ(h.calls.back().photos.size(), h.calls[h.calls.size() - 2].photos.size()) << "the same photos";

    // Narrower: the 3x collage stays, drawn smaller; nothing is composed or asked again.
    const std::size_t calls = h.calls.size(), asked = h.p.images.asked.size();
    h.app->viewPixels(700);
    h.run();
    EXPECT_EQ(h.calls.size(), calls);
    EXPECT_EQ(h.p.images.asked.size(), asked);
    EXPECT_EQ(h.state().shownCollage.width(), 3 * 411);
}

// A window made wider than its collage's scale serves: the collage is composed again at once at
// the scale the view now needs, from the photos it has, without a new download.
TEST(Scale, AWiderViewHasTheCollageComposedAgainAtItsScaleAtOnce)
{
    Harness h;
    h.p.screen.preferred = 2;
    h.firstRun(10, 12);
    ASSERT_EQ(h.calls.back().scale, 2);
    const std::size_t asked = h.p.images.asked.size();
    h.app->viewPixels(800);  // within 2x: nothing
    EXPECT_EQ(h.calls.back().scale, 2);
    h.app->viewPixels(1200);
    h.run();
    EXPECT_EQ(h.calls.back().scale, 3);
    EXPECT_EQ(h.state().shownCollage.width(), 3 * 411);
    EXPECT_EQ(h.p.images.asked.size(), asked);
    EXPECT_TRUE(h.state().imageReady);
    h.app->click("saveButton");
    ASSERT_EQ(h.p.gallery.added.size(), 1u);
    EXPECT_EQ(h.p.gallery.added[0].width(), 2 * 411);
}

}  // namespace
}  // namespace vantor::testing
