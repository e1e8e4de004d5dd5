/*
 * Wraps Nettle's hashing and the kernel's random generator, and converts between raw octets and
 * text. Raw octets travel in std::string, so a digest or random buffer may contain zero bytes and
 * its length comes from size(). The token and PKCE functions chain these pieces: octets are made
 * first, then passed through the URL-safe base64 encoder. Decoders report bad input as nullopt,
 * while a failing random generator throws. No state is kept between calls.
 */
#include "base/Crypto.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vantor::service {

std::string randomBytes(std::size_t bytes)
{
    // The kernel's generator, which blocks only until it is first seeded at boot.
    std::string buffer(bytes, '\0');
    // getrandom may deliver fewer octets than asked, so the loop continues from where the last
    // call ended. Asking for zero octets skips it and returns an empty string.
    for (std::size_t filled = 0; filled < bytes;) {
        const ssize_t got = getrandom(buffer.data() + filled, bytes - filled, 0);
        // A signal that interrupts the wait is no failure, so the call is repeated with nothing
        // counted.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("the secure random generator failed");
        filled += static_cast<std::size_t>(got);
    }
    return buffer;
}

std::string randomToken(std::size_t bytes)
{
    return base64Url(randomBytes(bytes));
}

namespace {

const std::uint8_t* octets(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::string hmacSha256(std::string_view key, std::string_view data)
{
    hmac_sha256_ctx context{};
    // The key has to be set before any data is fed in, as it initialises the context.
    hmac_sha256_set_key(&context, key.size(), octets(key));
    hmac_sha256_update(&context, data.size(), octets(data));
    std::string digest(SHA256_DIGEST_SIZE, '\0');
    hmac_sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(digest.data()));
    return digest;
}

std::optional<std::string> fromHex(std::string_view hex)
{
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An odd length leaves half an octet. Empty input passes and gives an empty string, not
    // nullopt.
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "4a" gives 4 * 16 + 10 = 74.
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string sha256(std::string_view data)
{
    sha256_ctx context{};
    sha256_init(&context);
    sha256_update(&context, data.size(), octets(data));
    std::string digest(SHA256_DIGEST_SIZE, '\0');
    sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(digest.data()));
    return digest;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned, since a negative char would shift to a negative index into digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string base64Url(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Four characters per three octets, rounded up: 1 octet needs 2, 2 need 3, 3 need 4, and 32
    // need 43.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // A tail is padded with zero bits, not '='. The single octet 0x4D becomes indexes 19 and 16,
    // "TQ".
    if (bytes.size() - i == 1) {
        const unsigned v = at(i) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One character left over carries six bits, too few for an octet.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return std::nullopt;
        // Old bits are never cleared; they shift off the top of the unsigned buffer, and the mask
        // below picks out just the octet wanted. For "TQ", 19 * 64 + 16 = 1232 holds 12 bits, and
        // 1232 >> 4 is 77, 'M'.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

bool constantTimeEqual(std::string_view a, std::string_view b)
{
    const std::string ha = sha256(a);
    const std::string hb = sha256(b);
    // Both digests have the same size, which memeql_sec needs as it takes a single length.
    return memeql_sec(ha.data(), hb.data(), ha.size()) != 0;
}

std::string pkceChallenge(std::string_view verifier)
{
    return base64Url(sha256(verifier));
}

}  // namespace vantor::service
