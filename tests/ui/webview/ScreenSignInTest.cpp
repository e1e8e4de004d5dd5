// The sign-in on the screen: the real QML screen and the real logic, with a
// configuration file that names the local service as the provider, the real
// sign-in helper and its web engine (offscreen), the real keychain (a private
// gnome-keyring) and real mouse clicks, on the screen and in the provider's page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <optional>

#include <signal.h>

#include <vantor/service/Service.h>

#include "PageScript.h"
#include "app/App.h"
#include "core/AppConfig.h"
#include "core/Messages.h"
#include "launch/Paths.h"
#include "qt/QtSecretStore.h"
#include "ui/ControlState.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"
#include "ui/webview/WebSignInView.h"

namespace vantor::ui::webview::test {
namespace {

bool runUntil(const std::function<bool()>& done, int boundMs = 30000)
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QQuickItem* find(QQuickItem* under, const QString& objectName)
{
    if (under->objectName() == objectName) return under;
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = find(child, objectName)) return found;
    return nullptr;
}

// The processes under this one (the sign-in helper, its web engine's) whose command line has `name`.
int processesBelow(const QByteArray& name)
{
    std::map<qint64, qint64> parentOf;
    std::map<qint64, QByteArray> commandOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z") continue;
        parentOf[pid] = fields[1].toLongLong();
        commandOf[pid] = cmdline.readAll();
    }
    const qint64 me = QCoreApplication::applicationPid();
    int count = 0;
    for (const auto& [pid, command] : commandOf) {
        if (!command.contains(name)) continue;
        for (qint64 up = parentOf[pid]; up > 1; up = parentOf.count(up) ? parentOf[up] : 0)
            if (up == me) {
                ++count;
                break;
            }
    }
    return count;
}

QString header(core::Message message)
{
    return QString::fromStdString(std::string(core::messageText(message).header));
}

class ScreenSignIn : public ::testing::Test {
protected:
    // The provider: the local service on its own port, named by a configuration file.
    void SetUp() override
    {
        allowTestCommands();
        provider.start();
        provider.writeAppConfig((folder.path() + QStringLiteral("/provider.conf")).toStdString());
    }

    // The provider's configuration file unless `options` names another; an empty name: none at all.
    void start(ScreenOptions options = {})
    {
        if (!options.configFile)
            options.configFile = folder.path() + QStringLiteral("/provider.conf");
        else if (options.configFile->isEmpty())
            options.configFile.reset();
        options.splashMinimumMs = 0;
        options.galleryFolder = folder.path() + QStringLiteral("/Pictures");
        session = std::make_unique<ScreenSession>(options);
        const auto problem = session->start();
        ASSERT_FALSE(problem) << problem->toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(session->window()));
        ASSERT_TRUE(runUntil([this] { return session->model().started(); }));
        ASSERT_TRUE(runUntil([this] { return !item("splash")->isVisible(); }));
        if (control("tipWindow").visible()) {  // the welcome of the first launch
            ASSERT_TRUE(runUntil([this] { return control("tipWindow").opacity() == 1.0; }));
            click(item("tipWindow"));
            ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
        }
    }

    QQuickWindow* window() { return session->window(); }
    app::App& app() { return *session->app(); }
    ControlState& control(const char* name) { return *session->model().control(QString::fromLatin1(name)); }
    QQuickItem* item(const char* name) { return find(window()->contentItem(), QString::fromLatin1(name)); }
    WebSignInView& view() { return dynamic_cast<WebSignInView&>(session->signInView()); }
    // The sign-in helper runs: the page is up (never, with a sign-in that shows no page).
    bool pageUp()
    {
        auto* web = dynamic_cast<WebSignInView*>(&session->signInView());
        return web && web->helperPid() != 0;
    }
    // The stage on the desktop.
    QRectF stage() { return {QPointF(window()->mapToGlobal(QPoint(0, 0))), window()->contentItem()->size()}; }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    bool entriesIdle()
    {
        for (const char* entry : {"top10", "top25", "top50", "top100"})
            if (control(entry).textColor() != QStringLiteral("#000000")) return false;
        return app().state().isThisEnabled;
    }

    // Waits until the provider's consent page is drawn in the helper's window, with its buttons in place.
    bool consentShown()
    {
        if (!runUntil([this] { return pageUp(); })) return false;
        driver = std::make_unique<PageDriver>(view());
        helper = view().helperPid();
        return runUntil([this] {
            return driver->script(QStringLiteral("document.title")).toString().startsWith(QStringLiteral("Sign in")) &&
                   driver->elementShown(QStringLiteral("allow"));
        });
    }

    void pressInPage(const QString& id) { ASSERT_TRUE(driver->clickElement(id)) << id.toStdString(); }

    // The helper of the last sign-in has ended.
    bool helperGone()
    {
        return runUntil([this] { return !processAlive(helper); });
    }

    void screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VANTOR_SHOT_DIR));
        const QString path = QStringLiteral(VANTOR_SHOT_DIR "/") + name + QStringLiteral(".png");
        if (driver && pageUp())
            EXPECT_TRUE(driver->screenshot(*window(), window()->grabWindow(), path));
        else
            window()->grabWindow().save(path);
    }

    QTemporaryDir folder;
    service::Service provider;
    std::unique_ptr<ScreenSession> session;
    std::unique_ptr<PageDriver> driver;
    std::int64_t helper = 0;
};

TEST_F(ScreenSignIn, Top25SignsInOnTheConsentPageThenTheNextLaunchRefreshesWithoutAPage)
{
    start();
    click(item("top25"));
    ASSERT_TRUE(consentShown()) << "no consent page";
    // The helper's window covers the whole stage on the desktop, over the "Processing.." notice.
    EXPECT_EQ(driver->where(), stage());
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Processing.."));
    screenshot(QStringLiteral("sign-in-consent"));

    pressInPage(QStringLiteral("allow"));
    // The helper goes, the app is visible again with its notice, and the run goes on to the collage.
    EXPECT_TRUE(helperGone()) << "the helper stayed after the sign-in";
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady && entriesIdle(); }));
    EXPECT_FALSE(pageUp());
    EXPECT_EQ(item("theImage")->width(), item("collageArea")->width() - 2 * 12 * session->model().unit());
    screenshot(QStringLiteral("sign-in-collage"));

    // The refresh token is in the keychain (the private gnome-keyring), under this provider's entry.
    std::optional<platform::SecretResult> stored;
    qt::QtSecretStore keychain(QString::fromLatin1(launch::kKeychainService));
    keychain.read(core::signInEntry(session->config()), [&](platform::SecretResult r) { stored = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->status, platform::SecretStatus::Ok);
    ASSERT_TRUE(stored->value);
    EXPECT_FALSE(stored->value->empty());

    // The sign-in is kept in the keychain: the next launch refreshes it and shows no page.
    session.reset();
    start();
    bool pageSeen = false;
    click(item("top10"));
    ASSERT_TRUE(runUntil([&] {
        pageSeen = pageSeen || pageUp();
        return app().state().imageReady && entriesIdle();
    }));
    EXPECT_FALSE(pageSeen);
}

// The sign-in ends with its message however the user leaves it, and the list entries take presses again.
struct LeaveCase {
    const char* name;
    enum class How { Deny, Escape, CloseControl, KillTheHelper } how;
    core::Message message;
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenSignInLeft : public ScreenSignIn, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ScreenSignInLeft, EndsTheRunWithItsMessage)
{
    start();
    click(item("top25"));
    ASSERT_TRUE(consentShown());
    switch (GetParam().how) {
    case LeaveCase::How::Deny: pressInPage(QStringLiteral("deny")); break;
    case LeaveCase::How::Escape: driver->key(QStringLiteral("Escape")); break;
    case LeaveCase::How::CloseControl: ASSERT_TRUE(driver->clickItem(QStringLiteral("signInClose"))); break;
    case LeaveCase::How::KillTheHelper: ASSERT_TRUE(driver->signal(SIGKILL)); break;
    }
    ASSERT_TRUE(helperGone());
    ASSERT_TRUE(runUntil([this] { return !pageUp() && entriesIdle(); }));
    ASSERT_TRUE(runUntil([this] { return control("tipWindow").visible() && control("tipWindow").opacity() == 1.0; }));
    EXPECT_EQ(control("tipHeader").text(), header(GetParam().message));
    EXPECT_FALSE(app().state().imageReady);

    // And the next press signs in anew.
    click(item("tipWindow"));
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    click(item("top10"));
    ASSERT_TRUE(consentShown());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ScreenSignInLeft,
    ::testing::Values(LeaveCase{"Deny", LeaveCase::How::Deny, core::Message::SignInDenied},
                      LeaveCase{"Escape", LeaveCase::How::Escape, core::Message::SignInDenied},
                      LeaveCase{"CloseControl", LeaveCase::How::CloseControl, core::Message::SignInDenied},
                      LeaveCase{"KillTheHelper", LeaveCase::How::KillTheHelper, core::Message::SignInFailed}),
    [](const ::testing::TestParamInfo<LeaveCase>& param) { return std::string(param.param.name); });

TEST_F(ScreenSignIn, APageThatFailsToLoadEndsTheRun)
{
    // The provider named in the configuration is not there any more.
    provider.stop();
    start();
    click(item("top25"));
    ASSERT_TRUE(runUntil([this] { return entriesIdle() && control("tipWindow").visible(); }));
    ASSERT_TRUE(runUntil([this] { return !pageUp() && control("tipWindow").opacity() == 1.0; }));
    EXPECT_EQ(control("tipHeader").text(), header(core::Message::NetworkFailure));
}

TEST_F(ScreenSignIn, ARotationDuringTheSignInRefitsTheViewAndTheFontSizes)
{
    start();
    const double unit = session->model().unit();
    window()->resize(QSize(540, 900) * unit);
    ASSERT_TRUE(runUntil([this] { return app().state().isThisEnabled && session->model().stageSize().width == 540; }));
    const int portraitFont = control("top10").fontSize();
    click(item("top25"));
    ASSERT_TRUE(consentShown());
    EXPECT_EQ(driver->where(), stage());
    EXPECT_EQ(driver->where().size(), QSizeF(540, 900) * unit);

    // Portrait to landscape, across the width of 900 where the font sizes change.
    window()->resize(QSize(1000, 600) * unit);
    ASSERT_TRUE(runUntil([this] { return session->model().stageSize().width == 1000; }));
    ASSERT_TRUE(runUntil([&] { return driver->where().size() == QSizeF(1000, 600) * unit; }));
    EXPECT_EQ(driver->where(), stage());
    EXPECT_NE(control("top10").fontSize(), portraitFont);
    // The page is laid out for the new width, and the sign-in still goes through.
    pressInPage(QStringLiteral("allow"));
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady && entriesIdle(); }));
}

// The app may end with the page up: the helper and the screen go without a fault.
TEST_F(ScreenSignIn, TheAppEndsWithThePageUp)
{
    start();
    click(item("top25"));
    ASSERT_TRUE(consentShown());
    driver.reset();
    session.reset();
    EXPECT_TRUE(helperGone()) << "the helper outlived the screen";
    start();  // and the next launch signs in anew, with a page
    click(item("top25"));
    ASSERT_TRUE(consentShown());
}

// Without a configuration file the embedded service is the user's own: it consents by itself, and
// neither the sign-in helper nor a web engine is ever started.
TEST_F(ScreenSignIn, TheEmbeddedDefaultConsentsByItselfWithoutAPage)
{
    ScreenOptions embedded;
    embedded.configFile = QString();  // none given: the embedded service (no file in the throwaway folders)
    start(embedded);
    bool pageSeen = false;
    click(item("top25"));
    ASSERT_TRUE(runUntil([&] {
        pageSeen = pageSeen || pageUp();
        return app().state().imageReady && entriesIdle();
    }));
    EXPECT_FALSE(pageSeen);
    EXPECT_EQ(processesBelow("vantor-signin"), 0) << "the helper started without a page to show";
    EXPECT_EQ(processesBelow("QtWebEngineProcess"), 0) << "the web engine started without a page to show";
}

// Asked for, the view shows the embedded service's own consent page.
TEST_F(ScreenSignIn, TheViewCanBeAskedForWithTheEmbeddedService)
{
    ScreenOptions forced;
    forced.configFile = QString();
    forced.webSignIn = true;
    start(forced);
    click(item("top25"));
    ASSERT_TRUE(consentShown());
    EXPECT_EQ(processesBelow("vantor-signin"), 1);
    EXPECT_GT(processesBelow("QtWebEngineProcess"), 0);
    pressInPage(QStringLiteral("allow"));
    ASSERT_TRUE(runUntil([this] { return !pageUp() && app().state().imageReady && entriesIdle(); }));
    // Nothing of the web engine is left once the sign-in is over.
    EXPECT_TRUE(runUntil([] { return processesBelow("vantor-signin") + processesBelow("QtWebEngineProcess") == 0; }));
}

}  // namespace
}  // namespace vantor::ui::webview::test
