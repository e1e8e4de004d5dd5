#pragma once
// The text that goes with a shared collage, in its three formats.
#include <span>
#include <string>
#include <string_view>

namespace vantor::output {

enum class ShareFormat { Identifiers = 1, Names = 2, NoList = 3 };

// The people count of the text: the list size, or fewer when fewer people are held.
int shareCount(int maxPerson, std::size_t people);

// Header sentence, the body of the format (positions 1..count), and the trailer with the
// maker's address and the list size. Line feeds only.
std::string shareText(ShareFormat format, int maxPerson, std::span<const std::string> ids,
                      std::span<const std::string> names, std::string_view makerUrl);

// "My Top 25"
std::string shareSubject(int maxPerson);

}  // namespace vantor::output
