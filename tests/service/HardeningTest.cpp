// What a hostile client on the same machine may try: hold connections, send slowly, send too
// much, ask for many ranges, name another host, submit the consent form from elsewhere, follow
// links out of a folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <thread>

#include "Harness.h"
#include "http/HttpServer.h"
#include "imaging/Imaging.h"
#include "people/People.h"

namespace vantor::service::test {
namespace {

// A connection from `from` (another loopback address is another client of the same user).
int connectTo(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && from) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of killing the
    // test process with SIGPIPE. A partial send also counts as failure; nothing is retried.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Everything the server sends until it closes or stays quiet for `quietMs`.
std::string receiveAll(int fd, int quietMs = 2000)
{
    timeval tv{quietMs / 1000, (quietMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string data;
    char buffer[65536];
    // Ends on an orderly close, on the timeout and on an error alike, and returns what came
    // before. Callers that want a quick end ask for "Connection: close"; otherwise an open
    // connection costs the full quiet time.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
    return data;
}

// The test process holds both ends of every connection: make room for them.
std::size_t raiseDescriptorLimit(std::size_t wanted)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < wanted) {
        // An unprivileged process can raise its soft limit only up to the hard one, so the wish is
        // capped there.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, wanted);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // May be less than wanted, and the caller has to check. With a hard limit of 1024 and 1256
    // wanted, the result is 1024.
    return limit.rlim_cur;
}

// Each kind of slow client: what it has sent so far when it stops sending.
const char* const kSlowStarts[] = {
    "",                                                     // connected, nothing sent
    "GET /ab",                                              // in the request line
    "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a",  // in the headers
    "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 1000\r\n\r\ngrant_type=",  // in a form body
};

TEST(Hardening, FiveHundredSlowConnectionsLeaveOthersServed)
{
    constexpr std::size_t kSlow = 500;
    ASSERT_GE(raiseDescriptorLimit(2 * kSlow + 256), 2 * kSlow + 100) << "too few file descriptors for this test";
    Harness h;
    std::vector<int> slow;
    for (std::size_t i = 0; i < kSlow; ++i) {
        const int fd = connectTo(h.service().port());
        ASSERT_GE(fd, 0) << "connection " << i << " refused";
        ASSERT_TRUE(sendAll(fd, kSlowStarts[i % std::size(kSlowStarts)]) || i % std::size(kSlowStarts) == 0);
        slow.push_back(fd);
    }
    // A kept-alive client that the slow ones would otherwise have starved.
    Client client("127.0.0.1", h.service().port());
    client.set_connection_timeout(30);
    client.set_read_timeout(30);
    for (int round = 0; round < 3; ++round) {
        auto reply = client.Get("/about");
        ASSERT_TRUE(reply) << "no answer while " << kSlow << " slow connections are held";
        EXPECT_EQ(reply->status, 200);
    }
    EXPECT_EQ(h.signIn().refreshToken.empty(), false);
    h.service().stop();
    for (int fd : slow) ::close(fd);
}

TEST(Hardening, OneClientsCrowdOfConnectionsLeavesOthersTheirShare)
{
    constexpr std::size_t kLimit = 2048;  // the service's connections at most
    ASSERT_GE(raiseDescriptorLimit(2 * kLimit + 512), 2 * kLimit + 256) << "too few file descriptors for this test";
    Harness h;
    // One client fills every place and asks for one more: that one it does not get.
    std::vector<int> crowd;
    for (std::size_t i = 0; i <= kLimit; ++i) {
        const int fd = connectTo(h.service().port(), "127.0.0.2");
        ASSERT_GE(fd, 0) << "connection " << i << " refused";
        crowd.push_back(fd);
    }
    ASSERT_TRUE(sendAll(crowd.back(), "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(receiveAll(crowd.back(), 30000), "") << "the connection past the limit was served";
    // Connections are taken in order, so every other place is held now (an idle connection is let
    // go only at the request deadline, 10 s after it opened). Another client is served, each time
    // in the place of one of the crowd's.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int fd = connectTo(h.service().port());
        ASSERT_GE(fd, 0);
        sendAll(fd, "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(receiveAll(fd, 30000).rfind("HTTP/1.1 200", 0), 0u);
        ::close(fd);
    }
    h.service().stop();
    for (int fd : crowd) ::close(fd);
}

TEST(Hardening, PipelinedRequestsAreAllAnsweredInOrder)
{
    Harness h;
    const int fd = connectTo(h.service().port());
    ASSERT_GE(fd, 0);
    // All three requests go out in one send, before any reply is read. Only the last asks for the
    // connection to close, which also ends receiveAll without waiting for the quiet time.
    ASSERT_TRUE(sendAll(fd, "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                            "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                            "GET /tips HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string replies = receiveAll(fd);
    ::close(fd);
    const std::size_t about = replies.find("<title>About Vantor+</title>");
    const std::size_t missing = replies.find("HTTP/1.1 404");
    const std::size_t tips = replies.find("<title>Vantor+ tips</title>");
    ASSERT_NE(about, std::string::npos) << replies;
    ASSERT_NE(missing, std::string::npos) << replies;
    ASSERT_NE(tips, std::string::npos) << replies;
    // The replies share one byte stream, so their positions in it give the order. The 404 in the
    // middle shows that an error reply doesn't break off the ones after it.
    EXPECT_LT(about, missing);
    EXPECT_LT(missing, tips);
}

TEST(Hardening, RequestsBeyondTheLimitsAreRefused)
{
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // Stops right before the length value; the cases append the number, the blank line and the
    // body.
    const std::string form = "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: ";
    // With the two characters of "x=" the bodies are 61,442 and 65,539 bytes, on either side of
    // 65,536. The smaller one gets a 401, which means it was read and then refused for its
    // content, not its size.
    const std::string nearlyAll(60 * 1024, 'a'), tooMuch(64 * 1024 + 1, 'a');
    const Case cases[] = {
        {"a 60 KiB form is read", form + std::to_string(nearlyAll.size() + 2) + "\r\n\r\nx=" + nearlyAll,
         "HTTP/1.1 401"},
        {"a form over 64 KiB", form + std::to_string(tooMuch.size() + 2) + "\r\n\r\nx=" + tooMuch, "HTTP/1.1 413"},
        {"32 KiB of headers",
         "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(32 * 1024, 'b') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400"},
    };
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = connectTo(h.service().port());
        ASSERT_GE(fd, 0);
        // The result is ignored on purpose: the service may refuse and close before it has taken
        // in the whole request, and the reply is what counts.
        sendAll(fd, c.request);
        const std::string reply = receiveAll(fd);
        ::close(fd);
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply.substr(0, 200);
    }
    // The refusals must affect only their own connections; an ordinary request afterwards is
    // served as usual.
    EXPECT_EQ(h.http().Get("/about")->status, 200);
}

TEST(Hardening, ManyRangesGetTheWholePhotoOnce)
{
    Harness h;
    const auto feed = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    const std::string url = feed.at("items").at(0).at("image").at("url");
    const std::string path = url.substr(h.service().baseUrl().size(), url.find('?') - h.service().baseUrl().size());
    // About 8 KB of ranges, each overlapping the next.
    std::string ranges = "bytes=0-0";
    // Appends ",1-101", then ",2-102" and so on until the header value reaches 8000 characters.
    // Answered literally, these ranges would add up to far more bytes than the photo has.
    for (int i = 1; ranges.size() < 8000; ++i)
        ranges.append(",").append(std::to_string(i)).append("-").append(std::to_string(i + 100));
    auto whole = h.http().Get(path + "?sz=200");
    auto ranged = h.http().Get(path + "?sz=200", {{"Range", ranges}});
    ASSERT_TRUE(whole);
    ASSERT_TRUE(ranged);
    // A 200 and not a 206: the range header is disregarded and the photo is sent as if it hadn't
    // been given.
    EXPECT_EQ(ranged->status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not two binary
    // bodies.
    EXPECT_TRUE(ranged->body == whole->body) << ranged->body.size() << " bytes instead of " << whole->body.size();
    EXPECT_EQ(ranged->get_header_value("Content-Type"), "image/jpeg");
}

TEST(Hardening, OnlyItsOwnNamesAreServed)
{
    Harness h;
    const std::string port = std::to_string(h.service().port());
    struct Case {
        std::string host;
        bool served;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, true},
        {"localhost:" + port, true},
        {"LocalHost:" + port, true},
        {"127.0.0.1", true},
        {"rebound.example:" + port, false},
        {"rebound.example", false},
        {"127.0.0.1:1", false},
        {"127.0.0.1:" + port + ".example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const int fd = connectTo(h.service().port());
        ASSERT_GE(fd, 0);
        sendAll(fd, "GET " + h.authorizationUrl().substr(h.service().baseUrl().size()) +
                        " HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        const std::string reply = receiveAll(fd);
        ::close(fd);
        EXPECT_EQ(reply.rfind(c.served ? "HTTP/1.1 200" : "HTTP/1.1 400", 0), 0u) << reply.substr(0, 200);
        EXPECT_EQ(reply.find("name=\"request\"") != std::string::npos, c.served);
    }
    // Without a Host at all, or with two of them, even the service's own first: refused too.
    const std::string own = "Host: 127.0.0.1:" + port + "\r\n";
    const std::string heads[] = {"GET /about HTTP/1.0\r\n", "GET /about HTTP/1.1\r\n",
                                 "GET /about HTTP/1.1\r\n" + own + own,
                                 "GET /about HTTP/1.1\r\n" + own + "Host: rebound.example\r\n",
                                 "GET /about HTTP/1.0\r\n" + own + "host: 127.0.0.1\r\n"};
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        const int fd = connectTo(h.service().port());
        sendAll(fd, head + "Connection: close\r\n\r\n");
        EXPECT_EQ(receiveAll(fd).rfind("HTTP/1.1 400", 0), 0u);
        ::close(fd);
    }
}

// A photo not made before is made off the event loops, each client in its turn: one client's
// crowd of new sizes delays that client, and another client's new size comes among the first.
TEST(Hardening, NewPhotoSizesOfOneClientDelayOnlyThatClient)
{
    TempDir folder;
    RgbImage noise(1024, 1024);
    std::mt19937 random(7);
    for (auto& v : noise.pixels) v = static_cast<std::uint8_t>(random());
    std::ofstream(folder.path / "noise.jpg", std::ios::binary) << encodeJpeg(noise);
    Options o;
    o.peopleDir = folder.path;
    Harness h(o);
    const std::string id = nlohmann::json::parse(h.people(h.signIn().accessToken)->body)["items"][0]["id"];
    const auto ask = [&](int size, const char* from) {
        const int fd = connectTo(h.service().port(), from);
        sendAll(fd, "GET /photos/" + id + "/photo.jpg?sz=" + std::to_string(size) +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        return fd;
    };
    constexpr int kCrowd = 24;
    std::vector<int> fds;
    fds.reserve(kCrowd + 1);
    for (int i = 0; i < kCrowd; ++i) fds.push_back(ask(1000 - i, "127.0.0.2"));
    fds.push_back(ask(900, "127.0.0.1"));  // the other client, last
    // Each reply read to its end; the order in which they end.
    std::vector<std::string> replies(fds.size());
    std::vector<std::size_t> finished;
    std::vector<pollfd> waiting;
    waiting.reserve(fds.size());
    for (int fd : fds) waiting.push_back({fd, POLLIN, 0});
    for (int rounds = 0; finished.size() < fds.size() && rounds < 100000; ++rounds) {
        ASSERT_GT(::poll(waiting.data(), waiting.size(), 60000), 0) << "no reply came for a minute";
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].fd < 0 || !waiting[i].revents) continue;
            char buffer[65536];
            const ssize_t n = ::recv(waiting[i].fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                replies[i].append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            finished.push_back(i);
            waiting[i].fd = -1;
        }
    }
    ASSERT_EQ(finished.size(), fds.size());
    for (const std::string& reply : replies) EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
    const auto other = std::find(finished.begin(), finished.end(), fds.size() - 1) - finished.begin();
    EXPECT_LT(other, kCrowd / 2) << "the other client's photo came " << other + 1 << "th of " << fds.size();
    for (int fd : fds) ::close(fd);
}

// Replies that their clients do not read hold their bodies until they are sent: a body shared by
// many replies (a cached photo) is held once, and past the bound of held bodies a reply is 503
// until the unread ones are gone.
TEST(Hardening, BodiesHeldForUnreadRepliesAreBounded)
{
    constexpr std::size_t kBody = 8u << 20;  // more than the kernel keeps of an unread reply
    HttpLimits limits;
    limits.heldReplyBytes = 12u << 20;
    HttpServer server(limits);
    const auto shared = std::make_shared<const std::string>(kBody, 's');
    server.route("GET", "/shared", [&](const HttpRequest&, HttpResponse& res) {
        res.setSharedContent(shared, "application/octet-stream");
    });
    server.route("GET", "/copied", [&](const HttpRequest&, HttpResponse& res) {
        res.setContent(std::string(kBody, 'c'), "application/octet-stream");
    });
    const int port = server.bind(0);
    server.start();
    // A client that reads only the status line of its reply.
    const auto unread = [&](const std::string& path) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        char status[12] = {};
        std::size_t got = 0;
        for (ssize_t n = 1; got < sizeof status && n > 0; got += static_cast<std::size_t>(std::max<ssize_t>(n, 0)))
            n = ::recv(fd, status + got, sizeof status - got, 0);
        return std::pair{fd, std::string(status, got)};
    };
    // A client that reads its whole reply, then asks once more on the same connection: once the
    // second answer has come, the server has let go of the first reply's body (a client that
    // only closes is let go of when the server sees it, which may be later).
    const auto drained = [&](const std::string& path) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
                        "GET /none HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string all;
        char buffer[64 * 1024];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            all.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        EXPECT_NE(all.find("HTTP/1.1 404"), std::string::npos) << "the second answer came";
        return all.substr(0, 12);
    };
    struct Case {
        const char* path;
        std::vector<const char*> statuses;  // of the unread replies, one after the other
    };
    const Case cases[] = {
        {"/shared", {"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 200"}},
        {"/copied", {"HTTP/1.1 200", "HTTP/1.1 503"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<int> held;
        for (const char* status : c.statuses) {
            auto [fd, line] = unread(c.path);
            EXPECT_EQ(line, status);
            held.push_back(fd);
        }
        for (int fd : held) ::close(fd);
        // Once the unread replies are gone, their room is free again (and when the reply that
        // shows it has been read whole, its own room too, for the next case).
        std::string line;
        for (int attempt = 0; attempt < 200 && line != "HTTP/1.1 200"; ++attempt) {
            line = drained("/copied");
            if (line != "HTTP/1.1 200") std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(line, "HTTP/1.1 200");
    }
    server.stop();
}

// A reply made on another thread brings its connection back to the connection's own loop: the
// thread that made it may keep its `send` for as long as it likes, and the in-memory exchange
// still ends as soon as the reply is written (the connection's streams end with its loop, which
// they must not outlive).
TEST(Hardening, AReplyMadeElsewhereLeavesItsConnectionToItsLoop)
{
    HttpServer server;
    std::promise<void> exchanged;
    std::shared_future<void> done = exchanged.get_future().share();
    std::vector<std::thread> makers;
    std::atomic<int> heldUntilDone{0};
    server.route("GET", "/later", [&](const HttpRequest&, HttpResponse& res) {
        res.later = [&](std::function<void(HttpResponse)> send) {
            makers.emplace_back([&, send = std::move(send)]() mutable {
                HttpResponse made;
                made.setContent("made", "text/plain");
                send(std::move(made));
                // The maker holds on to `send` until the exchange is over (or gives up).
                if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) ++heldUntilDone;
                send = nullptr;
            });
        };
    });
    const std::string reply = server.exchange("GET /later HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    exchanged.set_value();
    for (auto& t : makers) t.join();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("made"), std::string::npos) << reply;
    EXPECT_EQ(heldUntilDone, 1) << "the exchange waited for the maker to let go of its send";
}

// Every local user reaches the port: what another user can compute or guess gets nothing.
TEST(Hardening, WithoutTheOwnersAddressesNoCodeNorPhoto)
{
    TempDir folder;
    std::ofstream(folder.path / "ada.jpg") << encodeJpeg(RgbImage(64, 64));
    Options o;
    o.peopleDir = folder.path;
    Harness h(o);
    Harness another;
    const auto keyOf = [](Harness& of) {
        const std::string url = of.service().appConfig().at(2).second;
        return url.substr(url.rfind('/') + 1);
    };
    const std::string key = keyOf(h);
    const std::string query = h.authorizationUrl().substr(h.authorizationUrl().find('?'));
    struct Case {
        std::string path;
        int status;
    };
    const Case signIns[] = {
        {"/o/oauth2/auth/" + key + query, 200},
        {"/o/oauth2/auth" + query, 403},
        {"/o/oauth2/auth/" + query, 403},
        {"/o/oauth2/auth/" + key.substr(0, key.size() - 1) + query, 403},
        {"/o/oauth2/auth/" + key + "A" + query, 403},
        {"/o/oauth2/auth/" + keyOf(another) + query, 403},
    };
    for (const Case& c : signIns) {
        SCOPED_TRACE(c.path.substr(0, c.path.find('?')));
        auto page = h.http().Get(c.path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, c.status);
        EXPECT_EQ(page->body.find("name=\"request\"") != std::string::npos, c.status == 200);
    }
    // The photo and profile of the id computed from the file's name are no different from those
    // of a name that is not there; the feed's own addresses work.
    const std::string id = nlohmann::json::parse(h.people(h.signIn().accessToken)->body)["items"][0]["id"];
    const std::string guessed = folderPeople(folder.path, {}).at(0).id;
    std::ofstream(folder.path / "bob.jpg") << encodeJpeg(RgbImage(64, 64));
    const std::string absent = folderPeople(folder.path, {}).at(1).id;
    for (const auto& [who, status] : {std::pair{id, 200}, std::pair{guessed, 404}, std::pair{absent, 404}}) {
        SCOPED_TRACE(who);
        for (const std::string& path : {"/photos/" + who + "/photo.jpg?sz=38", "/people/" + who}) {
            auto reply = h.http().Get(path);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, status);
            if (status == 404) {
                EXPECT_EQ(reply->body, "Not Found");
            }
        }
    }
}

TEST(Hardening, TheConsentFormCountsOnlyFromItsOwnPage)
{
    Harness h;
    auto page = h.http().Get(h.authorizationUrl().substr(h.service().baseUrl().size()));
    ASSERT_TRUE(page);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("name=\"request\" value=\"([^\"]+)\"")));
    const std::string reference = htmlUnescape(m[1]);
    const std::string port = std::to_string(h.service().port());
    const std::string origins[] = {"http://rebound.example:" + port, "http://127.0.0.1", "https://127.0.0.1:" + port,
                                   "null", "http://127.0.0.1:" + port + "@rebound.example"};
    for (const std::string& origin : origins) {
        SCOPED_TRACE(origin);
        auto refused = h.approve(reference, "allow", origin);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(refused->body.find("Success"), std::string::npos);
    }
    auto noOrigin = h.http().Post("/o/oauth2/approval", Params{{"request", reference}, {"decision", "allow"}});
    EXPECT_EQ(noOrigin->status, 403);
    // The refused answers did not use the page up: its own form still works.
    auto allowed = h.approve(reference, "allow", "http://localhost:" + port);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 200);
    EXPECT_NE(allowed->body.find("<title>Success state="), std::string::npos);
}

TEST(Hardening, StaticFilesStayInTheirFolder)
{
    // base/secret.txt beside base/served, the folder that is served.
    TempDir base;
    const auto served = base.path / "served";
    std::filesystem::create_directories(served / "sub");
    std::ofstream(base.path / "secret.txt") << "not yours";
    std::ofstream(served / "sub" / "inside.txt") << "shared";
    std::filesystem::create_symlink(base.path / "secret.txt", served / "link-out.txt");
    std::filesystem::create_directory_symlink(base.path, served / "dir-out");
    std::filesystem::create_symlink(served / "sub" / "inside.txt", served / "link-in.txt");
    // A FIFO, and a link to it: opening either for reading would wait for a writer.
    ASSERT_EQ(::mkfifo((served / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink(served / "pipe.txt", served / "link-to-pipe.txt");
    // The largest file served, and one byte more (sparse).
    std::ofstream(served / "largest.bin").close();
    std::filesystem::resize_file(served / "largest.bin", 8u << 20);
    std::ofstream(served / "too-big.bin").close();
    std::filesystem::resize_file(served / "too-big.bin", (8u << 20) + 1);
    Options o;
    o.staticDir = served;
    Harness h(o);
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"/static/sub/inside.txt", 200},
        {"/static/link-in.txt", 200},
        {"/static/link-out.txt", 404},
        {"/static/dir-out/secret.txt", 404},
        {"/static/../secret.txt", 404},
        {"/static/%2e%2e/secret.txt", 404},
        {"/static/sub/..%2f..%2fsecret.txt", 404},
        {"/static/sub", 404},
        {"/static/largest.bin", 200},
        {"/static/too-big.bin", 413},
        {"/static/pipe.txt", 404},
        {"/static/link-to-pipe.txt", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto reply = h.http().Get(c.path);
        EXPECT_TRUE(reply);
        if (!reply) {
            // A server stuck opening the FIFO: a writer lets it go, so that the test can end.
            const int writer = ::open((served / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            continue;
        }
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->body.find("not yours"), std::string::npos);
    }
}

}  // namespace
}  // namespace vantor::service::test
