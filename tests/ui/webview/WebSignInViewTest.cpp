// The sign-in view with the real web engine against the local service: the
// page covers the stage, reports its titles, takes a user's Allow or Deny,
// follows the stage, ends on Escape, on its close control and on a page that
// fails to load, goes nowhere but https and loopback http, and leaves nothing
// on disk.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "WebViewTestSupport.h"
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

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

class SignInViewTest : public ::testing::Test {
protected:
    // Opens the view over the whole stage at the provider's consent page.
    void showConsent()
    {
        host.open(480, 800);
        host.view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle)) << "no consent page";
        // The page is drawn and ready for input once its button has a box.
        ASSERT_TRUE(runUntil([&] { return host.onWindow(QStringLiteral("allow")).x() > 0; }));
    }

    Provider provider;
    Host host;
};

TEST_F(SignInViewTest, AllowPressedOnThePageGivesACodeTheProviderExchanges)
{
    showConsent();
    QQuickItem* page = host.view->page();
    ASSERT_NE(page, nullptr);
    // Over the whole stage, above the notice and everything else.
    EXPECT_EQ(sceneRect(page), QRectF(0, 0, 480, 800));
    EXPECT_TRUE(page->isVisible());
    QQuickItem* notice = host.root->findChild<QQuickItem*>(QStringLiteral("tipHeader"));
    const QPointF noticeCentre = notice->mapToScene(QPointF(notice->width() / 2, notice->height() / 2));
    EXPECT_EQ(host.window.contentItem()->childAt(noticeCentre.x(), noticeCentre.y()), host.root.get());
    EXPECT_EQ(host.root->childAt(noticeCentre.x(), noticeCentre.y()), host.host);

    // What the user sees, for a person to look at: build/tests/ui/webview/consent.png.
    QTest::qWait(300);
    host.window.grabWindow().save(QStringLiteral(VANTOR_SHOT_DIR "/consent.png"));

    host.click(host.onWindow(QStringLiteral("allow")));
    ASSERT_TRUE(host.waitForTitleStarting("Success ")) << "the press on Allow reached no answer";
    const std::string answer = host.lastTitleStarting("Success ");
    EXPECT_EQ(titleValue(answer, "state"), kState);
    const std::string code = titleValue(answer, "code");
    ASSERT_FALSE(code.empty()) << answer;

    host.view->dispose();
    EXPECT_EQ(host.view->page(), nullptr);
    ASSERT_TRUE(runUntil([&] { return host.host->childItems().isEmpty(); }));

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
    host.click(host.onWindow(QStringLiteral("deny")));
    ASSERT_TRUE(host.waitForTitleStarting("Denied "));
    EXPECT_EQ(host.lastTitleStarting("Denied "), "Denied error=access_denied&state=" + kState);
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.rfind("Success ", 0) == 0; }));
}

TEST_F(SignInViewTest, EscapeLeavesTheSignIn)
{
    showConsent();
    QTest::keyClick(&host.window, Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts, std::vector<Abort>{Abort::ClosedByUser});
}

TEST_F(SignInViewTest, TheCloseControlOverThePageLeavesTheSignIn)
{
    showConsent();
    QQuickItem* close = host.view->page()->findChild<QQuickItem*>(QStringLiteral("signInClose"));
    ASSERT_NE(close, nullptr);
    const QRectF box = sceneRect(close);
    EXPECT_EQ(box.top(), 0);  // a thin bar at the top of the stage
    EXPECT_EQ(box.right(), 480);
    EXPECT_LE(box.height(), 48);
    host.click(box.center().toPoint());
    ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
    EXPECT_EQ(host.aborts, std::vector<Abort>{Abort::ClosedByUser});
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
}

TEST_F(SignInViewTest, TheViewFollowsTheStageAcrossARotation)
{
    showConsent();
    host.resize(1024, 600);
    host.view->setViewport({0, 0, 1024, 600});
    EXPECT_EQ(sceneRect(host.view->page()), QRectF(0, 0, 1024, 600));
    EXPECT_EQ(sceneRect(host.web()).width(), 1024);
    // The page lays itself out again for the new width.
    ASSERT_TRUE(runUntil([&] { return host.script(QStringLiteral("window.innerWidth")).toInt() == 1024; }));

    // The screen may count the stage in its own units: the view scales them to its host.
    host.view->setUnitScale(2.0);
    host.view->setViewport({0, 0, 512, 300});
    EXPECT_EQ(sceneRect(host.view->page()), QRectF(0, 0, 1024, 600));
}

TEST_F(SignInViewTest, ANoticeOfADisposedPageIsDropped)
{
    showConsent();
    // The user's Allow is on its way when the page goes: its answer must reach nobody.
    host.script(QStringLiteral("setTimeout(() => document.getElementById('allow').click(), 100)"));
    host.view->dispose();
    host.titles.clear();
    // A new sign-in replaces the old page.
    host.open(480, 800);
    host.view->load(provider.authorizationUrl("second", kVerifier));
    ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle));
    QTest::qWait(500);
    ASSERT_EQ(host.host->childItems().size(), 1);
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.rfind("Success ", 0) == 0; }));
    host.script(QStringLiteral("document.getElementById('allow').click()"));
    ASSERT_TRUE(host.waitForTitleStarting("Success "));
    EXPECT_EQ(titleValue(host.lastTitleStarting("Success "), "state"), "second");
    EXPECT_TRUE(host.aborts.empty());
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

// A page that tries to open a window, download a file, or load a local file:
// none of it happens.
TEST(SignInViewPage, OpensNoWindowDownloadsNothingAndReadsNoLocalFile)
{
    qt::test::LoopbackServer server;
    server.server.set_keep_alive_timeout(0);  // the engine keeps its connection; stop without waiting on it
    server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<!DOCTYPE html><html><head><title>page</title></head><body>
            <a id="popup" href="/other" target="_blank">pop-up</a>
            <a id="download" href="/file.bin" download>download</a>
            <img id="local" src="file:///etc/hostname" onload="document.title='local file read'">
            <script>window.open('/other'); document.title = 'ready';</script>
            </body></html>)",
                        "text/html");
    });
    std::atomic<int> downloads{0}, others{0};
    server.server.Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        ++downloads;
        res.set_header("Content-Disposition", "attachment; filename=file.bin");
        res.set_content(std::string(1024, 'x'), "application/octet-stream");
    });
    server.server.Get("/other", [&](const httplib::Request&, httplib::Response& res) {
        ++others;
        res.set_content("<title>other</title>", "text/html");
    });

    Host host;
    const auto windowsBefore = QGuiApplication::topLevelWindows().size();
    host.open(480, 800);
    host.view->load(server.url("/page"));
    ASSERT_TRUE(host.waitForTitleStarting("ready"));
    host.click(host.onWindow(QStringLiteral("popup")));
    host.click(host.onWindow(QStringLiteral("download")));
    host.script(QStringLiteral("document.getElementById('popup').click(); window.open('/other', 'x')"));
    // Give the page time to do what it wants; then look.
    QTest::qWait(1500);
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
    EXPECT_EQ(others.load(), 0) << "a pop-up loaded";
    EXPECT_EQ(host.view->page()->findChildren<QQuickItem*>(QStringLiteral("signInWeb")).size(), 1);
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t == "local file read" || t == "other"; }));
    for (const std::string& file : filesLeftOnDisk()) EXPECT_EQ(file.find("file.bin"), std::string::npos) << file;
    EXPECT_TRUE(host.aborts.empty());
    (void)downloads;
}

// A page that sends the view where the sign-in does not go ends the sign-in, however it tries;
// the engine itself keeps a web page from opening a local file, and the page stays.
struct SentAwayCase {
    const char* name;
    const char* how;  // what the page's script does
    bool ends;        // the sign-in ends; otherwise the engine itself keeps the page where it is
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
        res.set_content("<!DOCTYPE html><title>page</title><script>"
                        "function go() {" +
                            how + "}</script>",
                        "text/html");
    });
    server.server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://192.0.2.1/o/oauth2/auth");
    });
    Host host;
    host.open(480, 800);
    host.view->load(server.url("/page"));
    ASSERT_TRUE(host.waitForTitleStarting("page"));
    host.script(QStringLiteral("go()"));
    if (GetParam().ends) {
        ASSERT_TRUE(runUntil([&] { return !host.aborts.empty(); }));
        EXPECT_EQ(host.aborts.front(), Abort::LoadFailed);
    } else {
        QTest::qWait(500);
        EXPECT_TRUE(host.aborts.empty());
        EXPECT_EQ(host.script(QStringLiteral("location.href")).toString().toStdString(), server.url("/page"));
    }
    EXPECT_FALSE(host.sawTitle([](const std::string& t) { return t.find("hostname") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SentAway,
    ::testing::Values(SentAwayCase{"ServerRedirectToAnotherMachine", "location.href = '/redirect'", true},
                      SentAwayCase{"ScriptToPlainHttpElsewhere", "location.href = 'http://192.0.2.1/'", true},
                      SentAwayCase{"ScriptToAFile", "location.href = 'file:///etc/hostname'", false},
                      SentAwayCase{"FormPostToPlainHttpElsewhere",
                                   "const f = document.createElement('form'); f.method = 'post';"
                                   "f.action = 'http://192.0.2.1/steal'; document.body.appendChild(f); f.submit()",
                                   true}),
    [](const ::testing::TestParamInfo<SentAwayCase>& param) { return std::string(param.param.name); });

// After a whole sign-in, nothing of the session is on disk: no cookies, no cache, no storage.
TEST(SignInViewDisk, NothingOfTheSessionIsLeftOnDisk)
{
    Provider provider;
    {
        Host host;
        host.open(480, 800);
        host.view->load(provider.authorizationUrl(kState, kVerifier));
        ASSERT_TRUE(host.waitForTitleStarting(kConsentTitle));
        host.script(QStringLiteral("localStorage.setItem('k', 'v'); document.cookie = 'c=1; max-age=3600';"
                                   "document.getElementById('allow').click()"));
        ASSERT_TRUE(host.waitForTitleStarting("Success "));
        host.view->dispose();
        ASSERT_TRUE(runUntil([&] { return host.host->childItems().isEmpty(); }));
        QTest::qWait(1000);  // let the engine write whatever it would write
    }
    std::vector<std::string> files;
    std::string listing;
    for (const auto& f : filesLeftOnDisk()) {
        // Qt's compiled copy of the test host's own QML holds nothing of the session.
        if (f.find("/qmlcache/") != std::string::npos) continue;
        files.push_back(f);
        listing += f + "\n";
    }
    EXPECT_TRUE(files.empty()) << listing;
}

}  // namespace
}  // namespace vantor::ui::webview::test
