#include "cli/Terminal.h"

#include <unistd.h>

#include <algorithm>

#include "collage/Layouts.h"
#include "core/Messages.h"

namespace vantor::cli {

Terminal::Terminal(std::FILE* out) : out_(out), isTerminal_(::isatty(::fileno(out)) == 1) {}

namespace {

// The hints' lead-in, and the list entries' sizes as the command line takes them.
constexpr std::string_view kOnTheCommandLine = "On the command line: ";

std::string listSizes()
{
    std::string out;
    for (std::size_t i = 0; i < collage::kListSizes.size(); ++i) {
        if (i > 0) out += i + 1 == collage::kListSizes.size() ? " or " : ", ";
        out += std::to_string(collage::kListSizes[i]);
    }
    return out;
}

}  // namespace

// The table: one entry per message, so a message added without a decision here does not build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
std::string terminalHint(platform::Message which, std::string_view command, std::string_view tipsPage)
{
    using platform::Message;
    const std::string again = "run the same `vantor " + std::string(command) + "` again.";
    std::string hint;
    switch (which) {
    case Message::Welcome:  // "Click any list at the top of the screen", "the 'More..' menu"
        hint = "`vantor render --list N` makes the collage of your Top N (" + listSizes() +
               "); `vantor --help` lists the rest.";
        if (!tipsPage.empty()) hint += " The tips: " + std::string(tipsPage);
        break;
    case Message::NoFollowers:  // "sign out of Google from the 'More..' list and try again"
        hint = "run `vantor logout`, then `vantor " + std::string(command) + "` again.";
        break;
    case Message::SignedOut:  // "Click any of the 'Top' buttons to sign in again!"
        hint = "`vantor login` (or the next `vantor render`) signs in again.";
        break;
    case Message::NothingToSave:  // "Click one of the options at the top and wait ..."
    case Message::NothingToShare:
        hint = "`vantor render` writes the collage, and with `--share N` its share text.";
        break;
    case Message::PeopleRefused:  // "... sign out of Google from the 'More..' list and sign in again"
        hint = again.substr(0, again.size() - 1) + "; if this keeps happening, `vantor logout`, then `vantor login`.";
        break;
    case Message::NetworkFailure:  // "click any of the 'Top' buttons to try again"
    case Message::ServerTrouble:
    case Message::SecurityFailure:
    case Message::SignInDenied:
    case Message::SignInFailed:
    case Message::SignInExpired:
    case Message::BadReply: hint = again; break;
    case Message::Processing:
    case Message::AlreadySignedOut:
    case Message::About:
    case Message::PhotoSaved:
    case Message::PhotoNotSaved:
    case Message::PhotoNotSavedDiskFull:
    case Message::SignInNotSaved: return {};
    }
    return std::string(kOnTheCommandLine) + hint;
}
#pragma GCC diagnostic pop

void Terminal::message(platform::Message which, std::string_view header, std::string_view text)
{
    endProgress();
    std::fprintf(out_, "%.*s\n", static_cast<int>(header.size()), header.data());
    if (!text.empty()) std::fprintf(out_, "  %.*s\n", static_cast<int>(text.size()), text.data());
    if (const std::string hint = terminalHint(which, command_, tipsPage_); !hint.empty())
        std::fprintf(out_, "  %s\n", hint.c_str());
    std::fflush(out_);
    last_ = which;
}

void Terminal::note(std::string_view text)
{
    endProgress();
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

void Terminal::progress(int done, int total)
{
    if (total <= 0) return;
    done = std::clamp(done, 0, total);
    if (done < lastDone_)  // a new download (a layout restart) counts from the start
        lastTenth_ = 0;
    lastDone_ = done;
    if (isTerminal_) {
        constexpr int width = 30;
        const int filled = done * width / total;
        std::fprintf(out_, "\rPhotos [%.*s%*s] %3d/%d", filled, "##############################", width - filled, "",
                     done, total);
        std::fflush(out_);
        barShown_ = true;
        return;
    }
    // A line for each tenth reached, saying what has been handled: "Photos: 30% (30/100)".
    const int tenth = done * 10 / total;
    if (tenth > lastTenth_) {
        lastTenth_ = tenth;
        std::fprintf(out_, "Photos: %d%% (%d/%d)\n", core::progressPercent(done, total), done, total);
        std::fflush(out_);
    }
}

void Terminal::endProgress()
{
    if (barShown_) {
        std::fputc('\n', out_);
        barShown_ = false;
    }
}

}  // namespace vantor::cli
