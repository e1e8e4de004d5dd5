#pragma once
// What the user sees on standard error: the message window's messages and the
// download progress (a bar on a terminal, a plain line per tenth otherwise).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Message.h"

namespace vantor::cli {

class Terminal {
public:
    explicit Terminal(std::FILE* out);

    // Message `which`, with the texts the window shows, then what to type instead of what they
    // ask of the screen (terminalHint).
    void message(platform::Message which, std::string_view header, std::string_view text);
    // The command that runs ("render", "login", "logout"), for the hints that say to run it again.
    void setCommand(std::string command) { command_ = std::move(command); }
    // The tips page (TIPS_URL), which the welcome's hint names in the place of the 'More..' menu.
    void setTipsPage(std::string url) { tipsPage_ = std::move(url); }
    void note(std::string_view text);  // a line of the command line's own
    // `done` photos of `total` handled.
    void progress(int done, int total);
    void endProgress();

    // The last message shown, so a run's ending message is not repeated.
    bool lastMessageWas(platform::Message which) const { return last_ == which; }

private:
    std::FILE* out_;
    bool isTerminal_;
    bool barShown_ = false;
    int lastTenth_ = 0;
    int lastDone_ = 0;
    std::optional<platform::Message> last_;
    std::string command_ = "render";
    std::string tipsPage_;
};

// What to type on the command line where message `which` tells the user to do something on the
// screen (click a 'Top' button, use the 'More..' menu); `command` is the command that ran and
// `tipsPage` the tips' address (empty: none). Empty for a message that asks nothing of the
// screen. The screen's own texts are left as they are.
std::string terminalHint(platform::Message which, std::string_view command, std::string_view tipsPage = {});

}  // namespace vantor::cli
