/*
 * Builds the application in a fixed order and takes it down in reverse. open() makes the stores,
 * connect() the network, assemble() binds them and the front end's ports into one platform, and
 * start() posts an event that creates the art source, the compositor and the app. During a run,
 * prepareCollage() readies art and canvas memory ahead of the build and settled() frees what was
 * not used.
 */
#include "launch/Assembly.h"

#include <stdexcept>
#include <utility>

#include <vantor/service/Service.h>

#include "launch/Art.h"
#include "launch/CanvasMemory.h"
#include "launch/Paths.h"
#include "launch/StartUp.h"

namespace vantor::launch {

// The app goes first because it works through the ports. The photo loader is built over the
// network client and goes before it, and the local service stops last, after the consent that
// refers to it.
Assembly::~Assembly()
{
    endApp();
    consent_.reset();
    images_.reset();
    http_.reset();
    if (configuration_.local) configuration_.local->stop();
}

void Assembly::open(Configuration configuration)
{
    configuration_ = std::move(configuration);
    settings_ = std::make_unique<qt::QtSettingsStore>(settingsFilePath());
    keychain_ = std::make_unique<qt::QtSecretStore>(QString::fromLatin1(kKeychainService));
    refreshLock_ = std::make_unique<qt::QtRefreshLock>(refreshLockPath());
}

void Assembly::connect()
{
    // A second call changes nothing, so assemble() can call this whether or not the front end
    // already has.
    if (http_) return;
    http_ = std::make_unique<qt::QtHttp>(qt::httpOptionsFromEnvironment());
    images_ = std::make_unique<qt::QtImageLoader>(*http_, http_->options().replyDeadline);
}

void Assembly::assemble(const FrontEndPorts& ports)
{
    // The settings store stands for open() having run.
    if (!settings_) throw std::logic_error("the assembly is not open");
    connect();
    platform::SignInView* signIn = ports.signIn;
    if (!signIn) {
        if (!configuration_.local) throw std::logic_error("a provider's sign-in needs the front end's sign-in view");
        consent_ = std::make_unique<LocalConsent>(loop_, *configuration_.local);
        signIn = consent_.get();
    }
    platform_ = std::make_unique<platform::Platform>(
        platform::Platform{loop_, ports.screen, ports.effects, *settings_, ports.secrets ? *ports.secrets : *keychain_,
                           ports.http ? *ports.http : *http_, *images_, *signIn, ports.gallery, ports.shareSheet,
                           ports.rating, ports.browser, random_, ports.runs, *refreshLock_});
}

void Assembly::start(const core::AppConfig& config, std::function<void(const std::string& problem)> onArtProblem,
                     std::function<void(app::App&)> built, std::function<void()> started)
{
    if (!platform_) throw std::logic_error("the assembly has no platform");
    // The event uses `this`, so the assembly must still exist when the loop runs it. `mutable`
    // lets the callbacks be moved out of the lambda.
    loop_.post([this, config, onArtProblem = std::move(onArtProblem), built = std::move(built),
                started = std::move(started)]() mutable {
        // The art is decoded when a collage is composed, or ahead when the front end knows the
        // style (prefetchArt): the chosen style's two pictures, not the whole catalogue. A build
        // without its art still makes a collage.
        art_ = std::make_unique<ArtPrefetcher>(std::move(onArtProblem));
        compositor_ = std::make_shared<collage::Compositor>(art_->source());
        compositor_->setCanvasMemory(&canvasMemory());
        app_ = std::make_unique<app::App>(*platform_, config, compositor_);
        if (built) built(*app_);
        postStartUpStages(loop_, *app_, std::move(started));
    });
}

void Assembly::prepareCollage(const platform::CollagePlan& plan)
{
    prefetchArt(plan.style, plan.listSize, plan.scale);
    const collage::CanvasSize size = collage::canvasSize(plan.style, plan.layout, plan.listSize, plan.scale);
    // The byte count must match what the canvas will ask for: CanvasMemory hands a reservation
    // over only if both round to the same number of pages. Widening before multiplying keeps a
    // large canvas from overflowing int.
    canvasMemory().reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
                           sizeof(collage::Pixel));
}

void Assembly::settled()
{
    // Null until the event posted by start() has run.
    if (art_) art_->dropUnclaimed();
    canvasMemory().release();
}

void Assembly::endApp()
{
    app_.reset();
}

}  // namespace vantor::launch
