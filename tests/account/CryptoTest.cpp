// SHA-256, base64url and percent-coding against published vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/Crypto.h"

namespace vantor::account {
namespace {

// Writes two lower-case digits for each byte, high half first, to match the spelling of the
// published digests: the byte 0xe3 becomes "e3".
std::string hex(const Sha256Digest& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(Sha256, PublishedVectors)
{
    // FIPS 180-4 examples and the NIST one-million-'a' vector; 55, 56 and 64 bytes cross the
    // padding boundaries.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrs"
         "tnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    // The message gives the length instead of the input, since one input is a million bytes long.
    // A 55-byte input, its 0x80 marker and the 8-byte length fill one 64-byte block exactly; 56
    // bytes need a second block.
    for (const auto& [input, digest] : cases) EXPECT_EQ(hex(sha256(input)), digest) << input.size() << " bytes";
}

TEST(Base64url, Rfc4648VectorsWithoutPadding)
{
    // Standard base64 would end "Zg" with two equals signs; here they must be absent. The last
    // case splits into the 6-bit values 62, 63, 62, 63, the two places where the URL alphabet
    // differs from the standard one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "-_-_"}};
    for (const auto& [input, encoded] : cases) {
        EXPECT_EQ(base64url(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size())), encoded);
    }
}

TEST(Pkce, Rfc7636AppendixB)
{
    // The verifier of the appendix is the base64url of these 32 octets.
    const std::vector<std::uint8_t> octets{116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                           125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                           191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const std::string verifier = base64url(octets);
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    // The challenge hashes the 43 characters of the verifier text, not the 32 octets behind it.
    EXPECT_EQ(pkceChallenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PercentCoding, EncodesAllButUnreservedAndDecodesOnce)
{
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("urn:ietf:wg:oauth:2.0:oob"), "urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob");
    // A space becomes %20 rather than a plus sign, and the two UTF-8 bytes of the accented letter
    // are escaped one by one.
    EXPECT_EQ(percentEncode("a b+c/d&e=f%\xc3\xa9"), "a%20b%2Bc%2Fd%26e%3Df%25%C3%A9");

    EXPECT_EQ(percentDecode("4%2F0Ab%2Bc"), std::optional<std::string>("4/0Ab+c"));
    EXPECT_EQ(percentDecode("%252F"), std::optional<std::string>("%2F"));  // once, not twice
    // A plus sign is not turned into a space, unlike in form decoding.
    EXPECT_EQ(percentDecode("a+b"), std::optional<std::string>("a+b"));
    // Hex digits of either case are accepted, and the decoded bytes need not be valid UTF-8.
    EXPECT_EQ(percentDecode("%e9%C3"), std::optional<std::string>("\xe9\xc3"));
    // A cut-off escape or a digit that is not hex fails the whole string; no partial result comes
    // back.
    for (const char* bad : {"%", "%2", "%zz", "abc%4", "%g0"}) EXPECT_FALSE(percentDecode(bad)) << bad;
}

}  // namespace
}  // namespace vantor::account
