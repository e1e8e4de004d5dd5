// Whole runs through the fakes, from a press on a list entry to the collage on screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Controls.h"
#include "Harness.h"

namespace vantor::testing {
namespace {

using Outcome = platform::HttpResponse::Outcome;

bool samePixels(const collage::Image& a, const collage::Image& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.hasAlpha() != b.hasAlpha()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width(), b.row(y))) return false;
    return true;
}

bool allEntries(const Harness& h, const std::string& colour)
{
    for (const auto& entry : core::listEntries()) {
        if (h.p.screen.textColorOf(entry.control) != colour) return false;
    }
    return true;
}

TEST(Run, FirstLaunchTop25SignsInDownloadsThirtyPhotosAndComposesOnce)
{
    Harness h;
    h.launch();
    h.app->click("top25");
    h.settle();

    // The run is busy: entries grey, "Processing.." played in, the sign-in view over the whole stage.
    EXPECT_FALSE(h.state().isThisEnabled);
    EXPECT_TRUE(allEntries(h, "#C3C3C3"));
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "Vantor+ is currently downloading data from Google. This may take a few moments.");
    EXPECT_FALSE(h.state().canClose);
    EXPECT_EQ(h.state().maxPerson, 25);
    ASSERT_TRUE(h.p.signIn.isOpen);
    EXPECT_EQ(h.p.signIn.viewport.x, 0);
    EXPECT_EQ(h.p.signIn.viewport.y, 0);
    EXPECT_EQ(h.p.signIn.viewport.width, h.p.screen.stage.width);
    EXPECT_EQ(h.p.signIn.viewport.height, h.p.screen.stage.height);
    EXPECT_TRUE(h.p.http.sent.empty());

    // The provider's own pages come and go; then the user consents.
    h.p.signIn.showTitle("Sign in - Google Accounts");
    h.run();
    EXPECT_TRUE(h.p.signIn.isOpen);
    h.consent("4/P7q7W91a-oMsCeLvIaQm6bTrgtp7");
    EXPECT_FALSE(h.p.signIn.isOpen);
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    EXPECT_EQ(formValue(h.p.http.sent[0].request, "code"), "4/P7q7W91a-oMsCeLvIaQm6bTrgtp7");

    h.replyLast(200, tokenJson("ya29.access", "1/refresh"));
    ASSERT_EQ(h.p.http.sent.size(), 2u);
    const platform::HttpRequest& people = h.p.http.sent[1].request;
    EXPECT_EQ(people.method, platform::HttpRequest::Method::Get);
    EXPECT_EQ(people.url, testConfig().PEOPLE_URL + "?maxResults=100&orderBy=best&token_type=Bearer&expires_in=3600");
    ASSERT_EQ(people.headers.size(), 1u);
    EXPECT_EQ(people.headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer ya29.access"}));
    EXPECT_EQ(people.url.find("ya29"), std::string::npos);

    // The refresh token goes to the keychain, nowhere else.
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/refresh");
    EXPECT_EQ(h.p.settings.values.count("refresh"), 0u);

    h.replyLast(200, peopleJson(30));
    EXPECT_EQ(h.state().googleMax, 30);
    EXPECT_EQ(h.state().myURLs[3], photoBase(3));
    ASSERT_EQ(h.p.images.asked.size(), 1u);

    // Photos one at a time; the header counts them, photo 7 fails.
    h.loadPhotos(8, {7});
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing.. 26%");
    EXPECT_EQ(h.p.screen.textOf("tapClose"), "Double Tap to Cancel");
    EXPECT_EQ(h.p.images.asked.size(), 9u);
    EXPECT_EQ(h.p.images.unanswered(), 1u);
    EXPECT_TRUE(h.calls.empty());

    h.loadPhotos();
    ASSERT_EQ(h.p.images.asked.size(), 30u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing.. 100%");
    ASSERT_EQ(h.calls.size(), 1u);
    const ComposeCall call = h.calls[0];
    EXPECT_EQ(call.style, 1);
    EXPECT_EQ(call.layout, 1);
    EXPECT_EQ(call.listSize, 25);
    ASSERT_EQ(call.photos.size(), 100u);
    EXPECT_EQ(call.photos[0].pixel(0, 0), photo(0, 1).pixel(0, 0));
    EXPECT_EQ(call.photos[0].width(), 200);
    EXPECT_EQ(call.photos[29].pixel(0, 0), photo(29, 1).pixel(0, 0));
    // Photo 7 is the failure tile: 38 x 38, fully transparent white.
    EXPECT_EQ(call.photos[7].width(), 38);
    EXPECT_TRUE(call.photos[7].hasAlpha());
    EXPECT_EQ(call.photos[7].pixel(20, 20), 0x00FFFFFFu);
    // Positions without a person hold the 1 x 1 transparent placeholder.
    EXPECT_EQ(call.photos[30].width(), 1);
    EXPECT_EQ(call.photos[99].pixel(0, 0), 0x00000000u);

    // The collage is on screen (Tall, Top 25, style 1: 411 + 190 rows) and the run is over.
    const collage::Image& shown = h.p.screen.image.at("theImage");
    EXPECT_EQ(shown.width(), 411);
    EXPECT_EQ(shown.height(), 411 + 190);
    EXPECT_TRUE(h.state().imageReady);
    EXPECT_TRUE(h.state().doneDownloading);
    EXPECT_TRUE(h.state().canClose);
    EXPECT_TRUE(h.state().isThisEnabled);
    EXPECT_TRUE(allEntries(h, "#000000"));
    EXPECT_EQ(h.p.effects.played.back(), "tipOut");

    // Top 50 afterwards: no request, no "Processing..", composed again from the same photos.
    h.settle();
    const std::size_t requests = h.p.http.sent.size();
    const int tipIns = h.p.effects.count("tipIn");
    h.app->click("top50");
    EXPECT_EQ(h.p.http.sent.size(), requests);
    EXPECT_EQ(h.p.images.asked.size(), 30u);
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[1].listSize, 50);
    EXPECT_TRUE(h.calls[1].photos[0].sharesPixelsWith(call.photos[0]));
    EXPECT_EQ(h.p.screen.image.at("theImage").height(), 536 + 190);
}

TEST(Run, TheAppsOwnCompositorDrawsTheCollage)
{
    fakes::FakePlatform p;
    p.secrets.values["refresh"] = "1/r";
    app::App app(p.ports, testConfig(), collage::ArtCatalog{});
    app.application1_initializeHandler();
    app.huh_creationCompleteHandler();
    app.application1_creationCompleteHandler();
    p.secrets.answerAll();
    p.loop.runAll();
    p.secrets.answerReadsAtOnce = true;
    app.listPressed(10);
    p.loop.runAll();
    p.http.replyJson(0, 200, tokenJson("a"));
    p.loop.runAll();
    p.http.replyJson(1, 200, peopleJson(2));
    p.loop.runAll();
    p.images.succeed(0, photo(0, 200));
    p.loop.runAll();
    p.images.succeed(1, photo(1, 98));
    p.loop.runAll();
    ASSERT_TRUE(app.state().imageReady);
    const collage::Image& shown = p.screen.image.at("theImage");
    EXPECT_EQ(shown.width(), 411);
    EXPECT_EQ(shown.height(), 289 + 190);
    EXPECT_FALSE(shown.hasAlpha());
    EXPECT_EQ(app.state().headerSize, std::optional<double>(130));
    EXPECT_EQ(app.state().footerSize, std::optional<double>(60));
    EXPECT_TRUE(app.state().imageFilters.empty());
}

// The photos of a shown collage are let go where their replies are kept (the screen holds the
// collage's own pixels), and every build made from them later gets them again, pixel for pixel.
TEST(Run, AShownCollageLetsItsPhotosGoAndEveryLaterBuildMakesThemAgain)
{
    Harness h;
    h.keepReplies = true;
    h.firstRun(10, 12, {3});  // person 3's photo fails: a failure tile, which has no reply
    ASSERT_TRUE(h.state().imageReady);
    ASSERT_EQ(h.calls.size(), 1u);
    const std::vector<collage::Image> composed = h.calls[0].photos;
    const collage::Image shown = h.p.screen.image.at("theImage");

    auto photosLetGo = [&] {
        for (std::size_t i = 0; i < 12; ++i)
            if (h.state().myImages[i].isNull() != (i != 3)) return false;
        return h.state().myFailed[3] && !h.state().myImages[3].isNull();
    };
    auto samePhotos = [&](const std::vector<collage::Image>& photos) {
        for (std::size_t i = 0; i < 10; ++i)
            if (!samePixels(photos[i], composed[i])) return false;
        return true;
    };
    EXPECT_TRUE(photosLetGo());
    EXPECT_EQ(h.p.images.decodedAgain, 0);

    // Another style and back: composed from the same photos, each time decoded again from the
    // eleven replies (every person's photo is downloaded, the collage shows ten).
    h.app->styleChosen(4);
    h.app->styleChosen(1);
    ASSERT_EQ(h.calls.size(), 3u);
    EXPECT_TRUE(samePhotos(h.calls[1].photos));
    EXPECT_TRUE(samePhotos(h.calls[2].photos));
    EXPECT_TRUE(samePixels(h.p.screen.image.at("theImage"), shown));
    EXPECT_EQ(h.p.images.decodedAgain, 22);
    EXPECT_TRUE(photosLetGo());

    // The style panel's previews show the collage's people, and let them go again.
    h.app->styleIn_effectStartHandler();
    EXPECT_TRUE(samePhotos(h.calls.back().photos));
    EXPECT_TRUE(photosLetGo());

    // A reply that no longer decodes stands as a photo that could not be loaded.
    h.p.images.keptImages.erase("reply 0");
    h.app->styleChosen(2);
    EXPECT_EQ(h.state().myFailed[0], true);
    EXPECT_EQ(h.state().photosFailed, 2);
    EXPECT_TRUE(samePixels(h.calls.back().photos[0], collage::failureTile()));
}

TEST(Run, APressWhileBusyIsIgnoredButMovesTheHighlight)
{
    Harness h;
    h.launch();
    h.app->press("top10");
    h.app->release("top10");
    h.app->click("top10");
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.replyLast(200, peopleJson(3));

    h.app->press("top25");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#0095FF");  // the press shows while held
    h.app->release("top25");
    h.app->click("top25");
    EXPECT_EQ(h.state().maxPerson, 10);
    // The mark is back on the list the run shows.
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#FFFFFF");
    EXPECT_EQ(h.p.screen.backgroundOf("rec10"), "#0095FF");
    EXPECT_EQ(h.p.signIn.opened, 1);

    h.loadPhotos();
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].listSize, 10);
    EXPECT_EQ(h.p.screen.backgroundOf("rec10"), "#0095FF");
}

// A layout change after a Top 100 collage downloads again; a press of Top 25 during it is
// ignored and leaves Top 100 marked, and a cancel leaves no list marked over the empty view.
TEST(Run, TheMarkFollowsTheListTheRunShows)
{
    Harness h;
    h.firstRun(100, 30);
    h.settle();
    EXPECT_EQ(h.p.screen.backgroundOf("rec100"), "#0095FF");
    h.app->gridChosen(2);
    h.loadPhotos(3);
    h.app->press("top25");
    h.app->release("top25");
    h.app->click("top25");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#FFFFFF");
    EXPECT_EQ(h.p.screen.backgroundOf("rec100"), "#0095FF");
    h.app->doubleClick("tipWindow");
    ASSERT_TRUE(h.state().isThisEnabled);
    for (const char* rec : {"rec10", "rec25", "rec50", "rec100"}) EXPECT_EQ(h.p.screen.backgroundOf(rec), "#FFFFFF");
}

// The phases before the first photo are cancellable too: a hung refresh or people request no
// longer holds the screen; their late replies are dropped.
TEST(Run, TheSignInAndThePeopleRequestCanBeCancelled)
{
    for (const std::size_t answered : {0u, 1u}) {
        SCOPED_TRACE(answered == 0 ? "refresh" : "people");
        Harness h;
        h.p.secrets.values["refresh"] = "1/stored";
        h.launch();
        h.app->listPressed(25);
        h.run();
        EXPECT_EQ(h.p.screen.textOf("tapClose"), "Double Tap to Cancel");
        if (answered == 1) h.replyLast(200, tokenJson("a"));
        ASSERT_EQ(h.p.http.sent.size(), answered + 1);
        h.app->doubleClick("tipWindow");
        EXPECT_TRUE(h.state().isThisEnabled);
        EXPECT_TRUE(allEntries(h, "#000000"));
        ASSERT_FALSE(h.p.runs.ended.empty());
        EXPECT_EQ(h.p.runs.ended.back().outcome, platform::RunEnd::Outcome::Cancelled);
        // The late reply starts nothing.
        h.replyLast(200, answered == 0 ? tokenJson("a") : peopleJson(5));
        EXPECT_EQ(h.p.http.sent.size(), answered + 1);
        EXPECT_TRUE(h.p.images.asked.empty());
        EXPECT_TRUE(h.state().myList.empty());
    }
}

// A request already sent can still be answered after the cancel. This test delivers such a reply
// and expects it to change nothing.
TEST(Run, CancelWhilePhoto12LoadsIgnoresItsLateReply)
{
    Harness h;
    h.launch();
    h.app->listPressed(100);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.replyLast(200, peopleJson(40));
    h.loadPhotos(12);
    // Photos count from zero: twelve answers cover 0 to 11, and the thirteenth request, index 12,
    // is left open for the late reply.
    ASSERT_EQ(h.p.images.asked.size(), 13u);  // photo 12 is on its way

    h.app->click("tipWindow");  // a single tap closes nothing while the run is busy
    EXPECT_EQ(h.p.effects.count("tipOut"), 0);
    h.app->doubleClick("tipWindow");
    // The photos, names, addresses and ids belong together by position, so a cancel has to empty
    // all four; one left filled would be out of step with the next download.
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_TRUE(h.state().myList.empty());
    EXPECT_TRUE(h.state().myURLs.empty());
    EXPECT_TRUE(h.state().myIDs.empty());
    EXPECT_FALSE(h.state().doneDownloading);
    EXPECT_TRUE(h.state().isThisEnabled);
    EXPECT_TRUE(allEntries(h, "#000000"));
    EXPECT_EQ(h.p.effects.played.back(), "tipOut");
    const std::string header = h.p.screen.textOf("tipHeader");

    // If this reply were taken as part of a live run, it would store an image, ask for photo 13
    // and move the header on. The checks after it rule out each of these.
    h.p.images.succeed(12, photo(12, 38));
    h.run();
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.p.images.asked.size(), 13u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), header);
    EXPECT_TRUE(h.calls.empty());

    // The next press fetches the people anew, by the stored token.
    h.answerKeychainAndRun();
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
    // The three requests are the code exchange, the people list and now a token refresh. The
    // cancel dropped the people but not the sign-in, so the web view stays at one opening.
    ASSERT_EQ(h.p.http.sent.size(), 3u);
    EXPECT_EQ(formValue(h.p.http.sent[2].request, "grant_type"), "refresh_token");
    EXPECT_EQ(h.p.signIn.opened, 1);
}

TEST(Run, APressRightAfterACancelShowsProcessingWithTheCancelCaption)
{
    Harness h;
    h.launch();
    h.app->listPressed(100);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.replyLast(200, peopleJson(40));
    h.loadPhotos(3);
    h.settle();
    ASSERT_EQ(h.p.screen.textOf("tapClose"), "Double Tap to Cancel");

    // The cancel plays the window out, and the press plays it in before the out has ended.
    h.app->doubleClick("tipWindow");
    h.app->click("top10");
    h.settle();
    EXPECT_TRUE(h.p.screen.isVisible("tipWindow"));
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
    EXPECT_EQ(h.p.screen.textOf("tapClose"), "Double Tap to Cancel");  // the new run is cancellable
}

// The list is cut to its first 100 before any photo is asked. Of 130 people, 0 to 99 stay, and the
// progress total is 100, not 130.
TEST(Run, MoreThanAHundredPeopleKeepTheFirstHundred)
{
    Harness h;
    h.firstRun(100, 130);
    EXPECT_EQ(h.state().myList.size(), 100u);
    EXPECT_EQ(h.state().myURLs.size(), 100u);
    EXPECT_EQ(h.state().myIDs.size(), 100u);
    EXPECT_EQ(h.state().myList.back(), "Person 99");
    EXPECT_EQ(h.p.images.asked.size(), 100u);
    EXPECT_EQ(h.p.runs.progressed.back(), (std::pair<int, int>{100, 100}));
    ASSERT_EQ(h.calls.size(), 1u);
}

TEST(Run, SignOutDropsEverythingAndTheNextPressSignsInAnew)
{
    Harness h;
    h.firstRun(10, 5);
    h.answerKeychainAndRun();
    ASSERT_TRUE(h.state().imageReady);

    h.app->press("signButton");
    h.app->click("signButton");
    h.run();
    EXPECT_TRUE(h.state().signedOut);
    EXPECT_FALSE(h.state().imageReady);
    EXPECT_FALSE(h.state().doneDownloading);
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_TRUE(h.state().myList.empty());
    EXPECT_TRUE(h.p.screen.image.at("theImage").isNull());
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Signed Out");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "You have been signed out of Google from the app. Click any of the 'Top' buttons to sign in again!");
    for (const auto& entry : core::listEntries()) EXPECT_EQ(h.p.screen.backgroundOf(entry.rec), "#FFFFFF");
    EXPECT_EQ(h.p.effects.count("moreOut"), 1);
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.count("refresh"), 0u);

    // Twice in a row: already signed out.
    h.app->click("signButton");
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Error");
    EXPECT_EQ(h.p.screen.textOf("tipText"), "You were already signed out!");

    // The next press shows the web view again and downloads anew.
    h.app->click("top10");
    h.run();
    EXPECT_EQ(h.p.signIn.opened, 2);
    h.consent("4/second");
    h.replyLast(200, tokenJson("a2", "r2"));
    EXPECT_FALSE(h.state().signedOut);
    h.replyLast(200, peopleJson(2));
    h.loadPhotos();
    EXPECT_EQ(h.calls.size(), 2u);
    EXPECT_TRUE(h.state().imageReady);
}

// Four answers leave a fifth request open. The sign-out has to free the entries at once without
// waiting for it, and the later loadPhotos delivers that reply to an ended run: no photo is kept
// and no sixth is asked.
TEST(Run, SignOutDuringADownloadEndsTheRun)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.replyLast(200, peopleJson(20));
    h.loadPhotos(4);

    h.app->signButton_clickHandler();
    EXPECT_TRUE(h.state().isThisEnabled);
    EXPECT_TRUE(allEntries(h, "#000000"));
    EXPECT_TRUE(h.state().canClose);
    h.loadPhotos();
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_EQ(h.p.images.asked.size(), 5u);
    EXPECT_TRUE(h.calls.empty());
}

// Style, layout and token all come from the stores of an earlier launch. The run must use them
// from the first press on, without the web view and without any choice by the user.
TEST(Run, RelaunchRestoresStyle7Layout3AndRefreshesTheStoredToken)
{
    Harness h;
    h.p.settings.values = {{"style", "7"}, {"grid", "3"}, {"firsttime2", "1"}};
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    EXPECT_EQ(h.state().theStyle, 7);
    EXPECT_EQ(h.state().theGrid, 3);
    EXPECT_EQ(h.p.screen.backgroundOf("style7rec"), "#0095FF");
    EXPECT_EQ(h.p.screen.backgroundOf("grid3rec"), "#0095FF");
    EXPECT_FALSE(h.state().signedOut);

    h.app->click("top25");
    h.run();
    EXPECT_EQ(h.p.signIn.opened, 0);
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    const platform::HttpRequest& refresh = h.p.http.sent[0].request;
    EXPECT_EQ(refresh.method, platform::HttpRequest::Method::PostForm);
    EXPECT_EQ(refresh.url, testConfig().TOKEN_URL);
    const platform::Fields expected{{"refresh_token", "1/stored"},
                                    {"grant_type", "refresh_token"},
                                    {"client_id", testConfig().APP_ID},
                                    {"client_secret", testConfig().APP_SECRET}};
    EXPECT_EQ(refresh.form, expected);

    h.replyLast(200, tokenJson("fresh"));
    EXPECT_EQ(h.p.http.sent[1].request.headers[0].second, "Bearer fresh");
    h.replyLast(200, peopleJson(12));
    h.loadPhotos();
    // The layout decides the size asked for: with layout 3 every photo is fetched at 38, while the
    // first test's Top 25 in layout 1 fetched photo 0 at 200.
    for (const auto& asked : h.p.images.asked) EXPECT_EQ(Harness::sideOf(asked.url), 38) << asked.url;
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].style, 7);
    EXPECT_EQ(h.calls[0].layout, 3);
    // 130 rows of photos plus 120 for the bands, 250 in all; the header checked below takes 60 of
    // the 120.
    EXPECT_EQ(h.p.screen.image.at("theImage").height(), 130 + 120);
    EXPECT_EQ(h.state().imageFilters, (std::vector<std::string>{"con", "sep"}));
    EXPECT_EQ(h.state().headerSize, std::optional<double>(60));
    // No rotation: the stored token stays.
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/stored");
}

// Until the keychain answers, the App cannot know whether a token is stored. A press in that time
// shows the busy message but neither sends a request nor opens the web view, which might turn out
// to be needless.
TEST(Run, APressBeforeTheKeychainAnswersWaitsForIt)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch(/*answerKeychain=*/false);
    h.app->click("top10");
    h.run();
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
    EXPECT_TRUE(h.p.http.sent.empty());
    EXPECT_EQ(h.p.signIn.opened, 0);

    h.answerKeychainAndRun();
    // The answer alone continues the waiting run; no second press is made.
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    EXPECT_EQ(formValue(h.p.http.sent[0].request, "refresh_token"), "1/stored");
}

TEST(Run, APlainRefreshTokenMovesIntoTheKeychain)
{
    Harness h;
    h.p.settings.values["refresh"] = "1/plain";
    h.launch(/*answerKeychain=*/false);
    EXPECT_EQ(h.p.settings.flushed.count("refresh"), 0u);
    EXPECT_EQ(h.p.secrets.log.front(), "write refresh=1/plain");
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/plain");

    // It serves as the stored token at once (read again once the refresh holds the lock).
    h.app->listPressed(10);
    h.answerKeychainAndRun();
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    EXPECT_EQ(formValue(h.p.http.sent[0].request, "refresh_token"), "1/plain");
}

// Each configuration keeps its own sign-in, keyed by its token endpoint and client: a token is
// never sent to another server, and a refusal there does not remove another account's token.
TEST(Run, EveryAccountHasItsOwnStoredSignIn)
{
    core::AppConfig team = testConfig();
    // With the entry left empty, core::signInEntry builds one from the token endpoint and the
    // client id, as the assertion below spells out. testConfig fills in the fixed default entry,
    // which would hide this.
    team.signInEntry.clear();
    team.TOKEN_URL = "https://team.test/o/oauth2/token";
    team.APP_ID = "team-client";
    ASSERT_EQ(core::signInEntry(team), "refresh https://team.test/o/oauth2/token team-client");

    Harness h(team);
    h.p.secrets.values["refresh"] = "1/default-account";  // the embedded default's sign-in
    h.launch();
    h.app->listPressed(10);
    h.run();
    EXPECT_TRUE(h.p.signIn.isOpen);  // no token of this account: sign in
    EXPECT_TRUE(h.p.http.sent.empty());
    h.consent();
    h.replyLast(200, tokenJson("a", "1/team"));
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at(core::signInEntry(team)), "1/team");
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/default-account");

    // The next launch of the same account refreshes its own token; a refusal forgets only it.
    Harness again(team);
    // Each harness has fakes of its own, so copying the keychain's contents is what turns the
    // second one into a later launch on the same device.
    again.p.secrets.values = h.p.secrets.values;
    again.launch();
    again.app->listPressed(10);
    again.run();
    ASSERT_EQ(again.p.http.sent.size(), 1u);
    EXPECT_EQ(again.p.http.sent[0].request.url, team.TOKEN_URL);
    EXPECT_EQ(formValue(again.p.http.sent[0].request, "refresh_token"), "1/team");
    again.replyLast(400, R"({"error":"invalid_grant"})");
    again.answerKeychainAndRun();
    EXPECT_EQ(again.p.secrets.values.count(core::signInEntry(team)), 0u);
    EXPECT_EQ(again.p.secrets.values.at("refresh"), "1/default-account");
}

// A token of the plain store moves to the entry of the configuration in use (a --config one too),
// and serves as its stored sign-in: the next press refreshes it instead of signing in again.
TEST(Run, APlainRefreshTokenMovesToTheEntryOfTheConfigurationInUse)
{
    core::AppConfig team = testConfig();
    team.signInEntry.clear();
    Harness h(team);
    h.p.settings.values["refresh"] = "1/plain";
    h.launch();
    EXPECT_EQ(h.p.settings.flushed.count("refresh"), 0u);
    EXPECT_EQ(h.p.secrets.values.at(core::signInEntry(team)), "1/plain");
    EXPECT_EQ(h.p.secrets.values.count("refresh"), 0u);
    h.app->listPressed(10);
    h.run();
    EXPECT_FALSE(h.p.signIn.isOpen);
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    EXPECT_EQ(h.p.http.sent[0].request.url, team.TOKEN_URL);
    EXPECT_EQ(formValue(h.p.http.sent[0].request, "refresh_token"), "1/plain");
}

TEST(Run, AKeychainThatCannotKeepTheTokenIsToldOnceAfterTheCollage)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.answerKeychainAndRun(platform::SecretStatus::Unavailable);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");  // the run is not disturbed
    EXPECT_EQ(h.p.settings.values.count("refresh"), 0u);
    EXPECT_TRUE(h.p.secrets.values.empty());

    h.replyLast(200, peopleJson(2));
    h.loadPhotos();
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Sign-in Not Saved");
    EXPECT_EQ(h.p.effects.played.back(), "tipIn");
    h.settle();
    EXPECT_TRUE(h.p.screen.isVisible("tipWindow"));  // tipIn after tipOut: the window ends shown
    EXPECT_EQ(h.p.settings.values.count("refresh"), 0u);

    // This launch still uses the token in memory; the notice is not repeated.
    h.app->styleChosen(2);
    EXPECT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Sign-in Not Saved");
    const int tipIns = h.p.effects.count("tipIn");
    h.app->signButton_clickHandler();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.answerKeychainAndRun(platform::SecretStatus::Unavailable);
    h.replyLast(200, peopleJson(1));
    h.loadPhotos();
    EXPECT_NE(h.p.screen.textOf("tipHeader"), "Sign-in Not Saved");
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 2);  // "Signed Out" and "Processing.." only
}

TEST(Run, AKeychainThatRefusesAfterTheCollageIsShownIsToldThen)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.run();  // the keychain has not answered the write yet
    h.settle();
    h.replyLast(200, peopleJson(2));
    h.loadPhotos();
    h.settle();
    ASSERT_EQ(h.calls.size(), 1u);
    // The window has already closed after the collage, so the late refusal has to open it by
    // itself instead of waiting for the end of another run.
    EXPECT_FALSE(h.p.screen.isVisible("tipWindow"));

    h.answerKeychainAndRun(platform::SecretStatus::Unavailable);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Sign-in Not Saved");
    EXPECT_EQ(h.p.effects.played.back(), "tipIn");
}

// A failure on the way to the people list ends the run by itself.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    // Selects the kind of token request: with a stored token the press refreshes it, without one
    // the user consents and a code is exchanged.
    bool storedToken;
    int failingRequest;  // 0 the token request, 1 the people request
    // Status and body below matter only for Completed; the other outcomes mean that no HTTP reply
    // came back at all.
    Outcome outcome;
    int status;
    const char* body;
    const char* header;
    // Compared with the absence of the keychain entry at the end, so it is also true for the
    // exchange cases, where nothing was stored to begin with.
    bool tokenForgotten;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Brings the run to the request that should fail, fails it, and checks that the App is idle again:
// entries enabled, no data left, no web view, message closable. Each case then proves that a new
// run can start.
TEST_P(Failures, EndTheRunWithAMessage)
{
    const FailureCase& c = GetParam();
    Harness h;
    if (c.storedToken) h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    h.app->listPressed(25);
    h.run();
    if (!c.storedToken) h.consent();
    if (c.failingRequest == 1) h.replyLast(200, tokenJson("a"));
    // Stops the case if the run did not get exactly this far; otherwise the failure would be
    // delivered to the wrong request.
    ASSERT_EQ(h.p.http.sent.size(), static_cast<std::size_t>(c.failingRequest + 1));
    if (c.outcome == Outcome::Completed) {
        h.replyLast(c.status, c.body);
    } else {
        h.p.http.fail(h.p.http.sent.size() - 1, c.outcome);
        h.run();
    }

    EXPECT_EQ(h.p.screen.textOf("tipHeader"), c.header);
    EXPECT_EQ(h.p.effects.played.back(), "tipIn");
    EXPECT_TRUE(h.state().isThisEnabled);
    EXPECT_TRUE(allEntries(h, "#000000"));
    EXPECT_TRUE(h.state().canClose);
    EXPECT_FALSE(h.state().doneDownloading);
    EXPECT_TRUE(h.state().myList.empty());
    EXPECT_TRUE(h.state().myImages.empty());
    EXPECT_TRUE(h.p.images.asked.empty());
    EXPECT_FALSE(h.p.signIn.isOpen);
    // The same count as before the failure, so a failed request is not retried on its own.
    EXPECT_EQ(h.p.http.sent.size(), static_cast<std::size_t>(c.failingRequest + 1));
    // Lets a pending removal take effect before the entry is looked up.
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.count("refresh") == 0, c.tokenForgotten);

    // A tap closes the message, and the next press starts a new run.
    h.app->click("tipWindow");
    EXPECT_EQ(h.p.effects.played.back(), "tipOut");
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Processing..");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Failures,
    ::testing::Values(
        FailureCase{"RefreshNetwork", true, 0, Outcome::NetworkFailure, 0, "", "Connection Problem", false},
        FailureCase{"RefreshTls", true, 0, Outcome::SecurityFailure, 0, "", "Secure Connection Failed", false},
        FailureCase{"RefreshInvalidGrant", true, 0, Outcome::Completed, 400,
                    R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                    "Sign-in Expired", true},
        FailureCase{"RefreshInvalidClient", true, 0, Outcome::Completed, 401, R"({"error":"invalid_client"})",
                    "Sign-in Failed", false},
        FailureCase{"RefreshNotJson", true, 0, Outcome::Completed, 200, "<html>oops</html>", "Unexpected Reply", false},
        FailureCase{"RefreshNoAccessToken", true, 0, Outcome::Completed, 200, R"({"token_type":"Bearer"})",
                    "Unexpected Reply", false},
        FailureCase{"RefreshServerError", true, 0, Outcome::Completed, 503, "busy", "Google Is Having Trouble", false},
        FailureCase{"RefreshNotFound", true, 0, Outcome::Completed, 404, "<html>gone</html>",
                    "Google Is Having Trouble", false},
        FailureCase{"ExchangeRefused", false, 0, Outcome::Completed, 400, R"({"error":"invalid_grant"})",
                    "Sign-in Failed", true},
        FailureCase{"ExchangeNetwork", false, 0, Outcome::NetworkFailure, 0, "", "Connection Problem", true},
        FailureCase{"PeopleNetwork", true, 1, Outcome::NetworkFailure, 0, "", "Connection Problem", false},
        FailureCase{"PeopleTls", true, 1, Outcome::SecurityFailure, 0, "", "Secure Connection Failed", false},
        FailureCase{"PeopleUnauthorized", true, 1, Outcome::Completed, 401,
                    R"({"error":{"code":401,"message":"Invalid Credentials"}})", "People List Refused", false},
        FailureCase{"PeopleServerError", true, 1, Outcome::Completed, 500, "oops", "Google Is Having Trouble", false},
        FailureCase{"PeopleTooMany", true, 1, Outcome::Completed, 429, R"({"error":{"code":429}})",
                    "Google Is Having Trouble", false},
        FailureCase{"PeopleNotJson", true, 1, Outcome::Completed, 200, "{items:", "Unexpected Reply", false},
        FailureCase{"PeopleNoItems", true, 1, Outcome::Completed, 200, R"({"kind":"plus#peopleFeed"})",
                    "Unexpected Reply", false},
        FailureCase{"PeopleItemsNotArray", true, 1, Outcome::Completed, 200, R"({"items":{"a":1}})", "Unexpected Reply",
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST(Run, NoPeopleEndsTheRunWithoutPlayingTheWindowAgain)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    // Taken after "Processing.." has been played in. The new text goes into the window that is
    // already open, so the count must not rise.
    const int tipIns = h.p.effects.count("tipIn");
    h.replyLast(200, R"({"items":[]})");
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "No Followers Found!");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "Google+ did not return any followers. Please sign out of Google from the 'More..' list and try again. "
              "Click the (Edit list) link to make sure you have circles (with followers in them) checked!");
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);
    EXPECT_TRUE(h.state().canClose);
    EXPECT_TRUE(h.state().isThisEnabled);
    // An empty list ends the run through the same flag as a cancel, although the user cancelled
    // nothing.
    EXPECT_TRUE(h.state().cancelDownload);
    EXPECT_TRUE(h.p.images.asked.empty());
    EXPECT_TRUE(h.p.screen.image.at("theImage").isNull());
    h.app->click("tipWindow");
    EXPECT_EQ(h.p.effects.played.back(), "tipOut");
}

TEST(Run, APeopleReplyOfACancelledRunStartsNothing)
{
    // After a finished download, a sign-out and a new sign-in, a double tap is accepted while
    // the people request is outstanding; its reply must not start a download.
    Harness h;
    h.firstRun(10, 3);
    h.app->signButton_clickHandler();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a2", "r2"));
    // Confirms the condition the test rests on: without this flag the double tap would be ignored
    // and the reply would belong to a live run.
    ASSERT_TRUE(h.state().isDownloading);
    h.app->tipWindow_doubleClickHandler();
    EXPECT_TRUE(h.state().isThisEnabled);
    h.replyLast(200, peopleJson(3));
    EXPECT_TRUE(h.state().myList.empty());
    // The three requests are those of the first run; the late list added none.
    EXPECT_EQ(h.p.images.asked.size(), 3u);
}

}  // namespace
}  // namespace vantor::testing
