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
    std::optional<core::AppConfig> config;
    std::string error;     // set when there is no config; names the key or line at fault
    std::string storeUrl;  // the optional STORE_URL (https), the app's store page; empty: none
};

// Reads the configuration file: one KEY=value a line with the eight keys
// (APP_ID, APP_SECRET, AUTH_URL, TOKEN_URL, LOGIN_SCOPE, PEOPLE_URL, MAKER_URL,
// TIPS_URL); blank lines, lines starting with '#' or ';' and [section] lines
// are skipped; space around keys and values is trimmed, and a value may be
// wrapped in double quotes. Every key must be given exactly once, with a value;
// unknown keys are refused (a misspelt key would otherwise go unnoticed). One
// more key is optional: STORE_URL, the app's page in a store (https), which the
// rating prompt's "Rate Now" opens. The
// result passes core::validateConfig (https except on loopback, ...).
// Error messages start with the file's path.
ConfigLoad loadConfigFile(const QString& path);

// The same rules on text already read.
ConfigLoad parseConfig(std::string_view text);

// The eight settings from key/value pairs (e.g. the embedded service's
// appConfig()), with the same checks as a file.
ConfigLoad configFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace vantor::launch
