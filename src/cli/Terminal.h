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

    // Message `which`, with the texts the window shows.
    void message(platform::Message which, std::string_view header, std::string_view text);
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
};

}  // namespace vantor::cli
