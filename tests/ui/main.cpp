// The screen's tests: real QML on a real Qt event loop.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "ui/ScreenSession.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
