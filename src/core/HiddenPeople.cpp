/*
 * Keeps a list of hidden people in memory and mirrors it to one key of the settings store as JSON.
 * The constructor reads the key once; after that the list in memory is what counts, and a change
 * rewrites the whole value through save(). Reading is lenient and drops entries it cannot use, so
 * a damaged value costs entries instead of raising an error.
 */
#include "core/HiddenPeople.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vantor::core {

// An entry "refresh" gives "hidden", and "refresh T C" gives "hidden T C". The min keeps substr
// from throwing when the entry is shorter than the default name.
std::string hiddenPeopleKey(const AppConfig& config)
{
    const std::string entry = signInEntry(config);
    // The entry starts with the default entry's name; what follows tells the accounts apart.
    return "hidden" + entry.substr(std::min(entry.size(), kDefaultSignInEntry.size()));
}

bool isPersonId(std::string_view id)
{
    if (id.empty() || id.size() > 255) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

std::vector<HiddenPerson> readHiddenPeople(std::string_view text)
{
    std::vector<HiddenPerson> people;
    // With exceptions turned off, text that does not parse yields a discarded value, which the
    // array test then refuses.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_array()) return people;
    for (const nlohmann::json& entry : value) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || !isPersonId(id->get_ref<const std::string&>())) continue;
        const std::string& idText = id->get_ref<const std::string&>();
        // The first entry of an identifier wins, along with its name.
        if (std::any_of(people.begin(), people.end(), [&](const HiddenPerson& p) { return p.id == idText; })) continue;
        const auto name = entry.find("name");
        people.push_back({idText, name != entry.end() && name->is_string() ? name->get<std::string>() : std::string{}});
    }
    return people;
}

std::string hiddenPeopleText(std::span<const HiddenPerson> people)
{
    // Starting from an explicit array makes an empty list "[]" and not "null".
    nlohmann::json value = nlohmann::json::array();
    for (const HiddenPerson& person : people) value.push_back({{"id", person.id}, {"name", person.name}});
    // Names are the people reply's, already valid UTF-8; anything else is replaced, never thrown.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HiddenPeople::HiddenPeople(platform::SettingsStore& settings, std::string key)
    : settings_(settings), key_(std::move(key))
{
    if (const auto stored = settings_.read(key_)) people_ = readHiddenPeople(*stored);
}

bool HiddenPeople::contains(std::string_view id) const
{
    return std::any_of(people_.begin(), people_.end(), [id](const HiddenPerson& p) { return p.id == id; });
}

bool HiddenPeople::hide(std::string_view id, std::string_view name)
{
    if (!isPersonId(id)) return false;
    for (HiddenPerson& person : people_) {
        if (person.id != id) continue;
        // An empty name does not wipe out a known one, and an unchanged name causes no write.
        if (!name.empty() && person.name != name) {
            person.name = name;
            save();
        }
        return false;
    }
    people_.push_back({std::string(id), std::string(name)});
    save();
    return true;
}

bool HiddenPeople::unhide(std::string_view id)
{
    const auto at = std::find_if(people_.begin(), people_.end(), [id](const HiddenPerson& p) { return p.id == id; });
    if (at == people_.end()) return false;
    people_.erase(at);
    save();
    return true;
}

std::size_t HiddenPeople::unhideAll()
{
    const std::size_t count = people_.size();
    people_.clear();
    // Nothing is written when nobody was hidden.
    if (count > 0) save();
    return count;
}

void HiddenPeople::learnNames(std::span<const std::string> ids, std::span<const std::string> names)
{
    bool changed = false;
    // Names and identifiers pair up by index; a surplus in the longer list is ignored.
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
        for (HiddenPerson& person : people_) {
            if (person.id == ids[i] && !names[i].empty() && person.name != names[i]) {
                person.name = names[i];
                changed = true;
            }
        }
    }
    // One write covers all the names learnt.
    if (changed) save();
}

void HiddenPeople::save()
{
    // An empty list removes the key, which the constructor reads back as nobody hidden.
    if (people_.empty())
        settings_.remove(key_);
    else
        settings_.write(key_, hiddenPeopleText(people_));
    // Each save replaces the previous result, so a later successful flush clears an earlier
    // failure.
    saved_ = settings_.flush();
}

}  // namespace vantor::core
