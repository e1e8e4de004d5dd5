// The sign-in helper's window on a real desktop: an X server (Xvfb) with a window manager
// (openbox), as tests/ui/webview/desktop-session.sh starts them. Seen from outside, with the X
// tools a desktop's own programs use (xprop, xwininfo): the helper's window is a transient
// dialog of the app's window, sits over the app's stage above it, follows a move and a resize of
// the app's window, and is hidden with it when the app's window is minimised. Off such a desktop
// (offscreen) these cases skip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include "WebViewTestSupport.h"

namespace vantor::ui::webview::test {
namespace {

const std::string kState = "desktop-test-state-0123456789";
const std::string kVerifier = "desktop-test-verifier-0123456789abcdefghijklmnopq";

// What an X tool prints, or empty when it failed.
QString xTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The window ids in a property of a window (or of the root window), in their order.
std::vector<WId> windowsIn(const QString& property, std::optional<WId> of = std::nullopt)
{
    const QStringList arguments = of ? QStringList{QStringLiteral("-id"), QString::number(*of), property}
                                     : QStringList{QStringLiteral("-root"), property};
    std::vector<WId> ids;
    const QString text = xTool(QStringLiteral("xprop"), arguments);
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text.section(QLatin1Char(':'), 1)); it.hasNext();)
        ids.push_back(it.next().captured().toULongLong(nullptr, 16));
    return ids;
}

// A window's rectangle on the X screen, as the X server has it.
QRect onScreen(WId window)
{
    const QString text = xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    auto value = [&](const char* label) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        const auto match = line.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

bool mapped(WId window)
{
    return xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
        .contains(QStringLiteral("IsViewable"));
}

class DesktopPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X desktop (tests/ui/webview/desktop-session.sh)";
        if (windowsIn(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).empty()) GTEST_SKIP() << "no window manager";
        host = std::make_unique<Host>();
        // The window manager has put the app's window where it asked to be.
        ASSERT_TRUE(runUntil([&] { return mapped(host->window.winId()); }));
        host->open(480, 800);
        host->view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host->waitForTitleStarting("Sign in - ")) << "no consent page";
        ASSERT_TRUE(host->page->elementShown(QStringLiteral("allow")));
        helperWindow = host->page->ask("window", {}).value_or(QString()).toULongLong();
        ASSERT_NE(helperWindow, 0u);
    }

    // The app's stage as the X server has it (the app's window is a client of the window manager's
    // frame: its own rectangle is the stage's, the frame around it).
    QRect stage() const { return onScreen(host->window.winId()); }

    Provider provider;
    std::unique_ptr<Host> host;
    WId helperWindow = 0;
};

TEST_F(DesktopPlacement, TheHelpersWindowIsATransientDialogOverTheAppsStage)
{
    EXPECT_EQ(windowsIn(QStringLiteral("WM_TRANSIENT_FOR"), helperWindow), std::vector<WId>{host->window.winId()});
    EXPECT_TRUE(xTool(QStringLiteral("xprop"),
                      {QStringLiteral("-id"), QString::number(helperWindow), QStringLiteral("_NET_WM_WINDOW_TYPE")})
                    .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")));
    ASSERT_TRUE(runUntil([&] { return onScreen(helperWindow) == stage(); }))
        << "helper at " << onScreen(helperWindow).x() << "," << onScreen(helperWindow).y() << " "
        << onScreen(helperWindow).width() << "x" << onScreen(helperWindow).height() << ", stage at " << stage().x()
        << "," << stage().y();
    // Above the app's window in the window manager's stacking order (bottom to top).
    const std::vector<WId> stacking = windowsIn(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    const auto app = std::find(stacking.begin(), stacking.end(), host->window.winId());
    const auto helper = std::find(stacking.begin(), stacking.end(), helperWindow);
    ASSERT_NE(app, stacking.end());
    ASSERT_NE(helper, stacking.end());
    EXPECT_GT(helper - app, 0) << "the helper's window is below the app's";

    // What a person sees on that desktop, once the page is drawn there (the Allow button's colour
    // is on the screen where its element is): build/tests/ui/webview/desktop-consent.png.
    const QRectF web = host->page->where(QStringLiteral("signInWeb"));
    const QStringList box =
        host->page
            ->script(QStringLiteral("(function () { const r = document.getElementById('allow').getBoundingClientRect();"
                                    " return (r.x + 5) + ',' + (r.y + r.height / 2); })()"))
            .toString()
            .split(QLatin1Char(','));
    ASSERT_EQ(box.size(), 2);
    const QPoint allow = (web.topLeft() + QPointF(box[0].toDouble(), box[1].toDouble())).toPoint();
    // "rgb(R, G, B)"
    const QStringList rgb =
        host->page->script(QStringLiteral("getComputedStyle(document.getElementById('allow')).backgroundColor"))
            .toString()
            .remove(QRegularExpression(QStringLiteral("[^0-9,]")))
            .split(QLatin1Char(','));
    ASSERT_GE(rgb.size(), 3);
    const QColor allowColour(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
    QImage desktop;
    EXPECT_TRUE(runUntil([&] {
        desktop = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QColor seen = desktop.pixelColor(allow);
        return std::abs(seen.red() - allowColour.red()) + std::abs(seen.green() - allowColour.green()) +
                   std::abs(seen.blue() - allowColour.blue()) <
               12;
    })) << "the page is not drawn on the desktop: "
        << desktop.pixelColor(allow).name().toStdString() << " at " << allow.x() << "," << allow.y() << ", not "
        << allowColour.name().toStdString();
    EXPECT_TRUE(desktop.save(QStringLiteral(VANTOR_SHOT_DIR "/desktop-consent.png")));
}

TEST_F(DesktopPlacement, TheHelpersWindowFollowsAMoveAndAResizeOfTheApps)
{
    ASSERT_TRUE(runUntil([&] { return onScreen(helperWindow) == stage(); }));
    host->window.setPosition(360, 140);
    ASSERT_TRUE(runUntil([&] { return stage().topLeft() != QPoint(100, 60) && onScreen(helperWindow) == stage(); }))
        << "the helper's window stayed behind";
    // A rotation: the stage changes its shape, the screen tells the view.
    host->resize(800, 480);
    host->view->setViewport({0, 0, 800, 480});
    ASSERT_TRUE(runUntil([&] { return stage().size() == QSize(800, 480) && onScreen(helperWindow) == stage(); }))
        << "the helper's window kept its shape";
}

TEST_F(DesktopPlacement, TheHelpersWindowIsHiddenWithTheAppsAndTheSignInGoesOn)
{
    ASSERT_TRUE(runUntil([&] { return mapped(helperWindow); }));
    host->window.showMinimized();
    ASSERT_TRUE(runUntil([&] { return !mapped(host->window.winId()); }));
    EXPECT_TRUE(runUntil([&] { return !mapped(helperWindow); })) << "the helper's window stayed on the desktop";
    host->window.showNormal();
    host->window.requestActivate();
    ASSERT_TRUE(runUntil([&] { return mapped(host->window.winId()) && mapped(helperWindow); }));
    // Still the same sign-in: the page takes the user's Allow.
    EXPECT_TRUE(host->aborts.empty());
    ASSERT_TRUE(host->page->clickElement(QStringLiteral("allow")));
    EXPECT_TRUE(host->waitForTitleStarting("Success "));
}

class WaylandPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            GTEST_SKIP() << "needs a Wayland compositor (tests/ui/webview/wayland-session.sh)";
        host = std::make_unique<Host>();
        host->open(480, 800);
        host->view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host->waitForTitleStarting("Sign in - ")) << "no consent page";
        ASSERT_TRUE(host->page->elementShown(QStringLiteral("allow")));
    }

    Provider provider;
    std::unique_ptr<Host> host;
};

TEST_F(WaylandPlacement, TheHelpersWindowTakesTheStagesSizeFollowsItAndTakesTheSignIn)
{
    ASSERT_TRUE(runUntil([&] { return host->page->where().size() == QSizeF(480, 800); }));
    // What the helper's window shows there: build/tests/ui/webview/wayland-consent.png.
    EXPECT_EQ(host->page->ask("shot", QStringLiteral(VANTOR_SHOT_DIR "/wayland-consent.png")), QStringLiteral("ok"));
    host->resize(800, 480);
    host->view->setViewport({0, 0, 800, 480});
    ASSERT_TRUE(runUntil([&] { return host->page->where().size() == QSizeF(800, 480); }))
        << "the helper's window kept its shape";
    ASSERT_TRUE(runUntil([&] { return host->page->script(QStringLiteral("window.innerWidth")).toInt() == 800; }));
    ASSERT_TRUE(host->page->clickElement(QStringLiteral("allow")));
    EXPECT_TRUE(host->waitForTitleStarting("Success "));
    EXPECT_TRUE(host->aborts.empty());
}

}  // namespace
}  // namespace vantor::ui::webview::test
