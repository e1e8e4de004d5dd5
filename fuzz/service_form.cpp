// The service's query and form decoding, and the escaping of what it puts into pages.
#include "Check.h"

#include <string>

#include "http/Url.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);

    const service::Form form = service::parseForm(input);
    if (form.valid) {
        // Every field read back encodes to something the parser decodes to the same form.
        std::string again;
        for (const auto& [name, value] : form.fields) {
            again += (again.empty() ? "" : "&") + service::percentEncode(name) + "=" + service::percentEncode(value);
        }
        const service::Form reread = service::parseForm(again);
        fuzz::check(reread.valid && reread.fields == form.fields, "an encoded form reads back the same");
    }
    (void)service::parseForm(service::queryOf(input));

    for (const bool plus : {true, false}) {
        if (const auto decoded = service::percentDecode(input, plus)) {
            fuzz::check(decoded->size() <= input.size(), "decoding never grows the text");
        }
    }
    const auto roundTrip = service::percentDecode(service::percentEncode(input), false);
    fuzz::check(roundTrip && *roundTrip == input, "percent-encoding round-trips");

    const std::string escaped = service::htmlEscape(input);
    fuzz::check(escaped.find_first_of("<>\"'") == std::string::npos, "nothing in escaped text opens markup");
    return 0;
}
