#pragma once
// The people a user chose to leave out of the collage, kept per account (provider and client) in
// the settings store, with the name each had when last seen, so a list of them reads as people.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppConfig.h"
#include "platform/Stores.h"

namespace vantor::core {

struct HiddenPerson {
    std::string id;
    std::string name;  // empty until a people reply has shown the person (hidden by identifier)
    friend bool operator==(const HiddenPerson&, const HiddenPerson&) = default;
};

// The settings key of the hidden people of this configuration's account: "hidden" for the
// embedded service's, "hidden <token endpoint> <client>" for a provider's (core::signInEntry).
std::string hiddenPeopleKey(const AppConfig& config);

// The stored value: a JSON array of {"id": ..., "name": ...}. A value that is not one reads as
// nobody hidden; an entry without a usable identifier is dropped, and so is a second one of an id.
std::vector<HiddenPerson> readHiddenPeople(std::string_view text);
std::string hiddenPeopleText(std::span<const HiddenPerson> people);

// A usable profile identifier: 1 to 255 bytes of printable ASCII without spaces.
bool isPersonId(std::string_view id);

// The hidden people of one account, in the order they were hidden. Every change is written
// through at once (the store replaces its file atomically).
class HiddenPeople {
public:
    HiddenPeople(platform::SettingsStore& settings, std::string key);

    const std::vector<HiddenPerson>& people() const { return people_; }
    bool contains(std::string_view id) const;
    // False when the identifier is not usable or already hidden (a known name is still learnt).
    bool hide(std::string_view id, std::string_view name);
    bool unhide(std::string_view id);  // false: not hidden
    std::size_t unhideAll();           // how many were shown again
    // The names the people reply gives now, for the hidden ones among them.
    void learnNames(std::span<const std::string> ids, std::span<const std::string> names);
    // False when the last write did not reach the disk.
    bool saved() const { return saved_; }

private:
    void save();

    platform::SettingsStore& settings_;
    std::string key_;
    std::vector<HiddenPerson> people_;
    bool saved_ = true;
};

}  // namespace vantor::core
