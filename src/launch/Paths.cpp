/*
 * Builds the paths of the user's files by appending fixed names to one folder; it only composes
 * strings and creates no folder or file.
 */
#include "launch/Paths.h"

#include <QStandardPaths>

namespace vantor::launch {

QString userConfigDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vantor");
}

QString settingsFilePath()
{
    return userConfigDir() + QStringLiteral("/settings.json");
}

QString refreshLockPath()
{
    return userConfigDir() + QStringLiteral("/refresh.lock");
}


QString defaultConfigFilePath()
{
    return userConfigDir() + QStringLiteral("/vantor.conf");
}

}  // namespace vantor::launch
