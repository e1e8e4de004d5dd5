#pragma once
// Secure random tokens (the kernel's generator), SHA-256, HMAC and constant-time comparison (Nettle).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::service {

// `bytes` octets from the operating system's secure generator, raw or base64url without padding.
std::string randomBytes(std::size_t bytes);
std::string randomToken(std::size_t bytes = 32);
// Raw SHA-256 digest (32 octets), and the HMAC-SHA-256 of `data` under `key`.
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);  // nullopt: not hex digits in pairs
std::string base64Url(std::string_view bytes);
// Standard base64 (RFC 4648 section 4, padding optional); nullopt when malformed.
std::optional<std::string> base64Decode(std::string_view text);
// Compares in time that depends only on the lengths of neither input (both are hashed first).
bool constantTimeEqual(std::string_view a, std::string_view b);
// The PKCE S256 challenge of a verifier: base64url(sha256(verifier)).
std::string pkceChallenge(std::string_view verifier);

}  // namespace vantor::service
