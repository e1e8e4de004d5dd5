/*
 * Decides whether a configuration can be used and words the first problem found. validateConfig
 * and validatePages run one routine that goes over kSettings twice: first the form of each value,
 * then the address rule of its kind, so an empty value late in the table is reported before a
 * wrong address early in it. The address rules cut the text into scheme and host, both in lower
 * case, and test the host for loopback by its spelling alone. No state is kept between calls.
 */
#include "core/Config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace vantor::core {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    // std::tolower is undefined for negative values, which bytes above 0x7F are where char is
    // signed; hence the cast.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The scheme and host of an absolute address, or none when it is not one.
struct Address {
    std::string scheme;
    std::string host;
};

std::optional<Address> parseAddress(std::string_view url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    Address address{lower(url.substr(0, colon)), {}};
    std::string_view rest = url.substr(colon + 3);
    // The authority is cut off first, so an '@' or ':' in the path or query cannot be taken for
    // part of the host.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    // An IPv6 host holds colons itself, so it ends at the bracket and not at the first colon:
    // "[::1]:8080" gives "::1".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    address.host = lower(host);
    return address;
}

bool isLoopbackIPv4(std::string_view host)
{
    // Exactly four decimal parts of 0..255, the first 127.
    std::array<int, 4> parts{};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::size_t dot = host.find('.');
        const bool last = index + 1 == parts.size();
        // The first three rounds need a dot and the fourth must have none. "127.1" fails in the
        // second round, where no dot is left, and "127.0.0.1.5" fails in the fourth.
        if (last != (dot == std::string_view::npos)) return false;
        const std::string_view part = host.substr(0, dot);
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops quietly at the first character that is no digit, so "1x" is refused
        // only because the end is compared.
        if (error != std::errc{} || end != part.data() + part.size() || value > 255) return false;
        parts[index] = value;
        if (!last) host.remove_prefix(dot + 1);
    }
    return parts[0] == 127;
}

}  // namespace

bool isFilePage(std::string_view url)
{
    // "file://" with an empty host and an absolute path; printable ASCII (the path percent-encoded).
    constexpr std::string_view kScheme = "file:///";
    if (url.size() <= kScheme.size() || lower(url.substr(0, kScheme.size())) != kScheme) return false;
    return std::all_of(url.begin(), url.end(), [](char ch) { return ch > 0x20 && ch < 0x7F && ch != '\\'; });
}

bool isLoopbackHost(std::string_view host)
{
    std::string h = lower(host);
    // parseAddress has already dropped the brackets; this serves callers that pass a host still
    // wearing them.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h == "localhost" || h == "::1" || isLoopbackIPv4(h);
}

bool isSecureAddress(std::string_view url)
{
    // A backslash or a byte outside printable ASCII is read differently by different URL parsers.
    const bool plain =
        std::all_of(url.begin(), url.end(), [](char ch) { return ch > 0x20 && ch < 0x7F && ch != '\\'; });
    if (!plain) return false;
    const std::optional<Address> address = parseAddress(url);
    return address && (address->scheme == "https" || (address->scheme == "http" && isLoopbackHost(address->host)));
}

std::optional<std::string> valueProblem(std::string_view setting, std::string_view value)
{
    // The messages carry the setting's name and not its value, so a secret is not repeated in
    // them.
    const std::string name(setting);
    if (value.empty()) return name + " has no value";
    for (const char ch : value) {
        // Without the cast, bytes above 0x7F would be negative where char is signed and count as
        // control characters.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) return name + " contains a control character";
        if (ch == ' ') return name + " contains a space";
    }
    return std::nullopt;
}

namespace {

// The checks of validateConfig, on every setting or on the web pages only.
std::optional<std::string> validate(const AppConfig& config, bool pagesOnly)
{
    const auto checked = [pagesOnly](const Setting& setting) {
        return !pagesOnly || setting.kind == SettingKind::WebPage;
    };
    for (const Setting& setting : kSettings) {
        if (!checked(setting)) continue;
        // A web page may be left out: its entry then opens nothing.
        if (setting.kind == SettingKind::WebPage && (config.*setting.field).empty()) continue;
        if (auto problem = valueProblem(setting.name, config.*setting.field)) return problem;
    }
    // From here on, each checked value except a web page is known to be present.
    for (const Setting& setting : kSettings) {
        if (!checked(setting)) continue;
        const std::string name(setting.name);
        const std::string& value = config.*setting.field;
        const std::optional<Address> address = parseAddress(value);
        const bool web = address && (address->scheme == "https" || address->scheme == "http");
        switch (setting.kind) {
        case SettingKind::Text: break;
        case SettingKind::Endpoint:  // carries the client secret, codes or tokens
            if (!web) {
                return name + " must be an https address, or http on a loopback host (127.0.0.1, ::1 or localhost)";
            }
            // The return above has dealt with a missing address, so it can be read here.
            if (address->scheme == "http" && !isLoopbackHost(address->host)) {
                return name +
                       " must use https: plain http is allowed only on a loopback host "
                       "(127.0.0.1, ::1 or localhost), and this one is \"" +
                       address->host + "\"";
            }
            break;
        case SettingKind::WebPage:  // opened in the system browser
            // An empty page skipped in the first pass comes by again; without the first test it
            // would get the message below, since empty text has no scheme.
            if (value.empty() || web || isFilePage(value)) break;
            return name + " must be an http or https address, or a page on this machine (file:///...)";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> validateConfig(const AppConfig& config)
{
    return validate(config, false);
}

std::optional<std::string> validatePages(const AppConfig& config)
{
    return validate(config, true);
}

}  // namespace vantor::core
