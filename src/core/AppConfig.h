#pragma once
// The eight settings of the app's configuration, read by the platform layer and
// handed to the logic at construction, and the table that names them.
#include <array>
#include <string>
#include <string_view>

namespace vantor::core {

struct AppConfig {
    std::string APP_ID;
    std::string APP_SECRET;
    std::string AUTH_URL;
    std::string TOKEN_URL;
    std::string LOGIN_SCOPE;
    std::string PEOPLE_URL;
    // The two web pages: http(s) addresses, or pages installed with the app (file:///...); empty:
    // none, and the entry that opens it does nothing.
    std::string MAKER_URL;
    std::string TIPS_URL;

    // Not one of the eight: the keychain entry that keeps this configuration's sign-in. Empty:
    // the entry of its token endpoint and client (signInEntry() below). The launch code sets
    // kDefaultSignInEntry for the embedded local service, whose address changes every launch.
    std::string signInEntry;
};

// What a setting is, for its rules (core/Config.h).
enum class SettingKind {
    Text,      // any one token
    Endpoint,  // carries secrets: https, or http on a loopback host
    WebPage,   // opened in the system browser: http or https
};

struct Setting {
    std::string_view name;
    std::string AppConfig::*field;
    SettingKind kind;
};

// The eight settings, in the order of a configuration file. Every reader and check uses this table.
inline constexpr std::array<Setting, 8> kSettings{{
    {"APP_ID", &AppConfig::APP_ID, SettingKind::Text},
    {"APP_SECRET", &AppConfig::APP_SECRET, SettingKind::Text},
    {"AUTH_URL", &AppConfig::AUTH_URL, SettingKind::Endpoint},
    {"TOKEN_URL", &AppConfig::TOKEN_URL, SettingKind::Endpoint},
    {"LOGIN_SCOPE", &AppConfig::LOGIN_SCOPE, SettingKind::Text},
    {"PEOPLE_URL", &AppConfig::PEOPLE_URL, SettingKind::Endpoint},
    {"MAKER_URL", &AppConfig::MAKER_URL, SettingKind::WebPage},
    {"TIPS_URL", &AppConfig::TIPS_URL, SettingKind::WebPage},
}};

// The setting of that name, or nullptr.
constexpr const Setting* findSetting(std::string_view name)
{
    for (const Setting& setting : kSettings)
        if (setting.name == name) return &setting;
    return nullptr;
}

// The fixed out-of-band redirect address.
inline constexpr const char* APP_URL = "urn:ietf:wg:oauth:2.0:oob";

// The keychain entry of the default configuration (the embedded local service), which is also
// where a refresh token left in the plain settings store moves to.
inline constexpr std::string_view kDefaultSignInEntry = "refresh";

// Where this configuration's refresh token is kept. One entry per token endpoint and client, so a
// token is only ever sent back to the server that issued it.
inline std::string signInEntry(const AppConfig& config)
{
    if (!config.signInEntry.empty()) return config.signInEntry;
    return std::string(kDefaultSignInEntry) + " " + config.TOKEN_URL + " " + config.APP_ID;
}

}  // namespace vantor::core
