/*
 * Turns text into and out of the forms that URLs, form bodies and HTML need. The two parsers split
 * at '&' and then at the first '=', and decode only afterwards, so an encoded separator stays part
 * of its name or value. They differ on bad input: parseForm marks the whole form invalid, while
 * queryParams keeps the raw text.
 */
#include "http/Url.h"

namespace vantor::service {

namespace {
// The -1 for a character that is not a hex digit is what percentDecode takes as a malformed
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
}  // namespace

std::string percentEncode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that an octet above 0x7F gives a table index from 0 to 15: 0xE9 becomes "%E9",
    // from 14 and 9.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes with i = 0 and size 3, "%4" is
            // refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A missing field and an empty one both give ""; has() tells them apart.
std::string Form::get(const std::string& name) const
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

Form parseForm(std::string_view text)
{
    Form form;
    std::size_t start = 0;
    // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped and leave the form valid.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const auto name = percentDecode(pair.substr(0, eq));
            const auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
            // emplace keeps the first value: "a=1&a=2" leaves a as "1" and valid false. Parsing
            // goes on after an error, so callers must check valid before using the fields.
            if (!name || !value || !form.fields.emplace(*name, *value).second) form.valid = false;
        }
        start = end + 1;
    }
    return form;
}

std::vector<std::pair<std::string, std::string>> queryParams(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            // Name and value fall back separately: "a%zz=1+2" gives the name "a%zz" as sent and
            // the value "1 2" decoded.
            out.emplace_back(percentDecode(name).value_or(std::string(name)),
                             percentDecode(value).value_or(std::string(value)));
        }
        start = end + 1;
    }
    return out;
}

// The result is a view into `url`, so it must not outlive that text. "/p?a=b#top" gives "a=b".
std::string_view queryOf(std::string_view url)
{
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = url.substr(q + 1);
    const std::size_t hash = query.find('#');
    return hash == std::string_view::npos ? query : query.substr(0, hash);
}

std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again. Both
    // quote marks are replaced, which lets the result stand inside a quoted attribute as well.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace vantor::service
