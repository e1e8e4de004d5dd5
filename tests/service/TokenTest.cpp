// The token endpoint: the code exchange, client authentication, refresh, rotation and the state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>
#include <sstream>

#include "oauth/Authority.h"
#include "base/Crypto.h"
#include "Harness.h"
#include "http/Url.h"

namespace vantor::service::test {
namespace {

// Checks how the service turns authorization codes and refresh tokens into access tokens, and when
// it must refuse. The usual path is that freshCode approves a sign-in and yields a code,
// exchangeForm wraps it in a form, with alters one field, the harness posts it, and bodyOf parses
// the JSON reply for tokens or an error name. Codes and grants live in the service behind a
// Harness, so a test starts its own and shares state with another only by giving both the same
// state file. Order matters within a test: a code is spent by its first exchange, and replaying it
// ends the grant. Expiry is tested by moving the harness's clock, not by waiting.
nlohmann::json bodyOf(const Result& r)
{
    return nlohmann::json::parse(r->body);
}

// Builds the Authorization header value by hand: every three bytes of "id:secret" become four
// base64 characters. For example "a:b" is 0x613A62, which splits into the 6-bit values 24, 19, 41
// and 34 and gives "YTpi".
std::string basic(const std::string& id, const std::string& secret)
{
    // RFC 6749 section 2.3.1: id and secret are form-encoded before the base64 step.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = id + ":" + secret;
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // The casts keep a byte above 127 from becoming negative, which would set wrong high bits
        // in the combined value.
        const unsigned char a = static_cast<unsigned char>(in[i]);
        const unsigned char b = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
        const unsigned char c = i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0;
        const unsigned v = (a << 16) | (b << 8) | c;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        // Bytes missing from the last group count as zero, and "=" stands where a character would
        // carry none of the input: "a:" gives "YTo=".
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? alphabet[v & 63] : '=';
    }
    return "Basic " + out;
}

// Runs a whole approved authorization and reads the code from the resulting page's title. Each
// call asks for a new code, which tests need because a code can be exchanged only once.
std::string freshCode(Harness& h)
{
    return Harness::codeOf(h.decide(h.authorizationUrl(), true).title);
}

// Works on its own copy of the form, so the caller's stays as it was. The key is erased first, so
// the new value replaces the old one instead of standing beside it; an empty value just drops the
// field.
Params with(Params form, const std::string& key, const std::string& value)
{
    form.erase(key);
    if (!value.empty()) form.emplace(key, value);
    return form;
}

// Changes one field of an otherwise valid exchange at a time. Client faults give 401
// invalid_client even when the field is absent, other absent fields give 400 invalid_request, and
// values that don't match the code give 400 invalid_grant.
TEST(Token, ExchangeErrors)
{
    struct Case {
        const char* what;
        const char* field;
        const char* value;  // "" drops the field
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"wrong secret", "client_secret", "Vq7TnR2xKp9LmW4sZb6HcY3X", 401, "invalid_client"},
        {"no secret", "client_secret", "", 401, "invalid_client"},
        {"unknown client", "client_id", "111111111111-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.apps.googleusercontent.com", 401,
         "invalid_client"},
        {"no client", "client_id", "", 401, "invalid_client"},
        {"wrong verifier", "code_verifier", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 400, "invalid_grant"},
        {"short verifier", "code_verifier", "abc", 400, "invalid_grant"},
        {"no verifier", "code_verifier", "", 400, "invalid_request"},
        {"wrong redirect", "redirect_uri", "http://127.0.0.1/cb", 400, "invalid_grant"},
        {"no redirect", "redirect_uri", "", 400, "invalid_request"},
        {"unknown code", "code", "4/not-a-code", 400, "invalid_grant"},
        {"no code", "code", "", 400, "invalid_request"},
        {"unknown grant", "grant_type", "password", 400, "unsupported_grant_type"},
        {"no grant", "grant_type", "", 400, "invalid_request"},
    };
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new code for each case, so that an earlier refusal can't be the reason for this one.
        const std::string code = freshCode(h);
        auto reply = h.token(with(h.exchangeForm(code), c.field, c.value));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << reply->body;
        EXPECT_EQ(bodyOf(reply).at("error"), c.error);
        EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-store");
        // A refusal must not carry a token beside its error.
        EXPECT_EQ(bodyOf(reply).count("access_token"), 0u);
    }
}

TEST(Token, RefusesRepeatedFieldsAndOtherBodies)
{
    Harness h;
    const std::string code = freshCode(h);
    std::string body;
    // Each pair ends in "&", so the code appended below becomes a second "code" field in a form
    // that is otherwise complete.
    for (const auto& [k, v] : h.exchangeForm(code)) body += k + "=" + percentEncode(v) + "&";
    auto repeated = h.http().Post("/o/oauth2/token", body + "code=4%2Fother", "application/x-www-form-urlencoded");
    EXPECT_EQ(repeated->status, 400);
    EXPECT_EQ(bodyOf(repeated).at("error"), "invalid_request");
    // The grant type is a valid one; it is the JSON body that must be refused.
    auto asJson = h.http().Post("/o/oauth2/token", R"({"grant_type":"authorization_code"})", "application/json");
    EXPECT_EQ(asJson->status, 400);
    EXPECT_EQ(bodyOf(asJson).at("error"), "invalid_request");
}

TEST(Token, ACodeWorksOnceAndItsReuseWithdrawsWhatItGave)
{
    Harness h;
    const std::string code = freshCode(h);
    auto first = h.token(h.exchangeForm(code));
    ASSERT_EQ(first->status, 200);
    // Both tokens are kept from before the replay, to show afterwards that neither works.
    const std::string access = bodyOf(first).at("access_token");
    const std::string refresh = bodyOf(first).at("refresh_token");

    auto second = h.token(h.exchangeForm(code));
    EXPECT_EQ(second->status, 400);
    EXPECT_EQ(bodyOf(second).at("error"), "invalid_grant");
    // The access token was issued properly by the first exchange; the replay of its code is what
    // makes it invalid.
    EXPECT_EQ(h.people(access)->status, 401);
    auto refreshed = h.token({{"grant_type", "refresh_token"},
                              {"refresh_token", refresh},
                              {"client_id", kDefaultClientId},
                              {"client_secret", kDefaultClientSecret}});
    EXPECT_EQ(bodyOf(refreshed).at("error"), "invalid_grant");
}

TEST(Token, ACodeExpiresAfterTenMinutes)
{
    Harness h;
    // Two codes of the same age are needed, since a successful exchange would use up a single one.
    const std::string late = freshCode(h);
    const std::string inTime = freshCode(h);
    h.clock().advance(std::chrono::seconds(599));
    EXPECT_EQ(h.token(h.exchangeForm(inTime))->status, 200);
    // The clock now stands at 599 + 1 = 600 seconds after the codes were issued, so the limit
    // itself already counts as expired.
    h.clock().advance(std::chrono::seconds(1));
    auto reply = h.token(h.exchangeForm(late));
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(bodyOf(reply).at("error"), "invalid_grant");
}

TEST(Token, HttpBasicClientAuthentication)
{
    Harness h;
    // Both client fields are taken out of the form, which leaves the header as the only proof of
    // the client.
    Params form = with(with(h.exchangeForm(freshCode(h)), "client_secret", ""), "client_id", "");
    auto ok =
        h.http().Post("/o/oauth2/token", {{"Authorization", basic(kDefaultClientId, kDefaultClientSecret)}}, form);
    ASSERT_EQ(ok->status, 200) << ok->body;
    EXPECT_TRUE(bodyOf(ok).contains("refresh_token"));

    // The first code is spent, so the wrong secret is tried with a new one; otherwise the code
    // could be the cause of the refusal.
    form = with(with(h.exchangeForm(freshCode(h)), "client_secret", ""), "client_id", "");
    auto wrong = h.http().Post("/o/oauth2/token", {{"Authorization", basic(kDefaultClientId, "nope")}}, form);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_EQ(bodyOf(wrong).at("error"), "invalid_client");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the realm's name open.
    EXPECT_EQ(wrong->get_header_value("WWW-Authenticate").rfind("Basic realm=", 0), 0u);
}

Params refreshForm(const std::string& token)
{
    return {{"grant_type", "refresh_token"},
            {"refresh_token", token},
            {"client_id", kDefaultClientId},
            {"client_secret", kDefaultClientSecret}};
}

TEST(Token, RefreshGivesANewAccessTokenAndKeepsTheRefreshToken)
{
    Harness h;
    const Tokens t = h.signIn();
    auto reply = h.token(refreshForm(t.refreshToken));
    ASSERT_EQ(reply->status, 200) << reply->body;
    const auto json = bodyOf(reply);
    EXPECT_EQ(json.at("token_type"), "Bearer");
    // Without rotation the reply names no new refresh token, and the client goes on using the one
    // it has.
    EXPECT_EQ(json.count("refresh_token"), 0u);
    EXPECT_NE(json.at("access_token"), t.accessToken);
    EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(h.people(json.at("access_token"))->status, 200);
    EXPECT_EQ(h.token(refreshForm(t.refreshToken))->status, 200) << "still valid without rotation";

    EXPECT_EQ(bodyOf(h.token(refreshForm("1/forged"))).at("error"), "invalid_grant");
    EXPECT_EQ(h.token(with(refreshForm(t.refreshToken), "client_secret", "wrong"))->status, 401);
    // A refresh can't be used to gain a scope that the sign-in did not grant.
    EXPECT_EQ(bodyOf(h.token(with(refreshForm(t.refreshToken), "scope", "https://mail.example/all"))).at("error"),
              "invalid_scope");
}

TEST(Token, RotationRetiresTheOldRefreshTokenAndItsReplayEndsTheGrant)
{
    Options o;
    o.rotateRefreshTokens = true;
    Harness h(o);
    const Tokens t = h.signIn();
    auto first = h.token(refreshForm(t.refreshToken));
    ASSERT_EQ(first->status, 200);
    const std::string next = bodyOf(first).at("refresh_token");
    ASSERT_NE(next, t.refreshToken);

    // A second rotation makes the first token two generations old, so the replay below uses a
    // token well behind the live one.
    auto second = h.token(refreshForm(next));
    ASSERT_EQ(second->status, 200);
    const std::string third = bodyOf(second).at("refresh_token");

    EXPECT_EQ(bodyOf(h.token(refreshForm(t.refreshToken))).at("error"), "invalid_grant");
    // The replay of a retired token ends the grant: the live one dies too.
    EXPECT_EQ(bodyOf(h.token(refreshForm(third))).at("error"), "invalid_grant");
}

TEST(Token, RefreshTokensOutliveARestartThroughTheStateFile)
{
    TempDir dir;
    Options o;
    o.stateFile = dir.path / "state.json";
    // Declared outside the block, because the token must outlive the first service, which ends
    // with the block before the file is read.
    std::string refresh;
    {
        Harness h(o);
        refresh = h.signIn().refreshToken;
    }
    std::ifstream in(o.stateFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find(refresh), std::string::npos) << "only a hash is stored";
    EXPECT_NE(text.str().find(toHex(sha256(refresh))), std::string::npos);
    // The mask leaves only the permission bits; they must be exactly read and write for the owner,
    // with nothing for group or others.
    EXPECT_EQ(std::filesystem::status(o.stateFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    Harness restarted(o);
    auto reply = restarted.token(refreshForm(refresh));
    ASSERT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(restarted.people(bodyOf(reply).at("access_token"))->status, 200);

    // The counterpart: a service without the state file doesn't know the token, so the success
    // above came from the file.
    Options memoryOnly;
    Harness forgetful(memoryOnly);
    EXPECT_EQ(forgetful.token(refreshForm(refresh))->status, 400);
}

TEST(Token, PastFiftyGrantsTheOldestStopsWorking)
{
    TempDir dir;
    Options o;
    o.stateFile = dir.path / "state.json";
    std::vector<std::string> refresh;
    {
        Harness h(o);
        // One sign-in more than the cap of fifty, so refresh[0] is retired and refresh[1] becomes
        // the oldest.
        for (int i = 0; i < 51; ++i) refresh.push_back(h.signIn().refreshToken);
        EXPECT_EQ(h.token(refreshForm(refresh[0]))->status, 400);
        EXPECT_EQ(h.token(refreshForm(refresh[1]))->status, 200);
    }
    // The cap and the order hold across a restart: the next sign-in retires the second.
    Harness restarted(o);
    // The restarted service holds fifty grants again, and this one pushes out refresh[1]. Its
    // successful refresh earlier did not save it: age counts from the sign-in, not from the last
    // use.
    restarted.signIn();
    EXPECT_EQ(restarted.token(refreshForm(refresh[1]))->status, 400);
    EXPECT_EQ(restarted.token(refreshForm(refresh[2]))->status, 200);
    EXPECT_EQ(restarted.token(refreshForm(refresh[50]))->status, 200);
}

// Another client's sign-ins count against that client only: the first client's grant stays.
TEST(Token, OneClientsSignInsPushOutNoOtherClientsGrant)
{
    Harness h;
    const std::string own = h.signIn().refreshToken;
    std::vector<std::string> other;
    other.reserve(60);
    // Sixty sign-ins against a cap of fifty retire the first ten, indexes 0 to 9, while the grant
    // made before them belongs to another client.
    for (int i = 0; i < 60; ++i) other.push_back(h.signIn("127.0.0.2").refreshToken);
    EXPECT_EQ(h.token(refreshForm(own))->status, 200);
    EXPECT_EQ(h.token(refreshForm(other[9]))->status, 400);  // its own oldest went
    EXPECT_EQ(h.token(refreshForm(other[10]))->status, 200);
}

// Two runs of the app on the embedded default each start a service on the same state file.
TEST(Token, ServicesSharingAStateFileLoseNoGrant)
{
    TempDir dir;
    Options o;
    o.stateFile = dir.path / "state.json";
    constexpr int kServices = 4, kSignIns = 6;
    std::vector<std::unique_ptr<Harness>> services;
    services.reserve(kServices);
    // All services start before the first sign-in, so none can have read another's grants at its
    // start.
    for (int i = 0; i < kServices; ++i) services.push_back(std::make_unique<Harness>(o));
    // Sized before the threads start: each thread appends only to its own inner vector, so no lock
    // is needed. The 4 x 6 = 24 grants stay below the cap of fifty, so a missing one was lost, not
    // retired.
    std::vector<std::vector<std::string>> refresh(kServices);
    std::vector<std::thread> runs;
    runs.reserve(kServices);
    for (int i = 0; i < kServices; ++i) {
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is captured by reference and outlives them through the joins below.
        runs.emplace_back([&, i] {
            for (int k = 0; k < kSignIns; ++k) refresh[i].push_back(services[i]->signIn().refreshToken);
        });
    }
    for (auto& r : runs) r.join();
    // Each service knows what the others granted, and so does a later start.
    Harness later(o);
    for (int i = 0; i < kServices; ++i) {
        ASSERT_EQ(refresh[i].size(), static_cast<std::size_t>(kSignIns));
        for (const auto& token : refresh[i]) {
            EXPECT_EQ(later.token(refreshForm(token))->status, 200) << "a grant of service " << i << " was lost";
            // Asks the next service round, with service 3 wrapping to service 0, so the token is
            // tried at one that did not issue it.
            EXPECT_EQ(services[(i + 1) % kServices]->token(refreshForm(token))->status, 200);
        }
    }
    // An end is shared too: a code replayed at one service ends its grant for all of them.
    const std::string code = freshCode(*services[0]);
    const std::string shared = bodyOf(services[0]->token(services[0]->exchangeForm(code))).at("refresh_token");
    // Shows that the grant had reached the other service before the replay, so the refusal
    // afterwards is due to the replay.
    EXPECT_EQ(services[1]->token(refreshForm(shared))->status, 200);
    EXPECT_EQ(services[0]->token(services[0]->exchangeForm(code))->status, 400);
    EXPECT_EQ(services[1]->token(refreshForm(shared))->status, 400);
    EXPECT_EQ(later.token(refreshForm(shared))->status, 400);
}

TEST(Token, PastTwentyAccessTokensOfAGrantTheOldestStopWorking)
{
    Harness h;
    const Tokens t = h.signIn();
    std::vector<std::string> access{t.accessToken};
    for (int i = 0; i < 25; ++i) access.push_back(bodyOf(h.token(refreshForm(t.refreshToken))).at("access_token"));
    for (std::size_t i = 0; i < access.size(); ++i) {
        // With a bound of twenty and 26 tokens, indexes 0 to 5 are dead and 6 to 25 live. Adding
        // on the left avoids an unsigned subtraction that could wrap.
        const bool live = i + kMaxAccessPerGrant >= access.size();
        EXPECT_EQ(h.people(access[i])->status, live ? 200 : 401) << "access token " << i;
    }
}

TEST(Token, WaitingConsentPagesAreBounded)
{
    Harness h;
    const std::regex reference("name=\"request\" value=\"([^\"]+)\"");
    const auto openPage = [&] {
        // The client already knows the host, so the base address is cut off and only the path and
        // query are requested.
        auto page = h.http().Get(h.authorizationUrl().substr(h.service().baseUrl().size()));
        std::smatch m;
        EXPECT_TRUE(page && std::regex_search(page->body, m, reference));
        return htmlUnescape(m[1]);
    };
    const std::string first = openPage();
    const std::string second = openPage();
    // Starts at 2 for the two pages opened above, which fills the bound exactly; the next page is
    // the one that pushes out the first.
    for (std::size_t i = 2; i < kMaxHeldConsents; ++i) openPage();
    const std::string last = openPage();  // one past the bound
    EXPECT_EQ(h.approve(first, "allow")->status, 400) << "the oldest page made room";
    EXPECT_EQ(h.approve(second, "allow")->status, 200) << "within the bound every page counts";
    EXPECT_EQ(h.approve(last, "allow")->status, 200);
    h.clock().advance(std::chrono::seconds(601));
    // Many earlier pages were never answered; a page opened after the clock has moved on must
    // still be held and accepted.
    EXPECT_EQ(h.approve(openPage(), "deny")->status, 200);
    h.clock().advance(std::chrono::seconds(601));
    EXPECT_EQ(h.approve(openPage(), "deny")->status, 200);
}

TEST(Token, IssuedCodesAreBounded)
{
    Harness h;
    const std::string first = freshCode(h);
    const std::string second = freshCode(h);
    // Counts from 2 like the consent pages: the first two codes and these fill the bound, and the
    // last one displaces the first.
    for (std::size_t i = 2; i < kMaxCodes; ++i) freshCode(h);
    const std::string last = freshCode(h);  // one past the bound
    EXPECT_EQ(h.token(h.exchangeForm(first))->status, 400) << "the oldest code made room";
    EXPECT_EQ(h.token(h.exchangeForm(second))->status, 200) << "within the bound every code counts";
    EXPECT_EQ(h.token(h.exchangeForm(last))->status, 200);
}

TEST(Token, AMalformedStateFileStopsTheStart)
{
    TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // service starts.
    std::ofstream(dir.path / "state.json") << "{ not json";
    Options o;
    o.stateFile = dir.path / "state.json";
    // Constructed outside the expectation: it is start() that must throw.
    Service s(o);
    EXPECT_THROW(s.start(), std::runtime_error);
}

TEST(Token, NoSecretReachesTheLog)
{
    Harness h;
    const Tokens t = h.signIn();
    // The refresh puts a request carrying the refresh token and the client secret among those
    // whose log lines are checked.
    h.token(refreshForm(t.refreshToken));
    const auto feed = nlohmann::json::parse(h.people(t.accessToken)->body);
    // The addresses that must not be guessed: the sign-in key, a photo's and a profile's.
    const std::string authUrl = h.service().appConfig().at(2).second;
    // The key is the last path segment of the sign-in address, the part after the final slash.
    const std::string signInKey = authUrl.substr(authUrl.rfind('/') + 1);
    const std::string id = feed.at("items").at(0).at("id");
    h.http().Get("/photos/" + id + "/photo.jpg?sz=38");
    h.http().Get("/people/" + id);
    const std::vector<std::string> lines = h.logLines();  // a copy: the harness's is refilled
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        for (const std::string& secret : {t.accessToken, t.refreshToken, std::string(kDefaultClientSecret), h.challenge,
                                          std::string("st-42"), signInKey, id}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // A photo's line keeps the side it was asked at (digits only: nothing else of a query).
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /photos/*/photo.jpg?sz=38 200"), lines.end());
    // %0A is a line break and %20 a space, so a query logged in decoded form would add a line
    // reading "GET /forged".
    h.http().Get("/photos/" + id + "/photo.jpg?sz=38%0AGET%20/forged");
    const auto& after = h.logLines();
    // Makes sure that the new request was logged, so that back() is its line and not an older one.
    ASSERT_GT(after.size(), lines.size());
    EXPECT_EQ(after.back().find("forged"), std::string::npos) << after.back();
    // The space right after ".jpg" shows that the whole query was dropped, even its leading
    // digits, unlike the plain "?sz=38" above.
    EXPECT_EQ(after.back().rfind("GET /photos/*/photo.jpg ", 0), 0u) << after.back();
}

}  // namespace
}  // namespace vantor::service::test
