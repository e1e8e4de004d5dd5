#include "ui/ScreenSession.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <vantor/service/Service.h>

#include "app/App.h"
#include "collage/Layouts.h"
#include "core/Config.h"
#include "core/Controls.h"
#include "core/Messages.h"
#include "launch/Assembly.h"
#include "launch/Installation.h"
#include "launch/LocalService.h"
#include "qt/QtBrowser.h"
#include "qt/QtGallery.h"
#include "qt/QtRatingPrompt.h"
#include "qt/QtShareSheet.h"
#include "ui/Presentation.h"
#include "ui/QmlEffects.h"
#include "ui/ScreenModel.h"
#include "ui/webview/WebSignInView.h"

// The type registration that qmltyperegistrar generates for the module "Vantor".
void qml_register_types_Vantor();

namespace vantor::ui {
namespace {

// The sign-in helper: installed, libexec/vantor/vantor-signin under the screen's prefix; from the
// build tree, the built one. An installed screen never starts a build tree's helper.
QString signInHelper()
{
#ifdef VANTOR_SIGNIN_BUILT
    const std::filesystem::path built(VANTOR_SIGNIN_BUILT);
#else
    const std::filesystem::path built;
#endif
    return QString::fromStdString(launch::helperProgram("vantor-signin", built).string());
}

// How long no frame is drawn before the screen counts as still.
constexpr int kRestMs = 250;

// The settings key of the chosen people folder (absent: the demo people).
constexpr std::string_view kPeopleFolderSetting = "peopleFolder";

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The chosen entry of the two marked, as the style panel marks its style.
void showPeopleChoice(ScreenModel& model, const QString& folder)
{
    model.setPeopleFolder(folder);
    model.control(latin1(kPeopleFolderRec))
        ->setBackgroundColor(latin1(folder.isEmpty() ? core::kPlain : core::kHighlight));
    model.control(latin1(kDemoPeopleRec))
        ->setBackgroundColor(latin1(folder.isEmpty() ? core::kHighlight : core::kPlain));
}

bool handheld()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("android") || platform == QLatin1String("ios");
}

// The scene graph draws with the GPU where the app may use one, else with Qt Quick's own software
// renderer (gpuRenderNodeIn). A phone has its GPU; a renderer the user asked for stays theirs.
void chooseRenderer()
{
    if (handheld() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (!gpuRenderNodeIn("/dev/dri")) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}


// The heap's thresholds, fixed. With glibc's own, a large block freed raises the trim threshold
// to twice its size (the art, the compositor's rows: megabytes), and the free room at the top of
// a thread's arena (the photos decoded there, let go once the collage is shown) stays with the
// app, since malloc_trim gives back the main arena's top alone: 3 to 4 MB in one launch in three.
void fixHeapThresholds()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 2 << 20);  // larger blocks are mapped on their own
    mallopt(M_TRIM_THRESHOLD, 512 << 10);
#endif
}

}  // namespace

void registerScreen()
{
    qml_register_types_Vantor();
    chooseRenderer();
    fixHeapThresholds();
    // The embedded face, under the family name the screen's styles ask for.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Quicksand-Light.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        QFont::insertSubstitution(QString::fromLatin1(collage::kEmbeddedFontFamily.data(),
                                                      static_cast<qsizetype>(collage::kEmbeddedFontFamily.size())),
                                  families.first());
}

// What the screen is told of the runs: whether the message window offers the cancel (the
// caption's tap from the keyboard or a screen reader is then the double tap), and the line on
// photos that could not be loaded, from the notice of the run's end (a new download drops it).
struct ScreenRuns final : platform::RunListener {
    void progress(int handled, int) override
    {
        if (handled == 1 && model) model->setPhotosNote({});
    }
    // The collage's art and canvas are made ready while its photos come in, not when it is composed.
    void downloadStarted(const platform::CollagePlan& plan) override
    {
        if (assembly) assembly->prepareCollage(plan);
    }
    void runEnded(const platform::RunEnd& end) override
    {
        if (assembly) assembly->settled();
        if (!model) return;
        const bool failed = end.outcome == platform::RunEnd::Outcome::CollageShown && end.photosFailed > 0;
        model->setPhotosNote(failed ? QString::fromStdString(core::photosNotLoadedNote(end.photosFailed)) : QString());
        if (atRest) atRest->start();
    }
    ScreenModel* model = nullptr;
    launch::Assembly* assembly = nullptr;
    // A run leaves the heap with the free room of what it decoded, composed and sent (the
    // photos' bytes, their decoding, the compositor's rows, the service's threads' buffers, the
    // progress message's layer): given back to the system once the screen is at rest after it
    // (see ScreenSession::start).
    QTimer* atRest = nullptr;
    void signedOut(platform::SignOut) override {}
    void signInNeeded() override {}
    void messageShown(platform::Message) override {}
    void cancelOffered(bool offered) override
    {
        if (model) model->setCancelOffered(offered);
    }
};

struct ScreenSession::Parts {
    launch::Assembly assembly;  // the configuration, the Qt ports, the app (made last, ended first)
    qt::QtEventLoop& loop = assembly.loop();
    core::AppConfig config;
    ScreenRuns runs;
    QTimer atRest;  // after a run, restarted by every frame until the screen is still
    std::unique_ptr<ScreenModel> model;
    std::unique_ptr<QmlEffects> effects;
    std::unique_ptr<webview::WebSignInView> webSignIn;  // a provider's pages (or the embedded service's, when asked)
    std::unique_ptr<qt::QtGallery> gallery;
    std::unique_ptr<qt::QtShareSheet> shareSheet;
    qt::QtBrowser browser;
    std::unique_ptr<qt::QtRatingPrompt> rating;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::function<void()> onStarted;
    QString peopleFolder;  // the people the collages show: this folder's; empty: the demo people
    // A chosen folder is read on a thread of its own (a folder of camera photos takes seconds),
    // the answer arriving as an event; a later choice's answer replaces an earlier one's.
    std::jthread reading;
    unsigned readSeries = 0;

    ~Parts()
    {
        if (reading.joinable()) reading.join();
        if (model) model->setApp(nullptr);
        assembly.endApp();  // the logic goes before the ports it uses
        webSignIn.reset();  // a sign-in page still up goes while its QML engine is there
        engine.reset();
    }
};

ScreenSession::ScreenSession(ScreenOptions options) : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

ScreenSession::~ScreenSession() = default;

std::optional<QString> ScreenSession::start()
{
    Parts& p = *parts_;

    // The configuration: a file if there is one, else the embedded local service.
    launch::Configuration loaded =
        options_.localService ? launch::serviceConfiguration(options_.localService)
                              : launch::loadConfiguration(options_.configFile, options_.peopleFolder.toStdString());
    // A configuration that cannot be used still opens the screen, which says why: a user who
    // started the app from a launcher sees no standard error.
    std::optional<std::string> configProblem;
    if (!loaded.config) {
        configProblem = loaded.error;
    } else if (auto problem = core::validateConfig(*loaded.config)) {
        configProblem = *problem;
    } else {
        p.config = *loaded.config;
    }
    if (configProblem) loaded.local.reset();
    const std::string setAsideNotice = loaded.notice;
    const std::string storeUrl = loaded.storeUrl;

    // The ports.
    p.assembly.open(std::move(loaded));
    p.assembly.connect();
    service::Service* local = p.assembly.local();
    // The sign-in: the embedded service is the user's own and consents by itself (unless the web
    // view is asked for); a configured provider shows its pages in the sign-in helper, a process
    // of its own that starts only when a sign-in opens a page and ends with the sign-in.
    if (!local || options_.webSignIn)
        p.webSignIn = std::make_unique<webview::WebSignInView>(p.loop, nullptr, signInHelper());
    p.gallery = std::make_unique<qt::QtGallery>(options_.galleryFolder);
    p.shareSheet = std::make_unique<qt::QtShareSheet>();
    p.rating = std::make_unique<qt::QtRatingPrompt>(p.assembly.settings(), p.browser, storeUrl);

    // The screen: its model first, then the QML that binds to it.
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    ScreenModel::Options modelOptions;
    modelOptions.unit = unitFor(handheld(), screen ? screen->physicalDotsPerInch() : 0, dpr);
    modelOptions.splashMinimumMs = options_.splashMinimumMs;
    // A collage saved or shared on a desktop is made at 2x; on a phone at the display's ratio.
    modelOptions.preferredScale = handheld() ? std::clamp(static_cast<int>(std::ceil(dpr)), 1, collage::kMaxScale) : 2;
    // The window opens at 540 x 900 units (Main.qml), or the screen itself on a phone.
    const QSize stage = handheld() && screen ? screen->size() * dpr : QSize(540, 900) * (modelOptions.unit * dpr);
    const collage::SplashImage& splash = splashFor(stage.width(), stage.height());
    modelOptions.splashSource = QUrl(
        QStringLiteral("qrc:/") + QString::fromLatin1(splash.file.data(), static_cast<qsizetype>(splash.file.size())));
    p.model = std::make_unique<ScreenModel>(modelOptions);
    p.runs.model = p.model.get();
    p.runs.assembly = &p.assembly;
    p.model->setDescribeCollage([&p] {
        return QStringLiteral("Collage of your Top %1").arg(p.assembly.app() ? p.assembly.app()->state().maxPerson : 0);
    });
    p.effects = std::make_unique<QmlEffects>(p.loop);
    // The people of a folder: the embedded service serves them, so the choice is offered with it only.
    if (local) {
        p.peopleFolder = options_.peopleFolder;
        if (p.peopleFolder.isEmpty()) {
            if (const auto kept = p.assembly.settings().read(kPeopleFolderSetting))
                p.peopleFolder = QString::fromStdString(*kept);
        }
        for (const char* control : {kPeopleFolderControl, kDemoPeopleControl})
            p.model->control(latin1(control))->setVisible(true);
        p.model->setOnPeopleChosen([this](const QString& folder) { choosePeople(folder); });
        p.model->setBeforeList([this] { return readPeople(); });
        showPeopleChoice(*p.model, p.peopleFolder);
        // The kept folder is read while the screen comes up; what cannot be used is told at the
        // first press, which reads it again.
        if (options_.peopleFolder.isEmpty() && !p.peopleFolder.isEmpty()) {
            p.reading = std::jthread([local = p.assembly.configuration().local, folder = p.peopleFolder.toStdString()] {
                try {
                    local->usePeople(folder);
                } catch (const std::exception&) {
                }
            });
        }
    }

    p.engine = std::make_unique<QQmlApplicationEngine>();
    p.engine->addImportPath(QStringLiteral("qrc:/"));
    p.engine->setInitialProperties({{QStringLiteral("screen"), QVariant::fromValue<QObject*>(p.model.get())},
                                    {QStringLiteral("shareSheet"), QVariant::fromValue<QObject*>(p.shareSheet.get())},
                                    {QStringLiteral("rating"), QVariant::fromValue<QObject*>(p.rating.get())}});
    p.engine->load(QUrl(QStringLiteral("qrc:/Vantor/Main.qml")));
    if (p.engine->rootObjects().isEmpty()) return QStringLiteral("the screen could not be loaded");
    p.window = qobject_cast<QQuickWindow*>(p.engine->rootObjects().first());
    if (!p.window) return QStringLiteral("the screen has no window");
    const auto missing = p.effects->attach(p.window);
    if (!missing.empty())
        return QStringLiteral("the screen lacks the effect ") + QString::fromStdString(missing.front());
    if (webview::WebSignInView* webSignIn = p.webSignIn.get()) {
        // The helper's window covers the stage, the top-most host item; the logic counts the stage in units.
        auto* host = p.window->findChild<QQuickItem*>(QStringLiteral("signInHost"));
        if (!host) return QStringLiteral("the screen has no place for the sign-in page");
        webSignIn->setHost(host);
        webSignIn->setUnitScale(p.model->unit());
    }
    // A run's end waits for the screen to be still (no frame drawn for kRestMs: the collage
    // shown, the progress message played out), then the heap's free pages go back to the system
    // (glibc keeps them otherwise, in each thread's arena as in the main one).
    p.atRest.setSingleShot(true);
    p.atRest.setInterval(kRestMs);
    p.runs.atRest = &p.atRest;
    QObject::connect(&p.atRest, &QTimer::timeout, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    // So too once pictures were handed to the screen: a collage composed again, or a panel's previews.
    for (auto changed : {&ScreenModel::collageChanged, &ScreenModel::previewsChanged})
        QObject::connect(p.model.get(), changed, &p.atRest, qOverload<>(&QTimer::start));
    QObject::connect(p.window, &QQuickWindow::frameSwapped, &p.atRest, [&p] {
        if (p.atRest.isActive()) p.atRest.start();
    });
    if (options_.show) p.window->show();
    if (configProblem) {
        p.model->showProblem(QStringLiteral("Configuration Problem"),
                             QString::fromStdString(*configProblem) +
                                 QStringLiteral(". Vantor+ cannot sign in with it: please mend the configuration, "
                                                "then start Vantor+ again."));
        p.model->setStarted();
        problem_ = QString::fromStdString(*configProblem);
        return std::nullopt;
    }
    // What start-up set aside (an unusable settings file, the embedded service's unreadable state),
    // shown once in the notice.
    QStringList notes;
    for (const std::string& note : {p.assembly.settings().problemNote(), setAsideNotice}) {
        if (note.empty()) continue;
        QString shown = QString::fromStdString(note);
        shown[0] = shown[0].toUpper();
        notes << shown + QLatin1Char('.');
    }
    if (!notes.isEmpty()) p.model->setNotice(notes.join(QLatin1Char(' ')));

    p.assembly.assemble(launch::FrontEndPorts{.screen = *p.model,
                                              .effects = *p.effects,
                                              .gallery = *p.gallery,
                                              .shareSheet = *p.shareSheet,
                                              .rating = *p.rating,
                                              .browser = p.browser,
                                              .runs = p.runs,
                                              .signIn = p.webSignIn.get()});
    // The logic comes up as an event, once the screen is loaded and on its way to the first frame.
    p.assembly.start(
        p.config, [](const std::string& problem) { std::fprintf(stderr, "vantor-screen: %s\n", problem.c_str()); },
        [&p](app::App& app) { p.model->setApp(&app); },
        [&p] {
            p.model->setStarted();
            if (p.onStarted) p.onStarted();
        });
    return std::nullopt;
}

bool ScreenSession::readPeople()
{
    Parts& p = *parts_;
    // A run in progress keeps the people it started with; the logic ignores the tap anyway.
    if (!p.assembly.local() || (p.assembly.app() && !p.assembly.app()->state().isThisEnabled)) return true;
    try {
        // Read again at every run, so photos added or renamed since show now.
        // Changed people are downloaded anew; the same ones are composed again, as the demo's are.
        if (p.assembly.local()->usePeople(p.peopleFolder.toStdString()) && p.assembly.app())
            p.assembly.app()->peopleSourceChanged();
        return true;
    } catch (const std::exception& e) {
        p.model->setNotice(
            QStringLiteral("The people folder cannot be used: %1").arg(QString::fromStdString(e.what())));
        return false;
    }
}

void ScreenSession::choosePeople(const QString& folder)
{
    Parts& p = *parts_;
    if (!p.assembly.local()) return;
    const unsigned series = ++p.readSeries;
    // A run in progress keeps the people it started with: the folder is read at the next press.
    if (p.assembly.app() && !p.assembly.app()->state().isThisEnabled) {
        peopleRead(folder, series, {}, false);
        return;
    }
    // Read now, off the screen's thread, so that a folder that cannot be used is told at once and
    // the choice stays as it was; the press of a list entry meanwhile waits for this read.
    if (p.reading.joinable()) p.reading.join();
    p.reading = std::jthread([this, local = p.assembly.configuration().local, folder, series] {
        std::string problem;
        bool changed = false;
        try {
            changed = local->usePeople(folder.toStdString());
        } catch (const std::exception& e) {
            problem = e.what();
        }
        QMetaObject::invokeMethod(
            parts_->model.get(),
            [this, folder, series, problem, changed] { peopleRead(folder, series, problem, changed); },
            Qt::QueuedConnection);
    });
}

void ScreenSession::peopleRead(const QString& folder, unsigned series, const std::string& problem, bool changed)
{
    Parts& p = *parts_;
    if (series != p.readSeries) return;  // a later choice is on its way
    if (!problem.empty()) {
        p.model->setNotice(QStringLiteral("The people folder cannot be used: %1").arg(QString::fromStdString(problem)));
        return;
    }
    p.peopleFolder = folder;
    if (changed && p.assembly.app()) p.assembly.app()->peopleSourceChanged();
    showPeopleChoice(*p.model, folder);
    // Kept like the style.
    if (folder.isEmpty())
        p.assembly.settings().remove(kPeopleFolderSetting);
    else
        p.assembly.settings().write(kPeopleFolderSetting, folder.toStdString());
    p.assembly.settings().flush();
}

QQuickWindow* ScreenSession::window() const
{
    return parts_->window;
}
ScreenModel& ScreenSession::model() const
{
    return *parts_->model;
}
QmlEffects& ScreenSession::effects() const
{
    return *parts_->effects;
}
app::App* ScreenSession::app() const
{
    return parts_->assembly.app();
}
qt::QtGallery& ScreenSession::gallery() const
{
    return *parts_->gallery;
}
qt::QtShareSheet& ScreenSession::shareSheet() const
{
    return *parts_->shareSheet;
}
qt::QtRatingPrompt& ScreenSession::rating() const
{
    return *parts_->rating;
}
QQmlApplicationEngine& ScreenSession::engine() const
{
    return *parts_->engine;
}
const core::AppConfig& ScreenSession::config() const
{
    return parts_->config;
}

platform::SignInView& ScreenSession::signInView() const
{
    Parts& p = *parts_;
    return p.webSignIn ? *p.webSignIn : p.assembly.signInView();
}

void ScreenSession::setOnStarted(std::function<void()> onStarted)
{
    parts_->onStarted = std::move(onStarted);
}

}  // namespace vantor::ui
