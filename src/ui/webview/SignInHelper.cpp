// `vantor-signin`: the app's sign-in helper. The app starts it for an interactive
// sign-in and talks to it over its standard input and output (docs/webview.md);
// it shows the provider's pages over the app's stage and ends with the sign-in.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "ui/webview/SignInWindow.h"
#include "ui/webview/WebEngineSetup.h"

int main(int argc, char** argv)
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fputs("usage: vantor-signin\n"
                   "  the sign-in window of Vantor+; the app starts it and speaks to it on its standard input\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    // The helper ends with the app: its input closes when the app goes, and should the app die
    // with the helper busy, the kernel says so too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1) return 0;
    ::signal(SIGPIPE, SIG_IGN);  // an app gone while the helper writes: the write fails, the helper ends

    vantor::ui::webview::prepareWebEngine();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantor+"));
    // The app's own application id: a Wayland desktop groups the sign-in window with the app.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantorplus.Vantor"));
    QGuiApplication::setQuitOnLastWindowClosed(false);  // a closed window ends the sign-in, said first
    vantor::ui::webview::SignInWindow window(qgetenv("VANTOR_SIGNIN_TEST_HOOKS") == "1");
    if (!window.start()) return 1;
    return QGuiApplication::exec();
}
