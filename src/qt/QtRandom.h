#pragma once
#include "platform/Random.h"

namespace vantor::qt {

// Random bytes from the operating system's cryptographically secure source
// (QRandomGenerator::system()).
class QtRandom final : public platform::Random {
public:
    std::vector<std::uint8_t> bytes(std::size_t count) override;
};

}  // namespace vantor::qt
