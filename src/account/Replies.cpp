#include "account/Replies.h"

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "account/DisplayName.h"
#include "collage/Layouts.h"

namespace vantor::account {
namespace {

using nlohmann::json;

// Deeper than this, a reply is refused unread: no reply of the services nests more than a few
// levels, and every level of a parsed document costs memory.
constexpr int kMaxDepth = 32;

// True when no array or object of the JSON text lies deeper than kMaxDepth (strings skipped):
// checked before a document is built from the text.
bool nestingWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<json> parseObject(const std::string& body)
{
    if (!nestingWithinLimit(body)) return std::nullopt;
    json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string stringField(const json& object, const char* key)
{
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    // The type is checked first because get<std::string> throws on a number or null; a caller
    // therefore sees a wrong type and a missing key alike, as an empty string.
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// An access token goes into a header: visible ASCII only, so it can never add a header line.
bool isHeaderSafe(const std::string& text)
{
    for (const char ch : text) {
        // Bytes from 0x80 up fail whether char is signed (negative, below 0x21) or unsigned (above
        // 0x7E). Empty text passes, so the caller tests for that itself.
        if (ch < 0x21 || ch > 0x7E) return false;
    }
    return true;
}

// A token type is a plain name ("Bearer").
bool isTokenName(const std::string& text)
{
    for (const char ch : text) {
        // std::isalnum is undefined for negative values other than EOF, hence the cast.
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
    // A match that is only the start of a longer value is stepped over: in "a?sz=500?sz=50" the
    // match at 1 is followed by '0', the one at 8 ends the string and goes, leaving "a?sz=500".
    for (std::size_t at = url.find(kSuffix); at != std::string::npos; at = url.find(kSuffix, at + 1)) {
        const std::size_t end = at + kSuffix.size();
        if (end == url.size() || url[end] == '&' || url[end] == '#') {
            url.erase(at, kSuffix.size());
            break;
        }
    }
    return url;
}

// Reads the people reply as it is parsed, without building the document: only the fields the app
// uses, of the first kMaxSlots people, are kept, so a reply costs what it keeps, whatever else
// it holds. A member given twice counts as JSON parsers read it: the last one holds. More than
// kMaxDepth levels stop the parse, which then fails.
class PeopleReader final : public json::json_sax_t {
public:
    PeopleReader() { people.reserve(static_cast<std::size_t>(collage::kMaxSlots)); }

    std::vector<Person> people;
    bool itemsIsArray = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(json::number_integer_t) override { return scalar(); }
    bool number_unsigned(json::number_unsigned_t) override { return scalar(); }
    bool number_float(json::number_float_t, const std::string&) override { return scalar(); }
    bool binary(json::binary_t&) override { return scalar(); }
    bool string(std::string& value) override
    {
        if (!scalar()) return false;
        if (std::string* field = fieldOfValue()) *field = std::move(value);
        return true;
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(std::string& name) override
    {
        key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // What a value that starts now is. depth_ counts the containers it lies in: 1, a member of
    // the reply; 2, an element of `items`; 3, a member of a person; 4, a member of its `image`.
    enum class Place { Other, Items, Person, Image };

    Place placeOfValue() const
    {
        if (depth_ == 1 && key_ == "items") return Place::Items;
        if (depth_ == 2 && inItems_) return Place::Person;
        if (depth_ == 3 && inPerson_ && key_ == "image") return Place::Image;
        return Place::Other;
    }

    // The field a string value here fills, if the app uses it.
    std::string* fieldOfValue()
    {
        if (depth_ == 3 && inPerson_) {
            if (key_ == "displayName") return &current_->displayName;
            if (key_ == "id") return &current_->id;
        }
        if (depth_ == 4 && inImage_ && key_ == "url") return &current_->imageUrl;
        return nullptr;
    }

    // Every value as it starts: a field the app reads is emptied first, so that one given again
    // as another type is empty, as in a parsed document.
    Place valueStarts(bool isArray)
    {
        const Place place = placeOfValue();
        switch (place) {
        case Place::Items:
            people.clear();
            itemsIsArray = isArray;
            break;
        case Place::Person:
            // Past the people a collage holds, items are counted by nobody and kept nowhere.
            current_ = people.size() < people.capacity() ? &people.emplace_back() : nullptr;
            break;
        case Place::Image:
            if (current_) current_->imageUrl.clear();
            break;
        case Place::Other:
            if (std::string* field = fieldOfValue()) field->clear();
            break;
        }
        return place;
    }

    bool scalar()
    {
        if (depth_ == 0) return false;  // the reply must be an object
        valueStarts(false);
        return true;
    }

    bool open(bool isObject)
    {
        if (depth_ == 0 && !isObject) return false;
        const Place place = depth_ == 0 ? Place::Other : valueStarts(!isObject);
        if (++depth_ > kMaxDepth) return false;
        if (place == Place::Items) inItems_ = !isObject;
        if (place == Place::Person) inPerson_ = isObject && current_ != nullptr;
        if (place == Place::Image) inImage_ = isObject && current_ != nullptr;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == 1) inItems_ = false;
        if (depth_ == 2) inPerson_ = false;
        if (depth_ == 3) inImage_ = false;
        return true;
    }

    int depth_ = 0;
    std::string key_;  // the name of the member whose value comes next
    bool inItems_ = false;
    bool inPerson_ = false;
    bool inImage_ = false;
    Person* current_ = nullptr;  // the person being read; none past the kept ones
};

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
    PeopleReader reader;
    if (!json::sax_parse(reply.body, &reader) || !reader.itemsIsArray) return core::Message::BadReply;
    for (Person& person : reader.people) {
        person.displayName = cleanDisplayName(person.displayName);
        person.id = cleanProfileId(person.id);
        person.imageUrl = withoutFirstSz50(std::move(person.imageUrl));
    }
    return std::move(reader.people);
}

}  // namespace vantor::account
