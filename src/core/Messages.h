#pragma once
// The catalogue of every message the message window shows, and its captions.
#include <string>
#include <string_view>

#include "platform/Message.h"

namespace vantor::core {

using Message = platform::Message;

struct MessageText {
    std::string_view header;
    std::string_view text;
};

// Header and body of a catalogue message. Every message has one: a message without its
// entry does not build (the catalogue is a switch that the compiler checks for completeness).
MessageText messageText(Message message);

// Where a message's text names a folder, the catalogue holds this mark in its place.
inline constexpr std::string_view kFolderMark = "{folder}";

// The body of a message with the folder it names put in place of kFolderMark.
std::string messageBody(Message message, std::string_view folder);

// What a front end says of a collage some of whose photos could not be loaded (`failed` > 0):
// "3 photos could not be loaded; their places in the collage are blank".
std::string photosNotLoadedNote(int failed);

// The share of a download's photos that has been handled, in percent: 0 to 100.
int progressPercent(int handled, int total);
// The progress header after `handled` of `total` photos: "Processing.. 26%" after 8 of 30.
std::string progressHeader(int handled, int total);

inline constexpr std::string_view kTapToClose = "Tap to Close";
inline constexpr std::string_view kDoubleTapToCancel = "Double Tap to Cancel";

}  // namespace vantor::core
