// The run owner on its own: which transitions each state of a run allows, and what each writes.
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "collage/Compose.h"
#include "core/Run.h"

namespace vantor::core {
namespace {

using platform::RunEnd;

// The three lists run in parallel: index i is the same person in each, which lets a test tell from
// "id99" where a list was cut.
core::PeopleList people(int n)
{
    core::PeopleList list;
    for (int i = 0; i < n; ++i) {
        list.names.push_back("Person " + std::to_string(i));
        list.urls.push_back("https://photos.test/u" + std::to_string(i));
        list.ids.push_back("id" + std::to_string(i));
    }
    return list;
}

struct RunFixture : ::testing::Test {
    fakes::FakePlatform p;
    AppState state;
    AppConfig config;
    Context context{state, p.ports, config};
    MessageWindow window{context};
    core::Run run{context, window};
    int builds = 0;

    void SetUp() override
    {
        // Takes the place of the real composition and finishes at once. The run therefore reaches
        // its end inside the photoHandled call that delivers the last photo, with no event loop to
        // turn.
        run.setBuildIt([this] {
            ++builds;
            run.photosToCompose();
            run.composed();
        });
        run.launched(false);
    }

    // A photo that could not be loaded, as the downloader hands it over: its arrival (refused
    // unless awaited), the progress, then its tile.
    std::optional<int> failedPhoto(std::uint64_t series)
    {
        const int index = state.currentImage;
        const std::optional<int> next = run.photoArrived(series, index);
        run.tellProgress();
        run.photoDecoded(series, index, collage::failureTile(), true);
        return next;
    }

    // A press, the people, and `photos` photos handled.
    void downloading(int total, int photos)
    {
        ASSERT_TRUE(run.start(10));
        ASSERT_TRUE(run.peopleArrived(run.series(), people(total)));
        run.downloadStarted("?sz=200");
        for (int i = 0; i < photos; ++i) ASSERT_TRUE(failedPhoto(run.series()));
    }
};

TEST_F(RunFixture, AFullRunGoesFromPressToCollageAndEndsOnce)
{
    downloading(3, 1);
    EXPECT_TRUE(run.busy());
    EXPECT_TRUE(state.isDownloading);
    // An arrival is told with the progress, once, when the downloader says (its next request out).
    ASSERT_EQ(run.photoArrived(run.series(), 1), 2);
    EXPECT_EQ(p.runs.progressed.size(), 1u);
    run.tellProgress();
    run.tellProgress();
    EXPECT_EQ(p.runs.progressed, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    run.photoDecoded(run.series(), 1, collage::failureTile(), true);
    EXPECT_EQ(failedPhoto(run.series()), std::nullopt);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(state.doneDownloading);
    EXPECT_TRUE(state.imageReady);
    EXPECT_FALSE(run.busy());
    EXPECT_EQ(state.myImages.size(), 100u);
    ASSERT_EQ(p.runs.ended.size(), 1u);
    EXPECT_EQ(p.runs.ended[0].outcome, RunEnd::Outcome::CollageShown);
    EXPECT_EQ(p.runs.progressed.back(), (std::pair<int, int>{3, 3}));
    // People that may have changed are asked for again at the next press; the collage stays.
    EXPECT_TRUE(run.sourceChanged());
    EXPECT_FALSE(state.doneDownloading);
    EXPECT_TRUE(state.imageReady);
}

TEST_F(RunFixture, RefusesWhatTheStateDoesNotAllow)
{
    // No cancel while idle, no layout restart before a finished download.
    run.cancel();
    EXPECT_TRUE(p.runs.ended.empty());
    ASSERT_TRUE(run.start(10));
    EXPECT_FALSE(run.layoutRestart());
    EXPECT_FALSE(run.sourceChanged());
    // A second press while busy is ignored.
    EXPECT_FALSE(run.start(25));
    EXPECT_EQ(state.maxPerson, 10);
    // A people reply of an older series is dropped.
    EXPECT_FALSE(run.peopleArrived(run.series() - 1, people(3)));
    EXPECT_TRUE(state.myList.empty());

    ASSERT_TRUE(run.peopleArrived(run.series(), people(3)));
    run.downloadStarted("?sz=200");
    const std::uint64_t series = run.series();
    ASSERT_TRUE(failedPhoto(series));
    run.cancel();
    EXPECT_FALSE(run.busy());
    // A photo reply after the cancel changes nothing, whichever series it names.
    EXPECT_EQ(failedPhoto(series), std::nullopt);
    EXPECT_EQ(failedPhoto(run.series()), std::nullopt);
    EXPECT_TRUE(state.myImages.empty());
    EXPECT_EQ(builds, 0);
    ASSERT_EQ(p.runs.ended.size(), 1u);
    EXPECT_EQ(p.runs.ended[0].outcome, RunEnd::Outcome::Cancelled);
}

TEST_F(RunFixture, KeepsTheFirstHundredPeople)
{
    ASSERT_TRUE(run.start(100));
    ASSERT_TRUE(run.peopleArrived(run.series(), people(130)));
    EXPECT_EQ(state.myList.size(), 100u);
    EXPECT_EQ(state.myURLs.size(), 100u);
    EXPECT_EQ(state.myIDs.size(), 100u);
    EXPECT_EQ(state.myIDs.back(), "id99");
    // The lists are cut to 100, but the number of people received is kept uncut.
    EXPECT_EQ(state.googleMax, 130);
}

TEST_F(RunFixture, ASignOutEndsABusyRunAndDropsEverything)
{
    downloading(5, 2);
    run.signOut();
    EXPECT_FALSE(run.busy());
    EXPECT_TRUE(state.signedOut);
    EXPECT_TRUE(state.myImages.empty());
    EXPECT_TRUE(state.myList.empty());
    EXPECT_FALSE(state.doneDownloading);
    EXPECT_EQ(failedPhoto(run.series()), std::nullopt);
    ASSERT_EQ(p.runs.ended.size(), 1u);
    EXPECT_EQ(p.runs.ended[0].outcome, RunEnd::Outcome::SignedOut);
    run.signedIn();
    EXPECT_FALSE(state.signedOut);
}

}  // namespace
}  // namespace vantor::core
