/*
 * Holds the wording of each message in one switch, and builds the few texts that depend on a
 * value. messageText and messageBody both read that switch: the first hands out views of the
 * literals, the second returns an owned string with the folder filled in. The progress functions
 * turn a photo count into the header that Run::tellProgress gives the window, progressHeader
 * taking its number from progressPercent. Nothing here keeps state, so the functions can be called
 * in any order.
 */
#include "core/Messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace vantor::core {
namespace {

// The catalogue. No default: a message added without its entry is a compile error.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr MessageText catalogue(Message message)
{
    switch (message) {
    case Message::Welcome:
        return {
            "Welcome to Vantor+ 1.3",
            "Click any list at the top of the screen to generate your top followers. All of the lists were generated "
            "by "
            "Google (this app only displays them), and the results can possibly be improved by following the tips that "
            "you can find in the 'More..' menu."};
    case Message::Processing:
        // The header starts with the same word and dots as progressHeader, so during a download it
        // appears to gain only a percentage. Change both together.
        return {"Processing..", "Vantor+ is currently downloading data from Google. This may take a few moments."};
    // Run::peopleArrived uses this for two cases: a reply with no people, and one in which
    // everyone is hidden.
    case Message::NoFollowers:
        return {"No Followers Found!",
                "Google+ did not return any followers. Please sign out of Google from the 'More..' list and try again. "
                "Click "
                "the (Edit list) link to make sure you have circles (with followers in them) checked!"};
    case Message::AlreadySignedOut: return {"Error", "You were already signed out!"};
    case Message::SignedOut:
        return {"Signed Out",
                "You have been signed out of Google from the app. Click any of the 'Top' buttons to sign in again!"};
    case Message::About:
        return {
            "About Vantor+",
            "Vantor is an app that lets you visualize and share your most relevant followers and friends on Google+. "
            "Made by the Vantor+ team.\n\nBrought to you by Halvern."};
    case Message::NothingToSave:
        return {
            "Nothing to Save",
            "There is nothing to save yet! Click one of the options at the top and wait for the processing to complete "
            "before trying to save."};
    case Message::PhotoSaved:
        return {"Photo Saved",
                "Your photo was saved to your gallery. You can manually share it later from there if you want!"};
    case Message::PhotoNotSaved:
        // The mark has to be spelled exactly as kFolderMark. With any other spelling messageBody
        // finds nothing to replace and the user sees the braces.
        return {"Photo Not Saved", "Vantor+ could not make or write the folder {folder}, so your photo was not "
                                   "saved. Please check that folder, then click Save again."};
    case Message::PhotoNotSavedDiskFull:
        return {"Photo Not Saved", "The disk that holds the folder {folder} is full, so your photo was not saved. "
                                   "Please make some room on it, then click Save again."};
    case Message::NothingToShare:
        return {"Nothing to Share", "There is nothing to share yet! Click one of the options at the top and wait for "
                                    "the processing to complete "
                                    "before trying to share."};
    case Message::NetworkFailure:
        return {"Connection Problem", "Vantor+ could not reach Google. Please check your internet connection, then "
                                      "click any of the 'Top' buttons "
                                      "to try again."};
    case Message::ServerTrouble:
        return {"Google Is Having Trouble",
                "Google was reached but could not answer Vantor+ right now. Please try again later by clicking any of "
                "the 'Top' buttons."};
    case Message::SecurityFailure:
        return {"Secure Connection Failed",
                "Vantor+ could not set up a secure connection to Google, so nothing was sent. Please check the date "
                "and time "
                "of your device and your network, then click any of the 'Top' buttons to try again."};
    case Message::SignInDenied:
        return {"Sign-in Cancelled",
                "Vantor+ was not allowed to see your Google+ people, so no list could be made. Click any of the 'Top' "
                "buttons to sign in again."};
    case Message::SignInFailed:
        return {"Sign-in Failed", "Google did not complete the sign-in. Please click any of the 'Top' buttons to sign "
                                  "in again; if this keeps "
                                  "happening, try again later."};
    case Message::SignInExpired:
        return {"Sign-in Expired", "Google no longer accepts the sign-in that Vantor+ had saved, so it has been "
                                   "removed. Click any of the 'Top' "
                                   "buttons to sign in again."};
    case Message::PeopleRefused:
        return {"People List Refused", "Google+ refused to send your people list. Please click any of the 'Top' "
                                       "buttons to try again; if this keeps "
                                       "happening, sign out of Google from the 'More..' list and sign in again."};
    case Message::BadReply:
        return {
            "Unexpected Reply",
            "Google sent a reply that Vantor+ could not read. Please wait a few moments, then click any of the 'Top' "
            "buttons to try again."};
    case Message::SignInNotSaved:
        return {
            "Sign-in Not Saved",
            "Vantor+ could not use the secure storage of this device, so your Google sign-in was not saved. Everything "
            "works until you close the app, but you will have to sign in again next time."};
    }
    // A value cast to Message that matches no enumerator would also land here and give an empty
    // header and text.
    return {};  // not reached: every message has its case
}
#pragma GCC diagnostic pop


}  // namespace

// The views point at string literals, so they stay valid for the whole program. A folder mark is
// still in the text; messageBody is what fills it in.
MessageText messageText(Message message)
{
    return catalogue(message);
}

std::string messageBody(Message message, std::string_view folder)
{
    // The literal can't be edited, so the replacement works on a copy.
    std::string text(catalogue(message).text);
    // Only the first mark is replaced, so a text should hold at most one. A message without a mark
    // ignores `folder` and comes back unchanged.
    if (const std::size_t at = text.find(kFolderMark); at != std::string::npos) {
        // An empty folder simply removes the mark.
        text.replace(at, kFolderMark.size(), folder);
    }
    return text;
}

std::string photosNotLoadedNote(int failed)
{
    // Only exactly 1 takes the singular.
    return std::to_string(failed) + (failed == 1 ? " photo" : " photos") +
           " could not be loaded; their places in the collage are blank";
}

int progressPercent(int handled, int total)
{
    // With no photos there is nothing to divide by, and a negative total would give std::clamp a
    // lower bound above its upper one.
    if (total <= 0) return 0;
    // Clamping first keeps the result within 0 to 100. Multiplying before the integer division
    // keeps the fraction: 8 of 30 is 800 / 30 = 26, while 8 / 30 would already be 0. Rounding down
    // means 100 appears only once all are handled: 29 of 30 gives 96.
    return std::clamp(handled, 0, total) * 100 / total;
}

std::string progressHeader(int handled, int total)
{
    // Run::tellProgress passes the photos that have arrived, including any whose tile is still
    // awaited, so 100% can show before the collage is composed.
    return "Processing.. " + std::to_string(progressPercent(handled, total)) + "%";
}

}  // namespace vantor::core
