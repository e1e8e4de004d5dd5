/*
 * Turns the words of a command line into an Args or one error message, and builds the help texts.
 * The first word picks the command, a loop then reads identifiers and options in order, and the
 * checks across options run once everything is read. The first mistake ends the parse. The numbers
 * in the help, the numbers in the errors and the accepted bounds come from the same list sizes and
 * app series, so a longer series shows up in all three. Help texts are returned as pointers that
 * stay valid until the program exits.
 */
#include "cli/Args.h"

#include "cli/CollageFile.h"
#include "core/HiddenPeople.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "app/Choices.h"
#include "collage/Layouts.h"

namespace vantor::cli {

namespace {

// Accepts the text only as a whole: from_chars stops at the first character that is no digit, so
// "12x" leaves ptr before end and is refused. Empty text, a leading space or plus sign, and a
// number too large for int are refused as well. Both bounds are inclusive.
std::optional<int> parseNumber(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// "10, 25, 50 or 100"
std::string oneOf(const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before each value but the first, so a single value stands alone. With
        // four values, i = 3 is the last and gets " or ", while i = 1 and 2 get commas.
        if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
        out += values[i];
    }
    return out;
}

std::vector<std::string> listSizes()
{
    std::vector<std::string> out;
    out.reserve(collage::kListSizes.size());
    for (const int size : collage::kListSizes) out.push_back(std::to_string(size));
    return out;
}

// Spells out the choices 1 to count, for series short enough to list through oneOf; rangeOf gives
// just the two ends.
std::vector<std::string> numbers(const app::Series& series)
{
    std::vector<std::string> out;
    for (int n = 1; n <= series.count(); ++n) out.push_back(std::to_string(n));
    return out;
}

std::string rangeOf(const app::Series& series)
{
    return "1 to " + std::to_string(series.count());
}

constexpr std::string_view kIndent = "                      ";  // under the options' explanations

// Pads a one-digit number with a space so that the words of entries 1 to 99 start in the same
// column: 7 gives " 7 ", 12 gives "12 ".
std::string numbered(int n, std::string_view words)
{
    std::string out = n < 10 ? " " : "";
    return out + std::to_string(n) + " " + std::string(words);
}

// The styles in two columns, the first half on the left.
std::string styleLines()
{
    const app::Series& styles = app::styleSeries();
    // Rounded up, so an odd count leaves the gap at the bottom right. Seven styles make four rows:
    // 1 to 4 on the left, 5 to 7 on the right, and row 4 has no partner because 4 + 4 is past 7.
    const int rows = (styles.count() + 1) / 2;
    std::string out;
    for (int row = 1; row <= rows; ++row) {
        std::string line = std::string(kIndent) + numbered(row, styles.summaries[static_cast<std::size_t>(row - 1)]);
        if (const int right = row + rows; right <= styles.count()) {
            // The right column starts 24 characters after the indent. A left entry of 24 or more
            // pushes it along and still gets one space, since the maximum is at least the line's
            // size plus one and resize therefore cannot cut text off.
            line.resize(std::max(line.size() + 1, kIndent.size() + 24), ' ');
            line += numbered(right, styles.summaries[static_cast<std::size_t>(right - 1)]);
        }
        out += line + "\n";
    }
    return out;
}

// The layouts, one a line: the number, its name and what it looks like.
std::string layoutLines()
{
    const app::Series& layouts = app::layoutSeries();
    std::string out;
    for (int n = 1; n <= layouts.count(); ++n) {
        std::string name(layouts.captions[static_cast<std::size_t>(n - 1)]);
        // tolower is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast to unsigned char first.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Pads the name to 11 characters so that the descriptions line up. A name of 11 or more
        // still gets one space after it.
        name.resize(std::max<std::size_t>(name.size() + 1, 11), ' ');
        out += std::string(kIndent) +
               numbered(n, name + std::string(layouts.summaries[static_cast<std::size_t>(n - 1)])) + "\n";
    }
    return out;
}

// `lead` and then the share formats, wrapped under the options' explanations.
std::string shareLines(const std::string& lead)
{
    constexpr std::size_t kWidth = 90;
    const app::Series& formats = app::shareSeries();
    std::string out, line = lead;
    for (int n = 1; n <= formats.count(); ++n) {
        // The comma is part of the item, so it counts towards the width and cannot start a line by
        // itself.
        const std::string item = std::to_string(n) + " " +
                                 std::string(formats.summaries[static_cast<std::size_t>(n - 1)]) +
                                 (n < formats.count() ? "," : "");
        // The 1 is the space that would join the item to the line. A line of 80 takes an item of
        // 9, which makes exactly 90, but an item of 10 moves to the next line. An item is not
        // split, however long it is.
        if (line.size() + 1 + item.size() > kWidth) {
            out += line + "\n";
            // Two characters less than kIndent, since wrapped items continue the explanation
            // itself and are not entries listed beneath it.
            line = std::string(kIndent.substr(2)) + item;
        } else {
            line += " " + item;
        }
    }
    return out + line + "\n";
}

// Shared by render, login and logout. The texts for hide, unhide and hidden carry the same wording
// inside their literals, so a change here has to be made there too. Being a std::string at
// namespace scope, it is built at program start, so usage(command) must not be called from another
// file's static initialiser.
const std::string kConfigHelp =
    "  --config FILE     the provider's settings (default: $VANTOR_CONFIG, then\n"
    "                    ~/.config/vantor/vantor.conf; with neither, the built-in local service)\n"
    "  -h, --help        show this and do nothing else\n";

}  // namespace

const char* usage()
{
    return "usage: vantor render [--list N] [--style N] [--layout N] [--scale N] [--out FILE]\n"
           "                     [--share N [--share-out FILE]] [--people DIR | --config FILE]\n"
           "       vantor login  [--config FILE]\n"
           "       vantor logout [--config FILE]\n"
           "       vantor hide ID... [--config FILE]\n"
           "       vantor unhide ID... | --all [--config FILE]\n"
           "       vantor hidden [--config FILE]\n"
           "       vantor [--people DIR | --config FILE]   (no command: opens the app's screen)\n"
           "Every command takes --help for its own usage.\n";
}

const char* usage(Args::Command command)
{
    // Static because the caller gets c_str(): a local string would be gone on return. The three
    // strings are built together on the first call, whichever command is asked for, and stay
    // unchanged afterwards.
    static const std::string render =
        std::string("usage: vantor render [--list N] [--style N] [--layout N] [--scale N] [--out FILE]\n"
                    "                     [--share N [--share-out FILE]] [--people DIR | --config FILE]\n"
                    "\n"
                    "Signs in (or refreshes the kept sign-in), downloads the photos of the people Google+ ranks\n"
                    "best and writes their collage, ") +
        std::to_string(collage::kCanvasWidth) +
        " pixels wide (times the scale).\n"
        "\n"
        "  --list N          the Top N: " +
        oneOf(listSizes()) + " (default " + std::to_string(collage::kListSizes.back()) +
        ")\n"
        "  --style N         the look, " +
        rangeOf(app::styleSeries()) + " (default: the last run's, 1 at first):\n" + styleLines() +
        "  --layout N        the arrangement, " + rangeOf(app::layoutSeries()) +
        " (default: the last run's, 1 at first):\n" + layoutLines() + "  --scale N         " +
        oneOf(numbers(app::scaleSeries())) + " (default 1): the collage " + std::to_string(collage::kCanvasWidth) +
        " x N pixels wide, every\n"
        "                    tile N times its side, the photos asked at those sizes\n"
        "  --out FILE        the collage (default collage.png): PNG for .png or no extension,\n"
        "                    JPEG for .jpg or .jpeg; - writes the PNG to standard output\n" +
        shareLines("  --share N         also write the share text:") +
        "  --share-out FILE  the share text goes there (default, or -: standard output)\n"
        "  --people DIR      your own people: one per JPEG or PNG photo in DIR, named and ordered\n"
        "                    by a people.json or people.csv there (else by file name), served by\n"
        "                    the built-in local service, which signs you in by itself; each\n"
        "                    photo is cropped on its face\n" +
        kConfigHelp +
        "\n"
        "The style and the layout are kept for the next run, as the app keeps a user's choice.\n"
        "The people hidden with `vantor hide` (or on the app's screen) are left out; the next\n"
        "person takes each one's place.\n";
    static const std::string login =
        "usage: vantor login [--config FILE]\n"
        "\n"
        "Signs in anew and keeps the sign-in in the keychain; downloads and composes nothing.\n"
        "With a provider of its own the sign-in address goes to standard error and the code the\n"
        "page shows is read from standard input.\n"
        "\n" +
        kConfigHelp;
    static const std::string logout = "usage: vantor logout [--config FILE]\n"
                                      "\n"
                                      "Signs out: the kept sign-in is removed from the keychain.\n"
                                      "\n" +
                                      kConfigHelp;
    // Without a default label, compilers can warn when a new command has no case here. The last
    // three commands return literals, which need no static string to stay alive.
    switch (command) {
    case Args::Command::Render: return render.c_str();
    case Args::Command::Login: return login.c_str();
    case Args::Command::Logout: return logout.c_str();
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
    // Reached only by a value that is none of the enumerators.
    return usage();
}

// Sets result.args in two places, at --help and at the very end; the other returns carry an error
// and drop what was collected so far. A repeated option overwrites its earlier value, while
// identifiers add up, duplicates included.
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
        // Tested before the options, so that after "--" even a word such as "--all" or "--help" is
        // checked as an identifier. Before it, a word starting with a dash is read as an option.
        // Identifiers and options may be mixed: in `hide A --config F B`, F is taken as the
        // option's value and B is the second identifier.
        if (takesIds && (optionsEnded || !option.starts_with("-"))) {
            if (!core::isPersonId(option)) {
                result.error = "'" + option + "' is not a profile identifier";
                return result;
            }
            args.ids.push_back(option);
            continue;
        }
        // Has this meaning for hide and unhide alone; with the other commands "--" ends up as an
        // unknown option.
        if (takesIds && option == "--") {
            optionsEnded = true;
            continue;
        }
        // A bare flag, matched as a whole word: `--all=x` gets past this test and is refused below
        // as unknown.
        if (args.command == Args::Command::Unhide && option == "--all") {
            args.all = true;
            continue;
        }
        // Returns before the checks at the end, so `hide --help` works without an identifier. The
        // words after it are not looked at, but a mistake before it is still reported.
        if (option == "--help" || option == "-h") {
            args.help = true;
            result.args = std::move(args);
            return result;
        }
        std::optional<std::string> value;
        // Splits at the first equals sign, so `--out=a=b.png` gives the value "a=b.png". `--out=`
        // gives an empty value, which differs from none and does not reach for the next word. The
        // value is copied before resize cuts it off the name.
        if (const auto eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        // Moves i past the word it takes, so it must run once per option, and only after the
        // option is known to take a value. The next word is taken whatever it looks like: `--out
        // -` relies on that, and `--config --help` means a file called "--help".
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < argv.size()) return argv[++i];
            return std::nullopt;
        };
        // Every command takes --config; the others belong to render. Whatever passes here has a
        // branch in the chain below, so a new option needs adding in both places.
        const bool known =
            option == "--config" ||
            (render && (option == "--list" || option == "--style" || option == "--layout" || option == "--scale" ||
                        option == "--out" || option == "--share" || option == "--share-out" || option == "--people"));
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
        if (option == "--config") {
            args.config = *text;
        } else if (option == "--out") {
            // Refuses an extension that has no format during parsing. The choice itself is dropped
            // and args.out keeps the text, but the check guarantees that the same call near the
            // end yields a file.
            if (const auto choice = chooseCollageFile(*text); !choice.file && !text->empty()) {
                result.error = choice.error;
                return result;
            }
            args.out = *text;
        } else if (option == "--share-out") {
            args.shareOut = *text;
        } else if (option == "--people") {
            if (text->empty()) {
                result.error = "--people needs a folder";
                return result;
            }
            args.people = *text;
        } else if (option == "--list") {
            // The range relies on kListSizes being in ascending order. Being in range is not
            // enough: with the sizes 10, 25, 50 and 100, the number 30 parses and is then refused
            // by listSizeIndex.
            const auto size = parseNumber(*text, collage::kListSizes.front(), collage::kListSizes.back());
            if (!size || collage::listSizeIndex(*size) < 0) {
                result.error = "--list takes " + oneOf(listSizes());
                return result;
            }
            args.list = *size;
        } else if (option == "--style") {
            // Assigns and tests in one step; the test asks whether a number is present, not
            // whether it is nonzero. The empty optional left by a refusal goes no further, because
            // args is dropped with the error.
            if (!(args.style = parseNumber(*text, 1, app::styleSeries().count()))) {
                result.error = "--style takes " + rangeOf(app::styleSeries());
                return result;
            }
        } else if (option == "--layout") {
            if (!(args.layout = parseNumber(*text, 1, app::layoutSeries().count()))) {
                result.error = "--layout takes " + rangeOf(app::layoutSeries());
                return result;
            }
        } else if (option == "--scale") {
            // args.scale is a plain int with a default, so the result goes through a local
            // optional first.
            const auto scale = parseNumber(*text, 1, app::scaleSeries().count());
            if (!scale) {
                result.error = "--scale takes " + oneOf(numbers(app::scaleSeries()));
                return result;
            }
            args.scale = *scale;
        } else if (option == "--share") {
            if (!(args.share = parseNumber(*text, 1, app::shareSeries().count()))) {
                result.error = "--share takes " + oneOf(numbers(app::shareSeries()));
                return result;
            }
        }
        // An empty path is how CollageFile marks standard output, so an empty --out must stop here
        // or `--out=` would silently mean the same as `--out -`.
        if ((option == "--out" || option == "--config" || option == "--share-out") && text->empty()) {
            result.error = option + " needs a file name";
            return result;
        }
    }
    if (args.command == Args::Command::Hide && args.ids.empty()) {
        result.error = "hide needs the profile identifier of at least one person";
        return result;
    }
    // The two sides are equal in exactly the two wrong cases: neither identifiers nor --all (true
    // == true), or both of them (false == false). args.all then tells which message fits.
    if (args.command == Args::Command::Unhide && args.ids.empty() == !args.all) {
        result.error =
            args.all ? "unhide takes identifiers or --all, not both" : "unhide needs profile identifiers or --all";
        return result;
    }
    if (args.people && args.config) {
        result.error = "--people is served by the built-in local service, so it goes without --config";
        return result;
    }
    // Has to come before the reset below, which turns `--share-out -` into an absent value; after
    // it, that option without --share would go unnoticed.
    if (args.shareOut && !args.share) {
        result.error = "--share-out goes with --share";
        return result;
    }
    // `--share-out -` (or /dev/stdout) is standard output, as it is for --out.
    if (args.shareOut && namesStandardOutput(*args.shareOut)) args.shareOut.reset();
    // Here an absent shareOut means standard output, however it was written, so `--out - --share 1
    // --share-out -` is refused too. The file can be dereferenced because args.out is either the
    // default collage.png or a value that passed the check in the loop.
    if (args.share && !args.shareOut && chooseCollageFile(args.out).file->toStandardOutput()) {
        result.error = "the collage and the share text cannot both go to standard output: add --share-out FILE";
        return result;
    }
    result.args = std::move(args);
    return result;
}

}  // namespace vantor::cli
