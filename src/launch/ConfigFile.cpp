/*
 * Finds the configuration file and turns its KEY=value lines into an AppConfig or one error text.
 * loadConfigFile reads the bytes, parseConfig splits them into pairs and reports faults by line,
 * and configFromPairs checks the set as a whole and fills the config. The first fault ends the
 * work, and a result without a config is how a failure is told from a success.
 */
#include <algorithm>
#include "launch/ConfigFile.h"

#include <array>
#include <map>

#include <QFile>
#include <QFileInfo>

#include "core/Config.h"
#include "launch/Paths.h"

namespace vantor::launch {

namespace {

using Key = core::Setting;

// The key of the app's page in a store, which "Rate Now" opens; without it "Rate Now" opens the
// app's page in the desktop's software centre.
constexpr std::string_view kStoreUrlKey = "STORE_URL";

// The provider's keys, which come together or not at all; the web pages are each optional.
bool providerKey(const Key& key)
{
    return key.kind != core::SettingKind::WebPage;
}

bool knownKey(std::string_view name)
{
    return name == kStoreUrlKey || core::findSetting(name) != nullptr;
}

// A configuration file is a few hundred bytes; a big one is not one.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

// Null for the store key too, which knownKey accepts although it is no core setting; callers deal
// with that key first.
const Key* findKey(std::string_view name)
{
    return core::findSetting(name);
}

// Stripping \r makes files with Windows line endings read the same. For " KEY \r" first is 1 and
// last is 3, so three characters remain; blank text gives an empty view.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\f\v");
    return text.substr(first, last - first + 1);
}

std::string allKeyNames()
{
    std::string provider;
    std::string pages;
    for (const Key& key : core::kSettings) {
        std::string& names = providerKey(key) ? provider : pages;
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    }
    return provider + ", and optionally " + pages + ", " + std::string(kStoreUrlKey);
}

// Leaves `config` unset, which loadConfigFile tests to see whether to put the path before the
// error.
ConfigLoad failure(std::string error)
{
    ConfigLoad load;
    load.error = std::move(error);
    return load;
}

}  // namespace

// The first match wins. A path from the command line or the environment is returned without a look
// at the disk, so a mistyped one is refused by loadConfigFile instead of giving way to the user's
// file. An empty variable counts as unset.
ConfigSource locateConfig(const std::optional<QString>& commandLinePath)
{
    if (commandLinePath) return {ConfigSource::Kind::CommandLine, *commandLinePath};
    const QString fromEnvironment = qEnvironmentVariable(kConfigVariable);
    if (!fromEnvironment.isEmpty()) return {ConfigSource::Kind::Environment, fromEnvironment};
    const QString userFile = defaultConfigFilePath();
    if (QFileInfo::exists(userFile)) return {ConfigSource::Kind::UserFile, userFile};
    return {};
}

ConfigLoad configFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    core::AppConfig config;
    std::string storeUrl;
    std::map<std::string, bool, std::less<>> seen;
    for (const auto& [name, value] : pairs) {
        if (!knownKey(name)) return failure("unknown key " + name + " (the keys are " + allKeyNames() + ")");
        // parseConfig has already caught repeats with their line numbers; this covers pairs that
        // come from elsewhere. Looking up a new name inserts it as false.
        if (seen[name]) return failure(name + " is given twice");
        seen[name] = true;
        if (auto problem = core::valueProblem(name, value)) return failure(*problem);
        if (name == kStoreUrlKey) {
            if (!value.starts_with("https://")) return failure(std::string(kStoreUrlKey) + " must be an https address");
            storeUrl = value;
            continue;
        }
        // findKey cannot return null here: unknown names were refused above and the store key has
        // left the loop.
        config.*(findKey(name)->field) = value;
    }
    std::string missing;
    bool anyProvider = false;
    for (const Key& key : core::kSettings) {
        if (!providerKey(key)) continue;
        // What counts is that a key was given. The loop notes both whether there was any provider
        // key and which are absent, since only a partial set is an error.
        if (seen[std::string(key.name)])
            anyProvider = true;
        else
            missing += (missing.empty() ? "" : ", ") + std::string(key.name);
    }
    ConfigLoad load;
    load.storeUrl = std::move(storeUrl);
    // Must come before the test of `missing`, which lists every provider key in this case. An
    // empty file ends up here and is a valid configuration.
    if (!anyProvider) {
        // No provider: the embedded service's keys stand in (loadConfiguration).
        if (auto problem = core::validatePages(config)) return failure(*problem);
        load.provider = false;
        load.config = std::move(config);
        return load;
    }
    // One absent key leaves no comma in the list and reads "key"; two, as in "A, B", read "keys".
    if (!missing.empty())
        return failure("missing " + std::string(missing.find(',') == std::string::npos ? "key " : "keys ") + missing +
                       " (a provider is named by all six of its keys; with none of them the embedded service serves)");
    if (auto problem = core::validateConfig(config)) return failure(*problem);
    load.config = std::move(config);
    return load;
}

// Comments and sections are recognised at the start of a line only, so a # after a value belongs
// to the value. Skipped lines still count, which keeps the reported numbers in step with an
// editor's.
ConfigLoad parseConfig(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark some editors write
    std::vector<std::pair<std::string, std::string>> pairs;
    std::map<std::string, int, std::less<>> lineOf;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // The last line may lack its newline: `end` is then npos, substr took all the rest, and
        // emptying the text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') continue;  // a section header: the keys need none
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // The first = divides the line, so a value may hold more of them: KEY=a=b gives "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return failure(where + "expected KEY=value, found \"" + std::string(line.substr(0, 40)) + "\"");
        const std::string name(trim(line.substr(0, equals)));
        std::string_view value = trim(line.substr(equals + 1));
        // Quotes come off after trimming, so blanks inside them survive: KEY = " a " gives " a ".
        // The size test keeps a lone quote from passing as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!knownKey(name))
            return failure(where + "unknown key " + (name.empty() ? "(empty)" : name) + " (the keys are " +
                           allKeyNames() + ")");
        if (const auto it = lineOf.find(name); it != lineOf.end())
            return failure(where + name + " is given again (first on line " + std::to_string(it->second) + ")");
        lineOf[name] = lineNumber;
        if (auto problem = core::valueProblem(name, value)) return failure(where + *problem);
        pairs.emplace_back(name, std::string(value));
    }
    return configFromPairs(pairs);
}

ConfigLoad loadConfigFile(const QString& path)
{
    const std::string shown = path.toStdString();
    QFile file(path);
    if (!QFileInfo::exists(path)) return failure(shown + ": no such configuration file");
    // A directory exists but is no file, so it gets this message and not the one above.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return failure(shown + ": cannot read the configuration file");
    // Checked before reading, so a huge file is not loaded into memory. Exactly 65536 bytes still
    // pass.
    if (file.size() > kMaxConfigBytes) return failure(shown + ": too large for a configuration file");
    const QByteArray bytes = file.readAll();
    ConfigLoad load = parseConfig(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!load.config) load.error = shown + ": " + load.error;
    return load;
}

}  // namespace vantor::launch
