#include "account/Replies.h"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "account/DisplayName.h"

namespace vantor::account {
namespace {

using nlohmann::json;

std::optional<json> parseObject(const std::string& body)
{
    json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string stringField(const json& object, const char* key)
{
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// An access token goes into a header: visible ASCII only, so it can never add a header line.
bool isHeaderSafe(const std::string& text)
{
    for (const char ch : text) {
        if (ch < 0x21 || ch > 0x7E) return false;
    }
    return true;
}

// A token type is a plain name ("Bearer").
bool isTokenName(const std::string& text)
{
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (!std::isalnum(byte) && ch != '-' && ch != '_' && ch != '.') return false;
    }
    return true;
}

// The first "?sz=50" that is a whole parameter (followed by the end, '&' or '#') is removed;
// "?sz=500" is another size and stays.
std::string withoutFirstSz50(std::string url)
{
    static constexpr std::string_view kSuffix = "?sz=50";
    for (std::size_t at = url.find(kSuffix); at != std::string::npos; at = url.find(kSuffix, at + 1)) {
        const std::size_t end = at + kSuffix.size();
        if (end == url.size() || url[end] == '&' || url[end] == '#') {
            url.erase(at, kSuffix.size());
            break;
        }
    }
    return url;
}

}  // namespace

core::Message transportFailure(const platform::HttpResponse& reply)
{
    return reply.outcome == platform::HttpResponse::Outcome::SecurityFailure ? core::Message::SecurityFailure
                                                                             : core::Message::NetworkFailure;
}

std::variant<Tokens, TokenFailure> readTokenReply(const platform::HttpResponse& reply)
{
    if (reply.outcome != platform::HttpResponse::Outcome::Completed) return TokenFailure{transportFailure(reply)};
    const std::optional<json> body = parseObject(reply.body);
    if (reply.status != 200) {
        // An OAuth error reply: {"error": "invalid_grant", ...}
        if (body && stringField(*body, "error") == "invalid_grant") {
            return TokenFailure{core::Message::SignInExpired, true};
        }
        if (body && !stringField(*body, "error").empty()) return TokenFailure{core::Message::SignInFailed};
        // Reached, but the server failed on its own (5xx) or refused the request without an OAuth
        // error: the provider is having trouble, the connection is fine.
        return TokenFailure{reply.status >= 400 ? core::Message::ServerTrouble : core::Message::BadReply};
    }
    if (!body) return TokenFailure{core::Message::BadReply};

    Tokens tokens;
    tokens.accessToken = stringField(*body, "access_token");
    tokens.tokenType = stringField(*body, "token_type");
    if (tokens.accessToken.empty() || tokens.tokenType.empty() || !isHeaderSafe(tokens.accessToken) ||
        !isTokenName(tokens.tokenType)) {
        return TokenFailure{core::Message::BadReply};
    }
    if (const auto it = body->find("expires_in"); it != body->end()) {
        if (it->is_number_integer()) {
            tokens.expiresIn = std::to_string(it->get<long long>());
        } else if (it->is_number_float() && std::isfinite(it->get<double>())) {
            tokens.expiresIn = std::to_string(std::llround(it->get<double>()));
        } else if (it->is_string()) {
            tokens.expiresIn = it->get<std::string>();
        } else {
            return TokenFailure{core::Message::BadReply};
        }
    }
    if (std::string refresh = stringField(*body, "refresh_token"); !refresh.empty()) {
        tokens.refreshToken = std::move(refresh);
    }
    return tokens;
}

std::variant<std::vector<Person>, core::Message> readPeopleReply(const platform::HttpResponse& reply)
{
    if (reply.outcome != platform::HttpResponse::Outcome::Completed) return transportFailure(reply);
    if (reply.status == 401 || reply.status == 403) return core::Message::PeopleRefused;
    // Any other error status: the server was reached and failed on its own.
    if (reply.status >= 400) return core::Message::ServerTrouble;
    if (reply.status != 200) return core::Message::BadReply;
    const std::optional<json> body = parseObject(reply.body);
    if (!body) return core::Message::BadReply;
    const auto items = body->find("items");
    if (items == body->end() || !items->is_array()) return core::Message::BadReply;

    std::vector<Person> people;
    people.reserve(items->size());
    for (const json& item : *items) {
        Person person;
        person.displayName = cleanDisplayName(stringField(item, "displayName"));
        person.id = stringField(item, "id");
        if (item.is_object()) {
            if (const auto image = item.find("image"); image != item.end()) {
                person.imageUrl = withoutFirstSz50(stringField(*image, "url"));
            }
        }
        people.push_back(std::move(person));
    }
    return people;
}

}  // namespace vantor::account
