#pragma once
// The screen's start-up: the QML screen with its model and sheets and the web sign-in, the
// ports this front end brings to the assembly both front ends share (launch::Assembly: the
// configuration, a file or the embedded local service, the Qt ports, then the logic with the
// runtime's three start-up stages).
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/AppConfig.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace vantor::app {
class App;
}
namespace vantor::platform {
class SignInView;
}
namespace vantor::service {
class Service;
}
namespace vantor::qt {
class QtGallery;
class QtRatingPrompt;
class QtShareSheet;
}  // namespace vantor::qt

namespace vantor::ui {

class QmlEffects;
class ScreenModel;

struct ScreenOptions {
    std::optional<QString> configFile;  // --config; else VANTOR_CONFIG, the user's file, the embedded service
    int splashMinimumMs = 2000;
    QString galleryFolder;  // empty: <Pictures>/Vantor+
    bool show = true;       // show the window once loaded
    // A local service already started by the caller, used as the embedded one is (its
    // configuration and its consent) instead of looking for a configuration.
    std::shared_ptr<service::Service> localService;
    bool webSignIn = false;  // --web-sign-in: the provider's pages in the web view even with the embedded service
    // --people: the embedded service serves this folder's people for this launch (the kept
    // choice of "People Folder…" otherwise).
    QString peopleFolder;
};

class ScreenSession {
public:
    explicit ScreenSession(ScreenOptions options = {});
    ~ScreenSession();
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    // Loads the screen and starts the logic's start-up; the event loop carries on from here.
    // Returns what went wrong when the screen cannot start.
    std::optional<QString> start();
    // Why the screen shows a problem instead of the app (a configuration that cannot be used).
    std::optional<QString> problem() const { return problem_; }

    QQuickWindow* window() const;
    ScreenModel& model() const;
    QmlEffects& effects() const;
    app::App* app() const;  // null until the start-up stages begin
    qt::QtGallery& gallery() const;
    qt::QtShareSheet& shareSheet() const;
    qt::QtRatingPrompt& rating() const;
    QQmlApplicationEngine& engine() const;
    const core::AppConfig& config() const;
    platform::SignInView& signInView() const;  // after start()

    // Called once the start-up stages have run.
    void setOnStarted(std::function<void()> onStarted);

private:
    struct Parts;
    void choosePeople(const QString& folder);
    void peopleRead(const QString& folder, unsigned series, const std::string& problem, bool changed);
    bool readPeople();
    ScreenOptions options_;
    std::optional<QString> problem_;
    std::unique_ptr<Parts> parts_;
};

// Registers the QML types of the screen (module "Vantor") and the embedded font, and chooses what
// draws the screens (the GPU, or Qt Quick's software renderer where there is none); call once,
// after the QGuiApplication exists and before a screen is loaded.
void registerScreen();

}  // namespace vantor::ui
