// The sign-in view's cost: resident memory of the app and every process it
// started (the sign-in helper and its web engine's processes), idle before a
// sign-in, while the consent page shows, and 5 s after the view is disposed;
// and the time from the press to the consent page laid out in the helper. The provider is `vantor-service`, run as
// its own process and counted apart.
//
//   build/bench/webview/vantor_bench_webview [sign-ins]     (default 5)
//
// Runs offscreen in throwaway folders; as root the engine's sandbox is off.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <unistd.h>

#include "account/Crypto.h"
#include "core/AppConfig.h"
#include "qt/QtEventLoop.h"
#include "ui/webview/WebSignInView.h"

#include "PageScript.h"
#include "ProcessMemory.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vantor::bench;

}  // namespace

// All sign-ins run in this one process, on one view and against one provider, so memory that a
// sign-in leaves behind carries into the next round's figures. The exit code is 1 when the
// provider does not start or a consent page does not show.
int main(int argc, char** argv)
{
    // At least one sign-in always runs, which the summary relies on when it takes the first time:
    // "0", "-3" and "abc" all give 1.
    const int signIns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir scratch;
    // Set before the application object and the provider exist, since the provider inherits this
    // environment. For example, HOME becomes the folder "home" under scratch. The folders are open
    // to their owner alone, as XDG_RUNTIME_DIR requires.
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = scratch.path() + '/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    // The platform plugin is chosen when QGuiApplication is constructed, so this has to come
    // first. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vantor::ui::webview::test::allowTestCommands();  // the bench presses Allow in the helper's page
    QGuiApplication app(argc, argv);

    QProcess provider;
    const QString appConfig = scratch.path() + QStringLiteral("/app.ini");
    provider.start(QStringLiteral(VANTOR_SERVICE_EXE),
                   {QStringLiteral("--quiet"), QStringLiteral("--write-app-config"), appConfig});
    // The provider's first output is the sign that it is up; that line is its address, read just
    // below, and the configuration is opened only after it.
    if (!provider.waitForReadyRead(10000)) {
        std::fprintf(stderr, "vantor-service did not start\n");
        return 1;
    }
    const std::string base = provider.readLine().trimmed().toStdString();
    // The sign-in address, with the key of this start, is in the configuration it wrote.
    std::string authUrl;
    QFile written(appConfig);
    if (written.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : written.readAll().split('\n')) {
            // "AUTH_URL=" is 9 characters long, so mid(9) leaves the value alone.
            if (line.startsWith("AUTH_URL=")) authUrl = line.mid(9).toStdString();
        }
    }
    // The provider is a child of this process, so measure() would count it unless given its pid to
    // skip.
    const int providerPid = static_cast<int>(provider.processId());

    QQuickView window;
    window.resize(480, 800);
    QQmlComponent stage(window.engine());
    stage.setData("import QtQuick\nItem { Text { text: \"Processing..\"; anchors.centerIn: parent }"
                  " Item { objectName: \"signInHost\"; anchors.fill: parent; z: 1000 } }",
                  QUrl());
    auto* root = qobject_cast<QQuickItem*>(stage.create());
    // An item made by QQmlComponent has no visual parent, and would not be drawn without this.
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(480, 800));
    window.show();

    vantor::qt::QtEventLoop loop;
    // The view works with the loop and the host item, so both are declared before it and outlive
    // it.
    vantor::ui::webview::WebSignInView view(loop, root->findChild<QQuickItem*>(QStringLiteral("signInHost")));
    std::vector<std::string> titles;
    vantor::ui::webview::test::PageDriver page(view);

    runFor(std::chrono::seconds(2));
    // Measured once, before the view is first opened: the baseline for both differences printed at
    // the end.
    const Memory idle = measure(providerPid);
    std::printf("sign-ins: %d, offscreen, provider %s (not counted)\n", signIns, base.c_str());
    print("idle before the first sign-in", idle);

    std::vector<double> shownMs;
    std::vector<Memory> during, after;
    for (int i = 0; i < signIns; ++i) {
        // runUntil() asks its condition at once, so a "Sign in" title left from the previous round
        // would end the wait before the new page loads.
        titles.clear();
        const std::string verifier = "bench-verifier-0123456789abcdefghijklmnopqrstuvwxyz";
        const std::string url =
            authUrl + "?response_type=code&client_id=" +
            vantor::account::percentEncode("318426950713-k3v9q2m7x4b8n1c6t5w0z2r7y4p9s3hd.apps.googleusercontent.com") +
            "&redirect_uri=" + vantor::account::percentEncode(vantor::core::APP_URL) +
            "&scope=" + vantor::account::percentEncode("https://www.googleapis.com/auth/plus.login") + "&state=s" +
            std::to_string(i) + "&code_challenge=" + vantor::account::pkceChallenge(verifier) +
            "&code_challenge_method=S256";
        // The clock starts before open(), so the time covers opening the view as well as loading
        // the page.
        const auto pressed = Clock::now();
        view.open({0, 0, 480, 800}, [&](const std::string& t) { titles.push_back(t); });
        view.load(url);
        // The button is looked for only once a title starting with "Sign in" has arrived.
        const bool consent = runUntil([&] {
                                 return std::any_of(titles.begin(), titles.end(),
                                                    [](const std::string& t) { return t.rfind("Sign in", 0) == 0; });
                             }) &&
                             page.elementShown(QStringLiteral("allow"));  // shown: its button laid out
        // Taken before the settling second and the memory reading, which would otherwise add to
        // the time.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        if (!consent) {
            std::fprintf(stderr, "no consent page\n");
            return 1;
        }
        shownMs.push_back(ms);
        runFor(std::chrono::seconds(1));
        during.push_back(measure(providerPid));
        page.clickElement(QStringLiteral("allow"));
        runUntil([&] {
            return std::any_of(titles.begin(), titles.end(),
                               [](const std::string& t) { return t.rfind("Success", 0) == 0; });
        });
        view.dispose();
        // The event loop keeps running during the wait, so that work left over from dispose() can
        // finish before the reading.
        runFor(std::chrono::seconds(5));
        after.push_back(measure(providerPid));
        std::printf("sign-in %d: consent page shown %.0f ms after the press\n", i + 1, ms);
        print("  while the consent page shows", during.back());
        print("  5 s after the view is disposed", after.back());
    }

    // The first time is kept apart because it includes the engine's start. Five sign-ins leave
    // four later times, so the median is the mean of the middle two: 200, 210, 230 and 900 give
    // 220. With a single sign-in the list is empty and median() returns 0.
    std::vector<double> later(shownMs.begin() + 1, shownMs.end());
    std::printf("press to consent page: first %.0f ms (the engine starts), later ones median %.0f ms\n",
                shownMs.front(), median(later));
    std::vector<double> duringPss, afterPss, afterRss;
    for (const auto& m : during) duringPss.push_back(m.pssMb);
    for (const auto& m : after) {
        afterPss.push_back(m.pssMb);
        afterRss.push_back(m.rssMb);
    }
    // The difference is signed: idle at 80 MB and readings of 84, 86 and 95 MB afterwards print
    // +6.0.
    std::printf("PSS median: idle %.1f MB, during %.1f MB, 5 s after %.1f MB (%+.1f MB from idle)\n", idle.pssMb,
                median(duringPss), median(afterPss), median(afterPss) - idle.pssMb);
    // RSS counts a shared page in full for each process that maps it, so its sum over several
    // processes can exceed the memory really used; PSS divides such pages among them.
    std::printf("RSS median: idle %.1f MB, 5 s after %.1f MB (%+.1f MB from idle)\n", idle.rssMb, median(afterRss),
                median(afterRss) - idle.rssMb);
    provider.terminate();
    provider.waitForFinished(5000);
    return 0;
}
