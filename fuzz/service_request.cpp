// Whole HTTP requests, as bytes on a connection, to a running service: the HTTP parser, the host
// gate, the routes and their parameters. Each input is what a client sends on a new connection
// before it half-closes; the service reads it and answers as it does on a socket, in memory
// (Service::exchange), so an input costs no socket, no thread hand-over and no waiting.
// @HOST@ stands for the service's own address and @ACCESS@ for a live access token, @PERSON@
// for the id of a person of the feed, so the fuzzer reaches what lies behind those checks.
// Promises: what comes back starts with a status line, and the service keeps answering.
#include "Check.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Crypto.h"
#include "http/Url.h"
#include "vantor/service/Service.h"

using namespace vantor;

namespace {

std::unique_ptr<service::Service> running;
std::string host;
std::string accessToken;
std::string personId;

std::string bodyOf(const std::string& reply)
{
    const std::size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

void replaceAll(std::string& text, std::string_view from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// OpenSSL keeps a random generator per thread, freed when the thread ends; the service's
// threads are alive whenever the fuzzer looks for leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RAND_get0_public\nleak:RAND_get0_private\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    running = std::make_unique<service::Service>();
    running->start();
    std::atexit([] { running.reset(); });
    host = "127.0.0.1:" + std::to_string(running->port());

    // One sign-in the ordinary way, for a token the people feed accepts.
    const std::string verifier(64, 'v');
    const std::string title = running->consent(
        running->baseUrl() +
            "/o/oauth2/auth?response_type=code&state=s&client_id=" + service::percentEncode(service::kDefaultClientId) +
            "&redirect_uri=" + service::percentEncode(service::kOobRedirect) +
            "&scope=" + service::percentEncode(service::kLoginScope) +
            "&code_challenge_method=S256&code_challenge=" + service::pkceChallenge(verifier),
        true);
    const std::size_t at = title.find("code=");
    fuzz::check(at != std::string::npos, "the consent gives a code");
    const std::string form = "grant_type=authorization_code&code=" + title.substr(at + 5) +
                             "&client_id=" + service::percentEncode(service::kDefaultClientId) +
                             "&client_secret=" + service::percentEncode(service::kDefaultClientSecret) +
                             "&redirect_uri=" + service::percentEncode(service::kOobRedirect) +
                             "&code_verifier=" + verifier;
    const std::string reply = running->exchange(
        "POST /o/oauth2/token HTTP/1.1\r\nHost: " + host +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
        "\r\nConnection: close\r\n\r\n" + form);
    accessToken = nlohmann::json::parse(bodyOf(reply)).at("access_token").get<std::string>();
    const std::string feed =
        running->exchange("GET /plus/v1/people/me/people/visible?maxResults=1 HTTP/1.1\r\nHost: " + host +
                          "\r\nAuthorization: Bearer " + accessToken + "\r\nConnection: close\r\n\r\n");
    personId = nlohmann::json::parse(bodyOf(feed)).at("items").at(0).at("id").get<std::string>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::size_t inputs = 0;
    std::string request(fuzz::text(data, size));
    replaceAll(request, "@HOST@", host);
    replaceAll(request, "@ACCESS@", accessToken);
    replaceAll(request, "@PERSON@", personId);
    const std::string reply = running->exchange(request);
    fuzz::check(reply.empty() || reply.starts_with("HTTP/1.1 "), "a reply starts with a status line");
    if (++inputs % 256 == 0) {
        const std::string about =
            running->exchange("GET /about HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
        if (!about.starts_with("HTTP/1.1 200 ")) {
            std::fprintf(stderr, "GET /about after %zu inputs: %s\n", inputs,
                         about.empty() ? "no reply" : about.substr(0, about.find('\r')).c_str());
        }
        fuzz::check(about.starts_with("HTTP/1.1 200 "), "the service still answers");
    }
    return 0;
}
