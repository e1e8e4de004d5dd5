#pragma once
#include <QString>

namespace vantor::launch {

// Where Vantor+ keeps this user's files: "<config folder>/vantor", the config
// folder being QStandardPaths' (XDG_CONFIG_HOME, usually ~/.config).
QString userConfigDir();

// The settings store "settings": style, layout and first-run flag.
QString settingsFilePath();  // userConfigDir()/settings.json
QString refreshLockPath();   // userConfigDir()/refresh.lock: beside the settings, shared by the app's processes

// The app's configuration, when neither --config nor VANTOR_CONFIG names one.
QString defaultConfigFilePath();  // userConfigDir()/vantor.conf

// The keychain service under which the refresh tokens are kept. Each provider has its own item in
// it (core::signInEntry: its token endpoint and client), so a sign-in is only sent where it was issued.
inline constexpr const char* kKeychainService = "vantor";

}  // namespace vantor::launch
