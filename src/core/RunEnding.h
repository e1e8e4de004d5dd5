#pragma once
// The ways a run ends without a collage: the user's cancel, a failure on the way, and the
// reset that a sign-out shares with them.
#include <functional>

#include "core/Context.h"
#include "core/MessageWindow.h"

namespace vantor::core {

// Ends a run so that nothing is left half-filled and the list entries accept presses again.
class RunEnding {
public:
    RunEnding(Context context, MessageWindow& window) : c_(context), window_(window) {}

    // Called whenever a run is abandoned (the sign-in uses it to take its web view down).
    void setOnAbandon(std::function<void()> onAbandon) { onAbandon_ = std::move(onAbandon); }

    // The double tap on the message window.
    void tipWindow_doubleClickHandler();
    // A failure: the run ends by itself with a message that says what went wrong.
    void fail(Message message);

    // Starts a new series, so that every reply still on its way is dropped.
    void supersede();
    // Empties the photos and the People list and clears the collage view.
    void dropPhotosAndPeople();
    // The list entries accept presses again.
    void unlockEntries();
    void lockEntries();

private:
    void abandon();

    Context c_;
    MessageWindow& window_;
    std::function<void()> onAbandon_;
};

}  // namespace vantor::core
