#pragma once
// The overlay `tipWindow` that carries all feedback: header, text, caption and its two effects.
#include <optional>
#include <string>
#include <string_view>

#include "core/Context.h"
#include "core/Messages.h"

namespace vantor::core {

// Shows, updates and closes the message window; handles its taps and effect notices.
class MessageWindow {
public:
    explicit MessageWindow(Context context) : c_(context) {}

    // Set header and text, then play tipIn. `folder`: what a message that names a folder names.
    void show(Message message, std::string_view folder = {});
    void setTexts(Message message, std::string_view folder = {});  // set header and text only
    void setHeader(std::string_view header);                       // a header of the message's own (the progress)
    // The caption: "Double Tap to Cancel" while `offered`, else "Tap to Close"; the front end is
    // told the flag (platform::RunListener::cancelOffered).
    void offerCancel(bool offered);

    // The run's own notice: "Processing.." with the caption of the cancel, played in.
    void showRunNotice();
    // The progress header of the run. Shown when the window holds the run's notice; while another
    // message is over it (a refusal, About), kept for when the notice comes back.
    void setProgress(std::string header);
    // The run's notice back in the window with its latest progress and the cancel; `play`: also
    // played in (the window was hidden by a panel).
    void restoreRunNotice(bool play);
    // The window holds a message of its own over a busy run (a tap brings the run's notice back).
    bool coversRunNotice() const;
    void playIn();
    void playOut();
    void hideNow();  // a panel opens: hidden at once, no effect, caption untouched
    bool isVisible() const;

    void tipWindow_clickHandler();
    void tipIn_effectStartHandler();
    void tipOut_effectEndHandler();

private:
    Context c_;
    // tipIn was played after the last tipOut: the window must end shown, so the end of
    // that earlier tipOut leaves it visible.
    bool inAfterOut_ = false;
    bool outPending_ = false;         // a tipOut was played and its end has not come yet
    std::optional<Message> current_;  // the message whose texts are set, told when it plays in
    bool cancelOffered_ = false;
    bool runNotice_ = false;  // the window's texts are the run's notice
    std::string progress_;    // the run's latest progress header; empty before its first photo
};

}  // namespace vantor::core
