#pragma once
// The catalogue of every message the message window shows, and its captions.
#include <string>
#include <string_view>

namespace vantor::app {

enum class Message {
    Welcome,
    Processing,
    NoFollowers,
    AlreadySignedOut,
    SignedOut,
    About,
    NothingToSave,
    PhotoSaved,
    NothingToShare,
    // The ways a run can fail on its way to the people list.
    NetworkFailure,
    SecurityFailure,
    SignInDenied,
    SignInFailed,
    SignInExpired,
    PeopleRefused,
    BadReply,
    // The keychain could not keep the sign-in.
    SignInNotSaved,
};

struct MessageText {
    std::string_view header;
    std::string_view text;
};

// Header and body of a catalogue message.
const MessageText& messageText(Message message);

// The progress header after `handled` photos: "Processing.. 7%".
std::string progressHeader(int handled);

inline constexpr std::string_view kTapToClose = "Tap to Close";
inline constexpr std::string_view kDoubleTapToCancel = "Double Tap to Cancel";

}  // namespace vantor::app
