#pragma once
#include <QString>

namespace vantor::launch {

// Where Vantor+ keeps this user's files: "<config folder>/vantor", the config
// folder being QStandardPaths' (XDG_CONFIG_HOME, usually ~/.config).
QString userConfigDir();

// The settings store "settings": style, layout and first-run flag.
QString settingsFilePath();  // userConfigDir()/settings.json

// The app's configuration, when neither --config nor VANTOR_CONFIG names one.
QString defaultConfigFilePath();  // userConfigDir()/vantor.conf

// The keychain service under which the refresh token of the embedded local service is kept.
inline constexpr const char* kKeychainService = "vantor";

// The keychain service for the refresh token of a provider: kKeychainService for the embedded
// service (whose address changes at every launch), "vantor <TOKEN_URL>" for a configured one.
// A refresh token is good only at the endpoint that issued it: kept apart, a sign-in of one
// provider is never sent to another.
QString keychainService(const QString& tokenUrl, bool embedded);

}  // namespace vantor::launch
