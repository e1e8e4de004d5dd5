/*
 * Finds a picture's size from raw bytes by position alone: a PNG's at fixed offsets in its first
 * chunk, a JPEG's by hopping from marker to marker until a frame header.
 */
#include "codec/DeclaredSize.h"

#include <cstddef>

namespace vantor::codec {

std::optional<DeclaredSize> declaredSize(std::string_view b)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(b[at]); };
    const auto be16 = [&](std::size_t at) { return (byte(at) << 8) | byte(at + 1); };
    if (b.size() >= 24 && b.substr(1, 3) == "PNG" && b.substr(12, 4) == "IHDR") {
        const auto be32 = [&](std::size_t at) { return (static_cast<long long>(be16(at)) << 16) | be16(at + 2); };
        return DeclaredSize{be32(16), be32(20)};
    }
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    // As libjpeg reads markers: bytes before one are skipped, fill bytes too, and a few stand alone.
    for (std::size_t at = 2; at + 9 <= b.size();) {
        if (byte(at) != 0xFF || byte(at + 1) == 0xFF || byte(at + 1) == 0) {
            ++at;
            continue;
        }
        const int marker = byte(at + 1);
        // C4, C8 and CC fall inside the range but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The height is stored before the width.
        if (frame) return DeclaredSize{be16(at + 7), be16(at + 5)};
        const bool alone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
        // A segment's length counts its own two bytes but not the marker's: a length of 16
        // advances 18.
        at += alone ? 2 : 2 + static_cast<std::size_t>(be16(at + 2));
    }
    return std::nullopt;
}

}  // namespace vantor::codec
