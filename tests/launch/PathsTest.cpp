/*
 * Checks that both default paths follow XDG_CONFIG_HOME, and that a settings store leaves its file
 * there once flushed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "launch/Paths.h"
#include "qt/QtSettingsStore.h"

namespace vantor::launch {
namespace {

TEST(QtSettingsStore, LivesInTheUsersConfigFolder)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(settingsFilePath(), home.path() + "/vantor/settings.json");
    EXPECT_EQ(defaultConfigFilePath(), home.path() + "/vantor/vantor.conf");
    {
        qt::QtSettingsStore store(settingsFilePath());
        store.write("style", "7");
        EXPECT_TRUE(store.flush());
    }
    EXPECT_TRUE(QFile::exists(home.path() + "/vantor/settings.json"));
    // A null array means the variable was unset, so it is removed again; setting it back would
    // leave it present but empty for later tests.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace vantor::launch
