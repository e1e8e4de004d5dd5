#pragma once
// The small pieces of encoding and hashing the sign-in needs: SHA-256, base64url and
// percent-encoding, written out in standard C++.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantor::account {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of a byte string.
Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view text);

// Base64url without padding (RFC 4648 section 5).
std::string base64url(std::span<const std::uint8_t> data);

// The PKCE S256 challenge of a verifier: BASE64URL(SHA256(ASCII(verifier))).
std::string pkceChallenge(std::string_view verifier);

// Percent-encodes every byte outside the unreserved set A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string percentEncode(std::string_view text);

// `address` with `query` added to its query: after "?", or after "&" when it has one already.
std::string withQuery(std::string_view address, std::string_view query);

// Decodes %XX escapes exactly once; none when an escape is malformed. '+' stays '+'.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace vantor::account
