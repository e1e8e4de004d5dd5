/*
 * Joins fixed phrases, numbers and list entries into the share message and its subject; the
 * heading and the list use the count of people really held, while the trailer and the subject keep
 * the requested size.
 */
#include "output/ShareText.h"

#include <algorithm>

namespace vantor::output {
namespace {

// The fixed pieces of the share text.
constexpr std::string_view kHeadBefore = "These are my Top ";
constexpr std::string_view kHeadAfter = " followers and friends on Google+! ";
constexpr std::string_view kIdSeparator = ".) +";
constexpr std::string_view kNameSeparator = ".) ";
constexpr std::string_view kTrailBefore =
    "This was posted from Vantor+ on Android. It is available on Android and Windows at ";
constexpr std::string_view kTrailAfter = "! #Vantor+ #Halvern #MyTop";
constexpr std::string_view kSubject = "My Top ";

}  // namespace

int shareCount(int maxPerson, std::size_t people)
{
    // Negative sizes become 0 before the cast, since -1 as std::size_t would be huge and count
    // everyone held.
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(maxPerson, 0)), people));
}

std::string shareText(ShareFormat format, int maxPerson, std::span<const std::string> ids,
                      std::span<const std::string> names, std::string_view makerUrl)
{
    // The shorter span sets the limit, so ids[i] and names[i] stay in range in either format: 25
    // asked with 12 ids and 30 names gives 12.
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
    text += makerUrl;
    text += kTrailAfter;
    // Completes the hashtag left open by kTrailAfter: 25 asked with 12 held ends in #MyTop25 below
    // a heading of Top 12.
    text += std::to_string(maxPerson);
    return text;
}

std::string shareSubject(int maxPerson)
{
    return std::string(kSubject) + std::to_string(maxPerson);
}

}  // namespace vantor::output
