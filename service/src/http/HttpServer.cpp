#include "http/HttpServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <regex>
#include <unordered_map>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "http/Peer.h"
#include "http/Url.h"

namespace vantor::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Content types of the static files, by extension.
constexpr std::pair<const char*, const char*> kContentTypes[] = {
    {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},      {".html", "text/html"},
    {".txt", "text/plain"}, {".css", "text/css"},    {".js", "text/javascript"}, {".json", "application/json"},
};

std::string contentTypeOf(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [e, type] : kContentTypes) {
        if (ext == e) return type;
    }
    return "application/octet-stream";
}

void closeOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

HttpResponse plain(int status, std::string text)
{
    HttpResponse r;
    r.status = status;
    r.setContent(std::move(text), "text/plain");
    return r;
}

struct Route {
    std::string method;
    std::regex pattern;
    HttpHandler handler;
};

}  // namespace

std::string HttpRequest::header(std::string_view name) const
{
    for (const auto& [k, v] : headers) {
        if (equalNoCase(k, name)) return v;
    }
    return {};
}

std::optional<std::string> HttpRequest::param(const std::string& name) const
{
    for (auto& [k, v] : queryParams(query)) {
        if (k == name) return v;
    }
    return std::nullopt;
}

void HttpResponse::setHeader(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::setContent(std::string content, std::string contentType)
{
    body = std::move(content);
    setHeader("Content-Type", std::move(contentType));
}

void HttpResponse::setSharedContent(std::shared_ptr<const std::string> content, std::string contentType)
{
    sharedBody = std::move(content);
    setHeader("Content-Type", std::move(contentType));
}

template <class Stream>
class Connection;
using TcpConnection = Connection<beast::tcp_stream>;

namespace {

// A connection's stream is a socket, or for exchange() a pair of in-memory streams, which has
// no time-outs (nothing on it can be slow) and closes at once.
void expireAfter(beast::tcp_stream& stream, std::chrono::milliseconds after)
{
    stream.expires_after(after);
}
void expireNever(beast::tcp_stream& stream)
{
    stream.expires_never();
}
void closeStream(beast::tcp_stream& stream)
{
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
}
void expireAfter(beast::test::stream&, std::chrono::milliseconds) {}
void expireNever(beast::test::stream&) {}
void closeStream(beast::test::stream& stream)
{
    stream.close();
}

}  // namespace

struct HttpServer::Impl {
    HttpServer& owner;
    HttpLimits limits;
    std::vector<Route> routes;
    std::filesystem::path staticRoot;  // canonical; empty: none
    std::function<bool(const HttpRequest&, HttpResponse&)> gate;
    std::chrono::milliseconds delay{0};
    std::function<void(const HttpRequest&, const HttpResponse&)> logger;
    std::function<void(const std::string&)> errorLog;

    // Declared in the order they must be built; torn down in stop() in the reverse order.
    // One event loop per thread; a connection stays on the loop it was given at accept.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextLoop = 0;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptPause;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    PeerLookup peers;  // used by the accepting loop only

    // The open connections by client, oldest first: each client gets its share of the room.
    using Held = std::list<std::weak_ptr<TcpConnection>>;
    std::mutex clientsMutex;
    std::unordered_map<std::string, Held> clients;
    std::size_t open = 0;

    // The bodies of replies not yet taken by their clients, each counted once (see heldReplyBytes).
    using Body = std::shared_ptr<const std::string>;
    std::mutex heldMutex;
    std::unordered_map<const std::string*, std::size_t> heldBodies;  // body -> replies holding it
    std::size_t heldBytes = 0;
    // A reply's hold on its body, let go when the reply is sent or abandoned (made only by hold()).
    struct BodyHold {
        Impl& server;
        Body body;
        bool counted;
        ~BodyHold() { server.letGo(*this); }
    };
    // Null: no room for it now.
    std::shared_ptr<BodyHold> hold(Body body);
    void letGo(const BodyHold& hold);
    bool started = false;

    Impl(HttpServer& o, HttpLimits l) : owner(o), limits(l) {}

    void accept();
    // Counts a new connection in, making room past the limit (see HttpLimits::maxConnections);
    // false: no room for this client.
    bool admit(const std::string& client, const std::shared_ptr<TcpConnection>& connection);
    void release(TcpConnection& connection);
    template <class Stream>
    void dispatch(const std::shared_ptr<Connection<Stream>>& connection, HttpRequest request);
    template <class Stream>
    void respond(const std::shared_ptr<Connection<Stream>>& connection, HttpRequest& request);
    HttpResponse staticFile(const HttpRequest& request) const;
};

// One client connection: reads a request under the deadline, has it handled, writes
// the reply, and reads the next (requests sent ahead wait in the buffer, in order).
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
    using std::enable_shared_from_this<Connection<Stream>>::shared_from_this;

public:
    Connection(Stream stream, HttpServer::Impl& server, std::string client)
        : stream_(std::move(stream)),
          buffer_(server.limits.headBytes + server.limits.bodyBytes + 65536),
          server_(server),
          client_(std::move(client))
    {
    }
    ~Connection()
    {
        // Only connections over a socket are counted (exchange() makes the others).
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) server_.release(*this);
    }

    asio::any_io_executor executor() { return stream_.get_executor(); }
    const std::string& client() const { return client_; }

    // Let go to make room for another client (called from any thread).
    void evict()
    {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    void readNext()
    {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headBytes));
        parser_->body_limit(server_.limits.bodyBytes);
        expireAfter(stream_, server_.limits.requestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Connection::onRead, shared_from_this()));
    }

    void reply(HttpResponse r)
    {
        const bool keep = keepAlive_ && !server_.stopping;
        if (r.streamPiece) return replyStreamed(std::move(r), keep);
        // The body is written from where it is (a cached photo is shared, not copied), while the
        // reply holds it; past the bound of held bodies the client is told to come back.
        auto body = r.sharedBody ? std::move(r.sharedBody) : std::make_shared<const std::string>(std::move(r.body));
        auto held = head_ ? nullptr : server_.hold(body);
        if (!head_ && !held) {
            r = plain(503, "Service Unavailable");
            r.setHeader("Retry-After", "1");
            body = std::make_shared<const std::string>(std::move(r.body));
            held = server_.hold(body);  // too small to be counted
        }
        auto head = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(r.status), 11);
        for (auto& [name, value] : r.headers) head->insert(name, value);
        head->content_length(body->size());
        head->keep_alive(keep);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
        expireAfter(stream_, server_.limits.writeDeadline);
        http::async_write_header(
            stream_, *serializer,
            [self = shared_from_this(), head, serializer, held, keep](beast::error_code ec, std::size_t) {
                if (ec || !held) return self->afterReply(ec, keep);
                self->expireAfterWrite();
                asio::async_write(self->stream_, asio::buffer(*held->body),
                                  [self, held, keep](beast::error_code e, std::size_t) { self->afterReply(e, keep); });
            });
    }

private:
    void onRead(beast::error_code ec, std::size_t)
    {
        if (ec) {
            if (ec == http::error::body_limit) return refuse(413, "Payload Too Large");
            if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
                return refuse(431, "Request Header Fields Too Large");
            }
            // A malformed request is answered; a closed, reset or timed-out connection is not.
            const bool malformed = ec.category() == http::make_error_code(http::error::bad_method).category() &&
                                   ec != http::error::end_of_stream && ec != http::error::partial_message;
            if (malformed) return refuse(400, "Bad Request");
            return close();
        }
        auto message = parser_->release();
        // One Host, and for HTTP/1.1 exactly one (RFC 9112, section 3.2): two could name two sites.
        const auto hosts =
            std::distance(message.equal_range(http::field::host).first, message.equal_range(http::field::host).second);
        if (hosts > 1 || (hosts == 0 && message.version() >= 11)) return refuse(400, "Bad Request");
        expireNever(stream_);
        keepAlive_ = message.keep_alive();
        head_ = message.method() == http::verb::head;
        HttpRequest request;
        request.method = head_ ? "GET" : std::string(message.method_string());
        request.target = std::string(message.target());
        const std::size_t q = request.target.find('?');
        request.path = request.target.substr(0, q);
        if (q != std::string::npos) request.query = request.target.substr(q + 1);
        for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
        request.body = std::move(message.body());
        request.client = client_;
        server_.dispatch(shared_from_this(), std::move(request));
    }

    // The request cannot be read: answered, then the connection ends.
    void refuse(int status, const char* text)
    {
        keepAlive_ = false;
        head_ = false;
        reply(plain(status, text));
    }

    void replyStreamed(HttpResponse r, bool keep)
    {
        auto head = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(r.status), 11);
        for (auto& [name, value] : r.headers) head->insert(name, value);
        head->content_length(r.streamLength);
        head->keep_alive(keep);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
        expireAfter(stream_, server_.limits.writeDeadline);
        const bool headOnly = head_;
        http::async_write_header(stream_, *serializer,
                                 [self = this->shared_from_this(), head, serializer, r = std::move(r), keep, headOnly](
                                     beast::error_code ec, std::size_t) mutable {
                                     if (ec) return self->close();
                                     if (headOnly) return self->afterReply(ec, keep);
                                     self->piece_ = {};
                                     self->writePiece(std::make_shared<HttpResponse>(std::move(r)), 0, keep);
                                 });
    }

    void writePiece(const std::shared_ptr<HttpResponse>& r, std::size_t offset, bool keep)
    {
        if (offset >= r->streamLength) return afterReply({}, keep);
        piece_ = r->streamPiece(offset);
        if (piece_.empty()) return close();
        piece_.resize(std::min(piece_.size(), r->streamLength - offset));
        expireAfter(stream_, server_.limits.writeDeadline);
        asio::async_write(stream_, asio::buffer(piece_),
                          [self = shared_from_this(), r, offset, keep](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->writePiece(r, offset + n, keep);
                          });
    }

    void afterReply(beast::error_code ec, bool keep)
    {
        if (ec || !keep) return close();
        readNext();
    }

    void close() { closeStream(stream_); }
    void expireAfterWrite() { expireAfter(stream_, server_.limits.writeDeadline); }

    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string piece_;
    bool keepAlive_ = false;
    bool head_ = false;
    HttpServer::Impl& server_;
    std::string client_;
    // Where this connection is counted (see HttpServer::Impl::admit); under clientsMutex.
    friend struct HttpServer::Impl;
    HttpServer::Impl::Held::iterator place_;
    bool counted_ = false;
};

void HttpServer::Impl::accept()
{
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || stopping) return;
        if (ec) {
            // Out of descriptors (or a passing error): try again in a moment instead of spinning.
            acceptPause->expires_after(std::chrono::milliseconds(50));
            acceptPause->async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        closeOnExec(socket.native_handle());
        beast::error_code ignored;
        const auto local = socket.local_endpoint(ignored);
        const auto peer = socket.remote_endpoint(ignored);
        sockaddr_storage localAddress{}, peerAddress{};
        std::memcpy(&localAddress, local.data(), std::min<std::size_t>(local.size(), sizeof localAddress));
        std::memcpy(&peerAddress, peer.data(), std::min<std::size_t>(peer.size(), sizeof peerAddress));
        std::string client = clientKey(peers.ownerOf(localAddress, peerAddress), peerAddress);
        socket.set_option(tcp::no_delay(true), ignored);  // no delayed-ACK wait on kept-alive replies
        auto connection =
            std::make_shared<TcpConnection>(beast::tcp_stream(std::move(socket)), *this, std::move(client));
        if (admit(connection->client(), connection)) {
            asio::dispatch(connection->executor(), [connection] { connection->readNext(); });
        }
        // Else the connection goes here, closing its socket.
        accept();
    });
}

bool HttpServer::Impl::admit(const std::string& client, const std::shared_ptr<TcpConnection>& connection)
{
    std::shared_ptr<TcpConnection> victim;
    {
        std::lock_guard lock(clientsMutex);
        Held& mine = clients[client];
        if (open >= limits.maxConnections) {
            // The client holding the most gives up its oldest, if it holds at least two more.
            Held* heaviest = &mine;
            for (auto& [key, held] : clients) {
                if (held.size() > heaviest->size()) heaviest = &held;
            }
            if (heaviest->size() < mine.size() + 2) {
                if (mine.empty()) clients.erase(client);
                return false;
            }
            // Counted out at once, so that the next newcomer takes another's place.
            victim = heaviest->front().lock();
            if (victim) victim->counted_ = false;
            heaviest->pop_front();
            --open;
        }
        mine.push_back(connection);
        connection->place_ = std::prev(mine.end());
        connection->counted_ = true;
        ++open;
    }
    if (victim) victim->evict();
    return true;
}

void HttpServer::Impl::release(TcpConnection& connection)
{
    std::lock_guard lock(clientsMutex);
    if (!connection.counted_) return;
    const auto it = clients.find(connection.client_);
    it->second.erase(connection.place_);
    if (it->second.empty()) clients.erase(it);
    --open;
}

std::shared_ptr<HttpServer::Impl::BodyHold> HttpServer::Impl::hold(Body body)
{
    constexpr std::size_t kUncounted = 16 * 1024;
    if (body->size() < kUncounted) return std::shared_ptr<BodyHold>(new BodyHold{*this, std::move(body), false});
    {
        std::lock_guard lock(heldMutex);
        auto& holders = heldBodies[body.get()];
        if (holders == 0) {
            if (heldBytes + body->size() > limits.heldReplyBytes) {
                heldBodies.erase(body.get());
                return nullptr;
            }
            heldBytes += body->size();
        }
        ++holders;
    }
    return std::shared_ptr<BodyHold>(new BodyHold{*this, std::move(body), true});
}

void HttpServer::Impl::letGo(const BodyHold& hold)
{
    if (!hold.counted) return;
    std::lock_guard lock(heldMutex);
    const auto it = heldBodies.find(hold.body.get());
    if (--it->second > 0) return;
    heldBodies.erase(it);
    heldBytes -= hold.body->size();
}

template <class Stream>
void HttpServer::Impl::respond(const std::shared_ptr<Connection<Stream>>& connection, HttpRequest& request)
{
    HttpResponse response = owner.handle(request);
    if (!response.later) return connection->reply(std::move(response));
    // Made elsewhere; the reply comes back to this connection's loop. The loop counts it as
    // work to do meanwhile, so that a loop run until it has nothing left waits for it.
    // The connection goes to its loop with the reply, so the thread that made the reply never
    // holds the last of it: it ends on its own loop (an in-memory connection's streams would
    // otherwise outlive the loop of exchange(), which ends as soon as its work is done).
    struct Pending {
        asio::any_io_executor back;                // tracks the reply as the loop's work
        std::shared_ptr<Connection<Stream>> held;  // declared last: let go of before `back`
    };
    auto pending = std::make_shared<Pending>(
        Pending{asio::prefer(connection->executor(), asio::execution::outstanding_work.tracked), connection});
    auto later = std::move(response.later);
    later([pending](HttpResponse made) {
        const auto back = std::move(pending->back);  // the posted reply is the loop's work from here
        asio::post(back, [connection = std::move(pending->held), made = std::move(made)]() mutable {
            connection->reply(std::move(made));
        });
    });
}

template <class Stream>
void HttpServer::Impl::dispatch(const std::shared_ptr<Connection<Stream>>& connection, HttpRequest request)
{
    // The handler runs on this connection's loop: a cached reply costs no hand-over between
    // threads, and the other loops go on serving their connections meanwhile.
    if (delay.count() <= 0) return respond(connection, request);
    auto timer = std::make_shared<asio::steady_timer>(connection->executor(), delay);
    timer->async_wait([this, timer, connection, request = std::move(request)](beast::error_code ec) mutable {
        if (!ec) respond(connection, request);
    });
}

HttpResponse HttpServer::Impl::staticFile(const HttpRequest& request) const
{
    const auto name = percentDecode(std::string_view(request.path).substr(std::string_view("/static/").size()), false);
    if (!name || name->empty() || name->find('\0') != std::string::npos) return plain(404, "Not Found");
    // The real path, links resolved, must still lie inside the folder.
    std::error_code ec;
    const auto file = std::filesystem::canonical(staticRoot / std::filesystem::path(*name).relative_path(), ec);
    const auto [rootEnd, fileAt] = std::mismatch(staticRoot.begin(), staticRoot.end(), file.begin(), file.end());
    if (ec || rootEnd != staticRoot.end() || fileAt == file.end()) return plain(404, "Not Found");
    // O_NONBLOCK: opening a FIFO (or a device) would otherwise wait for a writer, holding this
    // event loop; it opens at once and is then refused as not a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd < 0) return plain(404, "Not Found");
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return plain(404, "Not Found");
    }
    if (static_cast<std::size_t>(info.st_size) > limits.staticFileBytes) {
        ::close(fd);
        return plain(413, "Payload Too Large");
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    HttpResponse r;
    r.setContent(std::move(bytes), contentTypeOf(file));
    return r;
}

HttpServer::HttpServer(HttpLimits limits) : impl_(std::make_unique<Impl>(*this, limits)) {}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::route(std::string method, const std::string& pattern, HttpHandler handler)
{
    impl_->routes.push_back({std::move(method), std::regex(pattern), std::move(handler)});
}

void HttpServer::serveStatic(const std::filesystem::path& folder)
{
    std::error_code ec;
    const auto root = std::filesystem::canonical(folder, ec);
    if (ec || !std::filesystem::is_directory(root)) throw std::runtime_error(folder.string() + ": not a folder");
    impl_->staticRoot = root;
}

void HttpServer::setGate(std::function<bool(const HttpRequest&, HttpResponse&)> gate)
{
    impl_->gate = std::move(gate);
}
void HttpServer::setDelay(std::chrono::milliseconds delay)
{
    impl_->delay = delay;
}
void HttpServer::setLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger)
{
    impl_->logger = std::move(logger);
}
void HttpServer::setErrorLog(std::function<void(const std::string&)> log)
{
    impl_->errorLog = std::move(log);
}

std::uint16_t HttpServer::bind(std::uint16_t port)
{
    Impl& s = *impl_;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, s.limits.threads); ++i) {
        s.loops.push_back(std::make_unique<asio::io_context>(1));
    }
    s.acceptor = std::make_unique<tcp::acceptor>(*s.loops[0]);
    s.acceptPause = std::make_unique<asio::steady_timer>(*s.loops[0]);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) closeOnExec(s.acceptor->native_handle());
    // SO_REUSEADDR for a quick restart; never SO_REUSEPORT, which would let a second process
    // bind the same port and take a share of the connections.
    if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        s.acceptPause.reset();
        s.acceptor.reset();
        s.loops.clear();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    }
    return s.acceptor->local_endpoint().port();
}

void HttpServer::start()
{
    Impl& s = *impl_;
    if (!s.acceptor) throw std::logic_error("the server is not bound");
    s.started = true;
    s.accept();
    for (auto& loop : s.loops) {
        s.keepRunning.push_back(asio::make_work_guard(*loop));
        s.threads.emplace_back([&loop = *loop] { loop.run(); });
    }
}

void HttpServer::stop()
{
    Impl& s = *impl_;
    if (!s.started) return;
    s.started = false;
    s.stopping = true;
    for (auto& loop : s.loops) loop->stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    beast::error_code ignored;
    s.acceptor->close(ignored);
    // What still holds a connection goes with the event loops, closing its socket.
    s.keepRunning.clear();
    s.acceptPause.reset();
    s.acceptor.reset();
    s.loops.clear();
}

std::string HttpServer::exchange(std::string_view bytes)
{
    asio::io_context loop(1);
    beast::test::stream client(loop);
    beast::test::stream server(loop, beast::string_view(bytes.data(), bytes.size()));
    server.connect(client);
    server.close_remote();  // the client has sent everything: after it, the server reads the end
    auto connection = std::make_shared<Connection<beast::test::stream>>(std::move(server), *impl_, std::string());
    connection->readNext();
    connection.reset();
    loop.run();
    return std::string(client.str());
}

HttpResponse HttpServer::handle(HttpRequest& request) const
{
    const Impl& s = *impl_;
    HttpResponse response;
    try {
        bool answered = s.gate && s.gate(request, response);
        for (const Route& r : s.routes) {
            if (answered) break;
            std::smatch m;
            if (r.method != request.method || !std::regex_match(request.path, m, r.pattern)) continue;
            request.matches.assign(m.begin(), m.end());
            r.handler(request, response);
            answered = true;
        }
        if (!answered && !s.staticRoot.empty() && request.method == "GET" && request.path.rfind("/static/", 0) == 0) {
            response = s.staticFile(request);
            answered = true;
        }
        if (!answered) response = plain(404, "Not Found");
    } catch (const std::exception& e) {
        if (s.errorLog) s.errorLog(std::string("error: ") + e.what());
        response = plain(500, "Internal Server Error");
    }
    if (s.logger && response.later) {
        // Logged when it is made.
        response.later = [logger = s.logger, request, later = std::move(response.later)](auto send) {
            later([logger, request, send = std::move(send)](HttpResponse made) {
                logger(request, made);
                send(std::move(made));
            });
        };
    } else if (s.logger) {
        s.logger(request, response);
    }
    return response;
}

}  // namespace vantor::service
