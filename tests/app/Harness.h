#pragma once
// The App on the fakes, with helpers that play the platform's part: launch, the keychain's
// answer, the provider's pages and replies, photo loads and effect ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "app/App.h"
#include "collage/Compose.h"

namespace vantor::testing {

// One call of the compose entry, as the App made it.
struct ComposeCall {
    std::vector<collage::Image> photos;
    int style = 0;
    int layout = 0;
    int listSize = 0;
    int scale = 0;
};

inline core::AppConfig testConfig()
{
    core::AppConfig c;
    c.APP_ID = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
    c.APP_SECRET = "AbCdEfGhIjKlMnOpQrStUvWx";
    c.AUTH_URL = "https://accounts.test/o/oauth2/auth";
    c.TOKEN_URL = "https://accounts.test/o/oauth2/token";
    c.LOGIN_SCOPE = "https://www.googleapis.com/auth/plus.login";
    c.PEOPLE_URL = "https://www.googleapis.test/plus/v1/people/me/people/visible";
    c.MAKER_URL = "https://maker.test";
    c.TIPS_URL = "https://maker.test/tips";
    // The tests keep their token under the default configuration's entry, "refresh"; the entries
    // of other configurations have tests of their own.
    c.signInEntry = std::string(core::kDefaultSignInEntry);
    return c;
}

// The value of `key` in the query of `url`, still percent-encoded.
inline std::string queryParam(const std::string& url, const std::string& key)
{
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return {};
    std::size_t at = q + 1;
    while (at < url.size()) {
        const std::size_t amp = url.find('&', at);
        const std::string pair = url.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string{} : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return {};
}

inline std::string formValue(const platform::HttpRequest& request, const std::string& key)
{
    for (const auto& [k, v] : request.form) {
        if (k == key) return v;
    }
    return "<absent>";
}

inline std::string photoBase(int i)
{
    return "https://photos.test/u" + std::to_string(i) + "/photo.jpg";
}

// A people reply of `n` people: names "Person i", ids "id<i>", photo addresses ending "?sz=50".
inline std::string peopleJson(int n)
{
    std::string items;
    for (int i = 0; i < n; ++i) {
        if (i) items += ',';
        items += R"({"kind":"plus#person","displayName":"Person )" + std::to_string(i) + R"(","id":"id)" +
                 std::to_string(i) + R"(","image":{"url":")" + photoBase(i) + R"(?sz=50"}})";
    }
    return R"({"kind":"plus#peopleFeed","items":[)" + items + "]}";
}

inline std::string tokenJson(const std::string& access, const std::string& refresh = {})
{
    std::string json = R"({"access_token":")" + access + R"(","token_type":"Bearer","expires_in":3600)";
    if (!refresh.empty()) json += R"(,"refresh_token":")" + refresh + R"(")";
    return json + "}";
}

// A photo the fake loader hands back: side x side, its colour telling the person apart.
inline collage::Image photo(int person, int side)
{
    return collage::Image::filled(side, side, false, 0xFF000000u | static_cast<collage::Pixel>(person + 1));
}

// The App on fake ports, with a compose entry that records each call and composes for real.
class Harness {
public:
    explicit Harness(core::AppConfig config = testConfig()) : config_(std::move(config)) {}

    // Construction, initialize, `huh` created, creation complete; the keychain answers the
    // read of the refresh token unless `answerKeychain` is false.
    void launch(bool answerKeychain = true)
    {
        construct();
        app->application1_initializeHandler();
        app->huh_creationCompleteHandler();
        app->application1_creationCompleteHandler();
        if (answerKeychain) {
            answerKeychainAndRun();
            p.secrets.answerReadsAtOnce = true;
        }
    }

    void construct()
    {
        app = std::make_unique<app::App>(
            p.ports, config_,
            app::ComposeFunction(
                [this](std::span<const collage::Image> photos, int style, int layout, int size, int scale) {
                    calls.push_back({{photos.begin(), photos.end()}, style, layout, size, scale});
                    return compositor.compose(photos, style, layout, size, scale);
                }));
    }

    void answerKeychainAndRun(platform::SecretStatus status = platform::SecretStatus::Ok)
    {
        // Until the keychain rests: an answer may lead to another read (the refresh's, once locked).
        do {
            p.secrets.answerAll(status);
            p.loop.runAll();
        } while (p.secrets.waiting() > 0);
    }

    // Ends every effect played so far (start, then end), as the headless platform does.
    void settle() { p.effects.settle(); }

    void run() { p.loop.runAll(); }

    const core::AppState& state() const { return app->state(); }

    // The state the sign-in page was asked for, as sent.
    std::string sentState() const { return queryParam(p.signIn.loaded.back(), "state"); }

    // The user consents: the provider's page title carries our state and a code.
    void consent(const std::string& code = "4/abc")
    {
        p.signIn.showTitle("Success state=" + sentState() + "&code=" + code);
        run();
    }

    // Replies to the last HTTP request.
    void replyLast(int status, const std::string& body)
    {
        p.http.replyJson(p.http.sent.size() - 1, status, body);
        run();
    }

    // Loads every photo asked so far and the ones they lead to, failing those in `failing`,
    // until `limit` photos were answered or nothing more is asked; with keepReplies, each with its
    // reply kept, as a real loader keeps a photo at the side asked.
    void loadPhotos(std::size_t limit = 1000, const std::vector<int>& failing = {})
    {
        std::size_t answered = 0;
        for (std::size_t i = 0; i < p.images.asked.size() && answered < limit; ++i) {
            if (p.images.asked[i].answered) continue;
            const int person = personOf(p.images.asked[i].url);
            if (std::find(failing.begin(), failing.end(), person) != failing.end()) {
                p.images.fail(i);
            } else if (keepReplies) {
                p.images.succeedKeeping(i, photo(person, sideOf(p.images.asked[i].url)));
            } else {
                p.images.succeed(i, photo(person, sideOf(p.images.asked[i].url)));
            }
            ++answered;
            run();
        }
    }

    static int personOf(const std::string& url)
    {
        const std::size_t u = url.find("/u");
        return u == std::string::npos ? -1 : std::stoi(url.substr(u + 2));
    }

    static int sideOf(const std::string& url)
    {
        const std::size_t sz = url.rfind("?sz=");
        return sz == std::string::npos ? 0 : std::stoi(url.substr(sz + 4));
    }

    // First launch, a press on `size`, sign-in, `people` people, all photos loaded (but those of
    // the people in `failing`, which fail).
    void firstRun(int size, int people, const std::vector<int>& failing = {})
    {
        launch();
        app->listPressed(size);
        run();
        consent();
        replyLast(200, tokenJson("access-1", "refresh-1"));
        replyLast(200, peopleJson(people));
        loadPhotos(1000, failing);
    }

    fakes::FakePlatform p;
    bool keepReplies = false;
    collage::Compositor compositor;
    std::vector<ComposeCall> calls;
    std::unique_ptr<app::App> app;

private:
    core::AppConfig config_;
};

}  // namespace vantor::testing
