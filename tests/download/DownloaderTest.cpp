// The photo downloader: sizes by layout and index, failure tiles, the layout restart and the
// series that keeps replies of an earlier chain out of the photo list.
#include <gtest/gtest.h>

#include "app/Harness.h"
#include "core/Config.h"
#include "download/Downloader.h"
#include "download/PhotoSizes.h"
#include "collage/Layouts.h"

namespace vantor::testing {
namespace {

// Launch with a stored token in `layout`, press `size`, and let `people` people come back.
void startDownload(Harness& h, int people, int layout = 1, int size = 10)
{
    h.p.secrets.values["refresh"] = "1/r";
    if (layout != 1) h.p.settings.values["grid"] = std::to_string(layout);
    h.launch();
    h.app->listPressed(size);
    h.run();
    h.replyLast(200, tokenJson("a"));
    h.replyLast(200, peopleJson(people));
}

std::vector<int> sides(const Harness& h, std::size_t from = 0)
{
    std::vector<int> out;
    for (std::size_t i = from; i < h.p.images.asked.size(); ++i)
        out.push_back(Harness::sideOf(h.p.images.asked[i].url));
    return out;
}

// The one cross-check of the photo sizes: every photo of every layout is asked for at the side of
// its slot in the layout table (whose sides tests/collage/LayoutsTest.cpp holds to the design).
TEST(Download, EveryPhotoIsAskedAtTheSideOfItsSlot)
{
    for (int layout = 1; layout <= 4; ++layout) {
        Harness h;
        startDownload(h, 100, layout);
        h.loadPhotos();
        const std::vector<int> asked = sides(h);
        ASSERT_EQ(asked.size(), 100u) << "layout " << layout;
        for (int i = 0; i < 100; ++i) {
            const collage::RowGroup* slot = collage::rowGroup(layout, i);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(asked[static_cast<std::size_t>(i)], slot->side) << "layout " << layout << " photo " << i;
        }
    }
}

// A collage at a larger scale asks for each photo at its tile's scaled side.
TEST(Download, PhotoSizesFollowTheScale)
{
    struct Case {
        int layout, index, scale;
        const char* suffix;
    };
    const Case cases[] = {
        {1, 0, 1, "?sz=200"}, {1, 0, 2, "?sz=400"}, {2, 9, 3, "?sz=390"}, {3, 99, 2, "?sz=76"}, {4, 50, 3, "?sz=225"}};
    for (const auto& c : cases)
        EXPECT_EQ(download::sizeSuffix(c.layout, c.index, c.scale), c.suffix)
            << c.layout << " " << c.index << " " << c.scale;
}

TEST(Download, ShowcaseHundredPeopleRequestsEachAtItsTileSize)
{
    Harness h;
    startDownload(h, 100, 2);
    h.loadPhotos();
    const std::vector<int> asked = sides(h);
    ASSERT_EQ(asked.size(), 100u);
    EXPECT_EQ(std::count(asked.begin(), asked.begin() + 4, 200), 4);
    EXPECT_EQ(std::count(asked.begin() + 4, asked.begin() + 10, 130), 6);
    EXPECT_EQ(std::count(asked.begin() + 10, asked.begin() + 50, 75), 40);
    EXPECT_EQ(std::count(asked.begin() + 50, asked.end(), 38), 50);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(h.p.images.asked[i].url.rfind(photoBase(i) + "?sz=", 0), 0u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing.. 100%");
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].layout, 2);
}

TEST(Download, MoreThanAHundredPeopleStopAtAHundredPhotos)
{
    Harness h;
    startDownload(h, 120, 3);
    h.loadPhotos();
    EXPECT_EQ(h.p.images.asked.size(), 100u);
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].photos.size(), 100u);
}

TEST(Download, FailedFirstAndLastPhotosStillEndInACollage)
{
    Harness h;
    startDownload(h, 3, 4);
    h.loadPhotos(1000, {0, 2});
    ASSERT_EQ(h.p.images.asked.size(), 3u);
    ASSERT_EQ(h.calls.size(), 1u);
    const auto& photos = h.calls[0].photos;
    EXPECT_EQ(photos[0].width(), 38);
    EXPECT_EQ(photos[0].pixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(photos[1].width(), 75);
    EXPECT_EQ(photos[2].width(), 38);
    EXPECT_EQ(photos[3].width(), 1);
    EXPECT_TRUE(h.state().imageReady);
}

// The front end says how many places of the collage are blank: the count belongs to the download
// that filled the photo list, and a re-composition of the same photos keeps it.
TEST(Download, TheRunEndCountsThePhotosOfItsDownloadThatFailed)
{
    Harness h;
    startDownload(h, 30, 1, 25);
    h.loadPhotos(1000, {0, 7, 29});
    h.settle();
    ASSERT_FALSE(h.p.runs.ended.empty());
    EXPECT_EQ(h.p.runs.ended.back().outcome, platform::RunEnd::Outcome::CollageShown);
    EXPECT_EQ(h.p.runs.ended.back().photosFailed, 3);

    h.app->click("grid4");  // downloads every photo again
    h.settle();
    h.loadPhotos(1000, {5});
    h.settle();
    EXPECT_EQ(h.p.runs.ended.back().photosFailed, 1);

    const std::size_t ends = h.p.runs.ended.size();
    h.app->click("top10");  // the same photos, composed again
    h.settle();
    ASSERT_EQ(h.p.runs.ended.size(), ends + 1);
    EXPECT_EQ(h.p.runs.ended.back().photosFailed, 1);
}

TEST(Download, AddressesThatBreakTheAddressRuleGetTheFailureTileWithoutARequest)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/r";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    h.p.http.replyJson(1, 200, R"({"items":[
        {"displayName":"A","id":"a","image":{"url":"file:///etc/passwd?sz=50"}},
        {"displayName":"B","id":"b","image":{"url":"https://photos.test/u1/photo.jpg?sz=50"}},
        {"displayName":"C","id":"c"},
        {"displayName":"D","id":"d","image":{"url":"data:image/png;base64,AAAA"}},
        {"displayName":"E","id":"e","image":{"url":"HTTP://127.0.0.1:8080/u4/photo.jpg?sz=50"}},
        {"displayName":"F","id":"f","image":{"url":"http://photos.test/u5/photo.jpg?sz=50"}}]})");
    // The reply is handled, and the failure tile of photo 0 is its own later event.
    ASSERT_TRUE(h.p.loop.runOne());
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.p.loop.pending(), 1u);
    h.run();
    EXPECT_EQ(h.state().myImages.size(), 1u);
    ASSERT_EQ(h.p.images.asked.size(), 1u);
    h.loadPhotos();
    ASSERT_EQ(h.p.images.asked.size(), 2u);
    EXPECT_EQ(h.p.images.asked[0].url, "https://photos.test/u1/photo.jpg?sz=98");
    EXPECT_EQ(h.p.images.asked[1].url, "HTTP://127.0.0.1:8080/u4/photo.jpg?sz=98");
    ASSERT_EQ(h.calls.size(), 1u);
    for (const int tile : {0, 2, 3, 5}) EXPECT_EQ(h.calls[0].photos[tile].pixel(0, 0), 0x00FFFFFFu) << tile;
}

// The photo addresses of a reply follow the rule of the endpoints: https anywhere, plain http
// only on a loopback host, where nobody on the way can read or change a photo.
TEST(Download, PhotoAddressesFollowTheAddressRule)
{
    for (const char* url : {"https://a.test/x", "https://a.test", "HTTPS://A.TEST/p?sz=1", "http://127.0.0.1:9/p",
                            "http://localhost/p", "http://[::1]:80/p", "http://127.200.0.3/p"}) {
        EXPECT_TRUE(core::isSecureAddress(url)) << url;
    }
    for (const char* url : {"", "http://", "https:///x", "file:///x", "ftp://a.test/x", "/u1/photo.jpg", "javascript:x",
                            "data:image/png;base64,AA", "httpx://a.test", "http://a.test/x",
                            "http://127.0.0.1.a.test/p", "http://127.0.0.1@a.test/p", "http://a.test\\@127.0.0.1/p",
                            "https://a.test/p q", "https://a.test/\x01", "https://\xC3\xA4.test/p"}) {
        EXPECT_FALSE(core::isSecureAddress(url)) << url;
    }
}

TEST(Download, ALayoutChangeDuringTheFirstDownloadAppliesFromTheNextPhoto)
{
    Harness h;
    startDownload(h, 30);
    h.loadPhotos(3);  // photo 3 is on its way at Tall size
    h.app->gridChosen(3);
    EXPECT_EQ(h.p.images.asked.size(), 4u);  // no restart before the download is complete
    EXPECT_EQ(h.p.settings.flushed.at("grid"), "3");
    h.loadPhotos();
    const std::vector<int> asked = sides(h);
    ASSERT_EQ(asked.size(), 30u);
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 5), (std::vector<int>{200, 98, 98, 98, 38}));
    EXPECT_EQ(std::count(asked.begin() + 4, asked.end(), 38), 26);
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].layout, 3);
}

TEST(Download, ALayoutChangeAfterTheDownloadFetchesEveryPhotoAgain)
{
    Harness h;
    startDownload(h, 30, 1, 25);
    h.loadPhotos();
    h.settle();
    ASSERT_EQ(h.calls.size(), 1u);
    const std::size_t httpRequests = h.p.http.sent.size();

    h.app->gridChosen(1);  // the layout in force: highlight only
    EXPECT_EQ(h.p.images.asked.size(), 30u);
    EXPECT_EQ(h.p.screen.backgroundOf("grid1rec"), "#0095FF");

    h.app->click("grid4");
    h.settle();
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
    EXPECT_TRUE(h.p.screen.isVisible("tipWindow"));
    EXPECT_FALSE(h.state().imageReady);
    EXPECT_FALSE(h.state().canClose);
    EXPECT_TRUE(h.p.screen.image.at("theImage").isNull());
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.state().myList.size(), 30u);

    // Save and share refuse during the restart; a list press waits for it.
    h.app->saveButton_clickHandler();
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Nothing to Save");
    h.app->click("top100");
    EXPECT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.state().maxPerson, 25);

    h.app->click("tipWindow");  // not closable during the restart
    EXPECT_EQ(h.p.effects.played.back(), "tipIn");

    h.loadPhotos();
    EXPECT_EQ(h.p.http.sent.size(), httpRequests);  // the People list is reused
    const std::vector<int> again = sides(h, 30);
    EXPECT_EQ(again, std::vector<int>(30, 75));
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[1].layout, 4);
    EXPECT_EQ(h.calls[1].listSize, 25);
    EXPECT_EQ(h.calls[1].photos[29].width(), 75);
    EXPECT_TRUE(h.state().isThisEnabled);
    // Each download has its own deadline, from its first photo.
    EXPECT_EQ(h.p.images.downloadsStartedAt, (std::vector<std::size_t>{0, 30}));
}

TEST(Download, ASecondLayoutChangeSupersedesTheFirstRestart)
{
    Harness h;
    startDownload(h, 10);
    h.loadPhotos();
    h.app->gridChosen(3);
    h.loadPhotos(4);  // photos 0..3 at 38, photo 4 on its way
    ASSERT_EQ(h.p.images.asked.size(), 15u);
    h.app->gridChosen(4);
    ASSERT_EQ(h.p.images.asked.size(), 16u);
    EXPECT_TRUE(h.state().myImages.empty());

    // The late reply of the first restart changes nothing and asks for nothing.
    h.p.images.succeed(14, photo(4, 38));
    h.run();
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.p.images.asked.size(), 16u);

    h.loadPhotos();
    EXPECT_EQ(sides(h, 15), std::vector<int>(10, 75));
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[1].layout, 4);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(h.calls[1].photos[i].width(), 75) << i;
}

TEST(Download, ACancelDuringARestartDropsThePhotosAndThePeople)
{
    Harness h;
    startDownload(h, 10);
    h.loadPhotos();
    h.app->gridChosen(2);
    h.app->tipWindow_doubleClickHandler();  // accepted from the start of the restart
    EXPECT_TRUE(h.state().myList.empty());
    EXPECT_FALSE(h.state().doneDownloading);
    EXPECT_TRUE(h.state().isThisEnabled);
    h.loadPhotos();
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.calls.size(), 1u);
}

// A layout change during the first download keeps the sizes already asked; the collage then
// scales those photos into the new layout's slots instead of drawing them over their neighbours.
TEST(Download, ALayoutChangeDuringTheFirstDownloadKeepsEveryTileInItsSlot)
{
    Harness h;
    startDownload(h, 20, 1, 25);  // Tall: photo 0 is asked at 200
    h.loadPhotos(1);
    h.app->click("grid3");  // Small: every slot 38
    h.settle();
    h.loadPhotos();
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].photos[0].width(), 200);

    const collage::Image& canvas = h.state().shownCollage;
    const collage::Pixel colour0 = photo(0, 1).pixel(0, 0);
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) count += canvas.pixel(x, y) == colour0;
    EXPECT_EQ(count, 38 * 38);  // photo 0 fills its own slot and nothing else
}

// A photo decodes while the next one is asked for: the request goes out on the reply's arrival,
// never two at once, and the tiles land in list order whatever order their decodes end in. The
// collage waits for the last decode.
TEST(Download, TheNextPhotoIsAskedWhileOneDecodesAndTilesKeepTheirPlaces)
{
    Harness h;
    startDownload(h, 4, 4);
    auto& images = h.p.images;
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(images.asked.size(), i + 1) << "one request at a time";
        images.arrive(i);
        h.run();
    }
    ASSERT_EQ(images.asked.size(), 4u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing.. 100%");
    EXPECT_TRUE(h.calls.empty()) << "composed before its tiles were in";

    images.decode(2, photo(2, 75));
    images.decodeFails(1);
    images.decode(3, photo(3, 75));
    h.run();
    EXPECT_TRUE(h.calls.empty());
    images.decode(0, photo(0, 75));
    h.run();

    ASSERT_EQ(h.calls.size(), 1u);
    const auto& tiles = h.calls[0].photos;
    for (int i : {0, 2, 3}) EXPECT_EQ(tiles[static_cast<std::size_t>(i)].pixel(0, 0), photo(i, 75).pixel(0, 0)) << i;
    EXPECT_EQ(tiles[1].width(), 38);  // the failure tile
    EXPECT_EQ(tiles[1].pixel(0, 0), 0x00FFFFFFu);
    ASSERT_FALSE(h.p.runs.ended.empty());
    EXPECT_EQ(h.p.runs.ended.back().photosFailed, 1);
}

// A tile whose decode ends after a cancel, or after a layout restart began a new series, is
// dropped: it neither fills a place nor composes anything.
TEST(Download, ATileThatDecodesAfterItsSeriesEndedIsDropped)
{
    Harness h;
    startDownload(h, 3);
    h.p.images.arrive(0);
    h.run();
    h.app->tipWindow_doubleClickHandler();
    h.p.images.decode(0, photo(0, 200));
    h.run();
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.p.images.asked.size(), 2u);  // photo 1 went out on the arrival; its reply changes nothing
    h.loadPhotos();
    EXPECT_TRUE(h.calls.empty());

    Harness r;
    startDownload(r, 2, 1);
    r.loadPhotos();
    ASSERT_EQ(r.calls.size(), 1u);
    r.app->gridChosen(3);
    r.run();
    const std::size_t restart = r.p.images.asked.size();
    r.p.images.arrive(restart - 1);
    r.run();
    r.app->gridChosen(4);  // supersedes the first restart while its photo 0 decodes
    r.run();
    r.p.images.decode(restart - 1, photo(0, 38));
    r.run();
    r.loadPhotos();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].layout, 4);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(r.calls[1].photos[static_cast<std::size_t>(i)].width(), 75) << i;
}

}  // namespace
}  // namespace vantor::testing
