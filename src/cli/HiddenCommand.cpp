/*
 * Edits or lists the hidden people kept in the settings, without starting the app. The
 * configuration is read first because it decides the settings key; the settings are then opened
 * and the command runs on that key's list. Ids and names go to standard output, every remark to
 * standard error, so a listing can be piped.
 */
#include "cli/HiddenCommand.h"

#include <cstdio>
#include <string>

#include "core/HiddenPeople.h"
#include "launch/ConfigFile.h"
#include "launch/Paths.h"
#include "qt/QtSettingsStore.h"

namespace vantor::cli {
namespace {

void note(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int runHiddenCommand(const Args& args)
{
    // Only the account matters here: the embedded service is not started for it.
    std::optional<QString> given;
    if (args.config) given = QString::fromStdString(*args.config);
    const launch::ConfigSource source = launch::locateConfig(given);
    // The key for the embedded service, replaced below only when the file loads and names a
    // provider.
    std::string key = "hidden";
    if (source.kind != launch::ConfigSource::Kind::Embedded) {
        const launch::ConfigLoad loaded = launch::loadConfigFile(source.path);
        if (!loaded.config) {
            note("vantor: " + loaded.error);
            return 1;
        }
        // A file of pages only keeps the embedded service as its provider, and its key.
        if (loaded.provider) key = core::hiddenPeopleKey(*loaded.config);
    }

    qt::QtSettingsStore settings(launch::settingsFilePath());
    if (!settings.problem().empty()) {
        std::string text = "vantor: the settings file could not be used (" + settings.problem() + ")";
        if (!settings.keptAsidePath().isEmpty()) text += "; it is kept as " + settings.keptAsidePath().toStdString();
        note(text);
        // Listing goes on even with unusable settings. Hide and unhide go on only if the old file
        // was kept aside; otherwise they stop before changing anything.
        if (args.command != Args::Command::Hidden && settings.keptAsidePath().isEmpty()) return 1;
    }
    core::HiddenPeople hidden(settings, key);

    int code = 0;
    switch (args.command) {
    case Args::Command::Hide:
        // Hiding someone twice is only remarked on and leaves the exit code at 0, unlike unhiding
        // someone who is not hidden.
        for (const std::string& id : args.ids) {
            if (!hidden.hide(id, {})) note("vantor: " + id + " was hidden already");
        }
        break;
    case Args::Command::Unhide:
        if (args.all) {
            const std::size_t count = hidden.unhideAll();
            note(count == 0 ? "No one was hidden." : "Shown again: " + std::to_string(count));
        }
        // An unknown id does not stop the rest: with a hidden and b not, `unhide a b` shows a
        // again, notes b and ends with 1.
        for (const std::string& id : args.ids) {
            if (!hidden.unhide(id)) {
                note("vantor: " + id + " is not hidden");
                code = 1;
            }
        }
        break;
    case Args::Command::Hidden:
        for (const core::HiddenPerson& person : hidden.people())
            std::printf("%s\t%s\n", person.id.c_str(), person.name.c_str());
        if (hidden.people().empty()) note("No one is hidden.");
        // Buffered output can fail as late as the flush, on a full disk for example, so both
        // checks are needed before reporting success. Nothing was changed, so the saved() check
        // below is skipped.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    default: return 2;
    }
    // Asked once after all the ids; a failed write gives 1 whatever the loops above decided.
    if (!hidden.saved()) {
        note("vantor: the settings file could not be written: " + settings.filePath().toStdString());
        return 1;
    }
    return code;
}

}  // namespace vantor::cli
