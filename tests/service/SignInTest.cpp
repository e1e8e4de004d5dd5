// The sign-in pages as the app's web view sees them, and the in-process consent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>

#include "Harness.h"

namespace vantor::service::test {
namespace {

// Follows the sign-in from the authorization page to usable tokens, and then checks how a Service
// starts and stops. The harness opens an authorization address and allows or denies it; the
// outcome arrives in the page title, from which the code is taken and exchanged for tokens. The
// in-process consent call must give the same titles without the pages. The lifecycle tests at the
// end probe the port with plain sockets, to see when it is served, refused and free again.
TEST(SignIn, AllowShowsStateAndCodeInTheTitleAndTheCodeBuysTokens)
{
    Harness h;
    // The client already knows the host, so only the path and query of the absolute address are
    // passed to it.
    auto page = h.http().Get(h.authorizationUrl().substr(h.service().baseUrl().size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Alex Morgan"), std::string::npos);
    EXPECT_NE(page->body.find("Vantor+"), std::string::npos);
    EXPECT_NE(page->body.find("id=\"allow\""), std::string::npos);
    EXPECT_NE(page->body.find("id=\"deny\""), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);

    const Decision d = h.decide(h.authorizationUrl(), true);
    ASSERT_EQ(d.status, 200);
    // "Success state=<state>&code=<code>", each value percent-encoded once.
    ASSERT_EQ(d.title.rfind("Success state=st-42%2Fx%20y&code=4%2F", 0), 0u) << d.title;
    const std::string code = Harness::codeOf(d.title);
    EXPECT_EQ(code.rfind("4/", 0), 0u);
    EXPECT_NE(d.body.find(code), std::string::npos) << "the code is shown for copying";

    auto reply = h.token(h.exchangeForm(code));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(reply->get_header_value("Pragma"), "no-cache");
    const auto json = nlohmann::json::parse(reply->body);
    EXPECT_EQ(json.at("token_type"), "Bearer");
    EXPECT_EQ(json.at("expires_in"), 3600);
    EXPECT_FALSE(json.at("access_token").get<std::string>().empty());
    EXPECT_FALSE(json.at("refresh_token").get<std::string>().empty());
    // The token counts as good only once the feed accepts it, so this closes the whole chain from
    // consent to data.
    EXPECT_EQ(h.people(json.at("access_token"))->status, 200);
}

TEST(SignIn, WithoutStateTheTitleIsSuccessCode)
{
    Harness h;
    const Decision d = h.decide(h.authorizationUrl({{"state", ""}}), true);
    ASSERT_EQ(d.title.rfind("Success code=4%2F", 0), 0u) << d.title;
    // An empty state leaves no field in the title at all, rather than a field without a value.
    EXPECT_EQ(titleFields(d.title).count("state"), 0u);
}

TEST(SignIn, DenyIssuesNoCode)
{
    Harness h;
    const Decision withState = h.decide(h.authorizationUrl(), false);
    EXPECT_EQ(withState.title, "Denied error=access_denied&state=st-42%2Fx%20y");
    // Codes begin with "4/", so a body without these two characters shows no code.
    EXPECT_EQ(withState.body.find("4/"), std::string::npos);
    EXPECT_EQ(h.decide(h.authorizationUrl({{"state", ""}}), false).title, "Denied error=access_denied");
}

TEST(SignIn, UnknownParametersAreIgnored)
{
    Harness h;
    const Decision d = h.decide(h.authorizationUrl({{"access_type", "offline"},
                                                    {"prompt", "consent"},
                                                    {"login_hint", "a@b.c"},
                                                    {"include_granted_scopes", "true"}}),
                                true);
    EXPECT_EQ(d.title.rfind("Success ", 0), 0u) << d.title;
}

TEST(SignIn, BadRequestsShowAnErrorPageAndIssueNoCode)
{
    struct Case {
        const char* what;
        // Changes to an otherwise good authorization request, so each refusal can be put down to
        // the parameter named in the case.
        std::map<std::string, std::string> changes;
        int status;
        const char* error;
    };
    // An unknown client is the one case answered with 401; a missing one is merely an incomplete
    // request. A single foreign scope spoils the whole request, even beside the login scope, and
    // PKCE is required with its method named, since leaving the method out does not fall back to a
    // default.
    const Case cases[] = {
        {"unknown client",
         {{"client_id", "999999999999-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.apps.googleusercontent.com"}},
         401,
         "invalid_client"},
        {"no client", {{"client_id", ""}}, 400, "invalid_request"},
        {"wrong redirect", {{"redirect_uri", "http://127.0.0.1:9/cb"}}, 400, "redirect_uri_mismatch"},
        {"no redirect", {{"redirect_uri", ""}}, 400, "redirect_uri_mismatch"},
        {"implicit grant", {{"response_type", "token"}}, 400, "unsupported_response_type"},
        {"no scope", {{"scope", ""}}, 400, "invalid_request"},
        {"foreign scope", {{"scope", std::string(kLoginScope) + " https://mail.example/all"}}, 400, "invalid_scope"},
        {"no PKCE", {{"code_challenge", ""}, {"code_challenge_method", ""}}, 400, "invalid_request"},
        {"plain PKCE", {{"code_challenge_method", "plain"}}, 400, "invalid_request"},
        {"PKCE method missing", {{"code_challenge_method", ""}}, 400, "invalid_request"},
        {"short challenge", {{"code_challenge", "abc"}}, 400, "invalid_request"},
    };
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = h.authorizationUrl(c.changes);
        // Allow is chosen every time, so a request that got through by mistake would show up as a
        // success title.
        const Decision d = h.decide(url, true);
        EXPECT_EQ(d.status, c.status);
        const std::string title = "Error " + std::to_string(c.status) + ": " + c.error;
        EXPECT_EQ(d.title, title);
        EXPECT_EQ(d.body.find("name=\"request\""), std::string::npos) << "no consent form";
        // The in-process path has to refuse the same requests with the same title as the page.
        EXPECT_EQ(h.service().consent(url, true), title);
    }
}

TEST(SignIn, ApprovalNeedsALiveSingleUseReference)
{
    Harness h;
    auto page = h.http().Get(h.authorizationUrl().substr(h.service().baseUrl().size()));
    ASSERT_TRUE(page);
    const std::size_t at = page->body.find("name=\"request\" value=\"");
    ASSERT_NE(at, std::string::npos);
    // The value runs from just behind the marker to the next double quote. It ties the approval to
    // the page that was shown.
    const std::size_t start = at + std::strlen("name=\"request\" value=\"");
    const std::string reference = page->body.substr(start, page->body.find('"', start) - start);

    // An invented reference is refused and must not use up the real one, which is approved next.
    auto forged = h.approve("made-up", "allow");
    EXPECT_EQ(forged->status, 400);
    auto first = h.approve(reference, "allow");
    EXPECT_EQ(first->status, 200);
    // The first approval used up the reference, so sending the same form again yields no second
    // code.
    auto again = h.approve(reference, "allow");
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(again->body.find("Success"), std::string::npos);
}

TEST(SignIn, InProcessConsentGivesThePagesTitles)
{
    Harness h;
    const std::string allowed = h.service().consent(h.authorizationUrl(), true);
    ASSERT_EQ(allowed.rfind("Success state=st-42%2Fx%20y&code=", 0), 0u) << allowed;
    // A code obtained without any page must be as good at the token endpoint as one read from a
    // title.
    auto reply = h.token(h.exchangeForm(Harness::codeOf(allowed)));
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(h.service().consent(h.authorizationUrl(), false), "Denied error=access_denied&state=st-42%2Fx%20y");
}

TEST(SignIn, AppConfigPointsAtThisService)
{
    Harness h;
    const auto config = h.service().appConfig();
    const std::string base = h.service().baseUrl();
    // The sign-in address ends in a key of this start: 256 random bits, base64url.
    ASSERT_EQ(config.size(), 8u);
    const std::string prefix = base + "/o/oauth2/auth/";
    ASSERT_EQ(config[2].second.rfind(prefix, 0), 0u) << config[2].second;
    EXPECT_TRUE(std::regex_match(config[2].second.substr(prefix.size()), std::regex("[A-Za-z0-9_-]{43}")));
    // The sign-in address ends in a random key, so it cannot be written out here and is taken from
    // the configuration itself, after its form was checked above. The order of the entries is part
    // of the comparison.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"APP_ID", kDefaultClientId},   {"APP_SECRET", kDefaultClientSecret},
        {"AUTH_URL", config[2].second}, {"TOKEN_URL", base + "/o/oauth2/token"},
        {"LOGIN_SCOPE", kLoginScope},   {"PEOPLE_URL", base + "/plus/v1/people/me/people/visible"},
        {"MAKER_URL", base + "/about"}, {"TIPS_URL", base + "/tips"}};
    EXPECT_EQ(config, expected);
    EXPECT_EQ(h.http().Get("/about")->status, 200);
    EXPECT_EQ(h.http().Get("/tips")->status, 200);

    TempDir dir;
    h.service().writeAppConfig(dir.path / "app.ini");
    std::ifstream in(dir.path / "app.ini");
    std::string line, text;
    while (std::getline(in, line)) text += line + "\n";
    // The file has one KEY=value line per entry, in the order of the list.
    EXPECT_EQ(text.rfind("APP_ID=" + std::string(kDefaultClientId) + "\nAPP_SECRET=", 0), 0u) << text;
    EXPECT_NE(text.find("\nTIPS_URL=" + base + "/tips\n"), std::string::npos);
    // The file holds the client secret, so the permissions must be exactly read and write for the
    // owner; any bit for the group or others fails the comparison.
    EXPECT_EQ(std::filesystem::status(dir.path / "app.ini").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SignIn, DefaultClientHasTheDocumentedForm)
{
    const std::string id = kDefaultClientId;
    // regex_match has to cover the whole string, so extra characters at either end would fail too.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9]{12}-[a-z0-9]{32}\\.apps\\.googleusercontent\\.com")));
    EXPECT_TRUE(std::regex_match(std::string(kDefaultClientSecret), std::regex("[A-Za-z0-9]{24}")));
}

}  // namespace
}  // namespace vantor::service::test

namespace vantor::service::test {
namespace {

TEST(Lifecycle, APortInUseIsNotShared)
{
    Harness first;
    Options o;
    o.port = first.service().port();
    // Making the object does not claim the port; that happens in start, which must throw and leave
    // the service not running.
    Service second(o);
    EXPECT_THROW(second.start(), std::runtime_error);
    EXPECT_FALSE(second.running());
    // The failed attempt must not disturb the service that holds the port.
    EXPECT_EQ(first.http().Get("/about")->status, 200);
}

// Tells whether anything listens on the loopback port. The kernel completes the handshake by
// itself, so true does not mean that an accept loop is already running.
bool connects(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// What a restart needs: the port can be listened on again at once.
bool bindable(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Allows binding while old connections to the port linger in TIME_WAIT. On Linux it does not
    // allow sharing with a socket that still listens, so a success does mean that the listener is
    // gone.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
}

// The accept loop starts on its own threads; a stop that comes before they run must still end
// it, and after a stop nothing answers on the port, which is free again.
TEST(Lifecycle, AStopRightAfterStartEndsTheService)
{
    // The outcome depends on how the threads are scheduled, so a single round could pass by luck;
    // each round uses a new service.
    for (int round = 0; round < 20; ++round) {
        Service service;
        service.start();
        // Noted while the service runs, because the checks after the stop need the number.
        const std::uint16_t port = service.port();
        // The port must already be listening when start returns, with no waiting or retrying by
        // the caller.
        EXPECT_TRUE(connects(port));
        service.stop();
        EXPECT_FALSE(connects(port)) << "round " << round;
        EXPECT_TRUE(bindable(port)) << "round " << round;
    }
}

// A client in the middle of a kept-alive connection is cut off by the stop, not waited for.
TEST(Lifecycle, AStopEndsOpenConnections)
{
    Harness h;
    ASSERT_EQ(h.http().Get("/about")->status, 200);  // the connection stays open
    const std::uint16_t port = h.service().port();
    h.service().stop();
    EXPECT_FALSE(connects(port));
    // The result itself is empty: there is no reply at all, as opposed to a reply with an error
    // status.
    EXPECT_FALSE(h.http().Get("/about"));
    EXPECT_TRUE(bindable(port));
}

}  // namespace
}  // namespace vantor::service::test
