/*
 * Builds the ordered list of people, either from a fixed table of names or from a folder of
 * pictures. For a folder, the picture names are gathered and sorted, an optional people file
 * decides order and names, and a few threads then read the pictures into slots numbered like that
 * order. Only after those threads have ended does the calling thread turn the slots into people,
 * so warnings, identifiers and the cache need no lock. A malformed people file stops the whole
 * read, while a bad picture costs just its own entry.
 */
#include "people/People.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/Crypto.h"
#include "imaging/Faces.h"
#include "imaging/Imaging.h"

namespace vantor::service {

namespace fs = std::filesystem;

namespace {

// Limits of what the folder may hold: a picture file, a people file, and the size up to which a
// small picture is kept as its own bytes.
constexpr std::uintmax_t kMaxPictureFileBytes = 64u << 20;
constexpr std::uintmax_t kMaxPeopleFileBytes = 1u << 20;
constexpr std::size_t kKeptAsIsBytes = 1u << 20;
// The threads that decode a folder's pictures: each holds a camera photo and its decoded
// picture (some 15 MB for 12 megapixels).
constexpr std::size_t kReadingThreads = 4;

// A 21-digit identifier of the documented form, derived from `seed` under `key` (HMAC-SHA-256;
// without a key, plain SHA-256); bumped until unused.
std::string idFor(const std::string& seed, std::set<std::string>& used, std::string_view key = {})
{
    // The attempt number is part of the hashed text, so "demo:Lin Chen#0" is tried first and
    // "demo:Lin Chen#1" only if that identifier is taken. An identifier therefore depends on the
    // ones before it only after a collision.
    for (int attempt = 0;; ++attempt) {
        const std::string text = seed + "#" + std::to_string(attempt);
        const std::string digest = key.empty() ? sha256(text) : hmacSha256(key, text);
        // The leading 1 keeps the number at 21 digits with no zero in front. The other 20 digits
        // each come from one digest byte modulo 10: a byte of 237 gives '7'. The cast to unsigned
        // matters, as a negative char would give a negative remainder and a character below '0'.
        std::string id = "1";
        for (std::size_t i = 0; id.size() < 21; ++i)
            id.push_back(static_cast<char>('0' + static_cast<unsigned char>(digest[i % digest.size()]) % 10));
        if (used.insert(id).second) return id;
    }
}

// Reads the first two digest bytes as one number and reduces it to whole degrees from 0 to 359:
// bytes 1 and 200 make 456, which gives 96.
double hueFor(const std::string& id)
{
    const std::string digest = sha256(id);
    return (static_cast<unsigned char>(digest[0]) * 256 + static_cast<unsigned char>(digest[1])) % 360;
}

std::string lower(std::string s)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isPictureName(const fs::path& p)
{
    const std::string ext = lower(p.extension().string());
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

std::string trim(std::string s)
{
    // std::isspace has the same limit on its argument, hence unsigned char here too.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() of the reverse iterator points just past the last character to keep. A string of
    // blanks is already empty after the first erase, and this one then does nothing.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// One CSV field list; fields may be quoted with "" as an escaped quote.
std::vector<std::string> csvFields(const std::string& line)
{
    // Starting with one empty field keeps fields.back() valid from the first character and means
    // callers can read fields[0] even for an empty line.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one. In a.jpg,"Ann ""Bo"" Lee"
            // the pairs become single quotes and the field reads Ann "Bo" Lee; the extra step of i
            // passes over the second quote of the pair.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    // Quoted fields are trimmed as well, so blanks just inside the quotes do not survive.
    for (auto& f : fields) f = trim(f);
    return fields;
}

// nlohmann's "[json.exception.parse_error.101] parse error at line 2, column 1: syntax error
// while parsing value - unexpected end of input; ..." as a person reads it: "at line 2, column 1:
// unexpected end of input; ...".
std::string jsonProblem(const nlohmann::json::exception& e)
{
    std::string what = e.what();
    // The prefix goes only when the text really starts with the library's tag, so a message of
    // another shape passes through unchanged.
    if (const auto id = what.find("] "); what.rfind("[json.exception.", 0) == 0 && id != std::string::npos) {
        what.erase(0, id + 2);
    }
    if (what.rfind("parse error ", 0) == 0) what.erase(0, 12);
    // Drops what lies between the first ": " and the first " - ", keeping the colon and its space,
    // so the position is followed directly by the reason. Without both marks in that order nothing
    // is cut.
    if (const auto colon = what.find(": "), dash = what.find(" - ");
        colon != std::string::npos && dash != std::string::npos && colon < dash) {
        what.erase(colon + 2, dash + 3 - (colon + 2));
    }
    return what;
}

}  // namespace

std::vector<ListedPerson> parsePeopleJson(std::string_view text, const std::string& source)
{
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(source + ": not valid JSON " + jsonProblem(e));
    }
    if (!doc.is_array()) throw std::runtime_error(source + ": expected an array of {\"file\", \"name\"}");
    std::vector<ListedPerson> out;
    for (const auto& entry : doc) {
        // contains() has to come before the lookup: on a const object, operator[] with a missing
        // key is undefined rather than an error.
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            throw std::runtime_error(source + ": every entry needs a \"file\" string");
        }
        ListedPerson l{entry["file"].get<std::string>(), ""};
        // A missing name, or one that is not a string, is no error: it stays empty and
        // folderPeople names the person after the file.
        if (entry.contains("name") && entry["name"].is_string()) l.name = entry["name"].get<std::string>();
        out.push_back(std::move(l));
    }
    return out;
}

// Works line by line, so a quoted field cannot run over a line break. Nothing here throws for odd
// content; a line that names no picture is sorted out later by folderPeople.
std::vector<ListedPerson> parsePeopleCsv(std::string_view text)
{
    std::istringstream in{std::string(text)};
    std::vector<ListedPerson> out;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // std::getline removes only the newline, so a file with Windows line ends would otherwise
        // keep a carriage return on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank and comment lines leave `first` set, so a header may follow them. A picture whose
        // name starts with # can still be listed by quoting it, as the line then starts with a
        // quote.
        if (trim(line).empty() || trim(line).front() == '#') continue;
        auto fields = csvFields(line);
        if (first && lower(fields[0]) == "file") {  // a header line
            first = false;
            continue;
        }
        first = false;
        // A line with one field gets an empty name, and fields after the second are ignored.
        out.push_back({fields[0], fields.size() > 1 ? fields[1] : ""});
    }
    return out;
}

namespace {

// A file of `dir`, or a link to one inside `dir`: never a way out of the folder.
bool staysInFolder(const fs::path& dir, const fs::path& path)
{
    std::error_code ec;
    // canonical() resolves links and "..", and needs the path to exist. The second call resets
    // `ec`, but a failed first call leaves `real` empty, which cannot begin with the root and so
    // is refused below.
    const fs::path real = fs::canonical(path, ec);
    const fs::path root = fs::canonical(dir, ec);
    if (ec) return false;
    // Compares path components, not characters: /data/pics2/a.jpg does not count as inside
    // /data/pics, though the text begins the same. The test on `at` refuses the folder itself.
    const auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end() && at != real.end() && fs::is_regular_file(real, ec);
}

std::optional<std::string> readFile(const fs::path& path, std::uintmax_t maxBytes)
{
    std::error_code ec;
    // The size is checked before anything is read, so an oversized file never reaches memory.
    const auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file yields an empty string, not nullopt: inserting nothing marks `s` as failed,
    // but the check looks at `in`.
    if (!in && !in.eof()) return std::nullopt;
    return s.str();
}

}  // namespace

std::string nameFromFile(const fs::path& file)
{
    // "ada__lovelace-2.jpg" loses its extension, becomes "ada  lovelace 2" with two blanks, and
    // the loop below reduces them to one.
    std::string name = file.stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '_' || c == '-'; }, ' ');
    std::string collapsed;
    for (char c : trim(name)) {
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed.push_back(c);
    }
    // A name made only of separators, such as "__.jpg", leaves nothing, so the full file name is
    // used instead of an empty one.
    return collapsed.empty() ? file.filename().string() : collapsed;
}

std::vector<Person> demoPeople(std::string_view key)
{
    // The demo set in its feed order: every name distinct, every pair of initials distinct, so no
    // two portraits look alike, and neighbours never share a first or a last initial.
    static const char* const names[] = {
        "Aiko Tanaka",    "Uma Krishnan",     "Ines Carvalho",    "Samir Aziz",     "Ada Okafor",
        "Rafael Souza",   "Bongani Dlamini",  "Elena Rossi",      "Bruno Costa",    "Gwen Thomas",
        "Erik Johansson", "Marco Ricci",      "Chidi Nwosu",      "Mateo Garcia",   "Zanele Mokoena",
        "Julia Kowalski", "Yusuf Demir",      "Oskar Nilsson",    "Chloe Dubois",   "Ruth Abebe",
        "Joana Pinto",    "Kenji Sato",       "Hamid Karimi",     "Pablo Ruiz",     "Dewi Santoso",
        "Thandi Khumalo", "Santiago Vega",    "Maren Dahl",       "Katarina Ilic",  "Esther Mwangi",
        "Sofia Romano",   "Karim Mansour",    "Tessa Vermeer",    "Astrid Hansen",  "Olga Smirnova",
        "Rosa Delgado",   "Amara Lindqvist",  "Emeka Adeyemi",    "Lin Chen",       "Wanjiru Kamau",
        "Leila Hosseini", "Hassan Omar",      "Freya Lund",       "Imani Okoro",    "Dalia Nasser",
        "Takumi Hayashi", "Fernando Ortiz",   "Grace Mensah",     "Chen Wei",       "Hiroshi Nakamura",
        "Dara Byrne",     "Beatriz Alvarez",  "Eva Horvat",       "Nikolai Ivanov", "Tariq Mahmood",
        "Jonas Weber",    "Zoe Andersen",     "Goran Kovac",      "Sipho Ndlovu",   "Kira Orlova",
        "Noah Becker",    "Mei Lin",          "Pedro Almeida",    "Luis Navarro",   "Helga Berg",
        "Nadia Rahman",   "Javier Molina",    "Orla Kelly",       "Ibrahim Diallo", "Hugo Lefevre",
        "Omar Farouk",    "Giulia Bianchi",   "Jin Zhao",         "Zain Qureshi",   "Finn Jensen",
        "Lucas Oliveira", "Gaurav Rao",       "Dmitri Volkov",    "Fatima Zahir",   "Viktor Popescu",
        "Nora Quinn",     "Tomasz Zielinski", "Lena Fischer",     "Piotr Wojcik",   "Wei Zhang",
        "Malik Johnson",  "Camille Roux",     "Arjun Mehta",      "Kwame Asante",   "Priya Sharma",
        "Ivan Hristov",   "Nia Williams",     "Hana Yilmaz",      "Petra Novotna",  "Boris Petrov",
        "Kofi Boateng",   "Nuno Tavares",     "Diego Castillo",   "Ravi Patel",     "Sven Larsen",
        "Pooja Iyer",     "Rin Matsumoto",    "Isabel Ferreira",  "Clara Schmidt",  "Bilal Haddad",
        "Valentina Cruz", "Anaya Reyes",      "Gabriel Fontaine", "Jamal Brooks",   "Rania Khalil",
        "Farah Siddiqui", "Carlos Mendes",    "Ingrid Solberg",   "Daniel Kim",     "Yuki Mori",
        "Olusegun Bello", "Bianca Moreau",    "Sara Cohen",       "Olivia Grant",   "Liam Murphy"};
    std::vector<Person> people;
    // Two sets are needed: with an empty key both calls hash the same text, and a shared set would
    // push the second to attempt 1, giving another hue than under a real key.
    std::set<std::string> used, usedUnkeyed;
    for (const char* name : names) {
        Person p;
        const std::string seed = std::string("demo:") + name;
        p.id = idFor(seed, used, key);
        p.displayName = name;
        p.hue = hueFor(idFor(seed, usedUnkeyed));  // the same colours under every key
        people.push_back(std::move(p));
    }
    return people;
}

std::vector<Person> folderPeople(const fs::path& dir, const Warn& warn, std::string_view key,
                                 const FolderReading& reading)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error(dir.string() + ": not a folder");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec) || !isPictureName(entry.path())) continue;
        if (!staysInFolder(dir, entry.path())) {
            if (warn) warn("skipping " + entry.path().string() + ": a link out of " + dir.string());
            continue;
        }
        // Only the bare name is kept, as that is what entries of the people file are compared
        // with.
        files.push_back(entry.path().filename());
    }
    if (ec) throw std::runtime_error(dir.string() + ": cannot list the folder: " + ec.message());
    // Directory iteration has no defined order; sorting makes the feed the same on each run.
    std::sort(files.begin(), files.end());

    std::vector<ListedPerson> listed;
    // people.json wins: the loop stops at the first file that exists, and people.csv is then not
    // looked at.
    for (const char* name : {"people.json", "people.csv"}) {
        const fs::path file = dir / name;
        if (!fs::exists(file, ec)) continue;
        if (!staysInFolder(dir, file)) throw std::runtime_error(file.string() + ": a link out of " + dir.string());
        if (fs::file_size(file, ec) > kMaxPeopleFileBytes) throw std::runtime_error(file.string() + ": too big");
        const auto text = readFile(file, kMaxPeopleFileBytes);
        if (!text) throw std::runtime_error(file.string() + ": cannot be read");
        listed = file.extension() == ".json" ? parsePeopleJson(*text, file.string()) : parsePeopleCsv(*text);
        break;
    }

    // The listed files first, in their order, then the rest of the folder.
    std::vector<ListedPerson> order;
    std::set<std::string> taken;
    for (auto& l : listed) {
        const fs::path file(l.file);
        // Only plain names of pictures in this folder: never a path elsewhere.
        if (file.has_parent_path() || file.is_absolute() || !isPictureName(file) ||
            std::find(files.begin(), files.end(), file) == files.end()) {
            if (warn) warn("skipping " + l.file + ": not a JPEG or PNG file in " + dir.string());
            continue;
        }
        // Of repeated entries the first counts, with its name. With files a, b and c and a list of
        // c, c, the order becomes c, a, b.
        if (!taken.insert(l.file).second) continue;
        order.push_back(std::move(l));
    }
    for (const auto& f : files) {
        if (taken.insert(f.string()).second) order.push_back({f.string(), ""});
    }

    Framing frame;
    if (reading.faces) {
        // The lambda runs on several threads at once, so largestFace must allow concurrent calls
        // on the one finder.
        frame = [faces = reading.faces](const RgbImage& image) -> std::optional<Square> {
            const auto face = faces->largestFace(image);
            if (!face) return std::nullopt;
            return portraitSquare(image.width, image.height, face);
        };
    }
    // The pictures, each decoded (and framed) once: on a few threads, as a folder of camera
    // photos takes a tenth of a second each.
    struct Read {
        PictureCache::Entry entry;
        bool stamped = false;
    };
    // Sized before the threads start and never resized, so each thread can write its own elements
    // without a lock, and results keep the feed's order whichever thread finishes first.
    std::vector<Read> reads(order.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // fetch_add hands each index to exactly one thread; a thread ends when it draws an index
        // past the last entry.
        for (std::size_t i; (i = next.fetch_add(1)) < order.size();) {
            const fs::path path = dir / order[i].file;
            std::error_code sizeError, timeError;
            Read& r = reads[i];
            // The stamp is taken before the bytes are read. If the file changes in between, the
            // cache holds the older stamp and the next read decodes the file again.
            r.entry = {fs::file_size(path, sizeError), fs::last_write_time(path, timeError), nullptr};
            r.stamped = !sizeError && !timeError;
            // The threads only look things up in the shared cache; it is replaced after they have
            // been joined.
            if (reading.cache && r.stamped) {
                const auto before = reading.cache->byFile.find(order[i].file);
                if (before != reading.cache->byFile.end() && before->second.size == r.entry.size &&
                    before->second.modified == r.entry.modified)
                    r.entry.picture = before->second.picture;
            }
            if (r.entry.picture) continue;
            const auto bytes = readFile(path, kMaxPictureFileBytes);
            auto picture =
                bytes && probeImage(*bytes) ? keptPicture(*bytes, kMaxPhotoSide, kKeptAsIsBytes, frame) : std::nullopt;
            // A null picture is the sign of failure; the warning is left to the calling thread
            // below.
            if (picture) r.entry.picture = std::make_shared<const std::string>(std::move(*picture));
        }
    };
    {
        // hardware_concurrency() may return 0 when the count is unknown; the clamp raises that to
        // 1.
        const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kReadingThreads);
        std::vector<std::jthread> workers;
        // Counting starts at 1 because the calling thread works too: two pictures on a large
        // machine need one extra thread, and an empty folder none.
        for (std::size_t t = 1; t < std::min(threads, order.size()); ++t) workers.emplace_back(work);
        // The closing brace after this destroys the jthreads, which joins them; `reads` must not
        // be used before that.
        work();
    }

    // Starting from an empty cache drops the pictures of files that have since gone.
    PictureCache kept;
    std::vector<Person> people;
    std::set<std::string> used, usedUnkeyed;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ListedPerson& l = order[i];
        const fs::path path = dir / l.file;
        auto& [entry, stamped] = reads[i];
        if (!entry.picture) {
            if (warn) warn("skipping " + path.string() + ": unreadable, too big or not a picture we can decode");
            continue;
        }
        Person p;
        // The identifier follows the file name, not the display name, so giving someone a new name
        // in the people file keeps it, while renaming the picture changes it.
        p.id = idFor("file:" + l.file, used, key);
        p.displayName = trim(l.name).empty() ? nameFromFile(l.file) : trim(l.name);
        p.photo = path;
        // Shares the bytes with the cache rather than copying them, and must come before `entry`
        // is moved away below.
        p.picture = entry.picture;
        p.hue = hueFor(idFor("file:" + l.file, usedUnkeyed));
        people.push_back(std::move(p));
        // Without a known size and time a later read could not tell whether the file had changed,
        // so such a picture is not cached.
        if (stamped) kept.byFile[l.file] = std::move(entry);
    }
    if (reading.cache) *reading.cache = std::move(kept);
    return people;
}

}  // namespace vantor::service
