#pragma once
// Cryptographically secure random bytes, for the sign-in's state and PKCE verifier.
#include <cstdint>
#include <vector>

namespace vantor::platform {

class Random {
public:
    virtual ~Random() = default;
    virtual std::vector<std::uint8_t> bytes(std::size_t count) = 0;
};

}  // namespace vantor::platform
