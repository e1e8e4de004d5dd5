// The More menu's platform services on the real screen: the rating prompt and the browser.
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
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

// Without a configuration the two pages are the ones installed with the app, opened from disk:
// they are there after the app has ended, and name no address of the embedded service.
TEST_F(MoreMenu, MakerAndTipsOpenTheInstalledPagesFromDisk)
{
    UrlRecorder recorder;
    for (const char* scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    dismissWelcome();
    for (const char* entry : {"appButton", "tipsButton"}) {
        click("moreButton");
        ASSERT_TRUE(shownWhole("moreGroup")) << entry;
        click(entry);
        // The menu's out-effect has ended and been handled: a message it would play in has begun.
        EXPECT_TRUE(goneWhole("moreGroup")) << entry;
        EXPECT_FALSE(control("tipWindow").visible()) << entry << " shows no message of its own";
    }
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(recorder.opened.size(), 2);
    const struct {
        const char* file;
        const char* title;
    } pages[] = {{"maker.html", "<title>About Vantor+</title>"}, {"tips.html", "<title>Vantor+ Tips</title>"}};
    const QString installed = QStringLiteral(VANTOR_BUILD_TREE "/share/vantor/pages/");
    for (int i = 0; i < 2; ++i) {
        const QUrl& opened = recorder.opened[i];
        ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
        EXPECT_EQ(opened.toLocalFile(), installed + QString::fromLatin1(pages[i].file));
        QFile page(opened.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << opened.toLocalFile().toStdString();
        const QByteArray html = page.readAll();
        EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n<html lang=\"en\">"));
        EXPECT_TRUE(html.contains(pages[i].title)) << pages[i].file;
    }
    // The service's own pages (gone with the app) are no longer what the entries open.
    EXPECT_EQ(session->config().MAKER_URL.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(session->config().TIPS_URL.find("127.0.0.1"), std::string::npos);
}

// A configuration of the pages alone: the embedded service is the provider all the same, and
// the entries, the share text's trailer and "Rate Now" use the configured addresses.
class PagesOnly : public ScreenFixture {
protected:
    void SetUp() override
    {
        configFile = folder.path() + QStringLiteral("/vantor.conf");
        QFile file(*configFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MAKER_URL=https://maker.example.com/vantor\nTIPS_URL=https://maker.example.com/tips\n"
                   "STORE_URL=https://store.example.com/apps/vantor\n");
        file.close();
        startScreen();
    }
    QTemporaryDir folder;
};

TEST_F(PagesOnly, TheEmbeddedServiceServesAndThePagesAreTheConfiguredOnes)
{
    UrlRecorder recorder;
    for (const char* scheme : {"file", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    dismissWelcome();
    makeCollage("top10");
    for (const char* entry : {"appButton", "tipsButton", "rateButton"}) {
        click("moreButton");
        ASSERT_TRUE(shownWhole("moreGroup")) << entry;
        click(entry);
        ASSERT_TRUE(goneWhole("moreGroup")) << entry;
    }
    ASSERT_TRUE(session->rating().isOpen());
    click("rateNow");
    click("shareButton");
    ASSERT_TRUE(shownWhole("tagGroup"));
    click("tag3");
    ASSERT_TRUE(goneWhole("tagGroup"));
    for (const char* scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(recorder.opened.size(), 3);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("https://maker.example.com/vantor")));
    EXPECT_EQ(recorder.opened[1], QUrl(QStringLiteral("https://maker.example.com/tips")));
    EXPECT_EQ(recorder.opened[2], QUrl(QStringLiteral("https://store.example.com/apps/vantor")));
    ASSERT_TRUE(app().state().theMessage);
    EXPECT_NE(app().state().theMessage->find(" at https://maker.example.com/vantor! #Vantor+"), std::string::npos)
        << *app().state().theMessage;
}

TEST_F(MoreMenu, RateAsksWithTheThreeChoicesEveryTimeAndRateNowOpensTheSoftwareCentre)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("appstream"), &recorder, "open");
    dismissWelcome();
    const auto askToRate = [this] {
        click("moreButton");
        ASSERT_TRUE(shownWhole("moreGroup"));
        click("rateButton");
        ASSERT_TRUE(goneWhole("moreGroup"));
    };
    askToRate();
    auto& rating = session->rating();
    ASSERT_TRUE(rating.isOpen());
    EXPECT_EQ(rating.title(), QStringLiteral("Rate Vantor+"));
    EXPECT_EQ(rating.message(), QStringLiteral("Please give us 5 stars if you like the app! It helps a lot!"));
    EXPECT_FALSE(rating.autoPrompt()) << "switched off at start-up";
    // The three choices, always, top to bottom in this order.
    double above = -1;
    for (const auto& [name, caption] : {std::pair{"rateNow", "Rate Now"}, std::pair{"rateLater", "Later"},
                                        std::pair{"rateNever", "Don't Ask. Ever."}}) {
        QQuickItem* choice = item(QString::fromLatin1(name));
        ASSERT_TRUE(choice && choice->isVisible()) << name;
        EXPECT_EQ(choice->property("text").toString(), QString::fromLatin1(caption));
        const double y = choice->mapToScene(QPointF(0, 0)).y();
        EXPECT_GT(y, above) << name;
        above = y;
    }
    screenshot(QStringLiteral("rating"));

    // Without a store address, "Rate Now" opens the app's page in the software centre.
    click("rateNow");
    EXPECT_FALSE(rating.isOpen());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("appstream:org.vantorplus.Vantor")));

    // "Don't Ask. Ever." stops the app's own prompts, not the user's asking, in this launch or the next.
    askToRate();
    ASSERT_TRUE(rating.isOpen());
    click("rateNever");
    EXPECT_FALSE(rating.isOpen());
    EXPECT_FALSE(rating.promptsByItself());
    askToRate();
    EXPECT_TRUE(rating.isOpen());
    session.reset();
    startScreen();
    EXPECT_FALSE(session->rating().promptsByItself());
    askToRate();
    EXPECT_TRUE(session->rating().isOpen());
    QDesktopServices::unsetUrlHandler(QStringLiteral("appstream"));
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

TEST(RatingPrompt, RateNowOpensTheStorePageAndNeverStopsOnlyTheAppsOwnPrompts)
{
    MemorySettings settings;
    OpenedUrls browser;
    qt::QtRatingPrompt prompt(settings, browser, "https://store.example.com/vantor");
    const platform::RatingTexts texts{"Rate Vantor+", "Please...", "Rate Now", "Later", "Don't Ask. Ever."};
    prompt.show(texts);
    prompt.rateNow();
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_EQ(browser.opened, std::vector<std::string>{"https://store.example.com/vantor"});
    prompt.show(texts);
    prompt.later();
    EXPECT_TRUE(prompt.promptsByItself()) << "later asks again";
    prompt.never();
    EXPECT_EQ(settings.values.count(qt::QtRatingPrompt::kNeverKey), 1u);
    EXPECT_GE(settings.flushes, 1) << "kept at once";
    EXPECT_FALSE(prompt.promptsByItself());
    prompt.show(texts);
    EXPECT_TRUE(prompt.isOpen()) << "asked for by the user";
    EXPECT_EQ(browser.opened.size(), 1u);
}

}  // namespace
}  // namespace vantor::ui::test

#include "MoreMenuTest.moc"
