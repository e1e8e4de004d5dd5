#pragma once
// The service's HTTP/1.1 server: event-driven (Boost.Beast over Asio), so a connection that is
// idle or sends slowly costs a socket and a few kilobytes, never a thread. A few event loops,
// each on its own thread, take the connections in turn; a loop reads a request whole under
// one deadline and runs its handler. A handler with slow work hands it elsewhere and answers
// later (HttpResponse::later), so the loop goes on meanwhile.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::service {

struct HttpRequest {
    std::string method;  // "GET", "POST", ...; HEAD is handled as GET
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;  // after '?', not decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<std::string> matches;  // the route's groups; [0] is the whole path
    std::string client;                // who sent it: see clientKey (Peer.h); "" when not over a socket

    // The first value of a header (names compare without case), or "".
    std::string header(std::string_view name) const;
    // The first value of a query parameter, decoded, or nullopt.
    std::optional<std::string> param(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A body shared with others (a cached photo) instead of `body`: sent without a copy.
    std::shared_ptr<const std::string> sharedBody;
    // A body made while it is sent, for bodies too big to hold: `streamLength` bytes in all;
    // `streamPiece(offset)` gives the next piece (never empty before the end).
    std::size_t streamLength = 0;
    std::function<std::string(std::size_t offset)> streamPiece;
    // A reply made later, off the event loops: instead of sending this response the server calls
    // `later(send)` once; `send` takes the reply, from any thread, once. The connection reads
    // nothing more meanwhile.
    std::function<void(std::function<void(HttpResponse)> send)> later;

    void setHeader(std::string name, std::string value);
    void setContent(std::string content, std::string contentType);
    void setSharedContent(std::shared_ptr<const std::string> content, std::string contentType);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

struct HttpLimits {
    std::size_t headBytes = 16 * 1024;  // request line and headers
    std::size_t bodyBytes = 64 * 1024;  // a form body
    // A request must arrive whole (head and body) within this time of the connection being
    // ready for it; the time also ends an idle kept-alive connection.
    std::chrono::milliseconds requestDeadline{10000};
    std::chrono::milliseconds writeDeadline{30000};  // for each piece of a reply
    // Past it a new connection takes the place of the oldest of the client holding the most, when
    // that client holds at least two more than the new one's; else the new one is closed at once.
    std::size_t maxConnections = 2048;
    std::size_t threads = 4;  // event loops, each on a thread; they also run the handlers
    std::size_t staticFileBytes = 8u << 20;
    // Reply bodies held for clients that have not read them yet, at most (a body shared by many
    // replies counts once; bodies under 16 KiB are not counted). Past it a reply is 503.
    std::size_t heldReplyBytes = 64u << 20;
};

class HttpServer {
public:
    explicit HttpServer(HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // `pattern` is matched against the whole path (std::regex); its groups become `matches`.
    void route(std::string method, const std::string& pattern, HttpHandler handler);
    // Files of `folder` under /static/, read-only; nothing outside the folder, links included.
    void serveStatic(const std::filesystem::path& folder);
    // Runs before routing; true when it answered the request itself.
    void setGate(std::function<bool(const HttpRequest&, HttpResponse&)> gate);
    // Held back before each request is handled (a test switch); no worker waits meanwhile.
    void setDelay(std::chrono::milliseconds delay);
    void setLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger);
    void setErrorLog(std::function<void(const std::string&)> log);

    // Binds 127.0.0.1:port (0: a free port) and returns the port; throws std::runtime_error.
    std::uint16_t bind(std::uint16_t port);
    // Serves on its own threads; returns at once.
    void start();
    // Closes the port and every connection and joins every thread. Idempotent.
    void stop();

    // The response for a request, as the event threads make it (also for tests).
    HttpResponse handle(HttpRequest& request) const;

    // What a client that sends `bytes` on a new connection and then half-closes gets back, made
    // the way a connection of the event loops makes it (the same parser, limits, gate, routes and
    // replies) but in memory, on the calling thread, with no socket: the fuzz target's way in.
    std::string exchange(std::string_view bytes);

private:
    template <class Stream>
    friend class Connection;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::service
