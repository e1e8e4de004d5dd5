#include "cli/Terminal.h"

#include <unistd.h>

#include <algorithm>

#include "core/Messages.h"

namespace vantor::cli {

Terminal::Terminal(std::FILE* out) : out_(out), isTerminal_(::isatty(::fileno(out)) == 1) {}

void Terminal::message(platform::Message which, std::string_view header, std::string_view text)
{
    endProgress();
    std::fprintf(out_, "%.*s\n", static_cast<int>(header.size()), header.data());
    if (!text.empty()) std::fprintf(out_, "  %.*s\n", static_cast<int>(text.size()), text.data());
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
