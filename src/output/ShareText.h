#pragma once
// The text that goes with a shared collage, in its three formats.
#include <span>
#include <string>
#include <string_view>

namespace vantor::output {

enum class ShareFormat { Identifiers = 1, Names = 2, NoList = 3 };

// The share formats, numbered from 1 in this order: the share panel's entries, their captions and
// the command line's --share follow from this table.
struct ShareFormatRow {
    ShareFormat format;
    std::string_view caption;  // the share panel's entry, also its accessible name
    std::string_view summary;  // the command line's few words
};
std::span<const ShareFormatRow> shareFormats();

// The people count of the text: the list size, or fewer when fewer people are held.
int shareCount(int maxPerson, std::size_t people);

// Header sentence, the body of the format (positions 1..count), and the trailer with the
// maker's address and the list size. Line feeds only. An empty `makerUrl`: the trailer's sentence
// ends without an address ("... on Android and Windows! #Vantor+ ...").
std::string shareText(ShareFormat format, int maxPerson, std::span<const std::string> ids,
                      std::span<const std::string> names, std::string_view makerUrl);

// The maker's address as the share text may carry it: a web page that people elsewhere can open,
// else empty (a loopback host, such as the embedded service's, or a file on this machine).
std::string_view sharedMakerUrl(std::string_view makerUrl);

// "My Top 25"
std::string shareSubject(int maxPerson);

}  // namespace vantor::output
