/*
 * Fills whole 32-bit words from the system generator, then copies out as many bytes as were asked
 * for.
 */
#include "qt/QtRandom.h"

#include <cstring>

#include <QRandomGenerator>

namespace vantor::qt {

std::vector<std::uint8_t> QtRandom::bytes(std::size_t count)
{
    // Rounded up: 5 bytes take 2 words.
    std::vector<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    std::vector<std::uint8_t> out(count);
    if (count > 0) std::memcpy(out.data(), words.data(), count);
    return out;
}

}  // namespace vantor::qt
