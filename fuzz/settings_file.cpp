// The settings file (a JSON object of text values) as the app reads it at start, and the hidden
// people kept in one of its values.
#include "Check.h"

#include <set>

#include "core/HiddenPeople.h"
#include "qt/QtSettingsStore.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qt::SettingsFileRead read = qt::readSettingsFile(bytes);
    fuzz::check(read.problem.empty() || read.values.empty(), "a refused file gives no values");
    for (const auto& [key, value] : read.values) {
        if (!key.starts_with("hidden")) continue;
        const std::vector<core::HiddenPerson> people = core::readHiddenPeople(value);
        std::set<std::string> ids;
        for (const core::HiddenPerson& person : people) {
            fuzz::check(core::isPersonId(person.id), "a hidden person has a usable identifier");
            fuzz::check(ids.insert(person.id).second, "a hidden person is listed once");
        }
        fuzz::check(core::readHiddenPeople(core::hiddenPeopleText(people)).size() == people.size(),
                    "the hidden people read back as written");
    }
    return 0;
}
