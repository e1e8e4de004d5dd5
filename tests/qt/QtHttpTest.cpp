/*
 * Runs the HTTP client against real servers on loopback: httplib behind LoopbackServer for
 * ordinary replies, a bare QTcpServer where the bytes or connections themselves matter, and a
 * QSslServer for TLS. A test sets up its handlers, sends through get() or exchange(), which turn
 * the event loop until the callback has stored the answer, and then checks the outcome, status,
 * body or a phrase of the error text. Handlers run on the server's threads and write into the
 * test's locals by reference, so those locals are read once the answer is in. Servers are declared
 * before the client, so the client is destroyed first.
 */
#include <optional>
#include <set>

#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "LoopbackServer.h"
#include "TestSupport.h"
#include "qt/QtHttp.h"

namespace vantor::qt {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;
using Outcome = HttpResponse::Outcome;
using test::LoopbackServer;
using test::runUntil;

// HTTP field names ignore case, so the lookup does too: "x-probe" finds a header sent as
// "X-Probe". The first match wins, and an absent header gives the same empty string as one without
// a value.
std::string header(const HttpResponse& response, const std::string& name)
{
    for (const auto& [key, value] : response.headers)
        if (QByteArray::fromStdString(key).compare(QByteArray::fromStdString(name), Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Sends one request and waits for its answer, checking that the answer did
// not arrive inside the call that sent it.
HttpResponse exchange(QtHttp& http, HttpRequest request)
{
    std::optional<HttpResponse> answer;
    http.send(std::move(request), [&](HttpResponse response) { answer = std::move(response); });
    // Callers rely on the callback coming from the event loop, never from within send(); every
    // test that goes through exchange() or get() checks this, including those whose request is
    // refused before it is sent.
    EXPECT_FALSE(answer.has_value()) << "answered inside send()";
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); })) << "no answer";
    // Without an answer the caller still gets a response it can inspect, here a network failure
    // with status 0, so its later checks run instead of reading an empty optional.
    return answer.value_or(HttpResponse{Outcome::NetworkFailure, 0, {}, {}, "no answer"});
}

// The default cap is 4 MiB, 4194304 bytes; tests of the cap pass their own value.
HttpResponse get(QtHttp& http, const std::string& url, std::size_t maxBodyBytes = 4 * 1024 * 1024)
{
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = maxBodyBytes;
    return exchange(http, std::move(request));
}

// A TLS server on loopback whose certificate nobody trusts.
class UntrustedTlsServer {
public:
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed set-up is thrown, which GoogleTest reports as a failure of the test that made the
    // server.
    UntrustedTlsServer()
    {
        QFile certFile(QStringLiteral(VANTOR_TEST_DATA "/test-only-selfsigned.crt"));
        QFile keyFile(QStringLiteral(VANTOR_TEST_DATA "/test-only-selfsigned.key"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("test certificate missing");
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // The key is read as an RSA private key in PEM form, QSslKey's default encoding, and has
        // to belong to the certificate set above or the handshake cannot succeed on the server's
        // side.
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        server_.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; url() reads
        // the chosen number back.
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("TLS server cannot listen");
    }
    std::string url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

private:
    QSslServer server_;
};

// The outcome says whether a whole reply arrived, not whether the server was pleased: a 404 or a
// 503 is Completed too, with its own status, headers and body for the caller to judge.
TEST(QtHttp, RepliesOfEveryStatusArriveWithStatusHeadersAndBody)
{
    LoopbackServer server;
    // The digits in the path choose the reply: /status/404 answers 404 with "X-Probe: probe-404"
    // and the body {"status": 404}, so a reply mixed up with another one would show.
    server.server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        // HTTP asks that a 401 carry a challenge. The client must hand such a reply to its caller
        // like any other rather than turn it into an authentication error.
        if (res.status == 401) res.set_header("WWW-Authenticate", "Bearer");
        res.set_header("X-Probe", "probe-" + std::string(req.matches[1]));
        res.set_content("{\"status\": " + std::string(req.matches[1]) + "}", "application/json");
    });
    QtHttp http;
    for (int status : {200, 400, 401, 403, 404, 410, 500, 503}) {
        SCOPED_TRACE(status);
        const HttpResponse response = get(http, server.url("/status/" + std::to_string(status)));
        EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, "{\"status\": " + std::to_string(status) + "}");
        EXPECT_EQ(header(response, "x-probe"), "probe-" + std::to_string(status));
    }
}

TEST(QtHttp, SendsHeadersAsGivenAndTheFormUrlEncoded)
{
    LoopbackServer server;
    std::string seenAuthorization, seenContentType, seenBody, seenQuery;
    std::multimap<std::string, std::string> seenFields;
    server.server.Get("/people", [&](const httplib::Request& req, httplib::Response& res) {
        seenAuthorization = req.get_header_value("Authorization");
        // The target is the path and query as they stood on the request line, so the comparison
        // below shows that the client neither re-encodes nor reorders the query.
        seenQuery = req.target;
        res.set_content("ok", "text/plain");
    });
    server.server.Post("/token", [&](const httplib::Request& req, httplib::Response& res) {
        seenContentType = req.get_header_value("Content-Type");
        seenBody = req.body;
        // httplib decodes a url-encoded form into params, which gives a second view of the body:
        // what a server makes of it, beside the raw bytes.
        seenFields = req.params;
        res.set_content("{}", "application/json");
    });
    QtHttp http;

    HttpRequest people;
    people.url = server.url("/people?maxResults=100&orderBy=best&token_type=Bearer&expires_in=3599");
    people.headers = {{"Authorization", "Bearer ya29.a-b_c"}};
    EXPECT_EQ(exchange(http, people).status, 200);
    EXPECT_EQ(seenAuthorization, "Bearer ya29.a-b_c");
    EXPECT_EQ(seenQuery, "/people?maxResults=100&orderBy=best&token_type=Bearer&expires_in=3599");

    HttpRequest token;
    token.method = HttpRequest::Method::PostForm;
    token.url = server.url("/token");
    // The values hold the characters that would break a form if sent bare: + = & / % and a space,
    // and é, which is outside ASCII.
    token.form = {{"grant_type", "refresh_token"}, {"refresh_token", "1/a+b=c&d e"}, {"client_secret", "sécret/%"}};
    EXPECT_EQ(exchange(http, token).status, 200);
    EXPECT_EQ(seenContentType, "application/x-www-form-urlencoded");
    // A space goes out as %20 and a plus as %2B, since a bare + would be read back as a space. The
    // é becomes its two UTF-8 bytes, %C3%A9. The fields keep the order they were given in, which
    // only this raw comparison shows, as the multimap below sorts by name.
    EXPECT_EQ(seenBody, "grant_type=refresh_token&refresh_token=1%2Fa%2Bb%3Dc%26d%20e&client_secret=s%C3%A9cret%2F%25");
    const std::multimap<std::string, std::string> expected{
        {"grant_type", "refresh_token"}, {"refresh_token", "1/a+b=c&d e"}, {"client_secret", "sécret/%"}};
    EXPECT_EQ(seenFields, expected);
}

TEST(QtHttp, SequentialRequestsReuseOneConnection)
{
    LoopbackServer server;
    // Guards clientPorts, which the handler fills on a server thread and the test reads on its
    // own.
    std::mutex mutex;
    std::set<int> clientPorts;
    server.server.Get(R"(/photo/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // A new TCP connection comes from a new local port on the client's side, so the number of
        // distinct ports stands for the number of connections.
        clientPorts.insert(req.remote_port);
        res.set_content(std::string(2000, 'x'), "image/jpeg");
    });
    QtHttp http;
    // Like the photo download: each request goes out from the previous reply's handler.
    int completed = 0;
    // The lambda calls itself through this std::function, which the callbacks hold by reference;
    // it has to stay alive until the last of them has run. The chain covers photos 0 to 19 with
    // one request in flight at a time.
    std::function<void(int)> next = [&](int i) {
        HttpRequest request;
        request.url = server.url("/photo/" + std::to_string(i));
        http.send(request, [&, i](const HttpResponse& response) {
            // A failed request is not counted but the chain goes on, so one failure leaves
            // completed at 19 or less and the wait below runs out.
            if (response.outcome == Outcome::Completed && response.status == 200) ++completed;
            if (i + 1 < 20) next(i + 1);
        });
    };
    next(0);
    ASSERT_TRUE(runUntil([&] { return completed == 20; }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(clientPorts.size(), 1u) << "each request opened its own connection";
}

TEST(QtHttp, ARequestThatStallsTimesOutAsANetworkFailure)
{
    LoopbackServer server;
    // Stalls before any byte of the reply; and stalls after the header, mid-body.
    server.server.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        server.stall();
        res.set_content("late", "text/plain");
    });
    server.server.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        // The provider is called again with the count of bytes written so far: the first call, at
        // offset 0, sends three bytes, and the second, at offset 3, stalls with the body still
        // open.
        res.set_chunked_content_provider("image/jpeg", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("\xFF\xD8\xFF", 3);
                return true;
            }
            server.stall();
            sink.done();
            return true;
        });
    });
    QtHttpOptions options;
    // Far below the 30 s default, so that both stalls are over within a second.
    options.transferTimeout = std::chrono::milliseconds(300);
    QtHttp http(options);
    for (const char* path : {"/silent", "/trickle"}) {
        SCOPED_TRACE(path);
        const HttpResponse response = get(http, server.url(path));
        EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
        EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
    }
    // Lets the handlers held in stall() finish before the server is torn down.
    server.release();
}

// A server that never stops sending: a header line or a byte of the body every
// 50 ms, so the silence time-out never falls due; only the deadline ends it.
TEST(QtHttp, AReplyThatTricklesEndsAtTheDeadline)
{
    // Writing to the socket by hand allows a reply head that is never finished, which httplib
    // would not send.
    QTcpServer trickler;
    ASSERT_TRUE(trickler.listen(QHostAddress::LocalHost, 0));
    // Owns the timers, which go on firing until the test ends. Declared after the server, they are
    // destroyed before it and its sockets.
    std::vector<std::unique_ptr<QTimer>> drips;
    QObject::connect(&trickler, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = trickler.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            const QByteArray request = socket->readAll();
            // In the head: header lines without end. In the body: a declared length
            // that is never reached.
            const bool inBody = request.contains("/body");
            // For /head the blank line that ends the headers never comes. For /body the head is
            // complete and promises 100000 bytes; at one byte per 50 ms they would take 5000 s.
            socket->write(inBody ? "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" : "HTTP/1.1 200 OK\r\n");
            auto drip = std::make_unique<QTimer>();
            // The socket is the connection's context, so once it is destroyed a timer still
            // running no longer calls a lambda that holds its pointer.
            QObject::connect(drip.get(), &QTimer::timeout, socket,
                             [socket, inBody] { socket->write(inBody ? "x" : "X-Slow: x\r\n"); });
            drip->start(50);
            drips.push_back(std::move(drip));
        });
    });
    QtHttpOptions options;
    // The 50 ms drips stay well inside this 400 ms of allowed silence, and the 900 ms deadline
    // lies beyond it, so the error text shows which of the two limits ended the reply.
    options.transferTimeout = std::chrono::milliseconds(400);
    options.replyDeadline = std::chrono::milliseconds(900);
    QtHttp http(options);
    for (const char* path : {"/head", "/body"}) {
        SCOPED_TRACE(path);
        const HttpResponse response = get(http, "http://127.0.0.1:" + std::to_string(trickler.serverPort()) + path);
        EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
        EXPECT_NE(response.error.find("no whole reply within 900 ms"), std::string::npos) << response.error;
        // Bytes of the body that came before the deadline are dropped: a caller is not handed a
        // partial body with the failure.
        EXPECT_TRUE(response.body.empty());
    }
}

// The first check needs the transfer time-out variable to be unset in the environment the tests
// are started from.
TEST(QtHttp, TheTimeOutAndTheDeadlineComeFromTheEnvironmentWhenSet)
{
    EXPECT_EQ(httpOptionsFromEnvironment().transferTimeout, QtHttpOptions{}.transferTimeout);
    EXPECT_EQ(QtHttpOptions{}.transferTimeout, std::chrono::seconds(30));
    EXPECT_EQ(QtHttpOptions{}.replyDeadline, std::chrono::minutes(2));
    // Both variables are read as whole milliseconds, so "1500" is one and a half seconds.
    qputenv(kTransferTimeoutVariable, "1500");
    qputenv(kReplyDeadlineVariable, "4000");
    EXPECT_EQ(httpOptionsFromEnvironment().transferTimeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(httpOptionsFromEnvironment().replyDeadline, std::chrono::milliseconds(4000));
    // Zero, a negative number and a word all fall back to the defaults, rather than giving a limit
    // that is already over or none at all.
    for (const char* bad : {"", "0", "-5", "soon"}) {
        qputenv(kTransferTimeoutVariable, bad);
        qputenv(kReplyDeadlineVariable, bad);
        EXPECT_EQ(httpOptionsFromEnvironment().transferTimeout, std::chrono::seconds(30)) << bad;
        EXPECT_EQ(httpOptionsFromEnvironment().replyDeadline, std::chrono::minutes(2)) << bad;
    }
    // The environment belongs to the whole process, so values left behind would reach later tests
    // in the same run.
    qunsetenv(kTransferTimeoutVariable);
    qunsetenv(kReplyDeadlineVariable);
}

std::string gzipped(const std::string& data)
{
    // Zeroed allocator fields make zlib use its own default allocation functions, so the braces
    // are needed before deflateInit2.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);  // 16+: the gzip wrapper
    // deflateBound gives the worst case for this input, so a single deflate call with Z_FINISH has
    // room to write the whole stream and no loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer to what was written; otherwise zero bytes would follow the end of
    // the gzip stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The cap holds for what the reply decompresses to, not for what it weighs on
// the wire: a few kilobytes of gzip can unpack to gigabytes.
TEST(QtHttp, CompressedRepliesAreUnpackedAndTheCapCountsTheUnpackedBytes)
{
    LoopbackServer server;
    const std::string small = "{\"items\": []}" + std::string(5000, ' ');
    const std::string bomb = gzipped(std::string(64 * 1024 * 1024, 'z'));
    // The packed body must weigh less than the 4 MiB cap, or a check on the bytes received could
    // refuse it and the test would prove nothing about the unpacked size. Deflate shrinks 64 MiB
    // of one letter about a thousandfold, to some tens of kilobytes.
    ASSERT_LT(bomb.size(), 1024u * 1024u);
    server.server.Get("/small", [&](const httplib::Request&, httplib::Response& res) {
        // The body is packed here by hand, so the header has to say so for the client to unpack
        // it.
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzipped(small), "application/octet-stream");
    });
    server.server.Get("/bomb", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    QtHttp http;
    const HttpResponse unpacked = get(http, server.url("/small"));
    EXPECT_EQ(unpacked.outcome, Outcome::Completed) << unpacked.error;
    EXPECT_EQ(unpacked.body, small);
    const HttpResponse refused = get(http, server.url("/bomb"), 4 * 1024 * 1024);
    EXPECT_EQ(refused.outcome, Outcome::NetworkFailure);
    EXPECT_NE(refused.error.find("larger than 4194304"), std::string::npos) << refused.error;
}

// A request libcurl refuses to take (an address past its 8 MB limit on any one text) fails at
// once, saying so, instead of later as something else.
TEST(QtHttp, ARequestThatCannotBeSetUpFailsAtOnceWithItsCause)
{
    LoopbackServer server;
    int seen = 0;
    server.server.Get("/people", [&](const httplib::Request&, httplib::Response& res) {
        ++seen;
        res.set_content("ok", "text/plain");
    });
    QtHttp http;
    // The query is 9 MiB long, past the limit named above, while the address itself is well
    // formed, so its length is the sole reason to refuse it.
    const HttpResponse response = get(http, server.url("/people?q=") + std::string(9 * 1024 * 1024, 'a'));
    EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
    // The error may quote the address, so a failure prints just its first 200 characters.
    EXPECT_NE(response.error.find("could not be set up"), std::string::npos) << response.error.substr(0, 200);
    EXPECT_EQ(response.error.find("timed out"), std::string::npos) << response.error.substr(0, 200);
    // The client goes on serving requests that can be made.
    EXPECT_EQ(get(http, server.url("/people")).status, 200);
    // The one request counted is the ordinary one; the oversized one did not reach the handler.
    EXPECT_EQ(seen, 1);
}

TEST(QtHttp, AHeaderThatWouldEndItsLineIsNeverSent)
{
    LoopbackServer server;
    int seen = 0;
    server.server.Get("/people", [&](const httplib::Request&, httplib::Response& res) {
        ++seen;
        res.set_content("ok", "text/plain");
    });
    QtHttp http;
    // A carriage return with line feed, a bare line feed and a NUL byte. The NUL case passes its
    // length, 10, because a string built from the literal alone would stop after "Bearer x".
    for (const std::string& value : {std::string("Bearer x\r\nX-Injected: 1"), std::string("Bearer x\nGET /other"),
                                     std::string("Bearer x\0y", 10)}) {
        HttpRequest request;
        request.url = server.url("/people");
        request.headers = {{"Authorization", value}};
        const HttpResponse response = exchange(http, request);
        EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
        EXPECT_NE(response.error.find("line break"), std::string::npos) << response.error;
    }
    // The handler's count shows that the refusal comes before anything is sent, not after the
    // server has answered.
    EXPECT_EQ(seen, 0);
}

TEST(QtHttp, RepliesBeyondTheCapAreRefused)
{
    LoopbackServer server;
    server.server.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'a'), "application/octet-stream");
    });
    // Streamed without a Content-Length: the cap must hold while reading.
    server.server.Get(R"(/streamed/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t total = std::stoul(req.matches[1]);
        res.set_chunked_content_provider("application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
            // Sends up to 64 KiB per call and the remainder last: a total of 4 MiB + 1 takes 64
            // full chunks and then one of a single byte, which is the byte that breaks the cap.
            const std::string chunk(std::min<std::size_t>(64 * 1024, total - offset), 'b');
            sink.write(chunk.data(), chunk.size());
            if (offset + chunk.size() >= total) sink.done();
            return true;
        });
    });
    struct Case {
        std::string path;
        std::size_t cap;
        bool accepted;
    };
    const std::size_t fourMiB = 4 * 1024 * 1024;
    // The cases sit on both sides of the limit: a body of exactly the cap is accepted and one byte
    // more is refused, with a declared length and without one.
    const Case cases[] = {
        {"/sized/1000", 1000, true},
        {"/sized/1001", 1000, false},
        {"/sized/" + std::to_string(fourMiB + 1), fourMiB, false},
        {"/streamed/" + std::to_string(fourMiB), fourMiB, true},
        {"/streamed/" + std::to_string(fourMiB + 1), fourMiB, false},
        {"/streamed/" + std::to_string(9 * 1024 * 1024), 8 * 1024 * 1024, false},
    };
    QtHttp http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse response = get(http, server.url(c.path), c.cap);
        if (c.accepted) {
            EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
            // The accepted cases have bodies exactly as long as their cap, so the cap doubles as
            // the expected length; an accepted case with a shorter body would need a length of its
            // own.
            EXPECT_EQ(response.body.size(), c.cap);
        } else {
            EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
            EXPECT_NE(response.error.find("larger than"), std::string::npos) << response.error;
            EXPECT_TRUE(response.body.empty());
        }
    }
    // The connection stays usable after a refused reply.
    EXPECT_EQ(get(http, server.url("/sized/10")).body, std::string(10, 'a'));
}

TEST(QtHttp, RedirectsAreFollowedOnlyToHttpsOrWithinTheLoopbackOrigin)
{
    LoopbackServer server;
    LoopbackServer elsewhere;  // another loopback origin (another port)
    UntrustedTlsServer tls;
    server.server.Get(
        "/target", [](const httplib::Request&, httplib::Response& res) { res.set_content("arrived", "text/plain"); });
    // Redirects to whatever the query names, so each case picks its own status and Location.
    server.server.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.get_param_value("status"));
        res.set_header("Location", req.get_param_value("where"));
    });
    // Every step points to the next number, so the chain has no end and the client's limit on
    // redirects has to stop it.
    server.server.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
    });
    elsewhere.server.Get("/target", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("wrong origin", "text/plain");
    });

    // bodyOrError is the exact body when the outcome is Completed, and otherwise a phrase the
    // error must contain.
    struct Case {
        std::string where;
        int status;
        Outcome outcome;
        std::string bodyOrError;
    };
    // A relative address and the server's own absolute one stay within the origin. Another port
    // leaves it, and so does the name localhost with the same port: the host is compared as
    // written, not by where it leads.
    const Case cases[] = {
        {"/target", 302, Outcome::Completed, "arrived"},
        {server.url("/target"), 301, Outcome::Completed, "arrived"},
        {"/target", 307, Outcome::Completed, "arrived"},
        {elsewhere.url("/target"), 302, Outcome::NetworkFailure, "redirect refused"},
        {"http://localhost:" + std::to_string(server.port()) + "/target", 302, Outcome::NetworkFailure,
         "redirect refused"},
        {"file:///etc/passwd", 302, Outcome::NetworkFailure, "redirect refused"},
        {"ftp://127.0.0.1/x", 308, Outcome::NetworkFailure, "redirect refused"},
        // Followed, because it is https; then the untrusted certificate stops it.
        {tls.url("/target"), 302, Outcome::SecurityFailure, "TLS"},
    };
    QtHttp http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The target is percent-encoded as a whole so that its own punctuation stays inside the
        // "where" parameter; httplib decodes it again for the handler.
        const std::string url = server.url("/to?status=" + std::to_string(c.status) + "&where=" +
                                           QUrl::toPercentEncoding(QString::fromStdString(c.where)).toStdString());
        const HttpResponse response = get(http, url);
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        if (c.outcome == Outcome::Completed) {
            // The status is that of the final reply, not of the redirect that led to it.
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, c.bodyOrError);
        } else {
            EXPECT_NE(response.error.find(c.bodyOrError), std::string::npos) << response.error;
        }
    }
    const HttpResponse endless = get(http, server.url("/loop/0"));
    EXPECT_EQ(endless.outcome, Outcome::NetworkFailure);
    EXPECT_NE(endless.error.find("too many redirects"), std::string::npos) << endless.error;
}

// /done is registered for GET alone, so a client that repeated the POST there would not get the
// body "seen".
TEST(QtHttp, APostRedirectedWith303BecomesAGet)
{
    LoopbackServer server;
    std::string method;
    server.server.Post("/token", [](const httplib::Request&, httplib::Response& res) {
        res.status = 303;
        res.set_header("Location", "/done");
    });
    server.server.Get("/done", [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        res.set_content("seen", "text/plain");
    });
    QtHttp http;
    HttpRequest request;
    request.method = HttpRequest::Method::PostForm;
    request.url = server.url("/token");
    request.form = {{"a", "b"}};
    const HttpResponse response = exchange(http, request);
    EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
    EXPECT_EQ(response.body, "seen");
    EXPECT_EQ(method, "GET");
}

// The token endpoint's form carries the client secret, the refresh token, the
// code and its verifier. Whatever a redirect says, none of it goes to a second
// server; within the token endpoint's own origin a 307 still re-sends it.
TEST(QtHttp, AFormPostIsNeverRedirectedToAnotherOrigin)
{
    LoopbackServer server;
    // The second server only counts who connects and keeps what they send.
    QTcpServer elsewhere;
    // A plain TCP listener notices a client as soon as it connects, before any TLS handshake, so
    // even an attempt at the https addresses that sends no form would be counted.
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QByteArray received;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = elsewhere.nextPendingConnection();
        ++connections;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] { received += socket->readAll(); });
    });
    const std::string port = std::to_string(elsewhere.serverPort());
    std::string sameOriginBody;
    server.server.Post("/token", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.get_param_value("status"));
        res.set_header("Location", req.get_param_value("where"));
    });
    server.server.Post("/token2", [&](const httplib::Request& req, httplib::Response& res) {
        sameOriginBody = req.body;
        res.set_content("{}", "application/json");
    });
    const platform::Fields secrets = {{"grant_type", "refresh_token"},
                                      {"client_secret", "secret-of-the-app"},
                                      {"refresh_token", "1/refresh-secret"},
                                      {"code", "4/code-secret"},
                                      {"code_verifier", "verifier-secret"}};
    QtHttp http;
    // Fifteen combinations. 307 and 308 ask for the same method and body again, while 301, 302 and
    // 303 are commonly followed with a GET. The https targets matter here: a GET may follow a
    // redirect to https on another origin, but a form post may not.
    for (int status : {301, 302, 303, 307, 308}) {
        for (const std::string& where : {"https://127.0.0.1:" + port + "/steal", "https://localhost:" + port + "/steal",
                                         "http://127.0.0.1:" + port + "/steal"}) {
            SCOPED_TRACE(std::to_string(status) + " to " + where);
            HttpRequest request;
            request.method = HttpRequest::Method::PostForm;
            request.url = server.url("/token?status=" + std::to_string(status) +
                                     "&where=" + QUrl::toPercentEncoding(QString::fromStdString(where)).toStdString());
            request.form = secrets;
            const HttpResponse response = exchange(http, request);
            EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
            EXPECT_NE(response.error.find("redirect refused"), std::string::npos) << response.error;
        }
    }
    // The second server accepts connections in this thread's event loop, so the loop has to turn
    // before the count means anything. The condition stays false, so the wait lasts its full 100
    // ms.
    runUntil([] { return false; }, std::chrono::milliseconds(100));  // anything on its way to the second server lands
    EXPECT_EQ(connections, 0);
    for (const char* secret : {"secret-of-the-app", "refresh-secret", "code-secret", "verifier-secret"})
        EXPECT_FALSE(received.contains(secret)) << secret;

    HttpRequest same;
    same.method = HttpRequest::Method::PostForm;
    // The relative Location keeps the redirect within the origin, and 307 keeps the method and
    // body, so /token2 must receive the form.
    same.url = server.url("/token?status=307&where=/token2");
    same.form = secrets;
    const HttpResponse response = exchange(http, same);
    EXPECT_EQ(response.outcome, Outcome::Completed) << response.error;
    EXPECT_NE(sameOriginBody.find("client_secret=secret-of-the-app"), std::string::npos) << sameOriginBody;
}

TEST(QtHttp, AnUntrustedCertificateIsASecurityFailure)
{
    // Without a TLS backend the handshake would fail for a different reason, and the checks below
    // would say nothing about certificates.
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt has no TLS backend here";
    UntrustedTlsServer tls;
    QtHttp http;
    const HttpResponse response = get(http, tls.url("/o/oauth2/token"));
    EXPECT_EQ(response.outcome, Outcome::SecurityFailure);
    EXPECT_NE(response.error.find("TLS error"), std::string::npos) << response.error;
    // The handshake ends before any HTTP is exchanged, so there is no status to report.
    EXPECT_EQ(response.status, 0);
}

TEST(QtHttp, AddressesThatAreNotHttpOrUnreachableFailLater)
{
    // A port that was just free: nothing listens there any more.
    int closedPort = 0;
    {
        // The inner block ends the probe's life before its port number is used, leaving an address
        // on which a connection is refused.
        LoopbackServer probe;
        closedPort = probe.port();
    }
    QtHttp http;
    // Schemes other than http and https, text that is no address, an address without a host, and a
    // closed port. All take the same path to the caller: a network failure with a cause, delivered
    // from the event loop.
    for (const std::string& url :
         {std::string("file:///etc/passwd"), std::string("data:text/plain,hello"), std::string("ftp://127.0.0.1/x"),
          std::string("not an address"), std::string("http:///no-host"),
          "http://127.0.0.1:" + std::to_string(closedPort) + "/x"}) {
        SCOPED_TRACE(url);
        const HttpResponse response = get(http, url);
        EXPECT_EQ(response.outcome, Outcome::NetworkFailure);
        EXPECT_FALSE(response.error.empty());
        EXPECT_TRUE(response.body.empty());
    }
}

TEST(QtHttp, DestroyingTheClientDropsWhatIsInFlight)
{
    LoopbackServer server;
    server.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        server.stall();
        res.set_content("late", "text/plain");
    });
    // Declared outside the client's block because the callback refers to it and it is read after
    // the client is gone.
    bool answered = false;
    {
        QtHttp http;
        HttpRequest request;
        request.url = server.url("/slow");
        http.send(request, [&](const HttpResponse&) { answered = true; });
        runUntil([] { return false; }, std::chrono::milliseconds(100));  // let the request go out
    }
    // The server now finishes its reply to a client that no longer exists; the second wait gives a
    // callback that had wrongly survived the time to run.
    server.release();
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vantor::qt
