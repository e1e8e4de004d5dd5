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

QString keychainService(const QString& tokenUrl, bool embedded)
{
    const QString service = QString::fromLatin1(kKeychainService);
    return embedded ? service : service + QLatin1Char(' ') + tokenUrl;
}

QString defaultConfigFilePath()
{
    return userConfigDir() + QStringLiteral("/vantor.conf");
}

}  // namespace vantor::launch
