#include "cli/Args.h"

#include <charconv>
#include <initializer_list>

namespace vantor::cli {

namespace {

std::optional<int> parseNumber(const std::string& text, std::initializer_list<int> allowed)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end)
        return std::nullopt;
    for (int a : allowed)
        if (a == value)
            return value;
    return std::nullopt;
}

std::optional<int> parseRange(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

const char* usage()
{
    return "usage: vantor render [--list 10|25|50|100] [--style 1-11] [--layout 1-4] [--out FILE.png]\n"
           "                     [--share 1|2|3 [--share-out FILE]] [--config FILE]\n"
           "       vantor login  [--config FILE]\n"
           "       vantor logout [--config FILE]\n";
}

ParseResult parseArgs(const std::vector<std::string>& argv)
{
    ParseResult result;
    if (argv.empty()) {
        result.error = "a command is needed";
        return result;
    }
    Args args;
    const std::string& command = argv[0];
    if (command == "render")
        args.command = Args::Command::Render;
    else if (command == "login")
        args.command = Args::Command::Login;
    else if (command == "logout")
        args.command = Args::Command::Logout;
    else {
        result.error = "unknown command '" + command + "'";
        return result;
    }
    const bool render = args.command == Args::Command::Render;

    for (std::size_t i = 1; i < argv.size(); ++i) {
        std::string option = argv[i];
        std::optional<std::string> value;
        if (const auto eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < argv.size())
                return argv[++i];
            return std::nullopt;
        };
        const bool known = option == "--config" ||
                           (render && (option == "--list" || option == "--style" || option == "--layout" ||
                                       option == "--out" || option == "--share" || option == "--share-out"));
        if (!known) {
            result.error = "unknown option '" + option + "' for " + command;
            return result;
        }
        const auto text = takeValue();
        if (!text) {
            result.error = option + " needs a value";
            return result;
        }
        std::optional<int> number;
        if (option == "--config") {
            args.config = *text;
        } else if (option == "--out") {
            args.out = *text;
        } else if (option == "--share-out") {
            args.shareOut = *text;
        } else if (option == "--list") {
            if (!(number = parseNumber(*text, {10, 25, 50, 100}))) {
                result.error = "--list takes 10, 25, 50 or 100";
                return result;
            }
            args.list = *number;
        } else if (option == "--style") {
            if (!(args.style = parseRange(*text, 1, 11))) {
                result.error = "--style takes 1 to 11";
                return result;
            }
        } else if (option == "--layout") {
            if (!(args.layout = parseRange(*text, 1, 4))) {
                result.error = "--layout takes 1 to 4";
                return result;
            }
        } else if (option == "--share") {
            if (!(args.share = parseRange(*text, 1, 3))) {
                result.error = "--share takes 1, 2 or 3";
                return result;
            }
        }
        if ((option == "--out" || option == "--config" || option == "--share-out") && text->empty()) {
            result.error = option + " needs a file name";
            return result;
        }
    }
    if (args.shareOut && !args.share) {
        result.error = "--share-out goes with --share";
        return result;
    }
    result.args = std::move(args);
    return result;
}

}  // namespace vantor::cli
