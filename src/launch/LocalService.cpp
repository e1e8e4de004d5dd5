#include "launch/LocalService.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <filesystem>

#include <vantor/service/Service.h>

#include "launch/ConfigFile.h"
#include "launch/Installation.h"

namespace vantor::launch {

namespace {

// Beside the file: "<name>.unreadable-<UTC date and time>", with "-2", "-3"... for a name taken.
std::filesystem::path setAsideName(const std::filesystem::path& file)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const std::string base = file.filename().string() + ".unreadable-" + stamp.toStdString();
    std::filesystem::path name = file.parent_path() / base;
    std::error_code ec;
    for (int n = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++n)
        name = file.parent_path() / (base + "-" + std::to_string(n));
    return name;
}

}  // namespace

ConfigLoad embeddedConfig(const service::Service& local, const ConfigLoad* file)
{
    ConfigLoad load = configFromPairs(local.appConfig());
    if (!load.config) return load;
    // The service's own pages go with it when the app ends: the file's pages, or the installed ones.
    load.config->MAKER_URL = file && file->config ? file->config->MAKER_URL : std::string();
    load.config->TIPS_URL = file && file->config ? file->config->TIPS_URL : std::string();
    if (file) load.storeUrl = file->storeUrl;
    useInstalledPages(*load.config);
    // The embedded service's address changes every launch; its sign-in keeps one entry.
    load.config->signInEntry = std::string(core::kDefaultSignInEntry);
    return load;
}

void useInstalledPages(core::AppConfig& config)
{
    if (config.MAKER_URL.empty()) config.MAKER_URL = installedPage(kMakerPage);
    if (config.TIPS_URL.empty()) config.TIPS_URL = installedPage(kTipsPage);
}

Configuration loadConfiguration(const std::optional<QString>& commandLinePath, const std::filesystem::path& peopleDir)
{
    Configuration result;
    // A folder of people is always served by the embedded service.
    const ConfigSource source = peopleDir.empty() ? locateConfig(commandLinePath) : ConfigSource{};
    ConfigLoad fromFile;
    if (source.kind != ConfigSource::Kind::Embedded) {
        fromFile = loadConfigFile(source.path);
        if (!fromFile.config) {
            result.error = fromFile.error;
            return result;
        }
        if (fromFile.provider) {
            result.config = std::move(fromFile.config);
            result.storeUrl = std::move(fromFile.storeUrl);
            useInstalledPages(*result.config);
            return result;
        }
        // A file of pages only: the embedded service is the provider.
    }
    service::Options options;
    options.peopleDir = peopleDir;
    // A photo of the folder that is skipped (unreadable, not a picture, a link out) is told.
    if (!peopleDir.empty()) {
        options.log = [](const std::string& line) {
            if (line.rfind("warning: ", 0) == 0) std::fprintf(stderr, "vantor: %s\n", line.c_str() + 9);
        };
    }
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vantor");
    QDir().mkpath(data);
    // The service keeps its refresh tokens here, so the keychain's token still works next launch.
    options.stateFile = std::filesystem::path(data.toStdString()) / "local-service-state.json";
    auto local = std::make_shared<service::Service>(options);
    try {
        try {
            local->start();
        } catch (const service::UnreadableStateFile&) {
            // Its sign-ins are lost either way; kept for a look under a name that says so, and
            // the service starts afresh. The user is told by the process that moved it.
            const std::filesystem::path aside = setAsideName(options.stateFile);
            std::error_code moved;
            std::filesystem::rename(options.stateFile, aside, moved);
            if (!moved) {
                result.notice = "the local service's saved sign-ins (" + options.stateFile.string() +
                                ") could not be read; the file is kept as " + aside.string() +
                                " and the service starts afresh: the next run signs in again";
            } else if (moved != std::errc::no_such_file_or_directory) {
                throw;  // neither readable nor movable: the user must see to it
            }
            local = std::make_shared<service::Service>(options);
            local->start();
        }
    } catch (const std::exception& e) {
        result.error = peopleDir.empty() ? std::string("the local service could not start: ") + e.what()
                                         : std::string("the people folder cannot be used: ") + e.what();
        return result;
    }
    result.local = local;
    ConfigLoad loaded = embeddedConfig(*local, fromFile.config ? &fromFile : nullptr);
    if (!loaded.config) {
        result.error = loaded.error;
        return result;
    }
    result.config = std::move(loaded.config);
    result.storeUrl = std::move(loaded.storeUrl);
    return result;
}

Configuration serviceConfiguration(std::shared_ptr<service::Service> local)
{
    Configuration result;
    ConfigLoad own = embeddedConfig(*local);
    result.config = std::move(own.config);
    result.error = std::move(own.error);
    result.local = std::move(local);
    return result;
}

void LocalConsent::open(const platform::Viewport&, std::function<void(const std::string& title)> onTitle)
{
    // Raises the generation and clears the old callback, so a title queued for the previous view
    // cannot reach the new one.
    dispose();
    onTitle_ = std::move(onTitle);
}

void LocalConsent::load(const std::string& url)
{
    // The consent call runs right here, while the captures are built; only the delivery of its
    // title waits for the loop.
    loop_.post([this, generation = generation_, title = local_.consent(url, true)] {
        if (generation == generation_ && onTitle_) onTitle_(title);
    });
}

void LocalConsent::dispose()
{
    ++generation_;
    onTitle_ = nullptr;
}

}  // namespace vantor::launch
