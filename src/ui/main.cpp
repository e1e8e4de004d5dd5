// `vantor-screen`: Vantor+ with its screen.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ui/ScreenSession.h"

namespace {
const char* kUsage = "usage: vantor-screen [--people DIR | --config FILE] [--web-sign-in]\n"
                     "  --people DIR   your own people: one per JPEG or PNG photo in DIR, served by the\n"
                     "                 embedded local service (see `vantor render --help`)\n"
                     "  --web-sign-in  show the sign-in pages even with the embedded local service\n";
}

// Reads the arguments before Qt is set up, so help and usage errors need no display. Exits with 0
// after help, 2 for bad arguments, 1 when the screen cannot start, and otherwise with the event
// loop's result.
int main(int argc, char** argv)
{
    vantor::ui::ScreenOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            options.configFile = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        // The prefix is nine characters, so `--config=a.json` yields `a.json`; a bare `--config=`
        // falls through to the unknown-argument error.
        if (std::strncmp(argv[i], "--config=", 9) == 0 && argv[i][9] != '\0') {
            options.configFile = QString::fromLocal8Bit(argv[i] + 9);
            continue;
        }
        if (std::strncmp(argv[i], "--people=", 9) == 0 && argv[i][9] != '\0') {
            options.peopleFolder = QString::fromLocal8Bit(argv[i] + 9);
            continue;
        }
        // An empty DIR is refused here, since an empty peopleFolder means that no folder was
        // given.
        if (std::strcmp(argv[i], "--people") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.peopleFolder = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--web-sign-in") == 0) {
            options.webSignIn = true;
            continue;
        }
        std::fprintf(stderr, "vantor-screen: unknown argument '%s'\n%s", argv[i], kUsage);
        return 2;
    }

    // Checked after the loop, so the order of the two options does not matter.
    if (options.configFile && !options.peopleFolder.isEmpty()) {
        std::fprintf(stderr,
                     "vantor-screen: --people is served by the embedded local service, so it goes without --config\n%s",
                     kUsage);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantor+"));
    // The desktop entry's id: a Wayland shell matches the window to the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantorplus.Vantor"));
    vantor::ui::registerScreen();

    // Declared after the application, so it is destroyed first, while Qt is still up.
    vantor::ui::ScreenSession session(options);
    // A problem from start() means there is no screen to show and ends the program; one from
    // problem() is only reported, and the event loop still runs.
    if (auto problem = session.start()) {
        std::fprintf(stderr, "vantor-screen: %s\n", qPrintable(*problem));
        return 1;
    }
    // The screen shows it too; a terminal gets it here.
    if (auto problem = session.problem()) std::fprintf(stderr, "vantor-screen: %s\n", qPrintable(*problem));
    return QGuiApplication::exec();
}
