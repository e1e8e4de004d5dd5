#include "account/DisplayName.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vantor::account {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Decoded {
    std::optional<char32_t> point;  // none: an ill-formed part
    std::size_t length = 1;         // bytes taken
};

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// One UTF-8 sequence at the start of `text` (not empty). An ill-formed sequence takes its
// longest well-formed prefix, at least one byte, so that one U+FFFD stands for it.
Decoded decode(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t point = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return {std::nullopt, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const bool fits = i < text.size() && (i == 1 ? isContinuation(at(i), low, high) : isContinuation(at(i)));
        if (!fits) return {std::nullopt, i};
        point = (point << 6) | (at(i) & 0x3F);
    }
    return {point, length};
}

enum class Treatment { Keep, Space, Replace };

// What a cleaned text may keep besides plain characters.
enum class Marks {
    Keep,     // the directional marks of right-to-left names
    Replace,  // nothing directional at all (an identifier has no direction of its own)
};

bool isDirectionalMark(char32_t point)
{
    return point == 0x200E || point == 0x200F || point == 0x061C;
}

Treatment treatmentOf(char32_t point, Marks marks)
{
    switch (point) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x85:  // next line
    case 0x2028:
    case 0x2029:  // line and paragraph separators
        return Treatment::Space;
    default: break;
    }
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return Treatment::Replace;
    if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) return Treatment::Replace;
    if (marks == Marks::Replace && isDirectionalMark(point)) return Treatment::Replace;
    return Treatment::Keep;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Cleaned as described for names, at most `maxCharacters` characters.
std::string cleaned(std::string_view name, std::size_t maxCharacters, Marks marks)
{
    std::string clean;
    clean.reserve(std::min(name.size(), 4 * maxCharacters));
    std::size_t characters = 0;
    std::size_t cut = 0;  // where the text is cut when it turns out too long
    while (!name.empty()) {
        if (characters + 1 == maxCharacters) cut = clean.size();
        if (characters == maxCharacters) {
            clean.resize(cut);
            clean.append(kEllipsis);
            return clean;
        }
        ++characters;
        const Decoded d = decode(name);
        const Treatment treatment = d.point ? treatmentOf(*d.point, marks) : Treatment::Replace;
        if (treatment == Treatment::Keep)
            clean.append(name.substr(0, d.length));
        else if (treatment == Treatment::Space)
            clean.push_back(' ');
        else
            clean.append(kReplacement);
        name.remove_prefix(d.length);
    }
    return clean;
}

bool isPlainToken(std::string_view id)
{
    if (id.size() > kMaxIdCharacters) return false;
    return std::all_of(id.begin(), id.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               ch == '-' || ch == '_' || ch == '.';
    });
}

}  // namespace

std::string cleanDisplayName(std::string_view name)
{
    return cleaned(name, kMaxNameCharacters, Marks::Keep);
}

std::string cleanProfileId(std::string_view id)
{
    if (isPlainToken(id)) return std::string(id);
    return cleaned(id, kMaxIdCharacters, Marks::Replace);
}

}  // namespace vantor::account
