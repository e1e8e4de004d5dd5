// The Qt ports against the project's own local service, over real HTTP on
// 127.0.0.1: the sign-in exchange, the people request and the photos, with
// the service's photo faults switched on.
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "account/Crypto.h"
#include "core/AppConfig.h"
#include "qt/QtHttp.h"
#include "qt/QtImageLoader.h"
#include "vantor/service/Service.h"

namespace vantor::qt {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;
using test::runUntil;

// Turns the callback API into a plain call: send() hands the reply to the lambda while runUntil
// turns the event loop, and the optional tells "no reply yet" from any real reply. The request is
// taken by value, so a caller can change its own copy and send it again. If the wait runs out, the
// test is marked failed and the caller gets a default HttpResponse.
HttpResponse exchange(QtHttp& http, HttpRequest request)
{
    std::optional<HttpResponse> answer;
    http.send(std::move(request), [&](HttpResponse response) { answer = std::move(response); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
    return answer.value_or(HttpResponse{});
}

// Cuts one percent-encoded value out of the consent page's title. With "Success
// code=a%2Fb&state=s1" and the key "code", at is 8, start is 13 and the next '&' is at 18, so
// "a%2Fb" is cut out and decoded to "a/b". A missing key or a value that does not decode gives an
// empty string.
std::string titleValue(const std::string& title, const std::string& key)
{
    const auto at = title.find(key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 1;
    // For the last value there is no '&': find gives npos, the length is then larger than what is
    // left, and substr stops at the end of the title.
    const std::string value = title.substr(start, title.find('&', start) - start);
    return account::percentDecode(value).value_or("");
}

TEST(QtPortsWithTheLocalService, SignInPeopleAndPhotosWithFaults)
{
    service::Options options;
    // The keys line up with the row indexes of `expected` below; photos 0 and 6 stay without a
    // fault.
    options.faults.photos = {{1, service::PhotoFault::NotImage},
                             {2, service::PhotoFault::Oversized},
                             {3, service::PhotoFault::Stall},
                             {4, service::PhotoFault::Reset},
                             {5, service::PhotoFault::NotFound}};
    service::Service local(options);
    local.start();
    std::map<std::string, std::string> config;
    for (const auto& [key, value] : local.appConfig()) config[key] = value;

    QtHttpOptions httpOptions;
    // Far below the 30 seconds runUntil waits, so the stall ends as a reported load error and not
    // as a failed wait.
    httpOptions.transferTimeout = std::chrono::milliseconds(500);  // for the stalled photo
    QtHttp http(httpOptions);

    // The code exchange, as the app's sign-in makes it.
    const std::string verifier = "qt-port-test-verifier-0123456789abcdefghijklmnop";
    // Only the hash of the verifier goes out here; the verifier itself follows in the token
    // request, where the two must match.
    const std::string title = local.consent(
        config["AUTH_URL"] + "?response_type=code&client_id=" + account::percentEncode(config["APP_ID"]) +
            "&redirect_uri=" + account::percentEncode(core::APP_URL) +
            "&scope=" + account::percentEncode(config["LOGIN_SCOPE"]) +
            "&state=s1&code_challenge=" + account::pkceChallenge(verifier) + "&code_challenge_method=S256",
        true);
    ASSERT_EQ(title.rfind("Success ", 0), 0u) << title;
    HttpRequest token;
    token.method = HttpRequest::Method::PostForm;
    token.url = config["TOKEN_URL"];
    token.form = {{"grant_type", "authorization_code"}, {"code", titleValue(title, "code")},
                  {"client_id", config["APP_ID"]},      {"client_secret", config["APP_SECRET"]},
                  {"redirect_uri", core::APP_URL},      {"code_verifier", verifier}};
    const HttpResponse tokenReply = exchange(http, token);
    ASSERT_EQ(tokenReply.status, 200) << tokenReply.body;
    const auto tokenJson = nlohmann::json::parse(tokenReply.body);

    HttpRequest people;
    people.url = config["PEOPLE_URL"] + "?maxResults=100&orderBy=best&token_type=Bearer&expires_in=3599";
    people.headers = {{"Authorization", "Bearer " + tokenJson.at("access_token").get<std::string>()}};
    const HttpResponse peopleReply = exchange(http, people);
    ASSERT_EQ(peopleReply.status, 200) << peopleReply.body;
    const auto items = nlohmann::json::parse(peopleReply.body).at("items");
    // One item for each row of `expected`, since the loop indexes items without a further check.
    ASSERT_GE(items.size(), 7u);

    // Without the token the service refuses, and the refusal arrives as a reply.
    people.headers.clear();
    EXPECT_EQ(exchange(http, people).status, 401);

    QtImageLoader loader(http);
    // `arrives`: a whole reply arrives (and frees the connection) before its decode ends; a
    // reply that failed on the way or was refused is told only as the failure.
    struct Expected {
        bool ok;
        bool arrives;
        // A piece the error message must contain. Empty fits any message, so the reset photo only
        // has to give some error.
        std::string error;
    };
    // Row 1 arrives and still fails, because its reply is whole but does not decode. The last row
    // shows that the loader still works after five failures.
    const Expected expected[] = {{true, true, ""},
                                 {false, true, "image"},
                                 {false, false, "larger than"},
                                 {false, false, "timed out"},
                                 {false, false, ""},
                                 {false, false, "HTTP status 404"},
                                 {true, true, ""}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        std::string url = items[i].at("image").at("url");
        // Swaps the size in the photo's address, "?sz=50" becoming "?sz=75", to agree with the
        // side of 75 asked of the loader.
        url = url.substr(0, url.find("?sz=50")) + "?sz=75";
        const test::Loaded loaded = test::loadAndWait(loader, url, 75);
        const platform::ImageLoad& load = loaded.load;
        EXPECT_EQ(load.ok, expected[i].ok) << load.error;
        EXPECT_EQ(loaded.arrived, expected[i].arrives) << load.error;
        if (expected[i].ok) {
            EXPECT_EQ(load.image.width(), 75);
            EXPECT_EQ(load.image.height(), 75);
        } else {
            // Needed beside the search below, which an empty message would pass when the expected
            // piece is empty too.
            EXPECT_FALSE(load.error.empty());
            EXPECT_NE(load.error.find(expected[i].error), std::string::npos) << load.error;
        }
    }
    local.stop();
}

}  // namespace
}  // namespace vantor::qt
