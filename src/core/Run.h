#pragma once
// The one owner of a run's transitions. A run is what an accepted press on a list entry (or a
// layout restart) starts; it ends with the collage on screen, a cancel, a message, no people or a
// sign-out. Every change of the run fields of the App state (isThisEnabled, doneDownloading,
// isDownloading, cancelDownload, currentImage, googleMax, sizeVar, imageReady, signedOut, canClose
// during a run, series, the People list and myImages) is made here and nowhere else, and every
// transition that the run's state does not allow is refused here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collage/Image.h"
#include "core/Context.h"
#include "core/HiddenPeople.h"
#include "core/MessageWindow.h"
#include "core/Messages.h"

namespace vantor::core {

// Marks the list entry of the list the run works on, or the collage shows (none otherwise).
void markShownList(Context context);

class Run {
public:
    // `hidden`: the people left out of the People list (none when null).
    Run(Context context, MessageWindow& window, HiddenPeople* hidden = nullptr)
        : c_(context), window_(window), hidden_(hidden)
    {
    }

    // Whenever a run is abandoned (the sign-in takes its web view down).
    void setOnAbandon(std::function<void()> onAbandon) { onAbandon_ = std::move(onAbandon); }
    // What composes the photos once the last one is in (`buildIt`).
    void setBuildIt(std::function<void()> buildIt) { buildIt_ = std::move(buildIt); }

    // The series every request of the run carries; an answer of another one is dropped.
    std::uint64_t series() const { return c_.state.series; }
    bool busy() const { return !c_.state.isThisEnabled; }

    // ---- The transitions ----

    // Creation complete: the list entries accept presses; a stored sign-in is signed in.
    void launched(bool tokenStored);
    // A press on the list entry of `size`. False: a run is busy and the press is ignored.
    bool start(int size);
    // A sign-in gave an access token.
    void signedIn();
    // The people reply of `series` (false when it belongs to an older one). The whole reply is
    // kept; the People list is its first 100 people who are not hidden. True when there are any
    // and the download starts, false when the run ended with "No Followers Found!".
    bool peopleArrived(std::uint64_t series, PeopleList people);
    // A download starts from photo 0 in a new series; `sizeVar` is photo 0's size suffix.
    void downloadStarted(std::string sizeVar);
    // The reply of photo `index` of `series` is in and its tile follows (photoDecoded), so the next
    // request may go. Refused (none) when no download of that series runs or `index` is not the
    // photo it waits for. Otherwise the progress counts it (told by tellProgress) and the index of
    // the next photo to request is returned, or none after the last one.
    std::optional<int> photoArrived(std::uint64_t series, int index);
    // The progress, if a photo arrived since it was last told: the window's header and the
    // listener's notice. Told after the next request is out, so what a front end does with it
    // overlaps that photo's transfer.
    void tellProgress();
    // The tile of photo `index` of `series`, which arrived: a photo or a failure tile (`failed`:
    // it stands for a photo that could not be loaded), with the reply it was decoded from where
    // that is kept. When every photo has arrived and this was the last tile awaited, the download
    // is complete and the photos are composed.
    void photoDecoded(std::uint64_t series, int index, const collage::Image& tile, bool failed,
                      platform::KeptReply kept = {});
    // The request of the next photo goes out with this size suffix.
    void requestingPhoto(std::string sizeVar);
    // The photos for the composition: myImages, the images let go made again from their replies,
    // filled to 100 positions with placeholder tiles.
    const std::vector<collage::Image>& photosToCompose();
    // The collage is on screen: a busy run ends here, and the photos are let go.
    void composed();
    // The images of the photos whose replies are kept are let go until they are composed again:
    // the collage on screen holds its own pixels. Refused while a run is busy or before a collage.
    void letPhotosGo();
    // The double tap on the message window. Refused while no run is busy, or one ends by itself.
    void cancel();
    // A failure on the way: the run ends by itself with a message that says what went wrong.
    void fail(Message message);
    // The stored sign-in is gone: everything of the user is dropped and a busy run ends.
    void signOut();
    // The hidden set changed while a collage is shown: the People list is made anew from the
    // whole reply, so the next person takes a hidden one's place (and a shown-again one takes
    // theirs back). Places before the first change keep their photos; the index of the first
    // photo to ask for, or none when nothing changed or the collage was composed at once
    // (nothing left to download). Refused (none) while a run is busy or before a collage.
    std::optional<int> peopleChanged();
    // A photo of this person held from before the change, asked at `side`; null when none is.
    const HeldPhoto* heldPhoto(const std::string& id, int side) const;

    // The layout changed. Only after a finished download (false otherwise): everything is
    // downloaded again at the new sizes, from photo 0 in a new series.
    bool layoutRestart();
    // The provider's people may have changed (a folder of photos read again): the next press
    // asks for them anew instead of composing the photos of the last download. Refused (false)
    // while a run is busy.
    bool sourceChanged();

private:
    void supersede();
    void restorePhotos();
    platform::KeptReply keptReply(std::size_t index) const;
    void showPeople();
    void dropPhotosAndPeople();
    void lockEntries();
    void unlockEntries();
    void abandon();
    void clearCollage();
    void ended(platform::RunEnd::Outcome outcome, std::optional<Message> message = std::nullopt);

    Context c_;
    MessageWindow& window_;
    HiddenPeople* hidden_;
    std::function<void()> onAbandon_;
    std::function<void()> buildIt_;
    bool progressDue_ = false;  // a photo arrived since the progress was last told
};

}  // namespace vantor::core
