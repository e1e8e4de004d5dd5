// The interactive sign-in with state and PKCE, the page titles it reads, the token refresh
// with rotation, and the replies of the token and people endpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "account/Crypto.h"
#include "account/Replies.h"
#include "account/SignIn.h"
#include "app/Harness.h"

namespace vantor::testing {
namespace {

using account::TitleAnswer;
using Kind = TitleAnswer::Kind;

// The name becomes part of the test's name and must be unique. The three optional fields are the
// decoded values expected, with nullopt for a field the title does not carry.
struct TitleCase {
    const char* name;
    std::string title;
    Kind kind;
    std::optional<std::string> state;
    std::optional<std::string> code;
    std::optional<std::string> error;
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Titles, AreReadAsTheProviderWritesThem)
{
    const TitleCase& c = GetParam();
    const TitleAnswer answer = account::readTitle(c.title);
    EXPECT_EQ(answer.kind, c.kind) << c.title;
    // The fields are compared for real answers only; for the other two kinds the table leaves them
    // empty and nothing is required of them.
    if (c.kind == Kind::Success || c.kind == Kind::Denied) {
        EXPECT_EQ(answer.state, c.state) << c.title;
        EXPECT_EQ(answer.code, c.code) << c.title;
        EXPECT_EQ(answer.error, c.error) << c.title;
    }
}

// NotAnAnswer is for titles that do not begin with the exact word, such as an ordinary page or
// "Successful", while Malformed is for a title that does begin with it but whose fields cannot be
// used: a repeated state, a code without a value, a bad escape. Values are decoded once, so
// "4%2F0AbC%2Bd" gives "4/0AbC+d" and "%2525" gives "%25". Unknown fields such as scope are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    OutOfBand, Titles,
    ::testing::Values(
        TitleCase{"SuccessWithCode", "Success code=4/abc", Kind::Success, std::nullopt, "4/abc", std::nullopt},
        TitleCase{"SuccessWithStateAndEncodedCode", "Success state=xyz&code=4%2F0AbC%2Bd", Kind::Success, "xyz",
                  "4/0AbC+d", std::nullopt},
        TitleCase{"SuccessWithExtraScope", "Success state=s&code=c&scope=https%3A%2F%2Fx", Kind::Success, "s", "c",
                  std::nullopt},
        TitleCase{"SuccessCodeDecodedOnce", "Success code=%2525", Kind::Success, std::nullopt, "%25", std::nullopt},
        TitleCase{"DeniedWithState", "Denied error=access_denied&state=s1", Kind::Denied, "s1", std::nullopt,
                  "access_denied"},
        TitleCase{"SuccessWithTwoStates", "Success state=a&state=b&code=c", Kind::Malformed, {}, {}, {}},
        TitleCase{"SuccessWithCodeWithoutValue", "Success code", Kind::Malformed, {}, {}, {}},
        TitleCase{"SuccessWithBadPercentEscape", "Success code=%zz", Kind::Malformed, {}, {}, {}},
        TitleCase{"SignInPage", "Sign in - Google Accounts", Kind::NotAnAnswer, {}, {}, {}},
        TitleCase{"SuccessfulIsNotSuccess", "Successful code=1", Kind::NotAnAnswer, {}, {}, {}},
        TitleCase{"LowerCaseSuccess", "success code=1", Kind::NotAnAnswer, {}, {}, {}},
        TitleCase{"EmptyTitle", "", Kind::NotAnAnswer, {}, {}, {}}),
    [](const ::testing::TestParamInfo<TitleCase>& param) { return std::string(param.param.name); });

// A launch and a press up to the sign-in page.
struct SignInFixture : ::testing::Test {
    // No refresh token is stored, so the press leads to the sign-in page. A failed ASSERT here
    // makes GoogleTest skip the test body, which can therefore rely on loaded[0].
    void SetUp() override
    {
        h.launch();
        h.app->listPressed(10);
        h.run();
        ASSERT_TRUE(h.p.signIn.isOpen);
        ASSERT_EQ(h.p.signIn.loaded.size(), 1u);
    }
    Harness h;
};

TEST_F(SignInFixture, AsksWithAFreshStateAndAnS256Challenge)
{
    const std::string url = h.p.signIn.loaded[0];
    // rfind with position 0 looks only at the start of the string, so this checks that the address
    // begins with the configured one.
    EXPECT_EQ(url.rfind(testConfig().AUTH_URL + "?", 0), 0u) << url;
    EXPECT_EQ(queryParam(url, "response_type"), "code");
    // queryParam hands back the value still percent-encoded, so the expected values are encoded
    // too.
    EXPECT_EQ(queryParam(url, "client_id"), account::percentEncode(testConfig().APP_ID));
    EXPECT_EQ(queryParam(url, "redirect_uri"), "urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob");
    EXPECT_EQ(queryParam(url, "scope"), "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fplus.login");
    EXPECT_EQ(queryParam(url, "code_challenge_method"), "S256");
    const std::string state = queryParam(url, "state");
    // 43 characters is the length of 32 bytes in base64url without padding.
    EXPECT_EQ(state.size(), 43u);

    h.consent("4/code");
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    const platform::HttpRequest& exchange = h.p.http.sent[0].request;
    EXPECT_EQ(exchange.method, platform::HttpRequest::Method::PostForm);
    EXPECT_EQ(exchange.url, testConfig().TOKEN_URL);
    const std::string verifier = formValue(exchange, "code_verifier");
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_NE(verifier, state);
    // The page was sent only the challenge; the verifier first appears in the exchange, and the
    // two must belong together.
    EXPECT_EQ(queryParam(url, "code_challenge"), account::pkceChallenge(verifier));
    // The whole form is compared, so a missing or extra field fails as well. The form holds plain
    // values: the redirect address is not percent-encoded here, unlike in the page's address.
    const platform::Fields expected{{"grant_type", "authorization_code"},
                                    {"code", "4/code"},
                                    {"client_id", testConfig().APP_ID},
                                    {"client_secret", testConfig().APP_SECRET},
                                    {"redirect_uri", "urn:ietf:wg:oauth:2.0:oob"},
                                    {"code_verifier", verifier}};
    EXPECT_EQ(exchange.form, expected);

    // The next sign-in asks with new values.
    h.replyLast(200, tokenJson("a", "r"));
    // After this click the next press must open a sign-in page again rather than use the refresh
    // token just received.
    h.app->signButton_clickHandler();
    h.run();
    h.app->listPressed(10);
    h.run();
    ASSERT_EQ(h.p.signIn.loaded.size(), 2u);
    EXPECT_NE(queryParam(h.p.signIn.loaded[1], "state"), state);
    EXPECT_NE(queryParam(h.p.signIn.loaded[1], "code_challenge"), queryParam(url, "code_challenge"));
}

TEST_F(SignInFixture, AnAnswerThatDoesNotEchoOurStateIsRefused)
{
    // One title carries a wrong state and the other none at all; both must be refused before the
    // code is sent anywhere.
    for (const std::string title : {"Success state=forged&code=4/x", "Success code=4/x"}) {
        SCOPED_TRACE(title);
        h.p.signIn.showTitle(title);
        h.run();
        EXPECT_FALSE(h.p.signIn.isOpen);
        EXPECT_TRUE(h.p.http.sent.empty());
        EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Sign-in Failed");
        EXPECT_TRUE(h.state().isThisEnabled);
        // Opens a new page for the next title, which also shows that a refused answer leaves the
        // app ready for another try.
        h.app->listPressed(10);
        h.run();
    }
}

TEST_F(SignInFixture, ADenialEndsTheRun)
{
    // The denial echoes the state that was sent, so it counts as the provider's answer and not as
    // a mismatch.
    h.p.signIn.showTitle("Denied error=access_denied&state=" + h.sentState());
    h.run();
    EXPECT_FALSE(h.p.signIn.isOpen);
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "Sign-in Cancelled");
    EXPECT_TRUE(h.p.http.sent.empty());
    EXPECT_TRUE(h.state().isThisEnabled);
    // Titles after the answer change nothing.
    h.p.signIn.showTitle("Success state=" + h.sentState() + "&code=late");
    h.run();
    // The late title carries the right state, so it is the ended run, not the state check, that
    // keeps its code from being exchanged.
    EXPECT_TRUE(h.p.http.sent.empty());
}

TEST_F(SignInFixture, AViewThatEndsWithoutAnAnswerEndsTheRun)
{
    for (const auto& [why, header] : {std::pair{platform::SignInView::Abort::LoadFailed, "Connection Problem"},
                                      std::pair{platform::SignInView::Abort::ClosedByUser, "Sign-in Cancelled"},
                                      std::pair{platform::SignInView::Abort::ViewFailed, "Sign-in Failed"}}) {
        SCOPED_TRACE(header);
        ASSERT_TRUE(h.p.signIn.isOpen);
        h.p.signIn.abort(why);
        h.run();
        EXPECT_FALSE(h.p.signIn.isOpen);
        EXPECT_EQ(h.p.screen.textOf("tipHeader"), header);
        EXPECT_TRUE(h.state().isThisEnabled);
        EXPECT_TRUE(h.p.http.sent.empty());
        h.app->listPressed(10);
        h.run();
    }
}

TEST_F(SignInFixture, TheViewFollowsARotationWhileItIsUp)
{
    // The new size is set before the handler is called, and the view must then take it over in a
    // single refit.
    h.p.screen.stage = {1280, 720};
    h.app->huh_resizeHandler();
    EXPECT_EQ(h.p.signIn.refits, 1);
    EXPECT_EQ(h.p.signIn.viewport.width, 1280);
    EXPECT_EQ(h.p.signIn.viewport.height, 720);
    h.consent();
    h.app->huh_resizeHandler();
    // Once consent is given the view is no longer up, so another resize must not refit it: the
    // count stays at 1.
    EXPECT_EQ(h.p.signIn.refits, 1);
}

TEST_F(SignInFixture, AResultWithoutARefreshTokenStoresNone)
{
    h.consent();
    h.replyLast(200, tokenJson("access-only"));
    h.answerKeychainAndRun();
    // The key must be absent altogether; an empty value stored under it would still be counted.
    EXPECT_EQ(h.p.secrets.values.count("refresh"), 0u);
    // The missing refresh token does not stop the run: the access token is used for the next
    // request.
    EXPECT_EQ(h.p.http.sent.back().request.headers[0].second, "Bearer access-only");
}

TEST(Refresh, ARotatedRefreshTokenReplacesTheStoredOne)
{
    Harness h;
    // Stored before the launch, so the press sends a refresh request instead of opening the
    // sign-in page.
    h.p.secrets.values["refresh"] = "1/old";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a", "1/new"));
    h.answerKeychainAndRun();
    // The token in the reply takes the place of the one used to ask for it.
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/new");
    h.replyLast(200, peopleJson(5));
    h.loadPhotos(1);

    // The next run, after a cancel, refreshes with the new one; a reply without one keeps it.
    h.app->tipWindow_doubleClickHandler();
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(formValue(h.p.http.sent.back().request, "refresh_token"), "1/new");
    h.replyLast(200, tokenJson("b"));
    h.answerKeychainAndRun();
    // The second reply has no refresh token, which must neither erase nor blank the stored one.
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/new");
}

// Runs in other processes share the kept sign-in: a refresh holds the lock between processes,
// spends the token the keychain holds by then, keeps the provider's next one before letting go,
// and forgets a refused token only while the keychain still holds that one.
struct AmongProcessesCase {
    const char* name;
    std::string keptMeanwhile;  // written by another process after launch; empty: nothing
    int status;                 // the token endpoint's answer
    std::string body;
    std::string sent;                  // the refresh token the request carries
    std::optional<std::string> after;  // what the keychain holds in the end
    bool keychainAfterReply;           // the reply leads to a write or a removal, which the lock waits for
};

std::ostream& operator<<(std::ostream& out, const AmongProcessesCase& c)
{
    return out << c.name;
}

class AmongProcesses : public ::testing::TestWithParam<AmongProcessesCase> {};

TEST_P(AmongProcesses, TheRefreshSpendsWhatTheKeychainHolds)
{
    const AmongProcessesCase& c = GetParam();
    Harness h;
    h.p.secrets.values["refresh"] = "1/read-at-launch";
    h.launch();
    if (!c.keptMeanwhile.empty()) h.p.secrets.values["refresh"] = c.keptMeanwhile;
    h.app->listPressed(10);
    EXPECT_EQ(h.p.refreshLock.acquired, 1);
    EXPECT_TRUE(h.p.http.sent.empty()) << "nothing is sent before the lock is held";
    h.run();
    ASSERT_EQ(h.p.http.sent.size(), 1u);
    EXPECT_TRUE(h.p.refreshLock.held);
    EXPECT_EQ(formValue(h.p.http.sent[0].request, "refresh_token"), c.sent);
    h.replyLast(c.status, c.body);
    EXPECT_EQ(h.p.refreshLock.held, c.keychainAfterReply) << "held until the keychain has answered";
    h.answerKeychainAndRun();
    EXPECT_FALSE(h.p.refreshLock.held);
    const auto kept = h.p.secrets.values.find("refresh");
    EXPECT_EQ(kept == h.p.secrets.values.end() ? std::nullopt : std::optional<std::string>(kept->second), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Refresh, AmongProcesses,
    ::testing::Values(AmongProcessesCase{"Rotated", "", 200, tokenJson("a", "1/next"), "1/read-at-launch", "1/next",
                                         true},
                      AmongProcessesCase{"RotatedByAnotherFirst", "1/theirs", 200, tokenJson("a", "1/next"), "1/theirs",
                                         "1/next", true},
                      AmongProcessesCase{"NotRotated", "1/theirs", 200, tokenJson("a"), "1/theirs", "1/theirs", false},
                      AmongProcessesCase{"RefusedAndStillKept", "", 400, R"({"error":"invalid_grant"})",
                                         "1/read-at-launch", std::nullopt, true}),
    [](const ::testing::TestParamInfo<AmongProcessesCase>& param) { return std::string(param.param.name); });

// Another process keeps a new token while this one's refresh is on its way, and the provider
// refuses this one's: the newer token stays, and the next run refreshes with it.
TEST(Refresh, ARefusalLeavesATokenKeptMeanwhile)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/old";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.p.secrets.values["refresh"] = "1/newer";
    h.replyLast(400, R"({"error":"invalid_grant"})");
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/newer");
    EXPECT_EQ(std::count(h.p.secrets.log.begin(), h.p.secrets.log.end(), "remove refresh"), 0);
    EXPECT_FALSE(h.p.refreshLock.held);
    h.settle();
    h.app->click("tipWindow");
    h.app->listPressed(10);
    h.run();
    EXPECT_EQ(formValue(h.p.http.sent.back().request, "refresh_token"), "1/newer");
}

// Signed out by another process before the lock was held: a sign-in of this run's own.
TEST(Refresh, ASignOutElsewhereBeforeTheLockSignsIn)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/old";
    h.launch();
    h.p.secrets.values.erase("refresh");
    h.app->listPressed(10);
    h.run();
    EXPECT_TRUE(h.p.http.sent.empty());
    EXPECT_EQ(h.p.signIn.opened, 1);
    EXPECT_FALSE(h.p.refreshLock.held);
}

// A sign-out removes the kept sign-in while it holds the lock among the app's processes, as a
// refused refresh does: eight sign-outs at once removed the one keychain item together, and
// libsecret answered some of those removals twice.
// Signed in, the sign-out button pressed while another process of the app holds the lock.
void signOutWhileTheLockIsHeldElsewhere(Harness& h)
{
    h.p.secrets.values["refresh"] = "1/kept";
    h.launch();
    h.p.refreshLock.heldElsewhere = true;
    h.app->signButton_clickHandler();
}

TEST(SignOut, RemovesTheKeptSignInUnderTheLock)
{
    Harness h;
    signOutWhileTheLockIsHeldElsewhere(h);
    EXPECT_EQ(h.p.runs.signOuts, (std::vector<platform::SignOut>{platform::SignOut::Done}));
    EXPECT_EQ(h.p.refreshLock.acquired, 1);
    h.run();
    EXPECT_EQ(std::count(h.p.secrets.log.begin(), h.p.secrets.log.end(), "remove refresh"), 0)
        << "nothing is removed before the lock is held";
    h.p.refreshLock.letGo();
    h.run();
    EXPECT_TRUE(h.p.refreshLock.held);
    EXPECT_EQ(std::count(h.p.secrets.log.begin(), h.p.secrets.log.end(), "remove refresh"), 1);
    h.answerKeychainAndRun();
    EXPECT_FALSE(h.p.refreshLock.held) << "let go once the keychain has answered";
    EXPECT_EQ(h.p.secrets.values.count("refresh"), 0u);
}

// Signed in again in this process while the sign-out waited for the lock: the new sign-in stays.
TEST(SignOut, ASignInBeforeTheLockIsHeldStays)
{
    Harness h;
    signOutWhileTheLockIsHeldElsewhere(h);
    h.settle();
    h.app->click("tipWindow");
    h.settle();
    h.app->listPressed(10);
    h.run();
    ASSERT_TRUE(h.p.signIn.isOpen) << "signed out here: a sign-in of its own";
    h.consent("4/again");
    h.replyLast(200, tokenJson("a", "1/again"));
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/again");
    h.p.refreshLock.letGo();
    h.answerKeychainAndRun();
    EXPECT_EQ(std::count(h.p.secrets.log.begin(), h.p.secrets.log.end(), "remove refresh"), 0);
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/again");
    EXPECT_FALSE(h.p.refreshLock.held);
}

// A cancel while the refresh is on its way still keeps the provider's next token (the spent one
// is no use any more) and lets go of the lock.
TEST(Refresh, ACancelledRefreshStillKeepsTheNextTokenAndLetsGo)
{
    Harness h;
    h.p.secrets.values["refresh"] = "1/old";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.app->tipWindow_doubleClickHandler();
    h.replyLast(200, tokenJson("a", "1/next"));
    h.answerKeychainAndRun();
    EXPECT_EQ(h.p.secrets.values.at("refresh"), "1/next");
    EXPECT_FALSE(h.p.refreshLock.held);
}

TEST(Replies, TokenFieldsAreChecked)
{
    auto ok = [](const std::string& body) {
        platform::HttpResponse r;
        r.status = 200;
        r.body = body;
        return account::readTokenReply(r);
    };
    auto tokens = std::get<account::Tokens>(ok(R"({"access_token":"a","token_type":"Bearer","expires_in":3920})"));
    EXPECT_EQ(tokens.expiresIn, "3920");
    EXPECT_FALSE(tokens.refreshToken);
    tokens = std::get<account::Tokens>(
        ok(R"({"access_token":"a","token_type":"Bearer","expires_in":"60","refresh_token":"r"})"));
    EXPECT_EQ(tokens.expiresIn, "60");
    EXPECT_EQ(tokens.refreshToken, std::optional<std::string>("r"));
    tokens = std::get<account::Tokens>(ok(R"({"access_token":"a","token_type":"Bearer","expires_in":3599.6})"));
    EXPECT_EQ(tokens.expiresIn, "3600");
    for (const char* bad :
         {R"({"access_token":1,"token_type":"Bearer"})", R"({"access_token":"a"})",
          R"({"access_token":"a\r\nX-Evil: 1","token_type":"Bearer"})",
          R"({"access_token":"a b","token_type":"Bearer"})", R"({"access_token":"a","token_type":"Bearer\nX"})",
          R"({"access_token":"a","token_type":"Bearer","expires_in":[1]})", R"(["a"])", ""}) {
        EXPECT_TRUE(std::holds_alternative<account::TokenFailure>(ok(bad))) << bad;
    }
    // Nested deeper than any reply of a provider: refused before a document is built of it.
    const std::string deep = std::string(32, '[') + std::string(32, ']');
    EXPECT_TRUE(std::holds_alternative<account::TokenFailure>(
        ok(R"({"access_token":"a","token_type":"Bearer","x":)" + deep + "}")));
    EXPECT_TRUE(std::holds_alternative<account::Tokens>(ok(R"({"access_token":"a","token_type":"Bearer","x":")" + deep +
                                                           deep + R"(","y":)" + deep.substr(1, 62) + "}")));
}

TEST(Replies, PeopleKeepTheirPlacesWhateverTheirFields)
{
    platform::HttpResponse r;
    r.status = 200;
    // Six entries go in and six must come out. An entry with unusable fields, or one that is not
    // an object, becomes a person with empty fields instead of being dropped, so those after it
    // keep their positions.
    r.body = R"({"items":[
        {"displayName":"Ann","id":"1","image":{"url":"https://p.test/a/photo.jpg?sz=50"}},
        {"displayName":7,"id":null,"image":"nope"},
        "not an object",
        {"displayName":"Bo","id":"3","image":{"url":"https://p.test/b?sz=50&x=1?sz=50"}},
        {"displayName":"Cy","id":"4","image":{"url":"https://p.test/c?sz=500"}},
        {"displayName":"Di","id":"5","image":{"url":"https://p.test/d?sz=500?sz=50#top"}}
    ]})";
    const auto people = std::get<std::vector<account::Person>>(account::readPeopleReply(r));
    ASSERT_EQ(people.size(), 6u);
    EXPECT_EQ(people[0].displayName, "Ann");
    EXPECT_EQ(people[0].imageUrl, "https://p.test/a/photo.jpg");
    EXPECT_EQ(people[1].displayName, "");
    EXPECT_EQ(people[1].id, "");
    EXPECT_EQ(people[1].imageUrl, "");
    EXPECT_EQ(people[2].imageUrl, "");
    EXPECT_EQ(people[3].imageUrl, "https://p.test/b&x=1?sz=50");  // only the first is removed
    EXPECT_EQ(people[4].imageUrl, "https://p.test/c?sz=500");     // another size, not "?sz=50" and a stray 0
    // The first "?sz=50" is followed by another 0 and so is part of a different size; the second
    // is followed by "#" and is the one removed, with the fragment kept.
    EXPECT_EQ(people[5].imageUrl, "https://p.test/d?sz=500#top");
}

TEST(People, AnAddressWithAQueryGetsTheRequestsFieldsAfterAnAmpersand)
{
    core::AppConfig config = testConfig();
    // The configured address now has a question mark of its own, so a second one would spoil the
    // query.
    config.PEOPLE_URL += "?alt=json";
    Harness h(config);
    // With a stored token the first request is the refresh and the second is the people request
    // checked below.
    h.p.secrets.values["refresh"] = "1/stored";
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.replyLast(200, tokenJson("a"));
    ASSERT_EQ(h.p.http.sent.size(), 2u);
    EXPECT_EQ(h.p.http.sent[1].request.url,
              testConfig().PEOPLE_URL + "?alt=json&maxResults=100&orderBy=best&token_type=Bearer&expires_in=3600");
}

}  // namespace
}  // namespace vantor::testing
