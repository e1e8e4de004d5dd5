// The photo service: sizes, content type, the bad sizes, and many requests on one connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Harness.h"
#include "imaging/Imaging.h"

namespace vantor::service::test {
namespace {

// Requests photos over HTTP and checks the pictures that come back. Each test starts a Harness and
// takes its photo addresses from the people feed, as a client would; this helper signs in, takes
// the first person's address and cuts off the host and the query, so that tests can add their own
// size. The replies are then probed or decoded with the imaging code. The last test speaks HTTP
// over a plain socket, to be sure that one connection carries every request.
std::string firstPhotoPath(Harness& h)
{
    const auto f = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    const std::string url = f["items"][0]["image"]["url"];
    const std::string path = url.substr(h.service().baseUrl().size());
    return path.substr(0, path.find('?'));
}

TEST(Photo, AnswersAnNByNJpegForEverySize)
{
    Harness h;
    const std::string path = firstPhotoPath(h);
    // Both ends of the allowed range, 1 and 1024, are among the sizes.
    for (const int n : {1, 2, 38, 50, 75, 98, 130, 200, 411, 1024}) {
        SCOPED_TRACE(n);
        auto reply = h.http().Get(path + "?sz=" + std::to_string(n));
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "image/jpeg");
        const auto info = probeImage(reply->body);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, n);
        EXPECT_EQ(info->height, n);
        EXPECT_TRUE(decodeImage(reply->body)) << "a whole picture, not just a header";
    }
    auto plain = h.http().Get(path);
    ASSERT_EQ(plain->status, 200);
    // The feed's addresses carry sz=50, so an address stripped of its query gives the same size.
    EXPECT_EQ(probeImage(plain->body)->width, 50) << "without sz the feed's size";
}

TEST(Photo, SizesOutsideOneTo1024AreBadRequests)
{
    Harness h;
    const std::string path = firstPhotoPath(h);
    // An empty value is refused, although leaving sz out altogether is fine. "20x20" must not be
    // read as 20, and the last value does not fit in 32 bits, so it must be refused and not
    // wrapped into the range.
    for (const char* sz : {"0", "1025", "-5", "abc", "", "20x20", "99999999999"}) {
        SCOPED_TRACE(sz);
        EXPECT_EQ(h.http().Get(path + "?sz=" + sz)->status, 400);
    }
    // The id has the right form of 21 digits but belongs to no one, so the answer is 404 and not
    // 400.
    EXPECT_EQ(h.http().Get("/photos/100000000000000000000/photo.jpg?sz=38")->status, 404);
}

TEST(Photo, APhotoIsTheSameEachTimeAndDiffersBetweenPeople)
{
    Harness h;
    const auto f = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        const std::string url = f["items"][i]["image"]["url"];
        // The second argument is a count and not an end position, so the length of the base
        // address is subtracted from the place of the question mark.
        paths.push_back(url.substr(h.service().baseUrl().size(), url.find('?') - h.service().baseUrl().size()));
    }
    const std::string first = h.http().Get(paths[0] + "?sz=75")->body;
    // The replies must match byte for byte, whether the photo is made again or kept from the first
    // request.
    EXPECT_EQ(h.http().Get(paths[0] + "?sz=75")->body, first);
    EXPECT_NE(h.http().Get(paths[1] + "?sz=75")->body, first);
    // Portraits are drawn, not flat: the lettering makes bright pixels on the colour.
    const auto image = decodeImage(first);
    ASSERT_TRUE(image);
    int bright = 0;
    for (std::size_t i = 0; i < image->pixels.size(); i += 3) {
        // The limit of 230 instead of 255 allows for the small changes that JPEG coding makes to
        // white.
        bright += image->pixels[i] > 230 && image->pixels[i + 1] > 230 && image->pixels[i + 2] > 230;
    }
    EXPECT_GT(bright, 20);
}

TEST(Photo, ManyRequestsShareOneKeptAliveConnection)
{
    Harness h;
    const std::string path = firstPhotoPath(h);
    // An HTTP client may quietly reconnect after a close and hide it; with a plain socket a closed
    // connection shows up as a failed read.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(h.service().port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    constexpr int kRequests = 25;
    for (int i = 0; i < kRequests; ++i) {
        // HTTP/1.1 keeps a connection open unless told otherwise, so the request needs no
        // Connection header.
        const std::string request = "GET " + path + "?sz=38 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        // Read one whole reply: headers, then Content-Length bytes.
        std::string data;
        char buffer[8192];
        std::size_t headerEnd = std::string::npos, length = 0;
        // Reads until the headers are complete and the whole body has arrived; the 4 is the blank
        // line's CR LF CR LF. With headers ending at 150 and a body of 1200 bytes, that is 1354
        // bytes. Stopping earlier would leave the rest to be taken for the start of the next
        // reply.
        while (headerEnd == std::string::npos || data.size() < headerEnd + 4 + length) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // recv returns 0 when the other side has closed, which is the failure this test looks
            // for.
            ASSERT_GT(n, 0) << "the server closed the connection after " << i << " replies";
            data.append(buffer, static_cast<std::size_t>(n));
            // The length is read once, when the end of the headers first appears; until then it
            // stays 0.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = data.find("Content-Length: ");
                ASSERT_NE(at, std::string::npos);
                // "Content-Length: " is 16 characters long, and the conversion stops at the line
                // end after the digits.
                length = std::stoul(data.substr(at + 16));
            }
        }
        EXPECT_EQ(data.rfind("HTTP/1.1 200", 0), 0u);
        EXPECT_EQ(data.find("Connection: close"), std::string::npos);
    }
    ::close(fd);
}

}  // namespace
}  // namespace vantor::service::test
