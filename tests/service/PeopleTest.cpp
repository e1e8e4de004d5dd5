// The people feed: the bearer check, parameters, paging and the form of each person.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Harness.h"
#include "imaging/Portrait.h"

namespace vantor::service::test {
namespace {

// Exercises the people feed over HTTP. Each test makes its own Harness, signs in or consents
// through it to get tokens, requests the feed and looks at the status, the headers and the JSON.
// The feed helper parses successes and error replies alike and throws if the body is not JSON.
// Paging follows nextPageToken from one reply into the next request, and the state file test runs
// a fresh Harness for each run to see what survives between them.
nlohmann::json feed(const Result& r)
{
    return nlohmann::json::parse(r->body);
}

TEST(People, TheBearerTokenIsRequired)
{
    Harness h;
    const Tokens t = h.signIn();

    auto missing = h.people("");
    EXPECT_EQ(missing->status, 401);
    // Indexing a mutable JSON value with a missing key yields null, so a reply of the wrong form
    // fails the comparison here instead of throwing.
    EXPECT_EQ(feed(missing)["error"]["errors"][0]["reason"], "required");
    EXPECT_EQ(feed(missing)["error"]["code"], 401);
    const std::string challenge = missing->get_header_value("WWW-Authenticate");
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(challenge.rfind("Bearer realm=", 0), 0u);
    EXPECT_EQ(challenge.find("error="), std::string::npos) << "no error code without credentials";

    // The refresh token is genuine but of the wrong kind. It must be refused just like an invented
    // one, since only access tokens open the feed.
    for (const std::string& bad : {std::string("ya29.forged"), t.refreshToken}) {
        auto invalid = h.people(bad);
        EXPECT_EQ(invalid->status, 401);
        EXPECT_EQ(feed(invalid)["error"]["errors"][0]["reason"], "authError");
        EXPECT_EQ(feed(invalid)["error"]["message"], "Invalid Credentials");
        EXPECT_NE(invalid->get_header_value("WWW-Authenticate").find("error=\"invalid_token\""), std::string::npos);
    }
    // In the query instead of the header: not accepted.
    EXPECT_EQ(h.http().Get("/plus/v1/people/me/people/visible?access_token=" + t.accessToken)->status, 401);

    EXPECT_EQ(h.people(t.accessToken)->status, 200);
    // Moves the harness's clock, so nothing waits. The step equals the token's lifetime of 3600
    // seconds, so the token must already be dead at that very second and not one later.
    h.clock().advance(std::chrono::seconds(3600));
    auto expired = h.people(t.accessToken);
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(feed(expired)["error"]["errors"][0]["reason"], "authError");
}

TEST(People, ATokenWithoutTheLoginScopeIsForbidden)
{
    Harness h;
    const std::string plusMe = "https://www.googleapis.com/auth/plus.me";
    // Asks for both scopes at once, so that the refresh below has something to give up.
    const Decision d = h.decide(h.authorizationUrl({{"scope", std::string(kLoginScope) + " " + plusMe}}), true);
    auto exchanged = h.token(h.exchangeForm(Harness::codeOf(d.title)));
    ASSERT_EQ(exchanged->status, 200) << exchanged->body;
    // A refresh may narrow the scope; the narrowed token cannot read the people.
    auto narrowed = h.token({{"grant_type", "refresh_token"},
                             {"refresh_token", feed(exchanged).at("refresh_token")},
                             {"client_id", kDefaultClientId},
                             {"client_secret", kDefaultClientSecret},
                             {"scope", plusMe}});
    ASSERT_EQ(narrowed->status, 200) << narrowed->body;
    auto reply = h.people(feed(narrowed).at("access_token"));
    // The token itself is valid, hence 403 and not 401: signing in again in the same way would not
    // help, a wider scope would.
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(feed(reply)["error"]["errors"][0]["reason"], "insufficientPermissions");
    // Narrowing applies to the newly issued token; the access token from the first exchange keeps
    // the scope it was given.
    EXPECT_EQ(h.people(feed(exchanged).at("access_token"))->status, 200);
}

TEST(People, AcceptsTheAppsQueryAndAnswersTheDocumentedForm)
{
    Harness h;
    const Tokens t = h.signIn();
    // token_type and expires_in mean nothing to the feed, but they are sent along and must not
    // turn the request into a 400.
    auto reply = h.people(t.accessToken, "maxResults=100&orderBy=best&token_type=Bearer&expires_in=3599");
    ASSERT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    const auto f = feed(reply);
    EXPECT_EQ(f.at("kind"), "plus#peopleFeed");
    EXPECT_EQ(f.at("title"), "Google+ List of Visible People");
    // The double quotes belong to the value: the form is "x/y" with the quotes included and
    // neither half empty.
    EXPECT_TRUE(std::regex_match(f.at("etag").get<std::string>(), std::regex("\"[^\"]+/[^\"]+\"")));
    EXPECT_EQ(f.at("totalItems"), h.service().peopleCount());
    // Stops here with a clear failure if there are too few people to fill the largest page, which
    // the checks below rely on.
    ASSERT_GE(h.service().peopleCount(), 100u);
    ASSERT_EQ(f.at("items").size(), 100u);
    EXPECT_TRUE(f.contains("nextPageToken"));
    // Sets drop repeats, so 100 entries in each at the end prove that no id and no name occurs
    // twice on the page.
    std::set<std::string> ids, names;
    for (const auto& p : f.at("items")) {
        EXPECT_EQ(p.at("kind"), "plus#person");
        EXPECT_EQ(p.at("objectType"), "person");
        EXPECT_TRUE(p.at("etag").is_string());
        EXPECT_TRUE(std::regex_match(p.at("id").get<std::string>(), std::regex("[0-9]{21}")));
        ids.insert(p.at("id"));
        names.insert(p.at("displayName"));
        // The profile address is absolute; cutting off the base address leaves the path that the
        // harness's client expects. The page behind each link must exist.
        EXPECT_EQ(h.http().Get(p.at("url").get<std::string>().substr(h.service().baseUrl().size()))->status, 200);
        // A base address without any other query, then "?sz=50".
        const std::string url = p.at("image").at("url");
        // The pattern has to match the whole address, so a second query parameter or another size
        // would fail.
        EXPECT_TRUE(
            std::regex_match(url, std::regex("http://127\\.0\\.0\\.1:[0-9]+/photos/[0-9]{21}/photo\\.jpg\\?sz=50")))
            << url;
    }
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(names.size(), 100u);
}

TEST(People, PagesCoverEveryoneOnceInBothOrders)
{
    Harness h;
    const Tokens t = h.signIn();
    for (const char* orderName : {"best", "alphabetical"}) {
        const std::string order = orderName;
        SCOPED_TRACE(order);
        std::vector<std::string> names, ids;
        std::string next;
        // The bound makes a chain of page tokens that never ends fail the counts below instead of
        // hanging the test. At 7 a page it leaves room for 350 people.
        for (int page = 0; page < 50; ++page) {
            auto reply =
                h.people(t.accessToken, "maxResults=7&orderBy=" + order + (next.empty() ? "" : "&pageToken=" + next));
            ASSERT_EQ(reply->status, 200) << reply->body;
            const auto f = feed(reply);
            EXPECT_LE(f.at("items").size(), 7u);
            for (const auto& p : f.at("items")) {
                names.push_back(p.at("displayName"));
                ids.push_back(p.at("id"));
            }
            if (!f.contains("nextPageToken")) break;
            // The token goes into the next query as it stands, so the service has to issue tokens
            // that need no percent-encoding.
            next = f.at("nextPageToken");
        }
        // As many ids as there are people, and no id twice: together these show that no one is
        // skipped or repeated where two pages meet.
        EXPECT_EQ(ids.size(), h.service().peopleCount());
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        if (order == "alphabetical") {
            // The names were gathered over all the pages, so this also checks the order across
            // page borders. The comparison is by bytes.
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        }
    }
    // A token of one order is not a token of the other.
    const auto best = feed(h.people(t.accessToken, "maxResults=5&orderBy=best"));
    // Accepting the token would continue at a position that means something else in the other
    // order, so people could be missed or repeated.
    EXPECT_EQ(h.people(t.accessToken,
                       "maxResults=5&orderBy=alphabetical&pageToken=" + best.at("nextPageToken").get<std::string>())
                  ->status,
              400);
}

TEST(People, OutOfRangeParametersAreBadRequests)
{
    Harness h;
    const Tokens t = h.signIn();
    struct Case {
        const char* query;
        // The parameter the error reply must name as the culprit.
        const char* location;
    };
    // 0 and 101 are the nearest values outside the range; the two requests after the loop show
    // that 1 and 100 themselves are accepted, also without orderBy.
    const Case cases[] = {
        {"maxResults=0&orderBy=best", "maxResults"},   {"maxResults=101&orderBy=best", "maxResults"},
        {"maxResults=ten&orderBy=best", "maxResults"}, {"maxResults=-1&orderBy=best", "maxResults"},
        {"maxResults=10&orderBy=newest", "orderBy"},   {"maxResults=10&orderBy=best&pageToken=bogus", "pageToken"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto reply = h.people(t.accessToken, c.query);
        EXPECT_EQ(reply->status, 400);
        const auto f = feed(reply);
        EXPECT_EQ(f["error"]["code"], 400);
        EXPECT_EQ(f["error"]["errors"][0]["reason"], "invalidParameter");
        EXPECT_EQ(f["error"]["errors"][0]["location"], c.location);
    }
    EXPECT_EQ(h.people(t.accessToken, "maxResults=1")->status, 200);
    EXPECT_EQ(h.people(t.accessToken, "maxResults=100")->status, 200);
}

// The ids are keyed with a secret of the state file: the same on every run with that file, and
// others under another file (so no one computes them from the names).
TEST(People, TheDemoSetIsTheSameOnEveryRunOfItsStateFile)
{
    TempDir dir;
    // Runs a whole service on the given state file and returns the ids and names in feed order.
    // The Harness ends with the call, so the state file is all that carries over to the next run.
    const auto runWith = [](const std::filesystem::path& state) {
        Options o;
        o.stateFile = state;
        Harness h(o);
        std::vector<std::pair<std::string, std::string>> run;
        const auto f = feed(h.people(h.signIn().accessToken));
        for (const auto& p : f.at("items"))
            run.emplace_back(p.at("id").get<std::string>(), p.at("displayName").get<std::string>());
        return run;
    };
    const auto first = runWith(dir.path / "state.json");
    // Comparing the lists whole checks the ids, the names and their order at once.
    EXPECT_EQ(runWith(dir.path / "state.json"), first);
    const auto other = runWith(dir.path / "other.json");
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(other.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The names stay in the same places under another state file, so comparing entry by entry
        // sets two ids of the same person side by side.
        EXPECT_EQ(other[i].second, first[i].second);
        EXPECT_NE(other[i].first, first[i].first);
    }
}

// Portraits are lettered with the initials, so two demo people with the same initials look like
// one person twice in a collage.
TEST(People, TheHundredDemoPeopleHaveDistinctNamesAndInitials)
{
    Harness h;
    const auto f = feed(h.people(h.signIn().accessToken, "maxResults=100"));
    ASSERT_EQ(f.at("items").size(), 100u);
    std::set<std::string> names, initials;
    for (const auto& p : f.at("items")) {
        const std::string name = p.at("displayName").get<std::string>();
        EXPECT_TRUE(names.insert(name).second) << "repeated name " << name;
        // The size is in bytes, so this asks for two letters of one byte each; an accented initial
        // such as É would take two bytes by itself.
        EXPECT_EQ(initialsOf(name).size(), 2u) << name;
        // insert reports false when the value was already there, so the message names the second
        // person of a clashing pair.
        EXPECT_TRUE(initials.insert(initialsOf(name)).second) << "repeated initials of " << name;
    }
}

}  // namespace
}  // namespace vantor::service::test
