// The sign-in view with the real sign-in helper and its web engine against the
// local service: the helper's window covers the app's stage, reports its
// titles, takes a user's Allow or Deny, follows the stage, ends on Escape, on
// its close control and on a page that fails to load, goes nowhere but https
// and loopback http, has no WebRTC, ends with every way the sign-in ends
// (a crash and a kill too) and leaves nothing on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "LoopbackServer.h"
#include "WebViewTestSupport.h"
#include "ui/webview/SignInProtocol.h"
#include "ui/webview/EngineNoise.h"
#include "qt/QtHttp.h"

namespace vantor::ui::webview::test {
namespace {

using Abort = platform::SignInView::Abort;

constexpr const char* kConsentTitle = "Sign in - ";
const std::string kState = "web-view-test-state-0123456789";
const std::string kVerifier = "web-view-test-verifier-0123456789abcdefghijklmnopq";

std::string titleValue(const std::string& title, const std::string& key)
{
    const auto at = title.find(key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 1;
    return account::percentDecode(title.substr(start, title.find('&', start) - start)).value_or("");
}

class SignInViewTest : public ::testing::Test {
protected:
    // Opens the view over the whole stage at the provider's consent page.
    void showConsent()
    {
        host.open(480, 800);
        host.view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle)) << "no consent page";
        ASSERT_TRUE(host.page->elementShown(QStringLiteral("allow")));
    }

    Provider provider;
    Host host;
};

TEST_F(SignInViewTest, AllowPressedOnThePageGivesACodeTheProviderExchanges)
{
    showConsent();
    // The helper's window covers the app's stage on the desktop, and the app has no page in it.
    EXPECT_EQ(host.page->where(), host.stage());
    EXPECT_TRUE(host.host->childItems().isEmpty());

    // What the user sees, for a person to look at: build/tests/ui/webview/consent.png.
    ASSERT_TRUE(
        host.page->screenshot(host.window, host.window.grabWindow(), QStringLiteral(VANTOR_SHOT_DIR "/consent.png")));

    ASSERT_TRUE(host.page->clickElement(QStringLiteral("allow")));
    ASSERT_TRUE(host.waitForTitleStarting("Success ")) << "the press on Allow reached no answer";
    const std::string answer = host.lastTitleStarting("Success ");
    EXPECT_EQ(titleValue(answer, "state"), kState);
    const std::string code = titleValue(answer, "code");
    ASSERT_FALSE(code.empty()) << answer;

    host.view->dispose();
    EXPECT_EQ(host.view->helperPid(), 0);
    EXPECT_TRUE(host.helperGone()) << "the helper stayed after the sign-in";

    // The code is one the provider takes at its token endpoint, as the sign-in sends it.
    qt::QtHttp http;
    platform::HttpRequest exchange;
    exchange.method = platform::HttpRequest::Method::PostForm;
    exchange.url = provider.config.at("TOKEN_URL");
    exchange.form = {{"grant_type", "authorization_code"},
                     {"code", code},
                     {"client_id", provider.config.at("APP_ID")},
                     {"client_secret", provider.config.at("APP_SECRET")},
                     {"redirect_uri", core::APP_URL},
                     {"code_verifier", kVerifier}};
    std::optional<platform::HttpResponse> reply;
    http.send(exchange, [&](platform::HttpResponse r) { reply = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_NE(reply->body.find("\"refresh_token\""), std::string::npos) << reply->body;
    EXPECT_TRUE(host.aborts.empty());
}

TEST_F(SignInViewTest, DenyPressedOnThePageIsReportedInTheTitle)
{
    showConsent();
    ASSERT_TRUE(host.page->clickElement(QStringLiteral("deny")));
    ASSERT_TRUE(host.waitForTitleStarting("Denied "));
    EXPECT_EQ(host.lastTitleStarting("Denied "), "Denied error=access_denied&state=" + kState);
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.rfind("Success ", 0) == 0; }));
}

// The ways the helper ends the sign-in by itself, each with its notice, and the helper gone.
struct EndCase {
    const char* name;
    std::function<void(Host&)> act;
    Abort abort;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelperEnds : public SignInViewTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HelperEnds, TheSignInWithItsNotice)
{
    showConsent();
    GetParam().act(host);
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts, std::vector<Abort>{GetParam().abort});
    EXPECT_TRUE(host.helperGone());
    // The sign-in can start again, with a new helper.
    host.view->dispose();
    showConsent();
    EXPECT_EQ(host.aborts.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HelperEnds,
    ::testing::Values(EndCase{"Escape", [](Host& h) { h.page->key(QStringLiteral("Escape")); }, Abort::ClosedByUser},
                      EndCase{"CloseControl",
                              [](Host& h) { ASSERT_TRUE(h.page->clickItem(QStringLiteral("signInClose"))); },
                              Abort::ClosedByUser},
                      EndCase{"Crash", [](Host& h) { ASSERT_TRUE(h.page->signal(SIGSEGV)); }, Abort::ViewFailed},
                      EndCase{"Kill", [](Host& h) { ASSERT_TRUE(h.page->signal(SIGKILL)); }, Abort::ViewFailed}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST_F(SignInViewTest, TheCloseControlSitsInAThinBarAtTheTopOfTheStage)
{
    showConsent();
    const QRectF box = host.page->where(QStringLiteral("signInClose"));
    const QRectF stage = host.stage();
    EXPECT_EQ(box.top(), stage.top());
    EXPECT_EQ(box.right(), stage.right());
    EXPECT_LE(box.height(), 48);
    EXPECT_GT(box.height(), 0);
}

TEST_F(SignInViewTest, APageThatFailsToLoadEndsTheSignIn)
{
    // A loopback port that nobody listens on any more.
    std::string gone;
    {
        service::Service briefly;
        briefly.start();
        gone = briefly.baseUrl() + "/o/oauth2/auth?response_type=code";
    }
    host.open(480, 800);
    host.view->load(gone);
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts, std::vector<Abort>{Abort::LoadFailed});
    EXPECT_TRUE(host.helperGone());
}

TEST_F(SignInViewTest, TheViewFollowsTheStageAcrossARotationAndAMove)
{
    showConsent();
    host.resize(1024, 600);
    host.view->setViewport({0, 0, 1024, 600});
    ASSERT_TRUE(runUntil([&] { return host.page->where() == host.stage(); })) << "the window kept its place";
    // The page lays itself out again for the new width.
    ASSERT_TRUE(runUntil([&] { return host.page->script(QStringLiteral("window.innerWidth")).toInt() == 1024; }));

    // The screen may count the stage in its own units: the view scales them to its host.
    host.view->setUnitScale(2.0);
    host.view->setViewport({0, 0, 256, 150});
    ASSERT_TRUE(runUntil([&] { return host.page->where().size() == QSizeF(512, 300); }));

    // The app's window moves on the desktop: the helper's window goes with it.
    host.view->setViewport({0, 0, 512, 300});
    host.window.setPosition(300, 200);
    ASSERT_TRUE(runUntil([&] { return host.page->where() == host.stage(); })) << "the window stayed behind";
}

TEST_F(SignInViewTest, ANoticeOfADisposedPageIsDropped)
{
    showConsent();
    // The user's Allow is on its way when the page goes: its answer must reach nobody.
    ASSERT_TRUE(host.page->script(QStringLiteral("document.getElementById('allow').click(); true")).toBool());
    host.view->dispose();
    const std::int64_t first = host.helper;
    host.titles.clear();
    // A new sign-in replaces the old one; the old helper is gone and can say nothing more.
    host.open(480, 800);
    host.view->load(provider.authorizationUrl("second", kVerifier));
    ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle));
    ASSERT_TRUE(runUntil([&] { return !processAlive(first); }));
    ASSERT_TRUE(host.page->elementShown(QStringLiteral("allow")));
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.rfind("Success ", 0) == 0; }));
    ASSERT_TRUE(host.page->clickElement(QStringLiteral("allow")));
    ASSERT_TRUE(host.waitForTitleStarting("Success "));
    EXPECT_EQ(titleValue(host.lastTitleStarting("Success "), "state"), "second");
    EXPECT_TRUE(host.aborts.empty());
}

// The app that started the helper dies without a word: the helper notices and ends.
TEST(SignInHelper, EndsWhenTheAppDies)
{
    // A stand-in app: a shell that starts the helper with its input kept open by a `cat`
    // of the test's own, then is killed.
    QProcess app;
    app.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("exec 3<&0; cat <&3 | \"$0\" & echo \"helper $!\"; wait"),
               QStringLiteral(VANTOR_SIGNIN_EXE)});
    ASSERT_TRUE(app.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(runUntil([&] {
        said += app.readAllStandardOutput();
        return said.contains("vantor-signin 1\n") && said.contains("helper ");
    })) << said.toStdString();
    const qsizetype at = said.indexOf("helper ") + 7;
    const std::int64_t helper = said.mid(at, said.indexOf('\n', at) - at).toLongLong();
    ASSERT_TRUE(processAlive(helper));
    ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
    EXPECT_TRUE(runUntil([&] { return !processAlive(helper); })) << "the helper outlived the app";
    app.closeWriteChannel();  // and the `cat` ends with its input
    app.waitForFinished();
}

// The sign-in helper on its own, driven over its pipe as the app drives it.
struct BareHelper {
    QProcess process;
    QByteArray said;  // its standard output so far

    BareHelper() { process.start(QStringLiteral(VANTOR_SIGNIN_EXE), {}); }

    bool saw(const QByteArray& line)
    {
        return runUntil([&] {
            said += process.readAllStandardOutput();
            return said.contains(line);
        });
    }

    // Started, greeted, and showing the page at `url` (whose title is "page") in its window.
    bool showsPage(const std::string& url)
    {
        if (!process.waitForStarted() || !saw("vantor-signin 1\n")) return false;
        process.write(protocol::encode("place", QStringLiteral("0 0 400 600")));
        process.write(protocol::encode("load", QString::fromStdString(url)));
        return saw("title page\n");
    }
};

// What the helper writes to its standard error (the app's): no account of the engine's start, no
// known harmless warning of Qt 6.4, no line of Chromium's about a page cut short when the
// sign-in ends because the page went elsewhere.
TEST(SignInHelper, ItsStandardErrorHoldsOnlyWhatAPersonShouldRead)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);
    server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>page</title>", "text/html");
    });
    server.server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://192.0.2.1/o/oauth2/auth");
    });
    BareHelper helper;
    ASSERT_TRUE(helper.showsPage(server.url("/page"))) << helper.said.toStdString();
    QByteArray errors = helper.process.readAllStandardError();
    // Sent to another machine: the sign-in ends while the engine is on its way there.
    helper.process.write(protocol::encode("load", QString::fromStdString(server.url("/redirect"))));
    ASSERT_TRUE(helper.saw("ended failed\n")) << helper.said.toStdString();
    ASSERT_TRUE(runUntil([&] { return helper.process.state() == QProcess::NotRunning; }));
    errors += helper.process.readAllStandardError();
    std::vector<const char*> noise{"qt.webenginecontext",          "Init Parameters",
                                   "Sandboxing disabled",          "neither a QObject",
                                   "WebEngineContext used before", "No suitable graphics backend"};
    // As root (tests, CI) the engine runs without a zygote, whose fork cut short was the ERROR
    // line; a user's sandboxed engine keeps its zygote.
    if (::geteuid() == 0) noise.push_back(":ERROR:");
    for (const char* line : noise) EXPECT_FALSE(errors.contains(line)) << line << " in:\n" << errors.toStdString();
}

// The app ends the sign-in while the helper's window shows (a quit, or the app's end of the pipe
// closed): the helper's window goes with its page and the helper exits cleanly, not with a signal
// (a desktop's crash reporter would show a crash at every sign-in).
TEST(SignInHelper, EndsCleanlyWhenTheAppEndsTheSignInWithItsWindowShown)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);
    server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>page</title>", "text/html");
    });
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "input closed");
        BareHelper helper;
        ASSERT_TRUE(helper.showsPage(server.url("/page"))) << helper.said.toStdString();
        if (quit)
            helper.process.write(protocol::encode("quit", QString()));
        else
            helper.process.closeWriteChannel();
        ASSERT_TRUE(runUntil([&] { return helper.process.state() == QProcess::NotRunning; })) << "the helper stayed";
        EXPECT_EQ(helper.process.exitStatus(), QProcess::NormalExit)
            << helper.process.readAllStandardError().toStdString();
        EXPECT_EQ(helper.process.exitCode(), 0);
    }
}

// Only the known lines are left out: the same words at another level, in another category, on a
// display with OpenGL, or any other warning of the engine's, still reach the app.
TEST(SignInHelper, LeavesOutOnlyTheKnownLines)
{
    const QString offscreen = QStringLiteral("offscreen");
    const QString xcb = QStringLiteral("xcb");
    const QString qmlType = QStringLiteral(
        "QWebEngineLoadingInfo is neither a QObject, nor default- and copy-constructible. You should not use it as a "
        "QML type.");
    const QString noGl =
        QStringLiteral("WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation failed.");
    const struct {
        QtMsgType type;
        const char* category;
        QString message;
        QString platform;
        bool left;
    } cases[] = {
        {QtWarningMsg, "default", qmlType, xcb, true},
        {QtWarningMsg, "default", noGl, offscreen, true},
        {QtWarningMsg, "default", QStringLiteral("No suitable graphics backend found\n"), offscreen, true},
        {QtWarningMsg, "default", noGl, xcb, false},  // a desktop without OpenGL is worth telling
        {QtWarningMsg, "default", QStringLiteral("No suitable graphics backend found"), xcb, false},
        {QtCriticalMsg, "default", qmlType, xcb, false},
        {QtWarningMsg, "qml", qmlType, xcb, false},
        {QtWarningMsg, "default", QStringLiteral("QWebEngineProfile could not create its storage"), xcb, false},
        {QtWarningMsg, "default", QStringLiteral("sign-in page: WebRTC could not be taken from the page"), offscreen,
         false},
        {QtFatalMsg, "default", noGl, offscreen, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isKnownEngineNoise(c.type, c.category, c.message, c.platform), c.left)
            << c.category << " " << c.type << " " << c.message.toStdString() << " on " << c.platform.toStdString();
}

struct RefusedCase {
    const char* name;
    std::function<std::string(const Provider&)> address;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedAddress : public ::testing::TestWithParam<RefusedCase> {};

// The view refuses to show what is not https or loopback http: the sign-in ends
// as a page that failed to load, and nothing of the page reaches the titles.
TEST_P(RefusedAddress, EndsTheSignInWithoutShowingIt)
{
    Provider provider;
    Host host;
    host.open(480, 800);
    host.view->load(GetParam().address(provider));
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts.front(), Abort::LoadFailed);
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.find("Success") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, RefusedAddress,
    ::testing::Values(
        RefusedCase{"File", [](const Provider&) { return std::string("file://") + VANTOR_SUCCESS_PAGE; }},
        RefusedCase{"HttpOnAnotherMachine",
                    [](const Provider&) { return std::string("http://192.0.2.1/o/oauth2/auth"); }},
        RefusedCase{"CustomScheme", [](const Provider&) { return std::string("vantor://signin?code=1"); }},
        RefusedCase{"Data",
                    [](const Provider&) { return std::string("data:text/html,<title>Success code=1</title>"); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

// A page that tries to open a window or download a file: the helper refuses each (its sign that
// the page asked), and none of it happens.
TEST(SignInViewPage, OpensNoWindowAndDownloadsNothing)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);  // the engine keeps its connection; stop without waiting on it
    server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<!DOCTYPE html><html><head><title>page</title></head><body>
            <a id="popup" href="/other" target="_blank">pop-up</a>
            <a id="download" href="/file.bin" download>download</a>
            <script>window.open('/other'); document.title = 'ready';</script>
            </body></html>)",
                        "text/html");
    });
    server.server.Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=file.bin");
        res.set_content(std::string(1024, 'x'), "application/octet-stream");
    });
    std::atomic<int> others{0};
    server.server.Get("/other", [&](const httplib::Request&, httplib::Response& res) {
        ++others;
        res.set_content("<title>other</title>", "text/html");
    });

    Host host;
    host.open(480, 800);
    host.view->load(server.url("/page"));
    ASSERT_TRUE(host.waitForTitleStarting("ready"));
    ASSERT_TRUE(host.page->elementShown(QStringLiteral("download")));
    auto refusals = [&](const char* what) {
        int n = 0;
        for (const auto& [word, argument] : host.page->lines)
            if (word == "refused" && argument == QLatin1String(what)) ++n;
        return n;
    };
    host.page->lines.clear();
    ASSERT_TRUE(host.page->clickElement(QStringLiteral("popup")));
    ASSERT_TRUE(runUntil([&] { return refusals("window") >= 1; })) << "the click asked for no window";
    ASSERT_TRUE(host.page->clickElement(QStringLiteral("download")));
    ASSERT_TRUE(runUntil([&] { return refusals("download") >= 1; })) << "the click asked for no download";
    host.page->lines.clear();
    host.page->script(QStringLiteral("window.open('/other', 'x')"));
    ASSERT_TRUE(runUntil([&] { return refusals("window") >= 1; }));
    EXPECT_EQ(others.load(), 0) << "a pop-up loaded";
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t == "other"; }));
    for (const std::string& file : filesLeftOnDisk()) EXPECT_EQ(file.find("file.bin"), std::string::npos) << file;
    EXPECT_TRUE(host.aborts.empty());
    host.view->dispose();
    ASSERT_TRUE(host.helperGone());
    // The engine writes a refused download's first bytes into a file of its own before the
    // refusal reaches it: that file must not outlive the helper either.
    for (const std::string& file : filesLeftOnDisk()) EXPECT_EQ(file.find(".org.chromium."), std::string::npos) << file;
}

// The page has no WebRTC, in its own frame nor in a frame it makes.
TEST(SignInViewPage, HasNoWebRtc)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);
    server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<!DOCTYPE html><title>page</title><iframe id="inner" src="/inner"></iframe>)", "text/html");
    });
    server.server.Get("/inner", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>inner</title>", "text/html");
    });
    Host host;
    host.open(480, 800);
    host.view->load(server.url("/page"));
    ASSERT_TRUE(host.waitForTitleStarting("page"));
    const QString probe = QStringLiteral(
        "(function (w) { let made = 'none'; try { new w.RTCPeerConnection(); made = 'made' } catch (e) {}"
        " return typeof w.RTCPeerConnection + ' ' + typeof w.webkitRTCPeerConnection + ' ' + made })");
    EXPECT_EQ(host.page->script(probe + QStringLiteral("(window)")).toString(),
              QStringLiteral("undefined undefined none"));
    ASSERT_TRUE(runUntil([&] {
        return host.page->script(QStringLiteral("document.getElementById('inner').contentDocument.title")).toString() ==
               QStringLiteral("inner");
    }));
    EXPECT_EQ(host.page->script(probe + QStringLiteral("(document.getElementById('inner').contentWindow)")).toString(),
              QStringLiteral("undefined undefined none"));
}

// A page that sends the view where the sign-in does not go, or reaches for a local file, ends the
// sign-in, however it tries.
struct SentAwayCase {
    const char* name;
    const char* how;  // what the page's script does
};

void PrintTo(const SentAwayCase& c, std::ostream* os)
{
    *os << c.name;
}

class SentAway : public ::testing::TestWithParam<SentAwayCase> {};

TEST_P(SentAway, EndsTheSignIn)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);  // the engine keeps its connection; stop without waiting on it
    const std::string how = GetParam().how;
    server.server.Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        // The title comes after the script, so a page that shows it has its go() defined.
        res.set_content("<!DOCTYPE html><script>function go() {" + how + "}</script><title>page</title>", "text/html");
    });
    server.server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://192.0.2.1/o/oauth2/auth");
    });
    Host host;
    host.open(480, 800);
    host.view->load(server.url("/page"));
    ASSERT_TRUE(host.waitForTitleStarting("page"));
    // The page may still be parsed: its script reaches only for what exists by then (the root
    // element, not always the body).
    host.page->script(QStringLiteral("go()"));
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts.front(), Abort::LoadFailed);
    EXPECT_TRUE(host.helperGone());
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.find("hostname") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SentAway,
    ::testing::Values(SentAwayCase{"ServerRedirectToAnotherMachine", "location.href = '/redirect'"},
                      SentAwayCase{"ScriptToPlainHttpElsewhere", "location.href = 'http://192.0.2.1/'"},
                      SentAwayCase{"ScriptToAFile", "location.href = 'file:///etc/hostname'"},
                      SentAwayCase{"ImageOfAFile", "const i = new Image(); i.onload = () => document.title ="
                                                   " 'hostname read'; i.src = 'file:///etc/hostname'"},
                      SentAwayCase{"FormPostToPlainHttpElsewhere",
                                   "const f = document.createElement('form'); f.method = 'post';"
                                   "f.action = 'http://192.0.2.1/steal'; document.documentElement.appendChild(f);"
                                   "f.submit()"}),
    [](const ::testing::TestParamInfo<SentAwayCase>& param) { return std::string(param.param.name); });

// After a whole sign-in, nothing of the session is on disk: no cookies, no cache, no storage.
TEST(SignInViewDisk, NothingOfTheSessionIsLeftOnDisk)
{
    // Run whole, the program's earlier cases share these folders: what they left is theirs.
    const std::vector<std::string> before = filesLeftOnDisk();
    Provider provider;
    {
        Host host;
        host.open(480, 800);
        host.view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle));
        host.page->script(QStringLiteral("localStorage.setItem('k', 'v'); document.cookie = 'c=1; max-age=3600';"
                                         "document.getElementById('allow').click()"));
        ASSERT_TRUE(host.waitForTitleStarting("Success "));
        host.view->dispose();
        // The helper and its engine have ended: whatever they would write is written.
        ASSERT_TRUE(host.helperGone());
    }
    std::vector<std::string> files;
    std::string listing;
    for (const auto& f : filesLeftOnDisk()) {
        // Qt's compiled copy of the test host's own QML holds nothing of the session.
        if (f.find("/qmlcache/") != std::string::npos) continue;
        if (std::find(before.begin(), before.end(), f) != before.end()) continue;
        files.push_back(f);
        listing += f + "\n";
    }
    EXPECT_TRUE(files.empty()) << listing;
}

}  // namespace
}  // namespace vantor::ui::webview::test
