#pragma once
// The people the service knows, in their "best" order: the built-in demo set or a folder of photos.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantor::service {

// One person of the feed.
struct Person {
    std::string id;           // 21 decimal digits, stable from run to run
    std::string displayName;
    std::filesystem::path photo;  // the source picture; empty: a drawn portrait
    std::shared_ptr<const std::string> picture;  // the photo's bytes as kept at start-up (keptPicture)
    double hue = 0;           // the portrait's colour, in degrees
};

using Warn = std::function<void(const std::string&)>;

// The demo set: 120 people with distinct names and distinct initials, and drawn portraits.
std::vector<Person> demoPeople();

// Each readable JPEG or PNG in `dir` is one person. Names and order come from people.json
// ([{"file": "a.jpg", "name": "Ada"}, ...]) or people.csv ("file,name" lines) when present;
// files it does not list follow in sorted order, named after the file. Unreadable, missing or
// too big files, and links that lead out of `dir`, are skipped with a warning. Each picture is
// decoded once here (see keptPicture). Throws std::runtime_error when `dir` is not a folder or
// the people file is malformed.
std::vector<Person> folderPeople(const std::filesystem::path& dir, const Warn& warn);

// "ada_lovelace-2.jpg" -> "ada lovelace 2".
std::string nameFromFile(const std::filesystem::path& file);

}  // namespace vantor::service
