// The screen's tests (the sign-in on the screen's too): real QML on a real Qt event loop.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>

#include "ui/ScreenSession.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Each ctest entry names its case: a name that matches nothing is a broken entry, not a pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fputs("no test case matches the filter\n", stderr);
        return 1;
    }
    return result;
}
