// One launch of the screen, measured from the inside: launch to the first frame, launch to the
// main screen (the splash gone), a real click on Top 100 to the collage drawn, and the resident
// memory (of the app and every process it started) while idle with the collage shown. The launch
// instant is the driver's (VANTOR_BENCH_T0, CLOCK_MONOTONIC in ns, taken just before it started
// this process); prints one JSON line.
//
// With --sign-in-page the embedded service's consent page shows in the sign-in helper and the
// bench presses Allow there: the idle memory is then the one after an interactive sign-in.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <functional>

#include "PageScript.h"
#include "ProcessMemory.h"
#include "app/App.h"
#include "ui/ControlState.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"

namespace {

using vantor::bench::runUntil;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

QQuickItem* find(QQuickItem* under, const QString& name)
{
    if (under->objectName() == name) return under;
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

void click(QQuickWindow* window, const char* name)
{
    QQuickItem* item = find(window->contentItem(), QString::fromLatin1(name));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray t0Text = qgetenv("VANTOR_BENCH_T0");
    const double launch = t0Text.isEmpty() ? nowMs() : t0Text.toDouble() / 1e6;

    const double entered = nowMs();
    const bool signInPage = argc > 1 && QByteArray(argv[1]) == "--sign-in-page";
    if (signInPage) vantor::ui::webview::test::allowTestCommands();  // the bench presses Allow in the page
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();
    vantor::ui::ScreenOptions options;
    options.webSignIn = signInPage;
    vantor::ui::ScreenSession session(options);
    const double starting = nowMs();
    if (auto problem = session.start()) {
        std::fprintf(stderr, "screen bench: %s\n", qPrintable(*problem));
        return 1;
    }
    const double started = nowMs();
    QQuickWindow* window = session.window();
    double firstFrame = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (firstFrame == 0) firstFrame = nowMs();
    });
    auto& model = session.model();
    QQuickItem* splash = find(window->contentItem(), QStringLiteral("splash"));
    if (!runUntil([&] { return firstFrame > 0 && !splash->isVisible(); })) return 1;
    const double mainScreen = nowMs();

    // The welcome message of a first launch, closed as a user would.
    auto* tip = model.control(QStringLiteral("tipWindow"));
    runUntil([&] { return tip->visible() && tip->opacity() == 1.0; });
    click(window, "tipWindow");
    runUntil([&] { return !tip->visible(); });

    // How much of the run the frames take (the scene graph renders on this thread offscreen), and
    // when the collage is shown: the end of the first frame that took in the scene with the
    // collage ready.
    int framesDuringRun = 0;
    double renderMs = 0;
    double renderStart = 0;
    bool frameHasCollage = false;
    double drawn = 0;
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, [&] {
        renderStart = nowMs();
        frameHasCollage = session.app()->state().imageReady;
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (drawn > 0 || renderStart == 0) return;
        ++framesDuringRun;
        renderMs += nowMs() - renderStart;
        if (frameHasCollage) drawn = nowMs();
    });
    const double press = nowMs();
    click(window, "top100");
    std::int64_t helper = 0;
    if (signInPage) {
        auto& view = dynamic_cast<vantor::ui::webview::WebSignInView&>(session.signInView());
        vantor::ui::webview::test::PageDriver page(view);
        if (!runUntil([&] { return view.helperPid() != 0; }) || !page.elementShown(QStringLiteral("allow"))) {
            std::fprintf(stderr, "screen bench: no consent page\n");
            return 1;
        }
        helper = view.helperPid();
        page.clickElement(QStringLiteral("allow"));
    }
    if (!runUntil([&] { return session.app()->state().imageReady; })) return 1;
    if (drawn == 0) window->requestUpdate();  // the collage's frame, if none is on its way
    if (!runUntil([&] { return drawn > 0; })) return 1;

    vantor::bench::runFor(std::chrono::milliseconds(1500));  // idle, the collage on screen
    if (helper) runUntil([&] { return !vantor::ui::webview::test::processAlive(helper); });
    const vantor::bench::Memory idle = vantor::bench::measure(-1);
    // For a look at where it goes: VANTOR_BENCH_SMAPS=PREFIX writes PREFIX.smaps (every mapping of
    // this process) and PREFIX.malloc (glibc's arenas); under heaptrack, VANTOR_BENCH_HELD ends the
    // process here, so what heaptrack reports leaked is what the idle screen holds.
    if (const QByteArray where = qgetenv("VANTOR_BENCH_SMAPS"); !where.isEmpty()) {
        std::ifstream smaps("/proc/self/smaps");
        std::ofstream((where + ".smaps").toStdString()) << smaps.rdbuf();
        if (FILE* out = std::fopen((where + ".malloc").constData(), "w")) {
            malloc_info(0, out);
            std::fclose(out);
        }
    }
    if (qEnvironmentVariableIsSet("VANTOR_BENCH_HELD")) _exit(0);
    std::printf("{\"main_entered_ms\": %.1f, \"start_begins_ms\": %.1f, \"start_returned_ms\": %.1f, "
                "\"first_frame_ms\": %.1f, \"main_screen_ms\": %.1f, \"press_to_collage_ms\": %.1f, "
                "\"frames_during_run\": %d, \"render_ms_during_run\": %.1f, \"idle_rss_mb\": %.1f, "
                "\"idle_pss_mb\": %.1f, \"idle_processes\": %d, \"scale\": %d}\n",
                entered - launch, starting - launch, started - launch, firstFrame - launch, mainScreen - launch,
                drawn - press, framesDuringRun, renderMs, idle.rssMb, idle.pssMb, idle.processes,
                session.app()->state().theScale);
    return 0;
}
