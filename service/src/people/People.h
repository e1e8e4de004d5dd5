#pragma once
// The people the service knows, in their "best" order: the built-in demo set or a folder of photos.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::service {

// One person of the feed.
struct Person {
    // 21 decimal digits, keyed with the service's address key: stable while the key is (the
    // state file keeps it), and not to be guessed from a name without it.
    std::string id;
    std::string displayName;
    std::filesystem::path photo;                 // the source picture; empty: a drawn portrait
    std::shared_ptr<const std::string> picture;  // the photo's bytes as kept at start-up (keptPicture)
    double hue = 0;                              // the portrait's colour, in degrees
};

using Warn = std::function<void(const std::string&)>;

// The demo set: 120 people with distinct names and distinct initials, and drawn portraits.
// `key` is the address key (see Authority::addressKey); empty: unkeyed, for tests only.
std::vector<Person> demoPeople(std::string_view key = {});

class FaceFinder;

// The pictures kept by an earlier read of a folder, by file name: a file whose size and time
// are unchanged is not decoded again.
struct PictureCache {
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const std::string> picture;
    };
    std::map<std::string, Entry> byFile;
};

// How a folder is read.
struct FolderReading {
    const FaceFinder* faces = nullptr;  // the square of each picture on its face; null: the centre square
    PictureCache* cache = nullptr;      // reused and then replaced by the pictures of this read
};

// Each readable JPEG or PNG in `dir` is one person. Names and order come from people.json
// ([{"file": "a.jpg", "name": "Ada"}, ...]) or people.csv ("file,name" lines) when present;
// files it does not list follow in sorted order, named after the file. Unreadable, missing or
// too big files, and links that lead out of `dir`, are skipped with a warning. Each picture is
// decoded once here (see keptPicture), framed on its face with `reading.faces`. Throws
// std::runtime_error when `dir` is not a folder or the people file is malformed.
std::vector<Person> folderPeople(const std::filesystem::path& dir, const Warn& warn, std::string_view key = {},
                                 const FolderReading& reading = {});

// One entry of people.json or people.csv: a picture's file name and the name given to it.
struct ListedPerson {
    std::string file;
    std::string name;
};

// The entries of a people.json or people.csv text, in order. The JSON form throws
// std::runtime_error, naming `source`, when it is malformed.
std::vector<ListedPerson> parsePeopleJson(std::string_view text, const std::string& source);
std::vector<ListedPerson> parsePeopleCsv(std::string_view text);

// "ada_lovelace-2.jpg" -> "ada lovelace 2".
std::string nameFromFile(const std::filesystem::path& file);

}  // namespace vantor::service
