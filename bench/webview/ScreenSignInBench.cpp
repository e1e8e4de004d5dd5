// The sign-in on the whole screen: the real app (ScreenSession) with a configuration file that
// names `vantor-service` (its own process, not counted) as the provider. Each launch, in fresh
// folders and without a keychain (so it signs in afresh): memory of the app and every process it
// started (the sign-in helper and its web engine's processes among them) idle before the sign-in,
// while the consent page shows and 5 s after the view is disposed (the collage shown, no helper
// left); and the time from a real click on Top 25 to the consent page laid out in the helper.
//
//   build/bench/webview/vantor_bench_screen_signin [launches]     (default 5)
//
// Each launch is a process of its own (this program again, with --one); medians at the end.
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "PageScript.h"
#include "ProcessMemory.h"
#include "app/App.h"
#include "ui/ControlState.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"
#include "ui/webview/WebSignInView.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vantor::bench;

// Searches depth first through the visual tree (childItems), not through QObject ownership, so an
// item that was only placed visually is found too. The first match wins; nullptr means that
// neither this item nor anything below it has the name.
QQuickItem* find(QQuickItem* under, const QString& name)
{
    if (under->objectName() == name) return under;
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// The centre goes through mapToScene because the mouse event wants window coordinates, while width
// and height are the item's own.
void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

int oneLaunch(int& argc, char** argv)
{
    vantor::ui::webview::test::allowTestCommands();  // the bench presses Allow in the helper's page
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();

    QTemporaryDir scratch;
    const QString config = scratch.path() + QStringLiteral("/provider.conf");
    QProcess provider;
    provider.start(QStringLiteral(VANTOR_SERVICE_EXE),
                   {QStringLiteral("--quiet"), QStringLiteral("--write-app-config"), config});
    if (!provider.waitForReadyRead(10000)) {
        std::fprintf(stderr, "vantor-service did not start\n");
        return 1;
    }
    const int providerPid = static_cast<int>(provider.processId());

    vantor::ui::ScreenOptions options;
    options.configFile = config;
    options.splashMinimumMs = 0;
    options.galleryFolder = scratch.path() + QStringLiteral("/Pictures");
    vantor::ui::ScreenSession session(options);
    if (auto problem = session.start()) {
        std::fprintf(stderr, "screen: %s\n", qPrintable(*problem));
        return 1;
    }
    QQuickWindow* window = session.window();
    auto& model = session.model();
    QQuickItem* root = window->contentItem();
    if (!runUntil([&] { return model.started() && !find(root, QStringLiteral("splash"))->isVisible(); })) return 1;
    auto* tip = model.control(QStringLiteral("tipWindow"));
    runUntil([&] { return tip->visible() && tip->opacity() == 1.0; });
    click(window, find(root, QStringLiteral("tipWindow")));  // the welcome of a first launch
    runUntil([&] { return !tip->visible(); });

    runFor(std::chrono::seconds(2));
    const Memory idle = measure(providerPid);

    auto& view = dynamic_cast<vantor::ui::webview::WebSignInView&>(session.signInView());
    vantor::ui::webview::test::PageDriver page(view);
    const auto pressed = Clock::now();
    click(window, find(root, QStringLiteral("top25")));
    // Shown: the page in the helper has the consent page's title and its button laid out.
    if (!runUntil([&] {
            return view.helperPid() != 0 &&
                   page.script(QStringLiteral("document.title")).toString().startsWith(QStringLiteral("Sign in"));
        }) ||
        !page.elementShown(QStringLiteral("allow"))) {
        std::fprintf(stderr, "no consent page\n");
        return 1;
    }
    const double consentMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    runFor(std::chrono::seconds(1));
    const Memory during = measure(providerPid);

    const std::int64_t helper = view.helperPid();
    page.clickElement(QStringLiteral("allow"));
    if (!runUntil(
            [&] { return !vantor::ui::webview::test::processAlive(helper) && session.app()->state().imageReady; })) {
        std::fprintf(stderr, "no collage after the sign-in\n");
        return 1;
    }
    runFor(std::chrono::seconds(5));
    const Memory after = measure(providerPid);
    std::printf(
        "{\"consent_ms\": %.1f, \"idle_rss\": %.1f, \"idle_pss\": %.1f, \"during_rss\": %.1f, \"during_pss\": %.1f, "
        "\"during_processes\": %d, \"after_rss\": %.1f, \"after_pss\": %.1f, \"after_processes\": %d}\n",
        consentMs, idle.rssMb, idle.pssMb, during.rssMb, during.pssMb, during.processes, after.rssMb, after.pssMb,
        after.processes);
    provider.terminate();
    provider.waitForFinished(5000);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--one") == 0) return oneLaunch(argc, argv);
    const int launches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QCoreApplication application(argc, argv);
    std::map<std::string, std::vector<double>> figures;
    for (int i = 0; i < launches; ++i) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.path() + '/' + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // no keychain: every launch signs in
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess launch;
        launch.setProcessEnvironment(env);
        launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launch.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one")});
        if (!launch.waitForFinished(120000) || launch.exitCode() != 0) {
            std::fprintf(stderr, "launch %d failed\n", i + 1);
            return 1;
        }
        const QByteArray line = launch.readAllStandardOutput().trimmed().split('\n').last();
        std::printf("launch %d: %s\n", i + 1, line.constData());
        // {"key": value, ...}: flat numbers only.
        for (const QByteArray& pair : line.mid(1, line.size() - 2).split(',')) {
            const QList<QByteArray> kv = pair.split(':');
            figures[kv[0].trimmed().replace("\"", "").toStdString()].push_back(kv[1].trimmed().toDouble());
        }
    }
    auto m = [&](const char* key) { return median(figures[key]); };
    std::printf(
        "screen sign-in, median of %d launches (offscreen, all processes of the app, the provider not counted):\n",
        launches);
    std::printf("  press Top 25 to consent page shown  %7.1f ms   (goal: within 1500 ms)\n", m("consent_ms"));
    std::printf("  idle before the sign-in             %7.1f MB RSS  %7.1f MB PSS   (goal: under 100 MB)\n",
                m("idle_rss"), m("idle_pss"));
    std::printf("  while the consent page shows        %7.1f MB RSS  %7.1f MB PSS   (%.0f processes)\n",
                m("during_rss"), m("during_pss"), m("during_processes"));
    std::printf("  5 s after the view is disposed      %7.1f MB RSS  %7.1f MB PSS   (%.0f processes; %+.1f MB PSS, "
                "%+.1f MB RSS "
                "from idle; goal: within 20 MB)\n",
                m("after_rss"), m("after_pss"), m("after_processes"), m("after_pss") - m("idle_pss"),
                m("after_rss") - m("idle_rss"));
    return 0;
}
