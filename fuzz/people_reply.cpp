// The people service's reply as the app reads it: any body, and every name and profile id that
// comes out is clean enough for a terminal and the share text; no more people than a collage
// has places are kept.
#include "Check.h"

#include <variant>

#include "account/DisplayName.h"
#include "account/Replies.h"
#include "collage/Layouts.h"

using namespace vantor;

namespace {

// What a profile id may not hold: C1 controls and every directional character, as UTF-8.
constexpr std::string_view kNeverInAnId[] = {
    "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",  // U+202A-U+202E
    "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9",                  // U+2066-U+2069
    "\xE2\x80\x8E", "\xE2\x80\x8F", "\xD8\x9C"};                                     // the marks

void checkId(const std::string& id)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto byte = static_cast<unsigned char>(id[i]);
        fuzz::check(byte >= 0x20 && byte != 0x7F, "no C0 control or DEL in a profile id");
        fuzz::check(!(byte == 0xC2 && i + 1 < id.size() && static_cast<unsigned char>(id[i + 1]) <= 0x9F),
                    "no C1 control in a profile id");
        if ((byte & 0xC0) != 0x80) ++characters;
    }
    fuzz::check(characters <= account::kMaxIdCharacters, "a profile id is bounded");
    for (const std::string_view never : kNeverInAnId) {
        fuzz::check(id.find(never) == std::string::npos, "no directional character in a profile id");
    }
    fuzz::check(account::cleanProfileId(id) == id, "a profile id comes out clean");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = std::string(fuzz::text(data, size));
    auto result = account::readPeopleReply(reply);
    if (const auto* people = std::get_if<std::vector<account::Person>>(&result)) {
        fuzz::check(people->size() <= static_cast<std::size_t>(collage::kMaxSlots), "at most a collage's people");
        for (const account::Person& person : *people) {
            checkId(person.id);
            for (const char ch : person.displayName) {
                const auto byte = static_cast<unsigned char>(ch);
                fuzz::check(byte >= 0x20 && byte != 0x7F, "no C0 control or DEL in a display name");
            }
            fuzz::check(account::cleanDisplayName(person.displayName) == person.displayName,
                        "a display name comes out clean");
            fuzz::check(
                person.imageUrl.find("?sz=50") == std::string::npos || person.imageUrl.size() + 6 <= reply.body.size(),
                "the photo address is no longer than the reply");
        }
    }
    // Any name at all, not only what JSON lets through (invalid UTF-8 included).
    const std::string clean = account::cleanDisplayName(fuzz::text(data, size));
    fuzz::check(account::cleanDisplayName(clean) == clean, "cleaning a clean name changes nothing");
    const std::string cleanId = account::cleanProfileId(fuzz::text(data, size));
    checkId(cleanId);
    return 0;
}
