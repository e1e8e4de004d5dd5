// The service's building blocks where a fault would be hard to see through HTTP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/Crypto.h"
#include "imaging/Imaging.h"
#include "people/People.h"
#include "photos/Photos.h"
#include "imaging/Portrait.h"
#include "http/Peer.h"
#include "http/Url.h"

namespace vantor::service {
// Calls the service's building blocks directly, with no Service running, and compares their
// results with known answers or with properties that must hold. The inputs are made on the spot:
// literals, published vectors, small synthetic images, image headers patched by hand and a
// loopback connection within the process. No test leaves state for another, so they can run in any
// order or alone. The font bytes declared here are handed to a PortraitPainter by the two tests
// that need one.
extern const unsigned char kPortraitFont[];
extern const std::size_t kPortraitFontSize;

namespace {

// Counts the pixels whose three channels are all above 230, as a measure of how much light
// lettering a picture has. The pixels are packed as three bytes each, so the loop steps by three;
// a size that is not a multiple of three would make the last step read past the end.
int brightPixels(const RgbImage& image)
{
    int n = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        // The comparison adds 1 or 0: (231, 231, 231) counts, while (255, 255, 230) does not.
        n += image.pixels[i] > 230 && image.pixels[i + 1] > 230 && image.pixels[i + 2] > 230;
    }
    return n;
}

TEST(Parts, PortraitsLetterWhatTheFontHasAndSkipTheRest)
{
    // The font is binary data and may hold zero bytes, so the view gets its length explicitly
    // instead of stopping at a terminator.
    const PortraitPainter painter(std::string_view(reinterpret_cast<const char*>(kPortraitFont), kPortraitFontSize));
    // The second entry is É and Z in UTF-8, three bytes for two letters, so the painter has to
    // read characters and not bytes. The third shows that a digit can be lettered too.
    for (const char* initials : {"AL", "\xC3\x89Z", "7"}) {
        SCOPED_TRACE(initials);
        const RgbImage image = painter.paint(initials, 200, 75);
        ASSERT_EQ(image.width, 75);
        EXPECT_GT(brightPixels(image), 20);
    }
    // A letter outside the font leaves the plain colour, as does a tile too small for letters.
    EXPECT_EQ(brightPixels(painter.paint("\xE6\x9D\x8E", 200, 75)), 0);
    // A tile of side 1 still gives a picture: one pixel of three channel bytes.
    EXPECT_EQ(painter.paint("AL", 200, 1).pixels.size(), 3u);
}

// A connection to a listening socket of this process, from `from`: the peer is this process's user.
TEST(Parts, PeerLookupFindsTheUserAtTheOtherEnd)
{
    for (const char* from : {"127.0.0.1", "127.0.0.2"}) {
        SCOPED_TRACE(from);
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        // The port is still zero here, so the kernel picks a free one. The getsockname call below
        // writes it back into the same structure, which connect then uses as its target.
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        // Binding before connecting fixes the source address the server will see; the source port
        // is left at zero for the kernel to choose.
        ASSERT_EQ(::bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        // The kernel completes the handshake from the listen backlog, so connect returns before
        // accept is called and one thread can play both ends.
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        sockaddr_storage peer{}, local{};
        socklen_t peerLength = sizeof peer, localLength = sizeof local;
        const int served = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        ASSERT_GE(served, 0);
        ::getsockname(served, reinterpret_cast<sockaddr*>(&local), &localLength);
        PeerLookup lookup;
        // The lookup is asked from the server's side: its own end of the connection first, then
        // the client's. Both sockets stay open until the lookups are done, because the owner is
        // sought for a live connection.
        EXPECT_EQ(lookup.ownerOf(local, peer), std::optional<std::uint32_t>(::getuid()));
        EXPECT_EQ(clientKey(lookup.ownerOf(local, peer), peer), std::to_string(::getuid()) + "@" + from);
        ::close(client);
        ::close(served);
        ::close(listener);
        // With no known owner a question mark takes the user's place, and the address still tells
        // such clients apart.
        EXPECT_EQ(clientKey(std::nullopt, peer), std::string("?@") + from);
    }
}

// Photos asked for and not yet made are bounded per client: one client's crowd of new sizes
// leaves room for the others (a store without threads keeps every request waiting).
TEST(Parts, WaitingPhotosAreBoundedPerClient)
{
    const auto people = demoPeople();
    const PortraitPainter painter(std::string_view(reinterpret_cast<const char*>(kPortraitFont), kPortraitFontSize));
    PhotoStore store(people, painter, {}, 32u << 20, 0);
    int called = 0;
    // Asks for the photo of person 0 at a size on behalf of a client, and returns whether the
    // store took the request. The callback counts finished photos through a reference, so called
    // has to outlive the store's use of it.
    const auto ask = [&](int size, const std::string& client) {
        return store.makeLater(0, size, client, [&called](const PhotoStore::Photo&) { ++called; });
    };
    // Each size is a different photo and so takes a place of its own. The last one, at exactly
    // kMaxWaitingPerClient, must still be accepted.
    for (int size = 1; size <= static_cast<int>(kMaxWaitingPerClient); ++size) EXPECT_TRUE(ask(size, "crowd"));
    // The first request over the bound is refused. This relies on kMaxWaitingPerClient being below
    // 500, as otherwise size 500 would already be among those waiting.
    EXPECT_FALSE(ask(500, "crowd"));
    EXPECT_TRUE(ask(1, "crowd"));  // the same photo as one waiting: it waits for that one
    // The size just refused to one client is accepted from another, so the bound is counted per
    // client and not over the whole store.
    EXPECT_TRUE(ask(500, "other"));
    store.stop();
    // After the stop even a client with room left is refused. The count of zero below also shows
    // that stopping drops the waiting callbacks without calling them.
    EXPECT_FALSE(ask(501, "other"));
    EXPECT_EQ(called, 0);
}

TEST(Parts, PkceChallengeMatchesTheRfcVector)
{
    // The challenge is the SHA-256 of the verifier in base64url without padding: 32 bytes become
    // 43 characters, where padded base64 would have 44.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// RFC 4231's test cases 1 and 2, and case 6: a key longer than a block, which is hashed first.
TEST(Parts, HmacSha256MatchesTheRfcVectors)
{
    struct Case {
        // The key and data are raw bytes, while mac is lowercase hexadecimal, the form toHex has
        // to produce for the comparison to hold.
        std::string key, data, mac;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) EXPECT_EQ(toHex(hmacSha256(c.key, c.data)), c.mac) << c.data;
    EXPECT_TRUE(constantTimeEqual("same", "same"));
    // Both strings have four characters and differ in one, so the answer must come from comparing
    // the contents and not the lengths.
    EXPECT_FALSE(constantTimeEqual("same", "Same"));
}

TEST(Parts, RandomTokensAreUrlSafeAndDistinct)
{
    const std::string a = randomToken(), b = randomToken();
    // This is the length of 32 bytes in base64url without padding: 256 bits at 6 bits a character
    // is 42.7, rounded up to 43.
    EXPECT_EQ(a.size(), 43u);
    EXPECT_NE(a, b);
    // The search returns npos when no character lies outside the set, so +, / and = are ruled out
    // and the token can stand in a URL unescaped.
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
}

TEST(Parts, Base64DecodeRoundTripsAndRefusesGarbage)
{
    struct Case {
        const char* text;
        // An empty optional means the text was refused. That differs from an empty string, which
        // is the correct decoding of the empty text.
        std::optional<std::string> decoded;
    };
    // Missing padding is accepted, so "YQ" gives the same as "YQ==". A lone "Y" carries only 6
    // bits, less than one byte, and is refused, as is a character outside the alphabet.
    const Case cases[] = {{"", ""},        {"YQ==", "a"}, {"YWI=", "ab"},      {"YWJj", "abc"},
                          {"YWJj", "abc"}, {"YQ", "a"},   {"Y", std::nullopt}, {"YW*j", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(base64Decode(c.text), c.decoded) << c.text;
}

TEST(Parts, PercentCoding)
{
    // A space becomes %20 and a plus becomes %2B, so the result reads the same whether or not the
    // decoder takes a plus for a space.
    EXPECT_EQ(percentEncode("4/a b+c~"), "4%2Fa%20b%2Bc~");
    EXPECT_EQ(percentDecode("4%2Fa+b%20c"), "4/a b c");
    // By default a plus decodes to a space, as in form data; passing false keeps it, as in other
    // parts of a URL.
    EXPECT_EQ(percentDecode("a+b", false), "a+b");
    // An escape that is cut short or not hexadecimal makes the whole text invalid; no partial
    // result is returned.
    for (const char* bad : {"%", "%2", "%zz", "abc%4"}) EXPECT_EQ(percentDecode(bad), std::nullopt) << bad;
}

TEST(Parts, FormsRefuseRepeatedOrMalformedFields)
{
    // Fields are split before they are decoded, so an escaped separator inside a value does no
    // harm. A name with an empty value and a name without an equals sign both count as present.
    const Form ok = parseForm("a=1&b=x%2Fy&empty=&flag");
    EXPECT_TRUE(ok.valid);
    EXPECT_EQ(ok.get("b"), "x/y");
    EXPECT_TRUE(ok.has("empty"));
    EXPECT_TRUE(ok.has("flag"));
    // A repeated name makes the whole form invalid, even though each field is well formed, so no
    // caller has to choose between the first and the last value.
    EXPECT_FALSE(parseForm("a=1&a=2").valid);
    EXPECT_FALSE(parseForm("a=%G1").valid);
    // The query ends where the fragment begins, and a URL without a question mark has an empty
    // query.
    EXPECT_EQ(queryOf("http://h/p?x=1#frag"), "x=1");
    EXPECT_EQ(queryOf("http://h/p"), "");
}

TEST(Parts, HtmlEscapeCoversTheMarkupCharacters)
{
    // The ampersands that the replacements bring in must not be escaped again: a less-than sign
    // has to give &lt; and not &amp;lt;.
    EXPECT_EQ(htmlEscape(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(Parts, ResampleKeepsFlatColourAndAveragesDetail)
{
    // Both sides are prime, so the output pixels rarely line up with source pixels. The three
    // channels differ, so a mix-up of channels would show as well.
    RgbImage flat(37, 53);
    for (std::size_t i = 0; i < flat.pixels.size(); i += 3) {
        flat.pixels[i] = 10;
        flat.pixels[i + 1] = 128;
        flat.pixels[i + 2] = 250;
    }
    // These cover shrinking to a single pixel, shrinking by uneven ratios and enlarging. The exact
    // comparisons below hold only if the filter's weights add up to one at the borders too.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 7}, std::pair{200, 130}}) {
        const RgbImage out = resample(flat, w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, h);
        for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
            ASSERT_EQ(out.pixels[i], 10);
            ASSERT_EQ(out.pixels[i + 1], 128);
            ASSERT_EQ(out.pixels[i + 2], 250);
        }
    }
    // A one-pixel checkerboard shrunk tenfold becomes an even grey, not a moire of black and white.
    RgbImage board(100, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) std::fill_n(board.at(x, y), 3, static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0));
    }
    // Each output pixel stands for a block of 10 x 10 source pixels, half of them 255 and half 0,
    // with a mean of 127.5. The tolerance of 8 leaves room for rounding and for a filter that
    // reaches beyond the block.
    const RgbImage small = resample(board, 10, 10);
    for (std::uint8_t v : small.pixels) EXPECT_NEAR(v, 128, 8);
}

TEST(Parts, JpegsAreDecodedAtTheSmallestReductionThatIsLargeEnough)
{
    const std::string jpeg = encodeJpeg(RgbImage(800, 600));
    struct Case {
        int minSide, width, height;
    };
    // The shorter side must not fall below minSide. For 100, a quarter gives 200 x 150, while an
    // eighth would give 100 x 75, which is too small; for 75 an eighth is just enough. Zero asks
    // for no reduction, and 1024 gets the full picture without enlargement.
    for (const Case c :
         {Case{0, 800, 600}, Case{100, 200, 150}, Case{75, 100, 75}, Case{600, 800, 600}, Case{1024, 800, 600}}) {
        SCOPED_TRACE(c.minSide);
        const auto image = decodeImage(jpeg, c.minSide);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
}

TEST(Parts, CropTakesTheCentreSquare)
{
    RgbImage wide(5, 3);
    for (int x = 0; x < 5; ++x) {
        // The first channel holds the column number, so a pixel of the result tells which column
        // it came from.
        for (int y = 0; y < 3; ++y) wide.at(x, y)[0] = static_cast<std::uint8_t>(x);
    }
    const RgbImage square = cropCentreSquare(wide);
    ASSERT_EQ(square.width, 3);
    ASSERT_EQ(square.height, 3);
    // The margin is (5 - 3) / 2 = 1 on each side, so columns 1 to 3 remain and both the first and
    // the last are checked.
    EXPECT_EQ(square.at(0, 0)[0], 1);
    EXPECT_EQ(square.at(2, 2)[0], 3);
}

TEST(Parts, ProbeRefusesWhatWeCannotDecode)
{
    EXPECT_FALSE(probeImage("GIF89a...."));
    EXPECT_FALSE(probeImage(""));
    // A JPEG header announcing 30000 x 30000 pixels is a decompression bomb; 16000 x 12000 is a
    // large phone photo, decoded at a reduction.
    RgbImage tiny(8, 8);
    const std::string jpeg = encodeJpeg(tiny);
    // Finds the baseline frame header, starting after the two bytes of the start-of-image marker.
    // Behind the marker come two length bytes and one precision byte, so the height lies at
    // offsets 5 and 6 and the width at 7 and 8, high byte first.
    const std::size_t sof = jpeg.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    // Returns a copy of the 8 x 8 picture whose header announces other dimensions; the coded data
    // stays as it was. For 30000, which is 0x7530, the two bytes are 0x75 and 0x30.
    const auto claiming = [&](int width, int height) {
        std::string j = jpeg;
        j[sof + 5] = static_cast<char>(height >> 8);
        j[sof + 6] = static_cast<char>(height & 255);
        j[sof + 7] = static_cast<char>(width >> 8);
        j[sof + 8] = static_cast<char>(width & 255);
        return j;
    };
    EXPECT_FALSE(probeImage(claiming(30000, 30000)));
    // The limit holds for decoding as well as probing, even with a small minSide that would allow
    // a strong reduction.
    EXPECT_FALSE(decodeImage(claiming(30000, 30000), 38));
    const auto phone = probeImage(claiming(16000, 12000));
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->width, 16000);

    // A PNG is decoded whole: at most kMaxSourcePixels (8192 x 4096), one pixel row more is refused.
    const auto chunk = [](const std::string& type, const std::string& data) {
        const auto be32 = [](std::uint32_t v) {
            std::string out;
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 255);
            return out;
        };
        // PNG's CRC-32 starts with all bits set and is inverted at the end. It is computed bit by
        // bit, which is fast enough for chunks this short.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : type + data) {
            crc ^= c;
            // The subtraction turns the lowest bit into a mask of all ones or all zeros, so the
            // polynomial is applied just when that bit is set.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        // The length field counts the data alone, while the checksum covers the type and the data
        // but not the length.
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(~crc);
    };
    // Builds a PNG with the right signature, chunk order and checksums but an empty IDAT. It has
    // no pixels to decode, so it serves to test what the header announces.
    const auto png = [&](std::uint32_t width, std::uint32_t height) {
        std::string ihdr;
        for (std::uint32_t v : {width, height}) {
            for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 255);
        }
        // The explicit length keeps the zero bytes, which would otherwise end the string after two
        // characters.
        ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");
    };
    ASSERT_TRUE(probeImage(png(8192, 4096)));
    EXPECT_EQ(probeImage(png(8192, 4096))->height, 4096);
    // 8192 x 4097 is 33,562,624 pixels against a limit of 33,554,432.
    EXPECT_FALSE(probeImage(png(8192, 4097)));
    EXPECT_FALSE(probeImage(png(8192, 8192)));
}

TEST(Parts, NamesAndInitials)
{
    // The extension goes whatever its case, and a run of separators becomes one space; the letters
    // keep their case.
    const std::pair<const char*, const char*> files[] = {
        {"ada_lovelace.jpg", "ada lovelace"}, {"Grace--Hopper.PNG", "Grace Hopper"}, {"x.jpeg", "x"}};
    for (const auto& [file, name] : files) EXPECT_EQ(nameFromFile(file), name);
    // Initials are the first letters of the first and last words, in upper case: the words between
    // are skipped and a hyphen starts no new word. A single word gives one letter and blanks give
    // none. One literal is split after Ø because the following d and e would be read as more
    // hexadecimal digits.
    const std::pair<const char*, const char*> names[] = {{"Ada Lovelace", "AL"},
                                                         {"Liam O'Brien", "LO"},
                                                         {"cher", "C"},
                                                         {"Jean-Luc de la Tour", "JT"},
                                                         {"  ", ""},
                                                         {"\xC3\x89mile Zola", "\xC3\x89Z"},
                                                         {"zo\xC3\xAB \xC3\x98"
                                                          "degaard",
                                                          "Z\xC3\x98"}};
    for (const auto& [name, initials] : names) EXPECT_EQ(initialsOf(name), initials) << name;
}

}  // namespace
}  // namespace vantor::service
