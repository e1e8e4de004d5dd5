#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "core/AppConfig.h"

namespace vantor::launch {

// Where the app's configuration comes from, in this order: the file of
// --config, the file named by VANTOR_CONFIG, the user's own file
// (defaultConfigFilePath()) when it exists; with none of them, the embedded
// default (the local service started in-process).
struct ConfigSource {
    enum class Kind { CommandLine, Environment, UserFile, Embedded };
    Kind kind = Kind::Embedded;
    QString path;  // empty for Embedded
};

inline constexpr const char* kConfigVariable = "VANTOR_CONFIG";

// `commandLinePath` is the value of --config, if given. A named file that does
// not exist is not skipped: loading it reports the problem.
ConfigSource locateConfig(const std::optional<QString>& commandLinePath);

// A configuration, or the message that says what is wrong with it.
struct ConfigLoad {
    // With `provider`, every setting the file gives; without, only the two web pages (maybe
    // empty), and the embedded service stands in for the provider (loadConfiguration).
    std::optional<core::AppConfig> config;
    bool provider = true;  // the file names a provider (its six keys); false: none of them
    std::string error;     // set when there is no config; names the key or line at fault
    std::string storeUrl;  // the optional STORE_URL (https), the app's store page; empty: none
};

// Reads the configuration file: one KEY=value a line; blank lines, lines starting with '#' or
// ';' and [section] lines are skipped; space around keys and values is trimmed, and a value may
// be wrapped in double quotes. The provider's six keys (APP_ID, APP_SECRET, AUTH_URL,
// TOKEN_URL, LOGIN_SCOPE, PEOPLE_URL) come all together or not at all: with none of them the
// embedded service is the provider. The pages are optional: MAKER_URL and TIPS_URL (without
// them, the pages installed with the app) and STORE_URL, the app's page in a store (https),
// which the rating prompt's "Rate Now" opens. Every key at most once, with a value; unknown keys
// are refused (a misspelt key would otherwise go unnoticed). The result passes
// core::validateConfig (https except on loopback, ...). Error messages start with the file's path.
ConfigLoad loadConfigFile(const QString& path);

// The same rules on text already read.
ConfigLoad parseConfig(std::string_view text);

// The settings from key/value pairs (e.g. the embedded service's appConfig()), with the same
// checks as a file.
ConfigLoad configFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace vantor::launch
