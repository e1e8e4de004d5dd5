// What a front end is told of runs and sign-outs: the notices, not the screen's texts.
#include <gtest/gtest.h>

#include "Harness.h"
#include "core/Messages.h"

namespace vantor::testing {
namespace {

using platform::Message;
using platform::RunEnd;

TEST(Notices, ARunTellsEachPhotoOfTheTotalThenTheCollage)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(h.p.runs.signInsNeeded, 1);
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    EXPECT_TRUE(h.p.runs.downloads.empty());
    h.replyLast(200, peopleJson(3));
    // The download is told with the collage it leads to, before any photo.
    ASSERT_EQ(h.p.runs.downloads.size(), 1u);
    EXPECT_EQ(h.p.runs.downloads[0].style, 1);
    EXPECT_EQ(h.p.runs.downloads[0].layout, 1);
    EXPECT_EQ(h.p.runs.downloads[0].listSize, 10);
    EXPECT_EQ(h.p.runs.downloads[0].scale, 1);
    EXPECT_TRUE(h.p.runs.progressed.empty());
    h.loadPhotos(1);
    EXPECT_EQ(h.p.runs.progressed, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(h.p.runs.ended.empty());
    h.loadPhotos();
    EXPECT_EQ(h.p.runs.progressed, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    ASSERT_EQ(h.p.runs.ended.size(), 1u);
    EXPECT_EQ(h.p.runs.ended[0].outcome, RunEnd::Outcome::CollageShown);
    EXPECT_FALSE(h.p.runs.ended[0].message);

    // A style change re-composes without a run; a press on another list re-composes as a run.
    h.app->styleChosen(4);
    EXPECT_EQ(h.p.runs.ended.size(), 1u);
    h.app->listPressed(25);
    h.run();
    ASSERT_EQ(h.p.runs.ended.size(), 2u);
    EXPECT_EQ(h.p.runs.ended[1].outcome, RunEnd::Outcome::CollageShown);
    EXPECT_EQ(h.p.runs.signInsNeeded, 1);
    EXPECT_EQ(h.p.runs.downloads.size(), 1u);  // the photos at hand: no download

    // A layout change downloads again, at its own tile sizes, in the style chosen since.
    h.app->gridChosen(4);
    h.run();
    ASSERT_EQ(h.p.runs.downloads.size(), 2u);
    EXPECT_EQ(h.p.runs.downloads[1].style, 4);
    EXPECT_EQ(h.p.runs.downloads[1].layout, 4);
    EXPECT_EQ(h.p.runs.downloads[1].listSize, 25);
}

// The message window tells which message plays in, by identity, and whether its caption offers
// the cancel: what a front end decides from instead of the window's texts.
TEST(Notices, TheWindowTellsWhichMessagePlaysInAndWhenItOffersTheCancel)
{
    Harness h;
    h.launch();
    h.settle();
    EXPECT_EQ(h.p.runs.shown, (std::vector<Message>{Message::Welcome}));
    h.app->click("tipWindow");
    h.settle();
    h.run();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("a", "r"));
    h.replyLast(200, peopleJson(3));
    h.settle();
    EXPECT_EQ(h.p.runs.shown, (std::vector<Message>{Message::Welcome, Message::Processing}));
    // Offered from the run's start: the sign-in and the people request are cancellable too.
    EXPECT_EQ(h.p.runs.cancelOffers, std::vector<bool>{true});
    h.loadPhotos(1);
    EXPECT_EQ(h.p.runs.cancelOffers, std::vector<bool>{true});
    EXPECT_EQ(h.p.screen.textOf("tapClose"), "Double Tap to Cancel");
    h.loadPhotos();
    h.run();
    h.settle();
    h.run();
    ASSERT_EQ(h.p.runs.ended.size(), 1u);
    EXPECT_EQ(h.p.screen.textOf("tapClose"), "Tap to Close");
    EXPECT_EQ(h.p.runs.cancelOffers, (std::vector<bool>{true, false}));  // the window closed with the collage

    // About plays in once the More menu has gone; the sign-out tells its own message.
    h.app->click("moreButton");
    h.settle();
    h.app->click("aboutButton");
    h.settle();
    h.run();
    EXPECT_EQ(h.p.runs.shown.back(), Message::About);
    h.app->click("tipWindow");
    h.settle();
    h.run();
    h.app->signButton_clickHandler();
    h.settle();
    EXPECT_EQ(h.p.runs.shown.back(), Message::SignedOut);
    EXPECT_EQ(h.p.screen.textOf("tipText"), core::messageText(Message::SignedOut).text);
}

// The notice carries a Message value rather than text, so a front end can choose its own wording
// and this test does not depend on the screen's.
TEST(Notices, AFailureTellsItsMessageByIdentity)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(h.p.runs.signInsNeeded, 0);  // the stored token is refreshed
    h.replyLast(400, R"({"error":"invalid_grant"})");
    ASSERT_EQ(h.p.runs.ended.size(), 1u);
    EXPECT_EQ(h.p.runs.ended[0].outcome, RunEnd::Outcome::Failed);
    EXPECT_EQ(h.p.runs.ended[0].message, Message::SignInExpired);
}

// Three runs share one harness and the list of ends keeps growing: index 0 is the empty people
// list, 1 the cancel, 2 the sign-out. The token replies carry no refresh token, so the stored one
// serves each press.
TEST(Notices, NoPeopleCancelAndSignOutEachEndTheRunTheirWay)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    h.replyLast(200, R"({"items":[]})");
    ASSERT_EQ(h.p.runs.ended.size(), 1u);
    EXPECT_EQ(h.p.runs.ended[0].outcome, RunEnd::Outcome::NoPeople);

    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    h.replyLast(200, peopleJson(5));
    // Two of five photos are answered, which leaves one outstanding. At least one reply must be
    // handled first, since a double tap before that cancels nothing.
    h.loadPhotos(2);
    h.app->tipWindow_doubleClickHandler();
    ASSERT_EQ(h.p.runs.ended.size(), 2u);
    EXPECT_EQ(h.p.runs.ended[1].outcome, RunEnd::Outcome::Cancelled);

    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    h.replyLast(200, peopleJson(5));
    h.loadPhotos(2);
    h.app->signButton_clickHandler();
    ASSERT_EQ(h.p.runs.ended.size(), 3u);
    EXPECT_EQ(h.p.runs.ended[2].outcome, RunEnd::Outcome::SignedOut);
    EXPECT_EQ(h.p.runs.signOuts, (std::vector<platform::SignOut>{platform::SignOut::Done}));

    h.app->signButton_clickHandler();
    EXPECT_EQ(h.p.runs.signOuts,
              (std::vector<platform::SignOut>{platform::SignOut::Done, platform::SignOut::AlreadySignedOut}));
    EXPECT_EQ(h.p.runs.ended.size(), 3u);  // no run to end
}

}  // namespace
}  // namespace vantor::testing
