// The More menu's platform services on the real screen: the rating prompt and the browser.
#include <QDesktopServices>
#include <QUrl>
#include <map>

#include "ScreenTestSupport.h"
#include "platform/Stores.h"
#include "qt/QtRatingPrompt.h"

namespace vantor::ui::test {
namespace {

// Takes the addresses the desktop would open, instead of a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order in which they were opened; the test relies on it to tell the maker
    // page from the tips page.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it must stay a
    // slot called "open" that takes a QUrl.
    void open(const QUrl& url) { opened.push_back(url); }
};

using MoreMenu = ScreenFixture;

TEST_F(MoreMenu, MakerAndTipsOpenInTheBrowser)
{
    UrlRecorder recorder;
    // The handlers are set for the whole process and per scheme, so both schemes are covered and
    // no click can start a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    dismissWelcome();
    for (const char* entry : {"appButton", "tipsButton"}) {
        click("moreButton");
        settle();
        click(entry);
        settle();
        EXPECT_FALSE(control("moreGroup").visible()) << entry;
        EXPECT_FALSE(control("tipWindow").visible()) << entry << " shows no message of its own";
    }
    // Exactly two, one per click. The indexes below follow the order of the loop: appButton first,
    // then tipsButton.
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl(QString::fromStdString(session->config().MAKER_URL)));
    EXPECT_EQ(recorder.opened[1], QUrl(QString::fromStdString(session->config().TIPS_URL)));
    // The recorder is a local object, so the process-wide handlers pointing at it are taken out
    // before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(MoreMenu, RateAsksWithTheThreeChoicesAndNeverMeansNever)
{
    dismissWelcome();
    click("moreButton");
    settle();
    click("rateButton");
    settle();
    // This reference belongs to the current session and must not be used after the reset below,
    // which is why the last check fetches the prompt anew.
    auto& rating = session->rating();
    ASSERT_TRUE(rating.isOpen());
    EXPECT_EQ(rating.title(), QStringLiteral("Rate Vantor+"));
    EXPECT_EQ(rating.message(), QStringLiteral("Please give us 5 stars if you like the app! It helps a lot!"));
    EXPECT_EQ(rating.laterText(), QStringLiteral("Later"));
    EXPECT_EQ(rating.neverText(), QStringLiteral("Don't Ask. Ever."));
    EXPECT_FALSE(rating.autoPrompt()) << "switched off at start-up";
    // Without a store address there is nothing to rate in: the choice is not offered.
    EXPECT_FALSE(item(QStringLiteral("rateNow"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("rateLater"))->isVisible());
    screenshot(QStringLiteral("rating"));
    click("rateNever");
    EXPECT_FALSE(rating.isOpen());

    // Asked again, in this launch or the next, it stays away.
    click("moreButton");
    settle();
    click("rateButton");
    settle();
    EXPECT_FALSE(rating.isOpen());
    // Ending the session and starting the screen again stands for the next launch. The prompt
    // object is new, so its silence must come from the kept settings.
    session.reset();
    startScreen();
    click("moreButton");
    settle();
    click("rateButton");
    settle();
    EXPECT_FALSE(session->rating().isOpen());
}

// The prompt's choices with a store address (the optional STORE_URL).
class MemorySettings final : public platform::SettingsStore {
public:
    // A key that was not written gives nullopt, which stays distinct from a key stored with an
    // empty value.
    std::optional<std::string> read(std::string_view key) const override
    {
        auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void write(std::string_view key, std::string_view value) override { values[std::string(key)] = value; }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    // Counts the calls so that a test can tell whether a setting was pushed out at once.
    bool flush() override
    {
        ++flushes;
        return true;
    }
    std::map<std::string, std::string> values;
    int flushes = 0;
};

// Keeps the addresses it is asked to open, so a test can check both which page was opened and how
// often.
class OpenedUrls final : public platform::Browser {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Walks one prompt through its three answers in an order that matters: "never" comes last because
// show does nothing from then on.
TEST(RatingPrompt, RateNowOpensTheStorePageLaterAsksAgainNeverIsKept)
{
    MemorySettings settings;
    OpenedUrls browser;
    qt::QtRatingPrompt prompt(settings, browser, "https://store.example.com/vantor");
    const platform::RatingTexts texts{"Rate Vantor+", "Please...", "Rate Now", "Later", "Don't Ask. Ever."};
    ASSERT_TRUE(prompt.canRate());
    prompt.show(texts);
    prompt.rateNow();
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_EQ(browser.opened, std::vector<std::string>{"https://store.example.com/vantor"});
    prompt.show(texts);
    prompt.later();
    // "Later" must leave nothing behind that blocks the prompt, so showing it again opens it.
    prompt.show(texts);
    EXPECT_TRUE(prompt.isOpen()) << "later asks again";
    prompt.never();
    EXPECT_EQ(settings.values.count(qt::QtRatingPrompt::kNeverKey), 1u);
    // The choice has to be flushed as part of never(), or it could be lost if the app ended before
    // the next regular flush.
    EXPECT_GE(settings.flushes, 1) << "kept at once";
    prompt.show(texts);
    EXPECT_FALSE(prompt.isOpen());
    // Still the one address from rateNow: neither "later" nor "never" may open the store page.
    EXPECT_EQ(browser.opened.size(), 1u);
}

}  // namespace
}  // namespace vantor::ui::test

#include "MoreMenuTest.moc"
