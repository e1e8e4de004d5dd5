/*
 * Decides whether the command line asks for the graphical screen and, if so, turns this process
 * into that program. A display is checked for first, then the program is located and executed with
 * the same words. On success nothing after the exec runs, so each return from openScreen is a
 * failure with its reason printed.
 */
#include "cli/OpenScreen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "launch/Installation.h"

namespace vantor::cli {

bool asksForScreen(const std::vector<std::string>& words)
{
    const auto joined = [](const std::string& word, std::string_view option) {
        // The length test comes first: it keeps the index in range and demands a value after the
        // equals sign. "--config=" has 9 characters, not more than 8 + 1, and is refused;
        // "--config=a" has 10 and passes.
        return word.size() > option.size() + 1 && word.starts_with(option) && word[option.size()] == '=';
    };
    // The two-word form does not look at its second word. A lone "--config" matches neither form,
    // and neither does any further word.
    return words.empty() || (words.size() == 2 && (words[0] == "--config" || words[0] == "--people")) ||
           (words.size() == 1 && (joined(words[0], "--config") || joined(words[0], "--people")));
}

namespace {

bool hasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset.
        if (value && *value) return true;
    }
    // A platform chosen on purpose (offscreen, vnc, ...) is the user's to choose.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform;
}

}  // namespace

int openScreen(const std::vector<std::string>& words)
{
    if (!hasDisplay()) {
        std::fputs("vantor: there is no display to open the screen on (DISPLAY and WAYLAND_DISPLAY are unset);\n"
                   "        `vantor render` makes a collage without one (see `vantor --help`)\n",
                   stderr);
        // No display gives 2; a screen that is missing or will not start gives 1.
        return 2;
    }
#ifdef VANTOR_SCREEN_BUILT
    const std::filesystem::path built(VANTOR_SCREEN_BUILT);
#else
    const std::filesystem::path built;
#endif
    // Installed: libexec/vantor/vantor-screen under our prefix; in the build tree: the built one.
    if (const auto candidate = launch::helperProgram("vantor-screen", built);
        !candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) {
        // The program's own path goes first, as argv[0] by convention, then the words unchanged.
        std::vector<std::string> args{candidate.string()};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        // These pointers lead into the strings of args, so args must not change from here until
        // the exec.
        for (auto& arg : args) argv.push_back(arg.data());
        // execv finds the end of the list by this null. For "--config f" the array holds four
        // entries: path, "--config", "f" and null.
        argv.push_back(nullptr);
        ::execv(candidate.c_str(), argv.data());
        // Reached only when execv failed, since a successful one does not return; errno still
        // holds its reason.
        std::fprintf(stderr, "vantor: could not start %s: %s\n", candidate.c_str(), std::strerror(errno));
        return 1;
    }
    std::fputs("vantor: the screen (vantor-screen) is not built, or not installed with vantor;\n"
               "        build it with `bash scripts/run.sh` where a display is available (or\n"
               "        `cmake --build build-release --target vantor-screen`);\n"
               "        `vantor render` makes a collage without it\n",
               stderr);
    return 1;
}

}  // namespace vantor::cli
