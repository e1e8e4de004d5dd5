// The screen's tests (the sign-in on the screen's too): real QML on a real Qt event loop.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "core/AppConfig.h"
#include "launch/Paths.h"
#include "qt/QtSecretStore.h"
#include "ui/ScreenSession.h"

using namespace vantor;

namespace {

// Each case starts as a first launch on a fresh account: its own settings, data and cache folders
// (the first-launch flag, the stored choices and the embedded service's state are kept there) and
// no sign-in of the embedded service in the keychain, whether the cases run one per process or
// all in one.
class FreshFolders final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        const QString root = scratch_.path() + QStringLiteral("/case") + QString::number(++cases_);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = root + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
        qt::QtSecretStore keychain(QString::fromLatin1(launch::kKeychainService));
        bool removed = false;
        keychain.remove(core::kDefaultSignInEntry, [&removed](const platform::SecretResult&) { removed = true; });
        while (!removed) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

private:
    QTemporaryDir scratch_;
    int cases_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFolders);
    const int result = RUN_ALL_TESTS();
    // Each ctest entry names its case: a name that matches nothing is a broken entry, not a pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fputs("no test case matches the filter\n", stderr);
        return 1;
    }
    return result;
}
