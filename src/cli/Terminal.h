#pragma once
// What the user sees on standard error: the message window's messages and the
// download progress (a bar on a terminal, a plain line per tenth otherwise).
#include <cstdio>
#include <string>
#include <string_view>

namespace vantor::cli {

class Terminal {
public:
    explicit Terminal(std::FILE* out);

    void message(std::string_view header, std::string_view text);
    void note(std::string_view text);  // a line of the command line's own
    // `done` photos of `total` handled.
    void progress(int done, int total);
    void endProgress();

    // The last message shown, so a run's ending message is not repeated.
    bool lastMessageWas(std::string_view header, std::string_view text) const;

private:
    std::FILE* out_;
    bool isTerminal_;
    bool barShown_ = false;
    int lastTenth_ = 0;
    int lastDone_ = 0;
    std::string lastHeader_;
    std::string lastText_;
};

}  // namespace vantor::cli
