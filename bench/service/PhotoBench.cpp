// Cached photos of 38, 75 and 200 pixels, served one after another over one kept-alive
// connection, next to a static file of the same bytes from the same server.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>

#include "base/Crypto.h"
#include "imaging/Imaging.h"
#include "imaging/Portrait.h"
#include "vantor/service/Service.h"

namespace vantor::service {
// Declared by hand here, so both names and types must match the definitions that get linked in.
// The array has no bound at this point, which is why its length comes as a separate constant.
extern const unsigned char kPortraitFont[];
extern const std::size_t kPortraitFontSize;
}  // namespace vantor::service

namespace {

using vantor::service::Options;
using vantor::service::Service;

// One service for the whole run, with a static folder holding copies of the photos.
struct Bench {
    // Created by the constructor and removed with its contents by the destructor; the random
    // suffix keeps runs apart.
    std::filesystem::path dir;
    // A pointer because the service can only be built once the folder exists and the options name
    // it.
    std::unique_ptr<Service> service;
    std::string photoPath;  // without the size

    Bench()
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("vantor-service-bench-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        Options o;
        o.staticDir = dir;
        // The consent, in process, gives a code; the code gives the token for the feed.
        service = std::make_unique<Service>(o);
        service->start();
        httplib::Client http("127.0.0.1", service->port());
        // 43 characters is the shortest verifier PKCE allows.
        const std::string verifier(43, 'v');
        const std::string challenge = vantor::service::pkceChallenge(verifier);
        const std::string title = service->consent(
            service->baseUrl() + "/o/oauth2/auth?response_type=code&client_id=" + vantor::service::kDefaultClientId +
                "&redirect_uri=urn:ietf:wg:oauth:2.0:oob&scope=https://www.googleapis.com/auth/plus.login"
                "&code_challenge=" +
                challenge + "&code_challenge_method=S256",
            true);
        // Takes everything after "code=", so the code has to be the last thing in the title. Only
        // the first %2F is decoded, and replace throws std::out_of_range if there is none.
        std::string code = title.substr(title.find("code=") + 5);
        code.replace(code.find("%2F"), 3, "/");
        auto token =
            http.Post("/o/oauth2/token", httplib::Params{{"grant_type", "authorization_code"},
                                                         {"code", code},
                                                         {"client_id", vantor::service::kDefaultClientId},
                                                         {"client_secret", vantor::service::kDefaultClientSecret},
                                                         {"redirect_uri", vantor::service::kOobRedirect},
                                                         {"code_verifier", verifier}});
        if (!token || token->status != 200) throw std::runtime_error("no token: " + (token ? token->body : "no reply"));
        const std::string access = nlohmann::json::parse(token->body).at("access_token");
        auto feed = http.Get("/plus/v1/people/me/people/visible?maxResults=1", {{"Authorization", "Bearer " + access}});
        const std::string url = nlohmann::json::parse(feed->body)["items"][0]["image"]["url"];
        // Cuts off the base URL and the query: with a base of 21 characters and the '?' at index
        // 60, substr(21, 39) keeps the path alone.
        photoPath = url.substr(service->baseUrl().size(), url.find('?') - service->baseUrl().size());
        // Each temporary stream closes at the end of its statement, so the copy is complete on
        // disk before BM_StaticFile asks for it.
        for (int size : {38, 75, 200}) {
            auto photo = http.Get(photoPath + "?sz=" + std::to_string(size));
            std::ofstream(dir / ("photo" + std::to_string(size) + ".jpg"), std::ios::binary) << photo->body;
        }
    }
    ~Bench()
    {
        // The server stops before its static folder goes. The error_code overload keeps a failed
        // removal from throwing out of the destructor.
        service->stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Bench& bench()
{
    // Built on the first call, so a run filtered to BM_MakePortrait starts no service; destroyed
    // at normal exit.
    static Bench b;
    return b;
}

// Times GETs of one target over one connection. The untimed warm-up opens that connection and
// proves the target answers, so setup stays out of the figures.
void run(benchmark::State& state, const std::string& target)
{
    httplib::Client http("127.0.0.1", bench().service->port());
    http.set_keep_alive(true);
    if (auto warm = http.Get(target); !warm || warm->status != 200) {
        state.SkipWithError("the warm-up request failed");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto reply = http.Get(target);
        if (!reply || reply->status != 200) {
            state.SkipWithError("a request failed");
            return;
        }
        // Counts bodies only; headers are left out of the throughput.
        bytes += reply->body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_CachedPhoto(benchmark::State& state)
{
    // Argument 75 requests "?sz=75", the same bytes the constructor saved as photo75.jpg.
    run(state, bench().photoPath + "?sz=" + std::to_string(state.range(0)));
}

void BM_StaticFile(benchmark::State& state)
{
    run(state, "/static/photo" + std::to_string(state.range(0)) + ".jpg");
}

// What the cache saves: drawing and encoding one portrait.
void BM_MakePortrait(benchmark::State& state)
{
    // Static, so the painter is built once and shared by the sizes and repetitions, outside the
    // timed loop.
    static vantor::service::PortraitPainter painter(std::string_view(
        reinterpret_cast<const char*>(vantor::service::kPortraitFont), vantor::service::kPortraitFontSize));
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(vantor::service::encodeJpeg(painter.paint("AL", 200, size)));
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Wall-clock time, because the client thread mostly waits for the reply and its CPU time would
// miss that.
BENCHMARK(BM_CachedPhoto)
    ->Arg(38)
    ->Arg(75)
    ->Arg(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3)
    ->UseRealTime();
BENCHMARK(BM_StaticFile)
    ->Arg(38)
    ->Arg(75)
    ->Arg(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3)
    ->UseRealTime();
BENCHMARK(BM_MakePortrait)->Arg(38)->Arg(75)->Arg(200)->Repetitions(3)->ReportAggregatesOnly(true)->MinTime(0.2);

BENCHMARK_MAIN();
