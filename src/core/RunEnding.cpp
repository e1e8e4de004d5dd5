/*
 * Ends a run that yields no collage. The double tap and fail both go through abandon, which moves
 * on to a new series, empties the photo and people lists and resets the download flags. Both then
 * unlock the list entries before the outcome is reported to the platform.
 */
#include "core/RunEnding.h"

#include "core/Controls.h"

namespace vantor::core {

void RunEnding::supersede()
{
    ++c_.state.series;
}

void RunEnding::dropPhotosAndPeople()
{
    AppState& s = c_.state;
    s.myImages.clear();
    s.myList.clear();
    s.myURLs.clear();
    s.myIDs.clear();
    s.currentImage = 0;
    s.imageReady = false;
    s.shownCollage = {};
    c_.platform.screen.setImage("theImage", collage::Image{});
}

void RunEnding::lockEntries()
{
    c_.state.isThisEnabled = false;
    for (const ListEntry& e : kListEntries) c_.platform.screen.setTextColor(e.control, kBusyText);
}

void RunEnding::unlockEntries()
{
    c_.state.isThisEnabled = true;
    for (const ListEntry& e : kListEntries) c_.platform.screen.setTextColor(e.control, kIdleText);
}

void RunEnding::abandon()
{
    supersede();
    dropPhotosAndPeople();
    AppState& s = c_.state;
    s.canClose = true;
    s.isDownloading = false;
    s.doneDownloading = false;
    s.cancelDownload = true;
    if (onAbandon_) onAbandon_();
}

void RunEnding::tipWindow_doubleClickHandler()
{
    // abandon sets canClose and clears isDownloading, so a second tap stops here and no second
    // Cancelled is reported.
    if (c_.state.canClose || !c_.state.isDownloading) return;
    abandon();
    window_.playOut();
    unlockEntries();
    c_.platform.runs.runEnded({platform::RunEnd::Outcome::Cancelled, std::nullopt});
}

void RunEnding::fail(Message message)
{
    abandon();
    unlockEntries();
    window_.show(message);
    c_.platform.runs.runEnded({platform::RunEnd::Outcome::Failed, message});
}

}  // namespace vantor::core
