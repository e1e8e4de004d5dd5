// The people service's reply as the app reads it: any body, and every name that comes out is
// clean enough for a terminal and the share text.
#include "Check.h"

#include <variant>

#include "account/DisplayName.h"
#include "account/Replies.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = std::string(fuzz::text(data, size));
    auto result = account::readPeopleReply(reply);
    if (const auto* people = std::get_if<std::vector<account::Person>>(&result)) {
        for (const account::Person& person : *people) {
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
    return 0;
}
