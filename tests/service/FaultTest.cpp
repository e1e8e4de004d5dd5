// The fault switches: each one changes exactly the reply it names.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "Harness.h"
#include "imaging/Imaging.h"

namespace vantor::service::test {
namespace {

// Starts the service with one fault switched on and checks that the reply it names changes while
// its neighbours stay normal. The photo tests read the feed to learn each photo's port and path,
// then fetch by feed position, which matches the position used as key in the fault options. Status
// and content faults go through the ordinary HTTP client; the reset and the stall are watched on a
// bare socket, where the exact error and byte count can be seen. The remaining tests cover the
// people feed, the token refresh and the delay.
struct Photo {
    int port;
    std::string path;
};

// Keeps the feed's order, so index i in the result is feed position i. A mismatch is reported with
// EXPECT because the ASSERT macros cannot be used in a function that returns a value.
std::vector<Photo> photos(Harness& h)
{
    const auto f = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    std::vector<Photo> out;
    // The port is captured and not assumed, because a photo may be served from another port than
    // the service's own, as the reset photo is.
    const std::regex form("http://127\\.0\\.0\\.1:([0-9]+)(/photos/[0-9]+/photo\\.jpg)\\?sz=50");
    for (const auto& p : f.at("items")) {
        std::smatch m;
        const std::string url = p.at("image").at("url");
        EXPECT_TRUE(std::regex_match(url, m, form)) << url;
        out.push_back({std::stoi(m[1]), m[2]});
    }
    return out;
}

// The keys are positions in the feed, counted from 0. Positions 0 and 7 have no fault, so they
// serve as controls on both sides of the faulty ones.
Options withPhotoFaults()
{
    Options o;
    o.faults.photos = {{1, PhotoFault::NotFound}, {2, PhotoFault::ServerError}, {3, PhotoFault::Reset},
                       {4, PhotoFault::Stall},    {5, PhotoFault::NotImage},    {6, PhotoFault::Oversized}};
    return o;
}

// A bare client socket, for the faults an HTTP client would hide.
struct RawClient {
    // Owned by this object and closed in the destructor, so the client must not be copied.
    int fd = -1;
    explicit RawClient(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~RawClient() { ::close(fd); }
    // The request has no Connection: close, so under HTTP/1.1 the server may keep the connection
    // open; the stall test relies on that.
    void get(const std::string& target)
    {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    }
    // Limits how long each later receive may wait, and can be called again to change it. The value
    // is split into seconds and microseconds: 5000 becomes {5, 0} and 200 becomes {0, 200000}.
    // Zero would mean waiting without limit.
    void timeout(int ms)
    {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    // recv once: the bytes, or the errno (0 for an orderly close).
    std::variant<std::string, int> receive()
    {
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
        // When the timeout expires, recv fails with EAGAIN or EWOULDBLOCK, so a silent connection
        // can be told from a closed one (0) and a reset one (ECONNRESET).
        return n == 0 ? 0 : errno;
    }
};

TEST(Fault, PhotoSwitchesAffectOnlyTheirPhoto)
{
    Harness h(withPhotoFaults());
    const auto list = photos(h);
    const int main = h.service().port();
    for (std::size_t i : {0u, 7u}) {
        auto ok = h.http().Get(list[i].path + "?sz=38");
        EXPECT_EQ(ok->status, 200);
        EXPECT_TRUE(decodeImage(ok->body));
        EXPECT_EQ(list[i].port, main);
    }
    EXPECT_EQ(h.http().Get(list[1].path + "?sz=38")->status, 404);
    EXPECT_EQ(h.http().Get(list[2].path + "?sz=38")->status, 500);
    // The headers still promise a JPEG; only the bytes show that it is none.
    auto notImage = h.http().Get(list[5].path + "?sz=38");
    EXPECT_EQ(notImage->status, 200);
    EXPECT_EQ(notImage->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_FALSE(probeImage(notImage->body));

    auto oversized = h.http().Get(list[6].path + "?sz=38");
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->status, 200);
    // 64u << 20 is 67108864 bytes, all of them delivered. The body starts with the JPEG signature,
    // so a look at its first bytes would not reject it.
    EXPECT_EQ(oversized->body.size(), 64u << 20);
    EXPECT_EQ(oversized->body.substr(0, 3), "\xFF\xD8\xFF");
}

TEST(Fault, AResetPhotoResetsTheConnection)
{
    Harness h(withPhotoFaults());
    const auto list = photos(h);
    EXPECT_NE(list[3].port, h.service().port());
    RawClient client(list[3].port);
    // If the reset never came, the receive would end after 5 s with EAGAIN and fail the last
    // check, and the test would not hang.
    client.timeout(5000);
    client.get(list[3].path + "?sz=75");
    const auto result = client.receive();
    ASSERT_TRUE(std::holds_alternative<int>(result)) << "no reply at all";
    EXPECT_EQ(std::get<int>(result), ECONNRESET);
}

TEST(Fault, AStalledPhotoSendsHalfItsBodyAndThenNothing)
{
    Harness h(withPhotoFaults());
    const auto list = photos(h);
    RawClient client(list[4].port);
    client.timeout(5000);
    client.get(list[4].path + "?sz=75");
    std::string data;
    std::size_t headerEnd = std::string::npos, length = 0;
    // Reads until the headers are complete and half the body is there. With headerEnd at 150 and a
    // length of 5000, that is 150 + 4 + 2500 = 2654 bytes, the 4 being the blank line's
    // "\r\n\r\n". The npos test comes first, so the sum is not computed before headerEnd is known.
    while (headerEnd == std::string::npos || data.size() < headerEnd + 4 + length / 2) {
        auto part = client.receive();
        ASSERT_TRUE(std::holds_alternative<std::string>(part)) << "closed or timed out before half the body";
        data += std::get<std::string>(part);
        // A header end may be split between two reads, so the search runs over all the data so
        // far. It stops once the end is found, and the length is parsed just once.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            ASSERT_EQ(data.rfind("HTTP/1.1 200 OK", 0), 0u);
            // 16 is the length of "Content-Length: "; stoul stops at the carriage return after the
            // digits.
            length = std::stoul(data.substr(data.find("Content-Length: ") + 16));
        }
    }
    // Equality also catches bytes beyond the half that arrived in the same read.
    EXPECT_EQ(data.size() - headerEnd - 4, length / 2);
    // Shortened because silence is now the expected outcome, and the test waits the whole time for
    // it.
    client.timeout(200);
    const auto more = client.receive();
    ASSERT_TRUE(std::holds_alternative<int>(more)) << "more bytes arrived";
    EXPECT_TRUE(std::get<int>(more) == EAGAIN || std::get<int>(more) == EWOULDBLOCK) << "the connection stays open";
    // The service still stops promptly with the stalled reply open (the harness stops it).
}

TEST(Fault, PeopleReplySwitches)
{
    struct Case {
        PeopleFault fault;
        bool json;
        bool hasItems;
    };
    for (const Case c : {Case{PeopleFault::NotJson, false, false}, Case{PeopleFault::NoItems, true, false},
                         Case{PeopleFault::Empty, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        Options o;
        o.faults.people = c.fault;
        Harness h(o);
        auto reply = h.people(h.signIn().accessToken);
        ASSERT_EQ(reply->status, 200);
        // With exceptions turned off, a body that is not JSON yields a discarded value, which the
        // next check can test.
        const auto parsed = nlohmann::json::parse(reply->body, nullptr, false);
        EXPECT_EQ(!parsed.is_discarded(), c.json);
        if (!c.json) continue;
        EXPECT_EQ(parsed.at("kind"), "plus#peopleFeed");
        EXPECT_EQ(parsed.contains("items"), c.hasItems);
        if (c.hasItems) {
            EXPECT_TRUE(parsed.at("items").empty());
        }
        // A page token here would send a client on to another page of a feed that has nothing
        // more.
        EXPECT_FALSE(parsed.contains("nextPageToken"));
    }
}

TEST(Fault, RefreshRefusedWithInvalidGrant)
{
    Options o;
    o.faults.refuseRefresh = true;
    Harness h(o);
    const Tokens t = h.signIn();
    // The switch must hit only the refresh grant; without a refresh token from a normal sign-in
    // there would be nothing to refuse.
    ASSERT_FALSE(t.refreshToken.empty()) << "the sign-in itself still works";
    auto reply = h.token({{"grant_type", "refresh_token"},
                          {"refresh_token", t.refreshToken},
                          {"client_id", kDefaultClientId},
                          {"client_secret", kDefaultClientSecret}});
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(nlohmann::json::parse(reply->body).at("error"), "invalid_grant");
}

TEST(Fault, DelayHoldsEveryRequest)
{
    Options o;
    o.faults.delayPerRequest = std::chrono::milliseconds(150);
    Harness h(o);
    // Taken after the harness is up, so its start-up time cannot count towards the delay. Only a
    // lower bound is checked, since a busy machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(h.http().Get("/about")->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
}  // namespace vantor::service::test
