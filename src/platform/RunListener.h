#pragma once
// What a front end is told of the app's runs and of the account, so that it never has to read
// the message window's texts or the list entries' colours back to know what happened.
// Every notice is told from inside the handler that made the change: a listener that wants
// to press something in answer posts that press as its own event.
#include <optional>

#include "platform/Message.h"

namespace vantor::platform {

// How one run (a press on a list entry, or a layout restart) ended.
struct RunEnd {
    enum class Outcome {
        CollageShown,  // the new collage is on screen
        Cancelled,     // the user's double tap on the message window
        Failed,        // ended by the message in `message`
        NoPeople,      // the people service returned nobody ("No Followers Found!")
        SignedOut,     // a sign-out during the run ended it
    };
    Outcome outcome = Outcome::CollageShown;
    std::optional<Message> message;  // Failed only
    int photosFailed = 0;            // CollageShown: its photos that could not be loaded (blank tiles)
};

// The collage a download leads to: composed in this style and layout, of the first `listSize`
// people, at `scale`, once the last photo is in (unless the run ends first or a choice changes).
struct CollagePlan {
    int style = 0;
    int layout = 0;
    int listSize = 0;
    int scale = 1;
};

enum class SignOut {
    Done,              // the stored sign-in is being removed ("Signed Out")
    AlreadySignedOut,  // there was none ("You were already signed out!")
};

class RunListener {
public:
    virtual ~RunListener() = default;
    // After each photo of a download: `handled` of `total` photos are in.
    virtual void progress(int handled, int total) = 0;
    // A download starts (a press, a layout restart, a person hidden or shown again): what it is
    // for, so a front end with threads to spare can make ready what composing it will use.
    virtual void downloadStarted(const CollagePlan& plan) = 0;
    virtual void runEnded(const RunEnd& end) = 0;
    virtual void signedOut(SignOut how) = 0;
    // No sign-in is stored: the interactive sign-in starts now.
    virtual void signInNeeded() = 0;
    // The message window plays in with `message` of the catalogue (its texts are on the screen).
    virtual void messageShown(Message message) = 0;
    // The message window's caption offers the cancel (a double tap), or not (a tap closes it).
    virtual void cancelOffered(bool offered) = 0;
};

}  // namespace vantor::platform
