/*
 * Composes the text and subject that go with a shared collage. shareText joins a header, an
 * optional numbered list and a trailer, adding whatever address it is given. The caller therefore
 * passes the address through sharedMakerUrl first, which returns it unchanged or empty.
 */
#include "output/ShareText.h"

#include <algorithm>
#include <cctype>

#include "core/Config.h"

namespace vantor::output {
namespace {

// The fixed pieces of the share text.
constexpr std::string_view kHeadBefore = "These are my Top ";
constexpr std::string_view kHeadAfter = " followers and friends on Google+! ";
constexpr std::string_view kIdSeparator = ".) +";
constexpr std::string_view kNameSeparator = ".) ";
constexpr std::string_view kTrailBefore =
    "This was posted from Vantor+ on Android. It is available on Android and Windows";
constexpr std::string_view kTrailAt = " at ";
constexpr std::string_view kTrailAfter = "! #Vantor+ #Halvern #MyTop";
constexpr std::string_view kSubject = "My Top ";

constexpr ShareFormatRow kShareFormats[] = {
    {ShareFormat::Identifiers, "With Profile IDs", "profile identifiers"},
    {ShareFormat::Names, "With Names", "display names"},
    {ShareFormat::NoList, "Picture Only", "no list"},
};

}  // namespace

std::span<const ShareFormatRow> shareFormats()
{
    return kShareFormats;
}

int shareCount(int maxPerson, std::size_t people)
{
    // A negative size is raised to 0 before the cast, which would otherwise make it huge: -1 gives
    // 0, and 25 with 10 people gives 10.
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(maxPerson, 0)), people));
}

std::string shareText(ShareFormat format, int maxPerson, std::span<const std::string> ids,
                      std::span<const std::string> names, std::string_view makerUrl)
{
    // The shorter list sets the limit, so both ids[i] and names[i] stay in range: 10 ids and 8
    // names give at most 8.
    const int count = shareCount(maxPerson, std::min(ids.size(), names.size()));
    std::string text;
    text += kHeadBefore;
    text += std::to_string(count);
    text += kHeadAfter;
    text += "\n\n";
    if (format != ShareFormat::NoList) {
        const bool byId = format == ShareFormat::Identifiers;
        for (int k = 1; k <= count; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            text += std::to_string(k);
            text += byId ? kIdSeparator : kNameSeparator;
            text += byId ? ids[i] : names[i];
            text += '\n';
        }
        text += '\n';
    }
    text += kTrailBefore;
    if (!makerUrl.empty()) {
        text += kTrailAt;
        text += makerUrl;
    }
    text += kTrailAfter;
    // The tag carries the size asked for, not the count: with 25 asked and 8 held, the header says
    // 8 and the text ends in #MyTop25.
    text += std::to_string(maxPerson);
    return text;
}

std::string_view sharedMakerUrl(std::string_view makerUrl)
{
    // Only a web page that others can open: http(s) on a host that is not this machine.
    const std::size_t scheme = makerUrl.find("://");
    if (scheme == std::string_view::npos) return {};
    const std::string_view name = makerUrl.substr(0, scheme);
    if (name.size() < 4 || name.size() > 5) return {};
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower != "http" && lower != "https") return {};
    std::string_view authority = makerUrl.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User info goes first, as its colon would cut the host short: u:p@localhost:80 leaves
    // localhost:80.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        // An IPv6 host has colons of its own, so it ends at the bracket: [::1]:8080 gives [::1].
        // With no closing bracket, npos + 1 wraps to 0 and the empty host is refused below.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty() || core::isLoopbackHost(host)) return {};
    // A view of the caller's characters, which must outlive it.
    return makerUrl;
}

std::string shareSubject(int maxPerson)
{
    return std::string(kSubject) + std::to_string(maxPerson);
}

}  // namespace vantor::output
