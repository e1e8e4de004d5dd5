// `vantor`: the Vantor+ app on the command line.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Session.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    const auto parsed = vantor::cli::parseArgs(words);
    if (!parsed.args) {
        std::fprintf(stderr, "vantor: %s\n%s", parsed.error.c_str(), vantor::cli::usage());
        return 2;
    }

    // A command line needs no display: draw off screen unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own chatter (fonts, platform plugin) is not for the user of a command line.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    QGuiApplication::setOrganizationName(QStringLiteral("vantor"));
    // The local service draws its demo portraits with QPainter, which needs a QGuiApplication.
    QGuiApplication application(argc, argv);

    vantor::cli::Session session(*parsed.args);
    if (const auto code = session.start())
        return *code;
    return QGuiApplication::exec();
}
