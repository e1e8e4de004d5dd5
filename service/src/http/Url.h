#pragma once
// Percent-encoding, URL-encoded forms and HTML escaping.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::service {

// Encodes every octet outside the unreserved set (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percentEncode(std::string_view text);
// Decodes %XX and, in forms, '+' as a space; nullopt for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = true);

// An application/x-www-form-urlencoded body or a query string. A name given twice makes it
// invalid (the OAuth endpoints refuse repeated parameters).
struct Form {
    std::map<std::string, std::string> fields;
    bool valid = true;
    std::string get(const std::string& name) const;
    bool has(const std::string& name) const { return fields.count(name) != 0; }
};
Form parseForm(std::string_view text);

// Every name=value pair of a query, decoded, in order, repeats kept (a malformed escape is kept
// as sent). For the people and photo parameters, which are read leniently.
std::vector<std::pair<std::string, std::string>> queryParams(std::string_view query);

// The query of an address ("...?a=b"), or empty.
std::string_view queryOf(std::string_view url);

std::string htmlEscape(std::string_view text);

}  // namespace vantor::service
