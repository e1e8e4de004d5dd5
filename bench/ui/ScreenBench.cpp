// One launch of the screen, measured from the inside: launch to the first frame, launch to the
// main screen (the splash gone), a real click on Top 100 to the collage drawn, and the resident
// memory while idle with the collage shown. The launch instant is the driver's (VANTOR_BENCH_T0,
// CLOCK_MONOTONIC in ns, taken just before it started this process); prints one JSON line.
#include <time.h>

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/App.h"
#include "ui/ControlState.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool runUntil(const std::function<bool()>& done)
{
    const double bound = nowMs() + 60000;
    while (!done()) {
        if (nowMs() > bound) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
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

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray t0Text = qgetenv("VANTOR_BENCH_T0");
    const double launch = t0Text.isEmpty() ? nowMs() : t0Text.toDouble() / 1e6;

    const double entered = nowMs();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    vantor::ui::registerScreen();
    vantor::ui::ScreenSession session;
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

    // How much of the run the frames take: the scene graph renders on this thread offscreen.
    int framesDuringRun = 0;
    double renderMs = 0;
    double renderStart = 0;
    bool running = true;
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, [&] { renderStart = nowMs(); });
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (!running || renderStart == 0) return;
        ++framesDuringRun;
        renderMs += nowMs() - renderStart;
    });
    const double press = nowMs();
    click(window, "top100");
    if (!runUntil([&] { return session.app()->state().imageReady; })) return 1;
    running = false;
    // Shown means drawn: the next frame after the collage reached the view.
    double drawn = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (drawn == 0) drawn = nowMs();
    });
    window->requestUpdate();
    runUntil([&] { return drawn > 0; });

    QTest::qWait(1500);  // idle, the collage on screen
    std::printf("{\"main_entered_ms\": %.1f, \"start_begins_ms\": %.1f, \"start_returned_ms\": %.1f, "
                "\"first_frame_ms\": %.1f, \"main_screen_ms\": %.1f, \"press_to_collage_ms\": %.1f, "
                "\"frames_during_run\": %d, \"render_ms_during_run\": %.1f, \"idle_rss_mb\": %.1f}\n",
                entered - launch, starting - launch, started - launch, firstFrame - launch, mainScreen - launch,
                drawn - press, framesDuringRun, renderMs, residentMb());
    return 0;
}
