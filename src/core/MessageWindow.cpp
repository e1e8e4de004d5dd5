#include "core/MessageWindow.h"

namespace vantor::core {

void MessageWindow::show(Message message, std::string_view folder)
{
    setTexts(message, folder);
    playIn();
}

void MessageWindow::setTexts(Message message, std::string_view folder)
{
    c_.platform.screen.setText("tipHeader", messageText(message).header);
    c_.platform.screen.setText("tipText", messageBody(message, folder));
    current_ = message;
    if (message != Message::Processing) {
        // A message of its own: the progress no longer writes over its header, and a tap closes it.
        runNotice_ = false;
        offerCancel(false);
    }
}

void MessageWindow::showRunNotice()
{
    progress_.clear();
    setTexts(Message::Processing);
    runNotice_ = true;
    playIn();
    offerCancel(true);
}

void MessageWindow::setProgress(std::string header)
{
    progress_ = std::move(header);
    if (runNotice_) setHeader(progress_);
}

void MessageWindow::restoreRunNotice(bool play)
{
    setTexts(Message::Processing);
    if (!progress_.empty()) setHeader(progress_);
    runNotice_ = true;
    if (play) playIn();
    offerCancel(true);
}

bool MessageWindow::coversRunNotice() const
{
    return !runNotice_ && !c_.state.isThisEnabled && !c_.state.canClose;
}

void MessageWindow::setHeader(std::string_view header)
{
    c_.platform.screen.setText("tipHeader", header);
}

void MessageWindow::offerCancel(bool offered)
{
    c_.platform.screen.setText("tapClose", offered ? kDoubleTapToCancel : kTapToClose);
    if (offered != cancelOffered_) {
        cancelOffered_ = offered;
        c_.platform.runs.cancelOffered(offered);
    }
}

void MessageWindow::playIn()
{
    // The end of a tipOut still on its way will leave the window shown and the caption as it is:
    // the caption of the message that played out must not stay under this one.
    if (outPending_) offerCancel(false);
    inAfterOut_ = true;
    c_.platform.effects.play("tipIn");
    if (current_) c_.platform.runs.messageShown(*current_);
}

void MessageWindow::playOut()
{
    inAfterOut_ = false;
    outPending_ = true;
    c_.platform.effects.play("tipOut");
}

void MessageWindow::hideNow()
{
    c_.platform.screen.setVisible("tipWindow", false);
}

bool MessageWindow::isVisible() const
{
    return c_.platform.screen.isVisible("tipWindow");
}

void MessageWindow::tipWindow_clickHandler()
{
    if (c_.state.canClose) {
        playOut();
    } else if (coversRunNotice()) {
        restoreRunNotice(false);  // a message over the busy run's notice closes back to it
    }
}

void MessageWindow::tipIn_effectStartHandler()
{
    c_.platform.screen.setOpacity("tipWindow", 0.0);
    c_.platform.screen.setVisible("tipWindow", true);
}

void MessageWindow::tipOut_effectEndHandler()
{
    outPending_ = false;
    if (inAfterOut_) return;  // a later tipIn wins
    c_.platform.screen.setVisible("tipWindow", false);
    offerCancel(false);
}

}  // namespace vantor::core
