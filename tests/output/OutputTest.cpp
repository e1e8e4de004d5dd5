// Save, share with its three text formats, and the More-menu entries.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Harness.h"
#include "output/ShareText.h"

namespace vantor::testing {
namespace {

using output::ShareFormat;

// numbered("1000", 3) gives "10001", "10002", "10003": the counter starts at 1 and is appended as
// text. n must not be negative, because the cast to size_t would turn it into a huge reserve.
std::vector<std::string> numbered(const std::string& prefix, int n)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i + 1));
    return out;
}

// Stops right after "#MyTop" because the list size is glued on by the cases: kTrailer + "25" ends
// in "#MyTop25". The address in it must equal the one that the test body passes to shareText.
const std::string kTrailer = "This was posted from Vantor+ on Android. It is available on Android and Windows at "
                             "https://maker.test! #Vantor+ #Halvern #MyTop";

// maxPerson is the chosen list size and people is how many are there to list. The two are kept
// apart because the heading shows the smaller one while the closing tag shows maxPerson: 50 and 40
// give "Top 40" and "#MyTop50".
struct ShareCase {
    ShareFormat format;
    int maxPerson;
    int people;
    std::string expected;
};

// Builds names such as IdentifiersTop10Holding3. GoogleTest needs names that are unique within the
// suite and made of letters, digits and underscores, so two cases with the same format and both
// numbers equal would clash.
std::string shareCaseName(const ::testing::TestParamInfo<ShareCase>& param)
{
    // Indexed by the enum's numeric value, with an empty slot at 0, so this relies on Identifiers,
    // Names and NoList being 1, 2 and 3. A new format needs an entry here, or the index runs past
    // the table.
    const char* const formats[] = {"", "Identifiers", "Names", "NoList"};
    const ShareCase& c = param.param;
    return std::string(formats[static_cast<int>(c.format)]) + "Top" + std::to_string(c.maxPerson) + "Holding" +
           std::to_string(c.people);
}

class ShareTexts : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareTexts, AreBuiltCharacterForCharacter)
{
    const ShareCase& c = GetParam();
    const auto ids = numbered("1000", c.people);
    const auto names = numbered("Name ", c.people);
    // Compares the whole string, so the space before the first line break and the blank lines
    // count too.
    EXPECT_EQ(output::shareText(c.format, c.maxPerson, ids, names, "https://maker.test"), c.expected);
}

// The cases cover fewer people than the list size, more people than it, and none. With none, the
// Names format still writes the line break that closes its list, hence three in a row, while
// NoList writes two.
INSTANTIATE_TEST_SUITE_P(
    Formats, ShareTexts,
    ::testing::Values(
        ShareCase{ShareFormat::Identifiers, 10, 3,
                  "These are my Top 3 followers and friends on Google+! \n\n1.) +10001\n2.) +10002\n3.) +10003\n\n" +
                      kTrailer + "10"},
        ShareCase{
            ShareFormat::Names, 25, 2,
            "These are my Top 2 followers and friends on Google+! \n\n1.) Name 1\n2.) Name 2\n\n" + kTrailer + "25"},
        ShareCase{ShareFormat::NoList, 50, 40,
                  "These are my Top 40 followers and friends on Google+! \n\n" + kTrailer + "50"},
        ShareCase{ShareFormat::NoList, 10, 100,
                  "These are my Top 10 followers and friends on Google+! \n\n" + kTrailer + "10"},
        ShareCase{ShareFormat::Names, 10, 0,
                  "These are my Top 0 followers and friends on Google+! \n\n\n" + kTrailer + "10"}),
    shareCaseName);

// A plain TEST may reuse the fixture's name here, because the parameterised cases are registered
// under Formats/ShareTexts and so form a different suite.
TEST(ShareTexts, CountTheListSizeOrFewerPeople)
{
    // List size 25 with 12 people: 12 body lines; list size 10 with 100 people: 10.
    for (const auto& [maxPerson, people, lines] : {std::tuple{25, 12, 12}, std::tuple{10, 100, 10}}) {
        // NoList is left out since it has no body lines to count.
        for (const ShareFormat format : {ShareFormat::Identifiers, ShareFormat::Names}) {
            const std::string text = output::shareText(format, maxPerson, numbered("x", people), numbered("n", people),
                                                       "https://maker.test");
            // Two line breaks follow the heading, one ends each person's line and one more makes
            // the blank line before the trailer: 12 people give 12 + 3 = 15.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines + 3);
            EXPECT_NE(text.find("Top " + std::to_string(lines) + " followers"), std::string::npos);
            EXPECT_NE(text.find(std::to_string(lines) + ".) "), std::string::npos);
            // Together with the check above, this pins the last number: for 12 lines "12.) " is
            // there and "13.) " is not.
            EXPECT_EQ(text.find(std::to_string(lines + 1) + ".) "), std::string::npos);
            // The tag keeps the chosen list size even when fewer people are listed: 25 with 12
            // people ends in "#MyTop25".
            EXPECT_TRUE(text.ends_with("#MyTop" + std::to_string(maxPerson)));
            EXPECT_EQ(text.find('\r'), std::string::npos);
        }
    }
    EXPECT_EQ(output::shareSubject(25), "My Top 25");
}

TEST(Save, RefusesWithoutACollage)
{
    Harness h;
    // Launching without a first run leaves the app with no collage, which is the state the refusal
    // needs.
    h.launch();
    h.app->click("saveButton");
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Nothing to Save");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "There is nothing to save yet! Click one of the options at the top and wait for the processing to "
              "complete before trying to save.");
    EXPECT_TRUE(h.p.gallery.added.empty());
}

TEST(Save, SavesTheCollageAtItsScale)
{
    Harness h;
    // Set before the first run so that the collage is made at this scale.
    h.p.screen.preferred = 3;
    // The arguments are the list size and the number of people, here a list of 10 with 4 people to
    // fill it.
    h.firstRun(10, 4);
    // Start-up and the run may have played tips already, so the checks below compare against this
    // count and not against zero.
    const int tipIns = h.p.effects.count("tipIn");
    h.app->click("saveButton");
    ASSERT_EQ(h.p.gallery.added.size(), 1u);
    // Shared pixels prove that the gallery got the shown collage itself, neither a copy nor a
    // newly scaled picture.
    EXPECT_TRUE(h.p.gallery.added[0].sharesPixelsWith(h.state().shownCollage));
    // The unscaled collage is 411 wide, so scale 3 gives 1233.
    EXPECT_EQ(h.p.gallery.added[0].width(), 3 * 411);
    EXPECT_TRUE(h.p.screen.captures.empty()) << "not the view's drawing";
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Photo Saved");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "Your photo was saved to your gallery. You can manually share it later from there if you want!");
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 1);

    // Without gallery support: no picture and no message.
    h.p.gallery.supported = false;
    // Both totals stay where the first click left them, which shows that the second click neither
    // saved nor spoke.
    h.app->click("saveButton");
    EXPECT_EQ(h.p.gallery.added.size(), 1u);
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 1);
}

// A gallery that could not keep the picture: the message says it was not saved, why, and where.
TEST(Save, AFailedSaveSaysWhyAndNamesTheFolder)
{
    using Outcome = platform::GallerySave::Outcome;
    const struct {
        Outcome outcome;
        const char* text;
    } cases[] = {
        {Outcome::FolderUnusable, "Vantor+ could not make or write the folder /media/full/Vantor+, so your photo was "
                                  "not saved. Please check that folder, then click Save again."},
        {Outcome::DiskFull, "The disk that holds the folder /media/full/Vantor+ is full, so your photo was not saved. "
                            "Please make some room on it, then click Save again."},
    };
    // A new Harness for each case keeps the message and the tip count of one failure from
    // satisfying the checks of the next.
    for (const auto& c : cases) {
        Harness h;
        h.firstRun(10, 4);
        const int tipIns = h.p.effects.count("tipIn");
        // The gallery reports the folder along with the outcome, and the expected texts repeat
        // that path, so the message has to take it from the result.
        h.p.gallery.outcome = {c.outcome, "/media/full/Vantor+"};
        h.app->click("saveButton");
        EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Photo Not Saved");
        EXPECT_EQ(h.p.screen.textOf("tipText"), c.text);
        EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 1);
    }
}

TEST(Share, RefusesWithoutACollageAndKeepsThePanelClosed)
{
    Harness h;
    h.launch();
    h.app->click("shareButton");
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Nothing to Share");
    EXPECT_EQ(h.p.screen.textOf("tipText"),
              "There is nothing to share yet! Click one of the options at the top and wait for the processing to "
              "complete before trying to share.");
    // Checks both the effect and the state: the panel must not slide in, and the app must not
    // believe that it is open.
    EXPECT_EQ(h.p.effects.count("tagIn"), 0);
    EXPECT_FALSE(h.state().tagShow);
}

// Nothing shared names an address that only this machine can open.
TEST(ShareTexts, CarryTheMakersAddressOnlyWhereOthersCanOpenIt)
{
    // Without an address the word "at" goes as well, and the exclamation mark follows "Windows"
    // directly.
    const std::string without = "This was posted from Vantor+ on Android. It is available on Android and Windows! "
                                "#Vantor+ #Halvern #MyTop10";
    const struct {
        const char* maker;
        bool kept;
    } cases[] = {
        {"https://maker.test", true},
        {"http://maker.example.com:8080/about", true},
        {"https://user@maker.example.com/", true},
        {"http://127.0.0.1:39211/about", false},
        {"http://localhost/about", false},
        {"HTTP://LocalHost:80/", false},
        {"http://[::1]:8080/about", false},
        {"http://127.8.9.10/", false},
        {"file:///usr/share/vantor/pages/about.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string text = output::shareText(ShareFormat::NoList, 10, {}, {}, output::sharedMakerUrl(c.maker));
        // Cuts off the heading, which is not under test here. If the trailer were absent, find
        // would return npos and substr would throw, so the test fails instead of comparing
        // nonsense.
        const std::string tail = text.substr(text.find("This was posted"));
        if (c.kept) {
            EXPECT_EQ(tail, std::string("This was posted from Vantor+ on Android. It is available on Android and "
                                        "Windows at ") +
                                c.maker + "! #Vantor+ #Halvern #MyTop10")
                << c.maker;
        } else {
            EXPECT_EQ(tail, without) << c.maker;
        }
    }
}

TEST(Share, TheEmbeddedServicesAddressIsNotShared)
{
    core::AppConfig config = testConfig();
    // Changed before the Harness is built, because the app gets its configuration through the
    // constructor.
    config.MAKER_URL = "http://127.0.0.1:40123/about";
    Harness h(config);
    h.firstRun(10, 3);
    h.settle();
    h.app->click("shareButton");
    h.app->click("tag3");
    ASSERT_EQ(h.p.shareSheet.shared.size(), 1u);
    EXPECT_EQ(h.p.shareSheet.shared[0].message.find("127.0.0.1"), std::string::npos);
    // Checks the join as well as the absence: the sentence must close properly where the address
    // was dropped.
    EXPECT_TRUE(h.p.shareSheet.shared[0].message.ends_with("Android and Windows! #Vantor+ #Halvern #MyTop10"));
}

TEST(Share, AFormatHandsTheTextAndTheUnscaledCollageToTheSheet)
{
    Harness h;
    h.firstRun(25, 12);
    h.settle();
    h.app->click("shareButton");
    h.settle();
    EXPECT_TRUE(h.p.screen.isVisible("tagGroup"));
    h.app->click("tag2");
    h.settle();
    EXPECT_FALSE(h.p.screen.isVisible("tagGroup"));  // the same click closes the panel
    ASSERT_EQ(h.p.shareSheet.shared.size(), 1u);
    const platform::ShareRequest& shared = h.p.shareSheet.shared[0];
    EXPECT_EQ(shared.subject, "My Top 25");
    EXPECT_FALSE(shared.isHtml);
    // The requested size is a fixed 800 by 800 and does not follow the image, which is 411 wide.
    EXPECT_EQ(shared.width, 800);
    EXPECT_EQ(shared.height, 800);
    // The sheet gets the picture that the screen control shows, with shared pixels, whereas saving
    // hands over the scaled collage.
    EXPECT_TRUE(shared.image.sharesPixelsWith(h.p.screen.image.at("theImage")));
    EXPECT_EQ(shared.image.width(), 411);
    EXPECT_TRUE(shared.message.starts_with("These are my Top 12 followers and friends on Google+! \n\n1.) Person 0\n"));
    EXPECT_EQ(h.app->theMessage(), std::optional<std::string>(shared.message));
    EXPECT_EQ(h.p.screen.backgroundOf("tag2rec"), "#0095FF");
    EXPECT_EQ(h.p.screen.backgroundOf("tag1rec"), "#FFFFFF");
    EXPECT_EQ(h.p.screen.backgroundOf("tag3rec"), "#FFFFFF");

    // Another format builds the text anew; the mark moves.
    h.app->click("shareButton");
    // No settle is needed between the clicks: the share happens in the click itself and does not
    // wait for the panel's effects.
    h.app->click("tag1");
    ASSERT_EQ(h.p.shareSheet.shared.size(), 2u);
    EXPECT_NE(h.p.shareSheet.shared[1].message.find("1.) +id0\n"), std::string::npos);
    EXPECT_EQ(h.p.screen.backgroundOf("tag1rec"), "#0095FF");
    EXPECT_EQ(h.p.screen.backgroundOf("tag2rec"), "#FFFFFF");

    // A sheet that is not available now: the text is built, nothing is shared, no message.
    h.p.shareSheet.available = false;
    const int tipIns = h.p.effects.count("tipIn");
    h.app->click("shareButton");
    h.app->click("tag3");
    EXPECT_EQ(h.p.shareSheet.shared.size(), 2u);
    // The message is from this click and not left over: building it does not depend on whether the
    // sheet can be shown.
    EXPECT_TRUE(h.app->theMessage()->starts_with("These are my Top 12"));
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);
}

TEST(MoreMenu, RateAndTheWebPagesShowNoMessageOfTheirOwn)
{
    Harness h;
    h.launch();
    h.settle();
    const int tipIns = h.p.effects.count("tipIn");
    h.app->click("rateButton");
    ASSERT_EQ(h.p.rating.shown.size(), 1u);
    EXPECT_EQ(h.p.rating.shown[0].title, "Rate Vantor+");
    EXPECT_EQ(h.p.rating.shown[0].message, "Please give us 5 stars if you like the app! It helps a lot!");
    EXPECT_EQ(h.p.rating.shown[0].rate, "Rate Now");
    EXPECT_EQ(h.p.rating.shown[0].later, "Later");
    EXPECT_EQ(h.p.rating.shown[0].never, "Don't Ask. Ever.");
    h.app->click("appButton");
    h.app->click("tipsButton");
    EXPECT_EQ(h.p.browser.opened, (std::vector<std::string>{"https://maker.test", "https://maker.test/tips"}));
    // Lets pending effects and events finish first, so that a message shown late would be counted
    // too.
    h.settle();
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);
}

// A page that neither the configuration nor the installation gives: its entry opens nothing
// (an empty address would make the desktop open whatever it makes of one).
TEST(MoreMenu, APageNotGivenOpensNothing)
{
    core::AppConfig config = testConfig();
    config.MAKER_URL.clear();
    // A page on this machine is fine to open in the browser, although the same kind of address is
    // dropped from shared texts.
    config.TIPS_URL = "file:///usr/share/vantor/pages/tips.html";
    Harness h(config);
    h.launch();
    h.settle();
    h.app->click("appButton");
    h.app->click("tipsButton");
    EXPECT_EQ(h.p.browser.opened, (std::vector<std::string>{"file:///usr/share/vantor/pages/tips.html"}));
}

TEST(MoreMenu, AboutWaitsForTheMenuToClose)
{
    Harness h;
    h.launch();
    h.settle();
    h.app->click("moreButton");
    // The menu has to finish opening first; the test needs it visible when About is clicked.
    h.settle();
    ASSERT_TRUE(h.p.screen.isVisible("moreGroup"));
    const int tipIns = h.p.effects.count("tipIn");

    h.app->click("aboutButton");
    // The text is written at once, while the menu is still closing; just the effect that reveals
    // it is held back.
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "About Vantor+");
    EXPECT_TRUE(h.p.screen.textOf("tipText").starts_with(
        "Vantor is an app that lets you visualize and share your most relevant followers and friends on Google+. "));
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns);  // not while the menu is visible
    EXPECT_EQ(h.p.effects.played.back(), "moreOut");

    // Settling delivers the end of "moreOut". The app answers by playing "tipIn", and the same
    // settle call then finishes that effect too.
    h.settle();
    EXPECT_FALSE(h.p.screen.isVisible("moreGroup"));
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 1);
    EXPECT_TRUE(h.p.screen.isVisible("tipWindow"));
    // The pending mark is cleared once the tip is played; left set, it would bring the tip back at
    // the next close of the menu.
    EXPECT_FALSE(h.state().showTip);

    // Only once: the next close of the menu plays nothing.
    h.app->click("moreButton");
    h.app->click("");
    h.settle();
    EXPECT_EQ(h.p.effects.count("tipIn"), tipIns + 1);
}

}  // namespace
}  // namespace vantor::testing
