#pragma once
// The identity of every message the app shows in its message window. The texts are the
// logic's own catalogue (core/Messages.h); a front end that needs to know which message
// ended a run compares identities, never texts.
namespace vantor::platform {

enum class Message {
    Welcome,
    Processing,
    NoFollowers,
    AlreadySignedOut,
    SignedOut,
    About,
    NothingToSave,
    PhotoSaved,
    PhotoNotSaved,          // the gallery's folder could not be made or written
    PhotoNotSavedDiskFull,  // the disk that holds the gallery's folder is full
    NothingToShare,
    // The ways a run can fail on its way to the people list.
    NetworkFailure,
    ServerTrouble,  // the server was reached and answered with an error of its own
    SecurityFailure,
    SignInDenied,
    SignInFailed,
    SignInExpired,
    PeopleRefused,
    BadReply,
    // The keychain could not keep the sign-in.
    SignInNotSaved,
};

}  // namespace vantor::platform
