// Panels and the application-wide click rule, press feedback, the event wiring and the
// message window's taps and effects.
#include <gtest/gtest.h>

#include "core/Controls.h"
#include "Harness.h"

namespace vantor::testing {
namespace {

// A click, then every effect it played runs to its end.
void tapOn(Harness& h, std::string_view control)
{
    h.app->click(control);
    h.settle();
}

// A launched app with the welcome message closed and every effect settled.
struct Screen : ::testing::Test {
    void SetUp() override
    {
        h.p.settings.values["firsttime2"] = "1";
        h.launch();
        h.settle();
    }
    void tap(std::string_view control) { tapOn(h, control); }
    bool shown(std::string_view group) const { return h.p.screen.isVisible(group); }
    std::vector<std::string> playedSince(std::size_t from) const
    {
        return {h.p.effects.played.begin() + static_cast<std::ptrdiff_t>(from), h.p.effects.played.end()};
    }
    Harness h;
};

TEST_F(Screen, EachOpenerOpensItsPanelAndTheNextClickAnywhereClosesIt)
{
    for (const auto& [button, group, in] :
         {std::tuple{"moreButton", "moreGroup", "moreIn"}, std::tuple{"styleButton", "styleGroup", "styleIn"},
          std::tuple{"gridButton", "gridGroup", "gridIn"}}) {
        SCOPED_TRACE(button);
        tap(button);
        EXPECT_TRUE(shown(group));
        EXPECT_FALSE(h.state().windowShow || h.state().styleShow || h.state().tagShow);
        tap("theImage");
        EXPECT_FALSE(shown(group));
        // A second click on its own button closes it as well.
        tap(button);
        tap(button);
        EXPECT_FALSE(shown(group));
    }
}

TEST_F(Screen, OpeningTheStylePanelClosesTheMoreMenu)
{
    tap("moreButton");
    const std::size_t from = h.p.effects.played.size();
    h.app->click("styleButton");
    EXPECT_EQ(playedSince(from), (std::vector<std::string>{"moreOut", "styleIn"}));
    h.settle();
    EXPECT_FALSE(shown("moreGroup"));
    EXPECT_TRUE(shown("styleGroup"));
}

TEST(Panels, NoOpenerClosesTheSharePanel)
{
    Harness h;
    h.firstRun(10, 2);  // a collage to share
    h.settle();
    auto shown = [&h](std::string_view group) { return h.p.screen.isVisible(group); };
    tapOn(h, "shareButton");
    ASSERT_TRUE(shown("tagGroup"));
    tapOn(h, "moreButton");
    EXPECT_TRUE(shown("tagGroup"));
    EXPECT_TRUE(shown("moreGroup"));

    // Share again while it is open: tagIn plays again and it stays open.
    const int tagIns = h.p.effects.count("tagIn");
    tapOn(h, "shareButton");
    EXPECT_EQ(h.p.effects.count("tagIn"), tagIns + 1);
    EXPECT_TRUE(shown("tagGroup"));
    EXPECT_TRUE(shown("moreGroup"));  // the click that opens the share panel closes nothing

    // The next click anywhere closes both.
    const std::size_t from = h.p.effects.played.size();
    h.app->click("");
    EXPECT_EQ(std::vector<std::string>(h.p.effects.played.begin() + static_cast<std::ptrdiff_t>(from),
                                       h.p.effects.played.end()),
              (std::vector<std::string>{"moreOut", "tagOut"}));
    h.settle();
    EXPECT_FALSE(shown("tagGroup"));
    EXPECT_FALSE(shown("moreGroup"));
}

TEST_F(Screen, TheMoreButtonWhileTheMenuPlaysOutDoesNotReopenIt)
{
    tap("moreButton");
    h.app->click("");  // moreOut is playing: the menu is still visible
    ASSERT_TRUE(shown("moreGroup"));
    const int moreIns = h.p.effects.count("moreIn");
    h.app->click("moreButton");
    EXPECT_EQ(h.p.effects.count("moreIn"), moreIns);
    EXPECT_EQ(h.p.effects.played.back(), "moreOut");
    h.settle();
    EXPECT_FALSE(shown("moreGroup"));
}

TEST_F(Screen, InEffectsStartFromTheirOwnOpacity)
{
    h.p.screen.opacity.clear();
    for (const char* button : {"moreButton", "styleButton", "gridButton"}) tap(button);
    EXPECT_EQ(h.p.screen.opacity.at("moreGroup"), 0.0);
    EXPECT_EQ(h.p.screen.opacity.at("styleGroup"), 0.0);
    EXPECT_EQ(h.p.screen.opacity.count("gridGroup"), 0u);  // gridIn and tagIn bring their own
}

TEST_F(Screen, OpenersHideAShowingMessageAtOnceAndTheShareButtonDoesNot)
{
    for (const char* button : {"moreButton", "styleButton", "gridButton"}) {
        SCOPED_TRACE(button);
        h.app->saveButton_clickHandler();  // "Nothing to Save"
        h.settle();
        ASSERT_TRUE(shown("tipWindow"));
        const int tipOuts = h.p.effects.count("tipOut");
        h.app->click(button);
        EXPECT_FALSE(shown("tipWindow"));
        EXPECT_EQ(h.p.effects.count("tipOut"), tipOuts);
        tap("");
    }
}

// A panel opened during a run hides the run's notice; once the panel has gone the notice comes
// back with the progress so far, and the composition plays it out.
TEST(Panels, TheProgressHiddenByAPanelComesBackWhenThePanelCloses)
{
    Harness g;
    g.p.secrets.values["refresh"] = "1/r";
    g.launch();
    g.app->listPressed(10);
    g.settle();
    g.replyLast(200, tokenJson("a"));
    g.replyLast(200, peopleJson(5));
    g.loadPhotos(2);
    ASSERT_TRUE(g.p.screen.isVisible("tipWindow"));
    tapOn(g, "moreButton");
    EXPECT_FALSE(g.p.screen.isVisible("tipWindow"));
    g.loadPhotos(1);
    tapOn(g, "");  // closes the More menu
    EXPECT_TRUE(g.p.screen.isVisible("tipWindow"));
    EXPECT_EQ(g.p.screen.textOf("tipHeader"), "Processing.. 60%");
    EXPECT_EQ(g.p.screen.textOf("tipText"),
              "Vantor+ is currently downloading data from Google. This may take a few moments.");
    EXPECT_EQ(g.p.screen.textOf("tapClose"), "Double Tap to Cancel");
    const int tipOuts = g.p.effects.count("tipOut");
    g.loadPhotos();
    EXPECT_EQ(g.p.screen.textOf("tipHeader"), "Processing.. 100%");
    EXPECT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.p.effects.count("tipOut"), tipOuts + 1);
    g.settle();
    EXPECT_FALSE(g.p.screen.isVisible("tipWindow"));
}

// Save or Share during a download: the refusal shows its own header, the progress does not write
// over it, and a tap goes back to the run's notice with the progress so far.
TEST(Panels, ARefusalDuringADownloadKeepsItsOwnHeader)
{
    for (const char* button : {"saveButton", "shareButton"}) {
        SCOPED_TRACE(button);
        Harness g;
        g.p.secrets.values["refresh"] = "1/r";
        g.launch();
        g.app->listPressed(10);
        g.settle();
        g.replyLast(200, tokenJson("a"));
        g.replyLast(200, peopleJson(10));
        g.loadPhotos(1);
        tapOn(g, button);
        g.loadPhotos(2);
        const std::string header = g.p.screen.textOf("tipHeader");
        EXPECT_EQ(header, std::string(button) == "saveButton" ? "Nothing to Save" : "Nothing to Share");
        EXPECT_TRUE(g.p.screen.textOf("tipText").starts_with("There is nothing to"));
        EXPECT_EQ(g.p.screen.textOf("tapClose"), "Tap to Close");
        tapOn(g, "tipWindow");
        EXPECT_EQ(g.p.screen.textOf("tipHeader"), "Processing.. 30%");
        EXPECT_EQ(g.p.screen.textOf("tapClose"), "Double Tap to Cancel");
        g.loadPhotos(1);
        EXPECT_EQ(g.p.screen.textOf("tipHeader"), "Processing.. 40%");
    }
}

TEST_F(Screen, PressFeedbackLightsThePressedButtonOnly)
{
    for (const core::PressFeedback& button : core::kButtons) {
        SCOPED_TRACE(std::string(button.control));
        EXPECT_TRUE(h.app->press(button.control));
        for (const core::PressFeedback& other : core::kButtons) {
            EXPECT_EQ(h.p.screen.backgroundOf(other.rec), other.rec == button.rec ? "#0095FF" : "#FFFFFF");
        }
        EXPECT_TRUE(h.app->release(button.control));
        for (const core::PressFeedback& other : core::kButtons)
            EXPECT_EQ(h.p.screen.backgroundOf(other.rec), "#FFFFFF");
    }

    // Released away from the button: the mark stays until the next press of any button.
    h.app->press("saveButton");
    EXPECT_EQ(h.p.screen.backgroundOf("saverec"), "#0095FF");
    h.app->press("top50");
    EXPECT_EQ(h.p.screen.backgroundOf("saverec"), "#FFFFFF");
}

TEST_F(Screen, AListEntryKeepsItsMarkWhileItsListIsShown)
{
    h.app->styleChosen(4);
    h.app->press("top25");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#0095FF");  // the press itself
    h.app->release("top25");
    h.app->click("top25");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#0095FF");  // the list of the run
    for (const char* rec : {"rec10", "rec50", "rec100"}) EXPECT_EQ(h.p.screen.backgroundOf(rec), "#FFFFFF");
    h.app->press("moreButton");
    h.app->release("moreButton");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#0095FF");
    EXPECT_EQ(h.p.screen.backgroundOf("style4rec"), "#0095FF");  // resetAll leaves the selection alone
    h.app->press("top100");
    EXPECT_EQ(h.p.screen.backgroundOf("rec25"), "#FFFFFF");
    EXPECT_EQ(h.p.screen.backgroundOf("rec100"), "#0095FF");
}

TEST_F(Screen, TheWiringReachesEveryHandlerByControlName)
{
    for (const char* control :
         {"top10", "top25", "top50", "top100", "moreButton", "styleButton", "gridButton", "saveButton", "shareButton",
          "aboutButton", "appButton", "rateButton", "signButton", "tipsButton"}) {
        EXPECT_TRUE(h.app->press(control)) << control;
        EXPECT_TRUE(h.app->release(control)) << control;
    }
    for (const char* control : {"style1", "style11", "grid1", "grid4", "tag1", "tag3", "tipWindow"}) {
        EXPECT_FALSE(h.app->press(control)) << control;  // selection entries have no press feedback
        EXPECT_TRUE(h.app->click(control)) << control;
    }
    EXPECT_TRUE(h.app->doubleClick("tipWindow"));
    EXPECT_FALSE(h.app->doubleClick("top10"));
    EXPECT_FALSE(h.app->click("nothing-here"));

    // A click reaches the control first, then the application: style 7 is chosen and its panel closes.
    tap("styleButton");
    ASSERT_TRUE(shown("styleGroup"));
    tap("style7");
    EXPECT_EQ(h.state().theStyle, 7);
    EXPECT_EQ(h.p.settings.flushed.at("style"), "7");
    EXPECT_FALSE(shown("styleGroup"));
}

TEST_F(Screen, TheMessageWindowClosesOnATapOnlyWhenAllowed)
{
    h.app->saveButton_clickHandler();
    h.p.effects.settle();
    EXPECT_TRUE(shown("tipWindow"));
    EXPECT_EQ(h.p.screen.opacity.at("tipWindow"), 0.0);  // tipIn starts from 0 and raises it
    h.p.screen.text["tapClose"] = "Double Tap to Cancel";
    tap("tipWindow");
    EXPECT_FALSE(shown("tipWindow"));
    EXPECT_EQ(h.p.screen.textOf("tapClose"), "Tap to Close");

    // While a run is busy a tap leaves the notice up.
    h.app->listPressed(10);
    h.settle();
    ASSERT_FALSE(h.state().canClose);
    tap("tipWindow");
    EXPECT_TRUE(shown("tipWindow"));
}

TEST_F(Screen, ATipInPlayedDuringATipOutLeavesTheWindowShown)
{
    h.app->saveButton_clickHandler();
    h.settle();
    h.app->tipWindow_clickHandler();   // tipOut starts
    h.app->saveButton_clickHandler();  // and a new message comes in before it ends
    h.p.effects.start("tipOut");
    h.p.effects.start("tipIn");
    h.p.effects.end("tipOut");
    h.p.effects.end("tipIn");
    h.run();
    EXPECT_TRUE(shown("tipWindow"));
}

TEST_F(Screen, StyleChoiceRecomposesOnlyAShownCollage)
{
    h.app->styleChosen(5);
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(h.p.settings.flushed.at("style"), "5");
    for (int n = 1; n <= 11; ++n) {
        EXPECT_EQ(h.p.screen.backgroundOf("style" + std::to_string(n) + "rec"), n == 5 ? "#0095FF" : "#FFFFFF");
    }
    // Another layout before any run: stored, no message, no download.
    const int tipIns = h.p.effects.count("tipIn");
    h.app->gridChosen(2);
    EXPECT_EQ(h.p.settings.flushed.at("grid"), "2");
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);
    EXPECT_TRUE(h.p.images.asked.empty());

    Harness done;
    done.firstRun(50, 30);
    done.settle();
    const std::size_t images = done.p.images.asked.size();
    for (const int style : {10, 10, 3}) {
        done.app->styleChosen(style);
        EXPECT_EQ(done.calls.back().style, style);
        EXPECT_EQ(done.calls.back().listSize, 50);
    }
    EXPECT_EQ(done.calls.size(), 4u);
    EXPECT_EQ(done.p.images.asked.size(), images);
    EXPECT_EQ(done.p.screen.image.at("theImage").height(), 536);  // style 3 has no bands
    done.app->styleChosen(10);
    EXPECT_EQ(done.p.screen.image.at("theImage").height(), 536 + 488);
    EXPECT_TRUE(done.state().isThisEnabled);
}

// The style panel shows each style of the current layout, the layout panel each layout of the
// current style: from demo tiles before a collage, from the collage's photos after one.
TEST(Panels, TheStyleAndLayoutPanelsPreviewEachChoice)
{
    Harness h;
    h.launch();
    tapOn(h, "styleButton");
    h.settle();
    for (int n = 1; n <= 11; ++n) {
        const collage::Image& shown = h.p.screen.image["style" + std::to_string(n) + "preview"];
        ASSERT_FALSE(shown.isNull()) << n;
        EXPECT_EQ(shown.width(), 120);
    }
    EXPECT_FALSE(h.p.screen.image.contains("grid1preview")) << "only the panel opened";
    const collage::Image demo = h.p.screen.image["style3preview"];
    EXPECT_NE(h.p.screen.image["style3preview"].pixel(60, 60), h.p.screen.image["style4preview"].pixel(2, 2));

    Harness done;
    done.firstRun(10, 12);
    ASSERT_TRUE(done.state().imageReady);
    done.settle();
    tapOn(done, "gridButton");
    done.settle();
    for (int n = 1; n <= 4; ++n)
        ASSERT_FALSE(done.p.screen.image["grid" + std::to_string(n) + "preview"].isNull()) << n;
    // The layouts differ in shape; the previews show it.
    EXPECT_NE(done.p.screen.image["grid3preview"].height(), done.p.screen.image["grid4preview"].height());
    tapOn(done, "styleButton");
    done.settle();
    // A preview of the same style from the user's photos is not the demo's.
    int differing = 0;
    const collage::Image& now = done.p.screen.image["style3preview"];
    ASSERT_FALSE(now.isNull());
    for (int y = 0; y < std::min(now.height(), demo.height()); y += 4)
        for (int x = 0; x < 120; x += 4) differing += now.pixel(x, y) != demo.pixel(x, y);
    EXPECT_GT(differing, 0);
    EXPECT_EQ(done.state().shownCollage.width(), 411) << "the collage itself stays";
}

}  // namespace
}  // namespace vantor::testing
