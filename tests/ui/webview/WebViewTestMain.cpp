// The web view tests run the real sign-in helper and its web engine offscreen, in
// throwaway folders (home, cache, data, configuration, runtime) that the tests
// look into afterwards.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "WebViewTestSupport.h"

namespace vantor::ui::webview::test {

QString scratchRoot;

}  // namespace vantor::ui::webview::test

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    vantor::ui::webview::test::scratchRoot = scratch.path();
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = scratch.path() + '/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    // Offscreen, but on a desktop when one is asked for (desktop-session.sh, a Wayland compositor).
    if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); platform != "xcb" && platform != "wayland")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vantor::ui::webview::test::allowTestCommands();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
