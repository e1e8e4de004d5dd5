// A folder's people.json and people.csv as the service reads them at start.
#include "Check.h"

#include <stdexcept>

#include "people/People.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::text(data, size);
    try {
        (void)service::parsePeopleJson(text, "people.json");
    } catch (const std::runtime_error&) {
        // A malformed file stops the start with this message.
    }
    for (const service::ListedPerson& entry : service::parsePeopleCsv(text)) {
        fuzz::check(entry.file.find('\n') == std::string::npos, "a CSV entry stays on its line");
    }
    (void)service::nameFromFile(std::string(text));
    return 0;
}
