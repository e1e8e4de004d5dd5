#pragma once
// Display names come from the people service and end up on the screen, in the terminal and in
// the share text: nothing in them may act on those instead of being shown. Profile identifiers
// come from the same reply and go into the share text too: they are cleaned the same way.
#include <string>
#include <string_view>

namespace vantor::account {

// The name with every character that could steer a terminal or reorder the text around it
// replaced: control characters (C0, DEL, C1) and the bidirectional embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069) become U+FFFD; tab, line and page breaks
// (including U+2028 and U+2029) become a space, so a name on two lines reads as one. Bytes that
// are not UTF-8 become U+FFFD, one for each maximal ill-formed part. The directional marks
// (U+200E, U+200F, U+061C) stay: they belong to right-to-left names and reach no further
// than the next character. A name longer than kMaxNameCharacters characters (code points) is
// cut to one character fewer and ends in U+2026, so no name fills a terminal with one line.
std::string cleanDisplayName(std::string_view name);

// A profile identifier as the share text shows it. An identifier of the people service is a
// plain token (ASCII letters, digits, '-', '_' and '.', at most kMaxIdCharacters): it stays as
// it is. Anything else is cleaned as a name is, its directional marks replaced too (an
// identifier has no direction; a mark beside its digits would only change how they show), and
// cut at kMaxIdCharacters characters.
std::string cleanProfileId(std::string_view id);

inline constexpr std::size_t kMaxNameCharacters = 200;
inline constexpr std::size_t kMaxIdCharacters = 64;

}  // namespace vantor::account
