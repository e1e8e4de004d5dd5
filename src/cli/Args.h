#pragma once
// The command line of `vantor`: render, login, logout and the hidden people, with their options.
#include <optional>
#include <string>
#include <vector>

namespace vantor::cli {

struct Args {
    enum class Command { Render, Login, Logout, Hide, Unhide, Hidden };
    Command command = Command::Render;
    bool help = false;                    // --help: print the command's usage and do nothing else
    int list = 100;                       // a list size of collage::kListSizes
    std::optional<int> style;             // 1..app::styleSeries().count(); absent: the stored choice
    std::optional<int> layout;            // 1..app::layoutSeries().count(); absent: the stored choice
    int scale = 1;                        // 1..collage::kMaxScale: the collage that many times its width
    std::string out = "collage.png";      // "-": standard output; the extension picks the format
    std::optional<int> share;             // 1..app::shareSeries().count()
    std::optional<std::string> shareOut;  // absent: standard output
    std::vector<std::string> ids;         // hide, unhide: the profile identifiers
    bool all = false;                     // unhide --all
    std::optional<std::string> config;    // absent: VANTOR_CONFIG, then the user's folder, then the embedded service
    std::optional<std::string> people;    // render: the embedded service serves this folder of photos
};

struct ParseResult {
    std::optional<Args> args;
    std::string error;  // set when args is absent
};

ParseResult parseArgs(const std::vector<std::string>& argv);  // without the program name

// The usage of all commands, a few lines (shown with a mistake and by `vantor --help`).
const char* usage();

// The whole usage of one command: what it does, every option, its values and defaults.
const char* usage(Args::Command command);

}  // namespace vantor::cli
