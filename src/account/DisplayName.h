#pragma once
// Display names come from the people service and end up on the screen, in the terminal and in
// the share text: nothing in them may act on those instead of being shown.
#include <string>
#include <string_view>

namespace vantor::account {

// The name with every character that could steer a terminal or reorder the text around it
// replaced: control characters (C0, DEL, C1) and the bidirectional embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069) become U+FFFD; tab, line and page breaks
// (including U+2028 and U+2029) become a space, so a name on two lines reads as one. Bytes that
// are not UTF-8 become U+FFFD, one for each maximal ill-formed part. The directional marks
// (U+200E, U+200F, U+061C) stay: they belong to right-to-left names and reach no further
// than the next character.
std::string cleanDisplayName(std::string_view name);

}  // namespace vantor::account
