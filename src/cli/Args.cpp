#include "cli/Args.h"

#include "cli/CollageFile.h"
#include "core/HiddenPeople.h"

#include <charconv>
#include <initializer_list>

namespace vantor::cli {

namespace {

std::optional<int> parseNumber(const std::string& text, std::initializer_list<int> allowed)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    for (int a : allowed)
        if (a == value) return value;
    return std::nullopt;
}

std::optional<int> parseRange(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

const char* usage()
{
    return "usage: vantor render [--list 10|25|50|100] [--style 1-11] [--layout 1-4] [--out FILE]\n"
           "                     [--share 1|2|3 [--share-out FILE]] [--config FILE]\n"
           "       vantor login  [--config FILE]\n"
           "       vantor logout [--config FILE]\n"
           "       vantor hide ID... [--config FILE]\n"
           "       vantor unhide ID... | --all [--config FILE]\n"
           "       vantor hidden [--config FILE]\n"
           "       vantor [--config FILE]   (no command: opens the app's screen)\n"
           "Every command takes --help for its own usage.\n";
}

const char* usage(Args::Command command)
{
    switch (command) {
    case Args::Command::Render:
        return "usage: vantor render [--list 10|25|50|100] [--style 1-11] [--layout 1-4] [--out FILE]\n"
               "                     [--share 1|2|3 [--share-out FILE]] [--config FILE]\n"
               "\n"
               "Signs in (or refreshes the kept sign-in), downloads the photos of the people Google+ ranks\n"
               "best and writes their collage, 411 pixels wide.\n"
               "\n"
               "  --list N          the Top N: 10, 25, 50 or 100 (default 100)\n"
               "  --style N         the look, 1 to 11 (default: the last run's, 1 at first):\n"
               "                       1 banner, white         7 sketch, grey\n"
               "                       2 banner, black         8 outline drawing\n"
               "                       3 photos only, white    9 wanted poster\n"
               "                       4 photos only, black   10 keep-calm poster\n"
               "                       5 thin strips, white   11 warm tint, photos only\n"
               "                       6 thin strips, black\n"
               "  --layout N        the arrangement, 1 to 4 (default: the last run's, 1 at first):\n"
               "                       1 tall       one large photo, then rows of smaller ones\n"
               "                       2 showcase   four large photos, then rows of smaller ones\n"
               "                       3 small      every photo small, ten to a row\n"
               "                       4 big        every photo of a middle size, five to a row\n"
               "  --out FILE        the collage (default collage.png): PNG for .png or no extension,\n"
               "                    JPEG for .jpg or .jpeg; - writes the PNG to standard output\n"
               "  --share N         also write the share text: 1 profile identifiers, 2 display names,\n"
               "                    3 no list\n"
               "  --share-out FILE  the share text goes there (default: standard output)\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n"
               "\n"
               "The style and the layout are kept for the next run, as the app keeps a user's choice.\n"
               "The people hidden with `vantor hide` (or on the app's screen) are left out; the next\n"
               "person takes each one's place.\n";
    case Args::Command::Login:
        return "usage: vantor login [--config FILE]\n"
               "\n"
               "Signs in anew and keeps the sign-in in the keychain; downloads and composes nothing.\n"
               "With a provider of its own the sign-in address goes to standard error and the code the\n"
               "page shows is read from standard input.\n"
               "\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n";
    case Args::Command::Logout:
        return "usage: vantor logout [--config FILE]\n"
               "\n"
               "Signs out: the kept sign-in is removed from the keychain.\n"
               "\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n";
    case Args::Command::Hide:
        return "usage: vantor hide ID... [--config FILE]\n"
               "\n"
               "Leaves the people of these profile identifiers out of every collage of this account\n"
               "(the provider and client of the configuration); the next person takes each place.\n"
               "`vantor render --share 1` lists the identifiers. Kept in the settings, as the app's\n"
               "screen keeps the people hidden there.\n"
               "\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n";
    case Args::Command::Unhide:
        return "usage: vantor unhide ID... [--config FILE]\n"
               "       vantor unhide --all [--config FILE]\n"
               "\n"
               "Shows the people of these profile identifiers in the collages again, or everyone hidden.\n"
               "\n"
               "  --all             every hidden person of this account\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n";
    case Args::Command::Hidden:
        return "usage: vantor hidden [--config FILE]\n"
               "\n"
               "Lists the hidden people of this account, one a line: the profile identifier, a tab and\n"
               "the display name (empty until a collage has seen the person).\n"
               "\n"
               "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
               "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
               "  -h, --help        show this and do nothing else\n";
    }
    return usage();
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
    else if (command == "hide")
        args.command = Args::Command::Hide;
    else if (command == "unhide")
        args.command = Args::Command::Unhide;
    else if (command == "hidden")
        args.command = Args::Command::Hidden;
    else {
        result.error = "unknown command '" + command + "'";
        return result;
    }
    const bool render = args.command == Args::Command::Render;
    const bool takesIds = args.command == Args::Command::Hide || args.command == Args::Command::Unhide;
    bool optionsEnded = false;  // after "--" every word is an identifier

    for (std::size_t i = 1; i < argv.size(); ++i) {
        std::string option = argv[i];
        if (takesIds && (optionsEnded || !option.starts_with("-"))) {
            if (!core::isPersonId(option)) {
                result.error = "'" + option + "' is not a profile identifier";
                return result;
            }
            args.ids.push_back(option);
            continue;
        }
        if (takesIds && option == "--") {
            optionsEnded = true;
            continue;
        }
        if (args.command == Args::Command::Unhide && option == "--all") {
            args.all = true;
            continue;
        }
        if (option == "--help" || option == "-h") {
            args.help = true;
            result.args = std::move(args);
            return result;
        }
        std::optional<std::string> value;
        if (const auto eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < argv.size()) return argv[++i];
            return std::nullopt;
        };
        const bool known =
            option == "--config" || (render && (option == "--list" || option == "--style" || option == "--layout" ||
                                                option == "--out" || option == "--share" || option == "--share-out"));
        if (!known) {
            result.error = "unknown option '" + option;
            result.error += "' for " + command;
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
            if (const auto choice = chooseCollageFile(*text); !choice.file && !text->empty()) {
                result.error = choice.error;
                return result;
            }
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
    if (args.command == Args::Command::Hide && args.ids.empty()) {
        result.error = "hide needs the profile identifier of at least one person";
        return result;
    }
    if (args.command == Args::Command::Unhide && args.ids.empty() == !args.all) {
        result.error =
            args.all ? "unhide takes identifiers or --all, not both" : "unhide needs profile identifiers or --all";
        return result;
    }
    if (args.shareOut && !args.share) {
        result.error = "--share-out goes with --share";
        return result;
    }
    if (args.share && !args.shareOut && chooseCollageFile(args.out).file->toStandardOutput()) {
        result.error = "the collage and the share text cannot both go to standard output: add --share-out FILE";
        return result;
    }
    result.args = std::move(args);
    return result;
}

}  // namespace vantor::cli
