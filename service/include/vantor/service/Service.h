#pragma once
// The local Google-compatible service: OAuth 2.0 sign-in, the Google+ people feed and the
// profile photo service, on 127.0.0.1. Usable in-process (its own threads, no Qt) and as the
// `vantor-service` executable.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::service {

// The client registered by default; the app's configuration of the embedded service uses the same.
inline constexpr const char* kDefaultClientId =
    "318426950713-k3v9q2m7x4b8n1c6t5w0z2r7y4p9s3hd.apps.googleusercontent.com";
inline constexpr const char* kDefaultClientSecret = "Vq7TnR2xKp9LmW4sZb6HcY3d";
inline constexpr const char* kLoginScope = "https://www.googleapis.com/auth/plus.login";
inline constexpr const char* kOobRedirect = "urn:ietf:wg:oauth:2.0:oob";

// What one photo answers when a fault is switched on for it.
enum class PhotoFault {
    NotFound,     // 404
    ServerError,  // 500
    Reset,        // the connection is reset (TCP RST) before any reply
    Stall,        // headers and half the body, then nothing until the client gives up
    NotImage,     // 200 image/jpeg with a body that is not an image
    Oversized,    // 200 image/jpeg with a 64 MiB body
};

// What the people feed answers when a fault is switched on.
enum class PeopleFault {
    None,
    NotJson,      // 200 with a body that is not JSON
    NoItems,      // a valid feed without the `items` member
    Empty,        // a valid feed with `items` empty
    ServerError,  // 500 with Google's JSON error body
};

// Fault injection for tests; everything is off by default.
struct Faults {
    std::chrono::milliseconds delayPerRequest{0};  // before every request is handled
    std::map<int, PhotoFault> photos;              // by position in the "best" order, from 0
    PeopleFault people = PeopleFault::None;
    bool refuseRefresh = false;  // every refresh grant answers 400 invalid_grant
};

// How the service is set up; the defaults are those of the app's embedded service.
struct Options {
    std::uint16_t port = 0;           // 0 picks a free port
    std::filesystem::path peopleDir;  // empty: the built-in demo set
    bool faceFraming = true;          // a folder's photos are cropped on their faces (OpenCV, loaded then)
    std::filesystem::path stateFile;  // empty: refresh tokens live in memory only
    std::filesystem::path staticDir;  // empty: nothing; else served read-only under /static/
    std::string clientId = kDefaultClientId;
    std::string clientSecret = kDefaultClientSecret;
    std::string scope = kLoginScope;
    std::string userName = "Alex Morgan";  // the signed-in user shown on the consent page
    bool rotateRefreshTokens = false;      // a refresh answers a new refresh token, the old one dies
    std::chrono::seconds accessTokenLifetime{3600};
    std::chrono::seconds codeLifetime{600};
    Faults faults;
    // Receives one line per request (method, path without query, status) and warnings; never a
    // secret. Empty: silent. Called from the service's threads.
    std::function<void(const std::string&)> log;
    // The clock of code and token expiry; empty: the system clock. Tests move it forward.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// What start() throws when the state file cannot be read: not a state file of this service, or
// not a file at all (a folder in its place).
class UnreadableStateFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One running instance of the service; start() binds and serves on its own threads.
class Service {
public:
    explicit Service(Options options = {});
    ~Service();  // stops
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Loads the people and the state file, binds 127.0.0.1:port and serves; returns at once.
    // Throws std::runtime_error when it cannot (port taken, unreadable state file, no people).
    void start();
    // Closes the port, ends the requests in flight and joins every thread. Idempotent.
    void stop();

    bool running() const;
    std::uint16_t port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:PORT", once started
    std::size_t peopleCount() const;

    // Serves the people of `dir` from now on (empty: the demo set), read again now: a picture
    // added, renamed or changed shows, one unchanged is not decoded again, and an unchanged
    // folder keeps its photos' cache. Throws std::runtime_error, saying why, when `dir` cannot be
    // used (not a folder, a malformed people file, no usable picture): the people served so far
    // stay. True when the people served changed (in names, order or photos). Thread-safe;
    // needs start().
    bool usePeople(const std::filesystem::path& dir);
    // The folder served; empty: the demo set.
    std::filesystem::path peopleFolder() const;

    // The app's configuration for this service, in this order: APP_ID, APP_SECRET, AUTH_URL,
    // TOKEN_URL, LOGIN_SCOPE, PEOPLE_URL, MAKER_URL, TIPS_URL.
    std::vector<std::pair<std::string, std::string>> appConfig() const;
    // The same as an INI file, one KEY=value a line, written atomically with mode 0600.
    void writeAppConfig(const std::filesystem::path& file) const;

    // Runs the checks of the sign-in page on an authorization address (GET AUTH_URL?...) and
    // gives the title the Allow (allow = true) or Deny page would show: "Success state=..&code=..",
    // "Denied error=access_denied&state=..", or the error page's title ("Error 400: ...") for a
    // bad request, in which case no code is issued. Thread-safe; needs start().
    std::string consent(const std::string& authorizationUrl, bool allow);

    // The bytes a client that sends `request` on a new connection and then half-closes reads
    // back, made by the same parser, gate and routes as on a socket, in memory on the calling
    // thread (for fuzzing: no socket or thread per input). Needs start().
    std::string exchange(std::string_view request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::service
