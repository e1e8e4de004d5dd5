#pragma once
// The configuration of a launch, and the embedded local service that stands in for Google when
// no configuration file exists: started in-process, it is both the app's configuration and the
// user's own consent page. The command line and the screen start the same way.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "core/AppConfig.h"
#include "launch/ConfigFile.h"
#include "platform/EventLoop.h"
#include "platform/SignInView.h"

namespace vantor::service {
class Service;
}

namespace vantor::launch {

// What a launch runs with.
struct Configuration {
    std::optional<core::AppConfig> config;  // none: `error` says why
    std::string error;
    std::shared_ptr<service::Service> local;  // the embedded service, when no file was found
    std::string storeUrl;                     // the optional STORE_URL; empty: none
    // For the user, once: the embedded service's state file could not be read and was set aside
    // (its name says so) for a fresh one. Empty: nothing to tell.
    std::string notice;
};

// The file of `commandLinePath`, VANTOR_CONFIG or the user's own file (see locateConfig); with
// none of them, the embedded service, started with its state in the user's data folder so that
// a sign-in kept in the keychain still works at the next launch. Stop `local` after the app
// that uses it is gone. With `peopleDir`, the embedded service always, serving that folder's
// people (read now: a folder that cannot be used is the error).
// A file that names no provider (only pages) runs with the embedded service too, and keeps its
// pages. A page that no file names is the one installed with the app (useInstalledPages).
Configuration loadConfiguration(const std::optional<QString>& commandLinePath,
                                const std::filesystem::path& peopleDir = {});

// The configuration of a local service the caller started (a test's, a benchmark's): its
// provider settings, with the same checks as a file, and the installed pages (embeddedConfig);
// the service is used as the embedded one is.
Configuration serviceConfiguration(std::shared_ptr<service::Service> local);

// The configuration of a running embedded service, with the pages of `file` (a configuration
// that names no provider) or, where it names none, the installed pages; never the service's own
// pages, which end with the app.
ConfigLoad embeddedConfig(const service::Service& local, const ConfigLoad* file = nullptr);

// The pages installed with the app, opened from disk, for MAKER_URL and TIPS_URL where they are
// empty (left empty when the page is not installed: the entry then opens nothing).
void useInstalledPages(core::AppConfig& config);

// The sign-in view with the embedded service: the user's own service, so it consents on the
// user's behalf without showing a page. Titles arrive later, as events.
class LocalConsent final : public platform::SignInView {
public:
    LocalConsent(platform::EventLoop& loop, service::Service& local) : loop_(loop), local_(local) {}

    void open(const platform::Viewport&, std::function<void(const std::string& title)> onTitle) override;
    void setViewport(const platform::Viewport&) override {}
    void load(const std::string& url) override;
    void dispose() override;

private:
    platform::EventLoop& loop_;
    service::Service& local_;
    std::function<void(const std::string&)> onTitle_;
    unsigned generation_ = 0;  // a title of a disposed or replaced view is dropped
};

}  // namespace vantor::launch
