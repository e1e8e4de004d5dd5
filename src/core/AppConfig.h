#pragma once
// The eight settings of the app's configuration, read by the platform layer and
// handed to the logic at construction.
#include <string>

namespace vantor::core {

struct AppConfig {
    std::string APP_ID;
    std::string APP_SECRET;
    std::string AUTH_URL;
    std::string TOKEN_URL;
    std::string LOGIN_SCOPE;
    std::string PEOPLE_URL;
    std::string MAKER_URL;
    std::string TIPS_URL;
};

// The fixed out-of-band redirect address.
inline constexpr const char* APP_URL = "urn:ietf:wg:oauth:2.0:oob";

}  // namespace vantor::core
