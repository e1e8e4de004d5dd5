// The people of a folder: reading a folder of 100 twelve-megapixel JPEGs with faces, with and
// without framing them on their faces, in one run; then the screen with that folder, a first and
// a second press of Top 100, next to the same two presses with the demo people and to curl
// fetching the same 100 photo addresses. Medians; prints a table.
//
// usage: vantor_bench_people_folder [--runs N]   (QT_QPA_PLATFORM=offscreen without a display)
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "ProcessMemory.h"
#include "app/App.h"
#include "imaging/Faces.h"
#include "imaging/Imaging.h"
#include "people/People.h"
#include "ui/ControlState.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"

namespace {

using namespace vantor;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A folder of many photos takes a while to read the first time.
bool runUntil(const std::function<bool()>& done)
{
    return bench::runUntil(done, std::chrono::minutes(2));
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

// 100 photos of 4000 x 3000 with a real face (the test photo of an astronaut, enlarged) at a
// place of its own in each, on a background with some grain, as a camera's JPEG at quality 90.
void makeFolder(const std::filesystem::path& dir)
{
    std::ifstream in(std::filesystem::path(VANTOR_BENCH_FACE), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto face = service::decodeImage(bytes.str());
    if (!face) throw std::runtime_error("the face photo does not decode");
    const service::RgbImage person = service::resample(*face, 1172, 2400);
    std::vector<std::string> variants;
    for (int v = 0; v < 4; ++v) {
        service::RgbImage photo(4000, 3000);
        unsigned seed = 12345u + static_cast<unsigned>(v);
        for (int y = 0; y < photo.height; ++y) {
            for (int x = 0; x < photo.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                std::uint8_t* p = photo.at(x, y);
                const int grain = static_cast<int>(seed >> 28);
                p[0] = static_cast<std::uint8_t>(90 + x / 40 + grain);
                p[1] = static_cast<std::uint8_t>(110 + y / 40 + grain);
                p[2] = static_cast<std::uint8_t>(150 + grain);
            }
        }
        const int left = 200 + v * 850, top = 400;
        for (int y = 0; y < person.height; ++y)
            std::memcpy(photo.at(left, top + y), person.at(0, y), static_cast<std::size_t>(person.width) * 3);
        variants.push_back(service::encodeJpeg(photo, 90));
    }
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "person-%03d.jpg", i);
        std::ofstream(dir / name, std::ios::binary) << variants[static_cast<std::size_t>(i) % variants.size()];
    }
}

// Milliseconds of one whole read of the folder.
double readFolder(const std::filesystem::path& dir, const service::FaceFinder* faces, std::size_t* people)
{
    const double start = nowMs();
    const auto read = service::folderPeople(dir, {}, {}, {faces, nullptr});
    *people = read.size();
    return nowMs() - start;
}

struct Presses {
    double first = 0;
    double second = 0;
    double curl = 0;
};

// The photo sizes of Top 100 in the Tall layout: (last index, side).
int tallSide(std::size_t index)
{
    return index == 0 ? 200 : index <= 4 ? 98 : index <= 14 ? 75 : 38;
}

// A press of Top 100 to the new collage on screen.
double pressTop100(ui::ScreenSession& session)
{
    bool shown = false;
    auto connection = QObject::connect(&session.model(), &ui::ScreenModel::collageChanged,
                                       [&] { shown = !session.model().collage().isNull(); });
    const double press = nowMs();
    click(session.window(), "top100");
    runUntil([&] { return shown && session.app()->state().isThisEnabled; });
    QObject::disconnect(connection);
    return nowMs() - press;
}

Presses presses(ui::ScreenSession& session, int runs, const QString& scratch)
{
    Presses out;
    out.first = pressTop100(session);
    std::vector<double> seconds;
    seconds.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) seconds.push_back(pressTop100(session));
    out.second = median(seconds);
    // curl: the same 100 photo addresses, one after another over one connection.
    const auto& urls = session.app()->state().myURLs;
    const QString config = scratch + QStringLiteral("/curl.txt");
    {
        std::ofstream f(config.toStdString());
        for (std::size_t i = 0; i < urls.size() && i < 100; ++i)
            f << "url = \"" << urls[i] << "?sz=" << tallSide(i) << "\"\noutput = \"/dev/null\"\n";
    }
    std::vector<double> curls;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess curl;
        const double start = nowMs();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--config"), config});
        curl.waitForFinished(60000);
        if (i > 0) curls.push_back(nowMs() - start);  // the first warms the service's cache
    }
    out.curl = median(curls);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    // Folders of its own: a first launch, no keychain (the service's own consent signs in).
    QTemporaryDir scratch;
    for (const char* name : {"config", "data", "cache", "runtime"})
        QDir(scratch.path()).mkpath(QString::fromLatin1(name));
    QFile::setPermissions(scratch.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (scratch.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (scratch.path() + QStringLiteral("/runtime")).toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("VANTOR_CONFIG");

    const std::filesystem::path folder = scratch.path().toStdString() + "/people";
    std::fprintf(stderr, "making 100 photos of 4000 x 3000...\n");
    makeFolder(folder);

    std::string why;
    const auto faces = service::FaceFinder::load(&why);
    if (!faces) {
        std::fprintf(stderr, "no face detector: %s\n", why.c_str());
        return 1;
    }
    std::vector<double> plain, framed;
    std::size_t people = 0;
    for (int i = 0; i < 3; ++i) {
        plain.push_back(readFolder(folder, nullptr, &people));
        framed.push_back(readFolder(folder, faces.get(), &people));
    }
    std::printf("Reading a folder of %zu JPEGs of 4000 x 3000 (12 MP), medians of 3, ms\n", people);
    std::printf("%-28s %10.1f\n%-28s %10.1f\n%-28s %10.2f   (goal: at most 1.50)\n\n", "centre crops", median(plain),
                "framed on the faces", median(framed), "framed / centre", median(framed) / median(plain));

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantor"));
    ui::registerScreen();
    ui::ScreenOptions options;
    options.splashMinimumMs = 0;
    options.show = true;
    options.peopleFolder = QString::fromStdString(folder.string());
    ui::ScreenSession session(options);
    if (auto problem = session.start()) {
        std::fprintf(stderr, "people folder bench: %s\n", qPrintable(*problem));
        return 1;
    }
    QQuickItem* splash = nullptr;
    runUntil([&] {
        splash = find(session.window()->contentItem(), QStringLiteral("splash"));
        return session.model().started() && splash && !splash->isVisible();
    });
    auto* tip = session.model().control(QStringLiteral("tipWindow"));
    runUntil([&] { return tip->visible() && tip->opacity() == 1.0; });
    click(session.window(), "tipWindow");
    runUntil([&] { return !tip->visible(); });

    const Presses folderPresses = presses(session, runs, scratch.path());
    click(session.window(), "moreButton");
    QTest::qWait(400);
    click(session.window(), "demoButton");
    QTest::qWait(400);
    const Presses demoPresses = presses(session, runs, scratch.path());

    std::printf("The screen, Top 100 (Tall), medians of %d, ms\n", runs);
    std::printf("%-14s %12s %12s %10s %14s\n", "people", "1st press", "2nd press", "curl", "goal 2nd");
    for (const auto& [name, p] : {std::pair{"folder", folderPresses}, std::pair{"demo", demoPresses}})
        std::printf("%-14s %12.1f %12.1f %10.1f %14.1f\n", name, p.first, p.second, p.curl, 1.5 * p.curl + 50);
    std::printf("\ngoal: a second press within 1.5 x curl + 50 ms, as the demo people's\n");
    return 0;
}
