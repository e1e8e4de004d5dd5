#pragma once
// What every front end starts the same way, around the ports of its own: the configuration it
// was given (a file, or the embedded local service), the Qt ports of the logic (settings store,
// keychain, network, photo loader, refresh lock, random), the platform made of those and the
// front end's, then, as an event, the application object over its compositor with the
// runtime's start-up stages. The command line brings a headless screen and a terminal, the
// screen its QML model and sheets.
#include <functional>
#include <memory>
#include <string>

#include "app/App.h"
#include "collage/Compose.h"
#include "core/AppConfig.h"
#include "launch/Art.h"
#include "launch/LocalService.h"
#include "platform/Platform.h"
#include "qt/QtEventLoop.h"
#include "qt/QtHttp.h"
#include "qt/QtImageLoader.h"
#include "qt/QtRandom.h"
#include "qt/QtRefreshLock.h"
#include "qt/QtSecretStore.h"
#include "qt/QtSettingsStore.h"

namespace vantor::launch {

// The ports a front end brings. The sign-in view, the keychain and the network are optional:
// without a sign-in view of its own, the embedded service's consent (there must be the embedded
// service then); without a keychain or network of its own (the command line watches the one and
// holds back a request of the other), the assembly's.
struct FrontEndPorts {
    platform::Screen& screen;
    platform::Effects& effects;
    platform::Gallery& gallery;
    platform::ShareSheet& shareSheet;
    platform::RatingPrompt& rating;
    platform::Browser& browser;
    platform::RunListener& runs;
    platform::SignInView* signIn = nullptr;
    platform::SecretStore* secrets = nullptr;
    platform::Http* http = nullptr;
};

class Assembly {
public:
    Assembly() = default;  // the event loop only (after the QCoreApplication)
    ~Assembly();
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    qt::QtEventLoop& loop() { return loop_; }

    // Takes the launch's configuration (its embedded service, if any, stopped once the app is
    // gone) and makes the stores: settings, keychain, refresh lock.
    void open(Configuration configuration);
    // Makes the network client and the photo loader over it (at the latest in assemble()): the
    // command line asks the keychain first, so that its round trip overlaps the rest.
    void connect();

    const Configuration& configuration() const { return configuration_; }
    service::Service* local() const { return configuration_.local.get(); }
    qt::QtSettingsStore& settings() const { return *settings_; }
    qt::QtSecretStore& keychain() const { return *keychain_; }
    qt::QtHttp& http() const { return *http_; }

    // The platform of the logic: the front end's ports and the assembly's.
    void assemble(const FrontEndPorts& ports);
    platform::Platform& platform() const { return *platform_; }
    platform::SignInView& signInView() const { return platform_->signIn; }

    // Posts the building of the logic as an event: the compositor over the art (decoded when a
    // build first asks for it; `onArtProblem` hears of a picture that cannot be used), the
    // application object (`built`, before its first stage), then the start-up stages, each its
    // own event, and `started` after them.
    void start(const core::AppConfig& config, std::function<void(const std::string& problem)> onArtProblem,
               std::function<void(app::App&)> built, std::function<void()> started);

    app::App* app() const { return app_.get(); }
    // The app's compositor (after built).
    collage::Compositor& compositor() const { return *compositor_; }
    // Starts decoding the art a build of `style` at `listSize` and `scale` will use on threads of
    // its own, so the build finds it decoded (after built).
    // The pictures the compositor has decoded already are not started again.
    void prefetchArt(int style, int listSize, int scale) { art_->prefetch(style, listSize, scale, compositor_->art()); }
    // While a download goes on, threads of their own decode the art of the collage it leads to and
    // fault in its canvas's memory (after built); settled(), at the run's end, lets go of what no
    // build took.
    void prepareCollage(const platform::CollagePlan& plan);
    void settled();

    // Ends the logic before the ports it uses; the destructor does so too, but a front end
    // with ports that must outlive it only until then (a web view's engine) calls it first.
    void endApp();

private:
    qt::QtEventLoop loop_;
    Configuration configuration_;
    std::unique_ptr<qt::QtSettingsStore> settings_;
    std::unique_ptr<qt::QtSecretStore> keychain_;
    std::unique_ptr<qt::QtRefreshLock> refreshLock_;
    std::unique_ptr<qt::QtHttp> http_;
    std::unique_ptr<qt::QtImageLoader> images_;
    qt::QtRandom random_;
    std::unique_ptr<LocalConsent> consent_;
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<ArtPrefetcher> art_;
    std::shared_ptr<collage::Compositor> compositor_;
    std::unique_ptr<app::App> app_;
};

}  // namespace vantor::launch
