// The panels, the application-wide click rule, the message window and the
// presentation, with real clicks and keys on the real QML screen.
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QQuickItem>

#include "ScreenTestSupport.h"
#include "core/AppConfig.h"
#include "launch/Paths.h"
#include "qt/QtSecretStore.h"
#include "qt/QtShareSheet.h"
#include "ui/Presentation.h"

#include <mutex>
#include <string>
#include <vector>

namespace vantor::ui::test {
namespace {

using ClickRule = ScreenFixture;

TEST_F(ClickRule, AnOpenerClosesTheOtherPanelsAndASecondClickClosesItsOwn)
{
    dismissWelcome();
    click("moreButton");
    EXPECT_TRUE(shownWhole("moreGroup"));
    screenshot(QStringLiteral("panel-more"));

    // Style while More is open: More plays out, style plays in and stays.
    click("styleButton");
    EXPECT_TRUE(shownWhole("styleGroup"));
    EXPECT_FALSE(control("moreGroup").visible());
    screenshot(QStringLiteral("panel-style"));
    EXPECT_FALSE(model().preview(QStringLiteral("style1")).isNull()) << "the style panel shows its previews";

    // A second click on the style button closes its panel, which takes its previews along.
    click("styleButton");
    EXPECT_TRUE(goneWhole("styleGroup"));
    EXPECT_TRUE(model().preview(QStringLiteral("style1")).isNull());

    click("gridButton");
    EXPECT_TRUE(shownWhole("gridGroup"));
    screenshot(QStringLiteral("panel-layout"));
    click("gridButton");
    EXPECT_TRUE(goneWhole("gridGroup"));

    // A click on an entry does its work and closes the panel: style 7 is chosen and kept.
    click("styleButton");
    ASSERT_TRUE(shownWhole("styleGroup"));
    EXPECT_FALSE(model().preview(QStringLiteral("style7")).isNull()) << "made again as it opens";
    click("style7");
    EXPECT_TRUE(goneWhole("styleGroup"));
    EXPECT_EQ(app().state().theStyle, 7);
    EXPECT_EQ(control("style7rec").backgroundColor(), QStringLiteral("#0095FF"));
    EXPECT_EQ(control("style1rec").backgroundColor(), QStringLiteral("#FFFFFF"));
}

TEST_F(ClickRule, MoreWhileShareIsOpenKeepsBothUntilTheNextClick)
{
    dismissWelcome();
    makeCollage("top10");
    click("shareButton");
    ASSERT_TRUE(shownWhole("tagGroup"));
    click("moreButton");
    EXPECT_TRUE(shownWhole("moreGroup"));
    EXPECT_TRUE(control("tagGroup").visible());
    // The next click anywhere, here the collage, closes both.
    click("theImage");
    EXPECT_TRUE(goneWhole("tagGroup"));
    EXPECT_TRUE(goneWhole("moreGroup"));
}

TEST_F(ClickRule, AboutComesInOnlyAfterTheMoreMenuHasGone)
{
    dismissWelcome();
    click("moreButton");
    ASSERT_TRUE(shownWhole("moreGroup"));
    std::vector<std::string> order;
    QObject::connect(&control("moreGroup"), &ControlState::visibleChanged, [&] {
        if (!control("moreGroup").visible()) order.push_back("more hidden");
    });
    QObject::connect(&control("tipWindow"), &ControlState::visibleChanged, [&] {
        if (control("tipWindow").visible()) order.push_back("message shown");
    });
    click("aboutButton");
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("About Vantor+"));
    EXPECT_FALSE(control("tipWindow").visible());
    EXPECT_TRUE(control("moreGroup").visible());
    ASSERT_TRUE(shownWhole("tipWindow"));  // and every effect has ended
    EXPECT_EQ(order, (std::vector<std::string>{"more hidden", "message shown"}));
    EXPECT_TRUE(control("tipText").text().startsWith(QStringLiteral("Vantor is an app that lets you visualize")));
}

// With every request slowed down, so that a download is still under way when the test acts.
class SlowDownload : public ScreenFixture {
protected:
    void SetUp() override
    {
        serviceOptions.emplace();
        serviceOptions->faults.delayPerRequest = std::chrono::milliseconds(30);
        startScreen();
    }
};

// Every request answered only after a long while: the people phase holds the screen. The
// service's request log (written from its threads) tells which replies it has sent.
class HungRequests : public ScreenFixture {
protected:
    void SetUp() override
    {
        serviceOptions.emplace();
        serviceOptions->faults.delayPerRequest = std::chrono::milliseconds(1500);
        serviceOptions->log = [this](const std::string& line) {
            const std::lock_guard<std::mutex> hold(logLock);
            log.push_back(line);
        };
        startScreen();
    }
    bool logged(const std::string& start)
    {
        const std::lock_guard<std::mutex> hold(logLock);
        for (const std::string& line : log)
            if (line.starts_with(start)) return true;
        return false;
    }
    std::mutex logLock;
    std::vector<std::string> log;
};

// The message window takes the keyboard's focus as it plays in: Escape cancels the run while its
// sign-in and people requests are still out, and focus goes back where it was.
TEST_F(HungRequests, EscapeOnTheFocusedNoticeCancelsBeforeTheFirstPhoto)
{
    dismissWelcome();
    ASSERT_TRUE(tabTo(QStringLiteral("rec25")));
    key(Qt::Key_Space);
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(focused(), QStringLiteral("tipWindow"));
    EXPECT_TRUE(item(QStringLiteral("tipFocusRing"))->isVisible());
    EXPECT_EQ(control("tapClose").text(), QStringLiteral("Double Tap to Cancel"));
    screenshot(QStringLiteral("message-focus"));
    ASSERT_TRUE(app().state().myURLs.empty()) << "the people arrived before the cancel";
    key(Qt::Key_Escape);
    EXPECT_TRUE(app().state().isThisEnabled);
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    EXPECT_EQ(focused(), QStringLiteral("rec25"));
    EXPECT_EQ(control("rec25").backgroundColor(), QStringLiteral("#FFFFFF")) << "no list is shown";
}

// The sign-in done and the people asked for (the app keeps the sign-in's token once it has sent
// the people request, so the keychain holding it is the sign): a double tap cancels at once, with
// the people's reply still to come. (That a late reply starts nothing the app's tests show.)
TEST_F(HungRequests, ADoubleTapCancelsWhileThePeopleRequestIsOut)
{
    dismissWelcome();
    click("top25");
    ASSERT_TRUE(messageShown());
    qt::QtSecretStore keychain(QString::fromLatin1(launch::kKeychainService));
    const std::string entry = core::signInEntry(session->config());
    bool asking = false;
    bool kept = false;
    ASSERT_TRUE(runUntil([&] {
        if (!asking && !kept) {
            asking = true;
            keychain.read(entry, [&](const platform::SecretResult& result) {
                kept = result.value && !result.value->empty();
                asking = false;
            });
        }
        return kept;
    }));
    ASSERT_TRUE(runUntil([&] { return !asking; }));
    ASSERT_FALSE(logged("GET /plus/v1/people/")) << "the people arrived before the cancel";
    EXPECT_EQ(control("tapClose").text(), QStringLiteral("Double Tap to Cancel"));
    doubleClick("tipWindow");
    EXPECT_TRUE(app().state().isThisEnabled) << "cancelled at once, not at the reply";
    EXPECT_FALSE(logged("GET /plus/v1/people/")) << "the people's reply came before the cancel";
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    EXPECT_EQ(control("rec25").backgroundColor(), QStringLiteral("#FFFFFF")) << "no list is shown";
    EXPECT_TRUE(app().state().myURLs.empty());
}

TEST_F(SlowDownload, APanelHidesTheProgressUntilItClosesAndADoubleTapCancels)
{
    dismissWelcome();
    click("top100");
    ASSERT_TRUE(runUntil([this] { return control("tipHeader").text().startsWith(QStringLiteral("Processing.. ")); }));
    ASSERT_FALSE(app().state().isThisEnabled) << "the download ended before the panel could open";
    ASSERT_TRUE(messageShown());
    screenshot(QStringLiteral("progress"));
    click("styleButton");
    EXPECT_FALSE(control("tipWindow").visible());
    ASSERT_TRUE(shownWhole("styleGroup"));
    click("styleButton");  // closes the panel while the photos still come
    // The progress comes back, counting on, and the composition plays it out.
    ASSERT_TRUE(runUntil([this] { return control("tipWindow").visible(); }));
    EXPECT_TRUE(control("tipHeader").text().startsWith(QStringLiteral("Processing.. ")));
    EXPECT_FALSE(app().state().imageReady) << "the panel stayed open to the end of the download";
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady; }));
    ASSERT_TRUE(goneWhole("tipWindow"));

    // A layout change downloads anew; a double tap on its progress cancels it.
    click("gridButton");
    ASSERT_TRUE(shownWhole("gridGroup"));
    click("grid2");
    ASSERT_TRUE(messageShown());
    ASSERT_TRUE(runUntil([this] { return control("tapClose").text() == QStringLiteral("Double Tap to Cancel"); }));
    ASSERT_FALSE(app().state().imageReady);
    doubleClick("tipWindow");
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    EXPECT_TRUE(app().state().isThisEnabled);
    EXPECT_FALSE(app().state().doneDownloading);
    EXPECT_TRUE(app().state().myImages.empty());
    EXPECT_FALSE(item(QStringLiteral("theImage"))->property("hasImage").toBool());
}

// During a layout restart's download: Save is refused under a header of its own and a tap gives
// the progress back; a press on another list leaves the mark on the list the run shows, and after
// a cancel no list is marked over the empty view.
class SlowerDownload : public ScreenFixture {
protected:
    void SetUp() override
    {
        serviceOptions.emplace();
        serviceOptions->faults.delayPerRequest = std::chrono::milliseconds(60);
        startScreen();
    }
    std::vector<QString> marked()
    {
        std::vector<QString> out;
        for (const char* rec : {"rec10", "rec25", "rec50", "rec100"})
            if (control(rec).backgroundColor() == QStringLiteral("#0095FF")) out.push_back(QString::fromLatin1(rec));
        return out;
    }
    void restartWithLayout(const char* grid)
    {
        click("gridButton");
        ASSERT_TRUE(shownWhole("gridGroup"));
        click(grid);
        ASSERT_TRUE(
            runUntil([this] { return control("tipHeader").text().startsWith(QStringLiteral("Processing.. ")); }));
        ASSERT_TRUE(messageShown());
    }
};

TEST_F(SlowerDownload, ARefusalAndAPressDuringADownloadTellTheRunAsItIs)
{
    dismissWelcome();
    makeCollage("top100");
    restartWithLayout("grid2");
    click("saveButton");
    ASSERT_TRUE(runUntil([this] { return control("tipHeader").text() == QStringLiteral("Nothing to Save"); }));
    EXPECT_TRUE(control("tipText").text().startsWith(QStringLiteral("There is nothing to save yet!")));
    ASSERT_TRUE(messageShown());
    ASSERT_FALSE(app().state().imageReady) << "the download ended before Save was pressed";
    screenshot(QStringLiteral("refusal-during-download"));
    click("tipWindow");  // back to the download's progress
    ASSERT_TRUE(runUntil([this] { return control("tipHeader").text().startsWith(QStringLiteral("Processing.. ")); }));
    EXPECT_TRUE(control("tipWindow").visible());

    click("top25");  // ignored while the run is busy
    ASSERT_FALSE(app().state().imageReady) << "the download ended before Top 25 was pressed";
    EXPECT_EQ(marked(), std::vector<QString>{QStringLiteral("rec100")});
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady && app().state().isThisEnabled; }));
    EXPECT_EQ(app().state().maxPerson, 100);
    EXPECT_EQ(marked(), std::vector<QString>{QStringLiteral("rec100")}) << "the collage shows the Top 100";

    // Cancelled: no list is shown, none is marked.
    ASSERT_TRUE(effectsEnded());  // the progress message has played out
    restartWithLayout("grid1");
    click("top50");
    doubleClick("tipWindow");
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    EXPECT_FALSE(app().state().imageReady);
    EXPECT_EQ(marked(), std::vector<QString>{});
    screenshot(QStringLiteral("cancelled-nothing-marked"));
}

using Presentation = ScreenFixture;

TEST_F(Presentation, AResizeAcross900ChangesTheFontSizes)
{
    struct Case {
        int width;
        int header;
        int others;
    };
    // The steps lie at 900 and 1200 and include those widths: 899 gives 34 and 30, 900 gives 40
    // and 36, 1200 gives 50 and 46. Ending with 640 shows that the sizes also go back down.
    for (const Case c :
         {Case{899, 34, 30}, Case{900, 40, 36}, Case{1199, 40, 36}, Case{1200, 50, 46}, Case{640, 34, 30}}) {
        window()->resize(c.width, 900);
        // The width is part of the condition because neighbouring cases can share font sizes, as
        // 900 and 1199 do; the font alone would be right before the resize had arrived.
        ASSERT_TRUE(runUntil([&] {
            return model().stageSize().width == c.width && control("top10").fontSize() == c.others;
        })) << c.width;
        EXPECT_EQ(control("tipHeader").fontSize(), c.header) << c.width;
        EXPECT_EQ(control("style11").fontSize(), c.others) << c.width;
        EXPECT_EQ(control("tapClose").fontSize(), 30) << "the caption keeps the layout's size";
        // What is drawn follows.
        EXPECT_EQ(item(QStringLiteral("top10"))->property("font").value<QFont>().pixelSize(), c.others) << c.width;
        EXPECT_EQ(item(QStringLiteral("tipHeader"))->property("font").value<QFont>().pixelSize(), c.header) << c.width;
        if (c.width == 1200) screenshot(QStringLiteral("wide-1200x900"));
    }
}

// On a narrow phone the captions of a row that do not fit at the logic's size all shrink
// together: one size across the row, every caption whole inside its label.
TEST_F(Presentation, ARowOfCaptionsSharesOneSizeThatFitsEveryLabel)
{
    for (const int width : {540, 400, 900}) {
        window()->resize(width, 900);
        ASSERT_TRUE(runUntil([&] { return model().stageSize().width == width; })) << width;
        ASSERT_TRUE(frameDrawn()) << width;
        for (const std::vector<const char*>& row :
             {std::vector<const char*>{"top10", "top25", "top50", "top100"},
              std::vector<const char*>{"moreButton", "styleButton", "gridButton", "saveButton", "shareButton"}}) {
            const int size = item(QString::fromLatin1(row.front()))->property("font").value<QFont>().pixelSize();
            EXPECT_LE(size, control(row.front()).fontSize()) << width;
            EXPECT_GE(size, 12) << width;
            for (const char* name : row) {
                QQuickItem* caption = item(QString::fromLatin1(name));
                EXPECT_EQ(caption->property("font").value<QFont>().pixelSize(), size) << name << " at " << width;
                EXPECT_LE(caption->implicitWidth(), caption->width()) << name << " is cut at " << width;
            }
        }
    }
}

// Only a render node counts as a GPU the screen may draw with: a card node alone (a display
// without rendering), another device or no folder at all leaves the software renderer.
TEST(Renderer, AGpuIsARenderNodeInTheDriFolder)
{
    const struct {
        std::vector<const char*> nodes;
        bool gpu;
    } cases[] = {
        {{}, false},
        {{"card0"}, false},
        {{"card0", "by-path"}, false},
        {{"card0", "renderD128"}, true},
        {{"renderD129"}, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dri;
        for (const char* node : c.nodes) {
            QFile file(dri.filePath(QString::fromLatin1(node)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(gpuRenderNodeIn(dri.path().toStdString()), c.gpu) << c.nodes.size() << " nodes";
    }
    EXPECT_FALSE(gpuRenderNodeIn("/nonexistent/dri"));
}

using Splash = ScreenFixture;

TEST_F(Splash, TheBestFittingPictureStaysTwoSecondsWhileTheAppStartsBehindIt)
{
    // The fixture's own session is dropped so that the test can watch a start with the splash from
    // its first moment.
    session.reset();
    QElapsedTimer shown;
    // Started before the screen, so the measured time includes the whole showing of the splash.
    shown.start();
    startScreen(2000, false);
    QQuickItem* splash = item(QStringLiteral("splash"));
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(model().started()) << "the start-up stages run behind the splash";
    // The 540 x 900 window takes the largest portrait picture that fits: 480 x 810, unscaled.
    EXPECT_TRUE(model().splashSource().toString().endsWith(QStringLiteral("splash-480x810.png")));
    // value(0) gives a null pointer when there is no child, so the assertion below can report it
    // instead of the test crashing.
    QQuickItem* picture = splash->childItems().value(0);
    ASSERT_TRUE(picture);
    // The width stays 0 until the picture has loaded, so its size can be compared only after that.
    ASSERT_TRUE(runUntil([&] { return picture->width() > 0; }));
    EXPECT_EQ(picture->size(), QSizeF(480, 810));
    screenshot(QStringLiteral("splash"));
    ASSERT_TRUE(runUntil([&] { return !splash->isVisible(); }));
    EXPECT_GE(shown.elapsed(), 2000);
}

using Keyboard = ScreenFixture;

TEST_F(Keyboard, MakeSaveAndShareWithTheKeysAlone)
{
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(focused(), QStringLiteral("tipWindow")) << "the message takes the focus as it plays in";
    key(Qt::Key_Space);  // closes the welcome
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));

    ASSERT_TRUE(tabTo(QStringLiteral("rec25")));
    key(Qt::Key_Space);
    EXPECT_EQ(control("top25").textColor(), QStringLiteral("#C3C3C3"));
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady; }));
    ASSERT_TRUE(goneWhole("tipWindow"));  // the progress has played out

    ASSERT_TRUE(tabTo(QStringLiteral("saverec")));
    key(Qt::Key_Return);
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Photo Saved"));
    ASSERT_TRUE(shownWhole("tipWindow"));
    EXPECT_EQ(focused(), QStringLiteral("tipWindow")) << "no Tab needed to reach the message";
    key(Qt::Key_Return);
    ASSERT_TRUE(goneWhole("tipWindow"));

    ASSERT_TRUE(tabTo(QStringLiteral("sharerec")));
    key(Qt::Key_Space);
    ASSERT_TRUE(shownWhole("tagGroup"));
    ASSERT_TRUE(tabTo(QStringLiteral("tag2rec")));
    key(Qt::Key_Space);
    ASSERT_TRUE(goneWhole("tagGroup"));
    ASSERT_TRUE(session->shareSheet().isOpen());
    EXPECT_TRUE(session->shareSheet().text().contains(QStringLiteral("\n1.) ")));
    EXPECT_EQ(focused(), QStringLiteral("copyText")) << "the sheet takes the focus";
    key(Qt::Key_Escape);
    EXPECT_FALSE(session->shareSheet().isOpen());
}

}  // namespace
}  // namespace vantor::ui::test
