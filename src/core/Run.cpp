#include "core/Run.h"

#include <algorithm>

#include "collage/Compose.h"
#include "collage/Layouts.h"
#include "core/Controls.h"

namespace vantor::core {

void Run::supersede()
{
    ++c_.state.series;
    progressDue_ = false;  // the superseded series's count is not told
}

void Run::clearCollage()
{
    c_.state.imageReady = false;
    c_.state.shownCollage = {};
    c_.state.shownScale = 0;
    c_.platform.screen.setImage("theImage", collage::Image{});
    c_.platform.screen.setTiles("theImage", {});
}

void Run::dropPhotosAndPeople()
{
    AppState& s = c_.state;
    s.myImages.clear();
    s.myFailed.clear();
    s.myReplies.clear();
    s.myList.clear();
    s.myURLs.clear();
    s.myIDs.clear();
    s.everyone = {};
    s.heldPhotos.clear();
    s.currentImage = 0;
    clearCollage();
}

void Run::lockEntries()
{
    c_.state.isThisEnabled = false;
    for (const ListEntry& e : listEntries()) c_.platform.screen.setTextColor(e.control, kBusyText);
}

void Run::unlockEntries()
{
    c_.state.isThisEnabled = true;
    for (const ListEntry& e : listEntries()) c_.platform.screen.setTextColor(e.control, kIdleText);
}

void markShownList(Context c)
{
    // The list a run works on, or the collage shows; none after a run ended without a collage.
    const AppState& s = c.state;
    const bool shown = !s.isThisEnabled || s.imageReady;
    for (const ListEntry& e : listEntries()) {
        c.platform.screen.setBackgroundColor(e.rec, shown && e.size == s.maxPerson ? kHighlight : kPlain);
    }
}

void Run::ended(platform::RunEnd::Outcome outcome, std::optional<Message> message)
{
    c_.platform.runs.runEnded({outcome, message});
}

// The end without a collage that the cancel, a failure and no people share: every reply still
// on its way is dropped, and the next press fetches the people anew.
void Run::abandon()
{
    supersede();
    dropPhotosAndPeople();
    AppState& s = c_.state;
    s.canClose = true;
    s.isDownloading = false;
    s.doneDownloading = false;
    s.cancelDownload = true;
    if (onAbandon_) onAbandon_();
    unlockEntries();
    markShownList(c_);
}

void Run::launched(bool tokenStored)
{
    if (tokenStored) c_.state.signedOut = false;
    unlockEntries();
}

bool Run::start(int size)
{
    AppState& s = c_.state;
    if (busy()) return false;
    lockEntries();
    if (!s.doneDownloading) {
        supersede();  // the requests of this run form a new series
        // Cancellable from here on: the sign-in and the people request too.
        window_.showRunNotice();
        s.canClose = false;
        clearCollage();
    }
    s.currentImage = 0;
    s.maxPerson = size;
    markShownList(c_);
    return true;
}

void Run::signedIn()
{
    c_.state.signedOut = false;
}

bool Run::peopleArrived(std::uint64_t series, PeopleList people)
{
    AppState& s = c_.state;
    if (series != s.series) return false;  // a cancelled or superseded run
    s.googleMax = static_cast<int>(people.urls.size());
    if (people.urls.empty()) {
        abandon();
        // The window already shows the run's "Processing.." notice; now a tap closes it.
        window_.setTexts(Message::NoFollowers);
        ended(platform::RunEnd::Outcome::NoPeople);
        return false;
    }
    if (hidden_) hidden_->learnNames(people.ids, people.names);
    s.everyone = std::move(people);
    showPeople();
    if (s.myURLs.empty()) {
        // Everyone in the reply is hidden.
        abandon();
        window_.setTexts(Message::NoFollowers);
        ended(platform::RunEnd::Outcome::NoPeople);
        return false;
    }
    return true;
}

void Run::showPeople()
{
    AppState& s = c_.state;
    s.myList.clear();
    s.myURLs.clear();
    s.myIDs.clear();
    const PeopleList& all = s.everyone;
    // A collage has 100 positions: the people after them are never downloaded or shown.
    for (std::size_t i = 0; i < all.ids.size() && s.myIDs.size() < static_cast<std::size_t>(collage::kMaxSlots); ++i) {
        if (hidden_ && hidden_->contains(all.ids[i])) continue;
        s.myList.push_back(all.names[i]);
        s.myURLs.push_back(all.urls[i]);
        s.myIDs.push_back(all.ids[i]);
    }
}

std::optional<int> Run::peopleChanged()
{
    AppState& s = c_.state;
    if (busy() || !s.doneDownloading || !s.imageReady) return std::nullopt;
    restorePhotos();  // the places that keep their photos, and the photos held, need their images
    const std::vector<std::string> before = s.myIDs;
    showPeople();
    std::size_t first = 0;
    while (first < before.size() && first < s.myIDs.size() && before[first] == s.myIDs[first]) ++first;
    if (first == before.size() && first == s.myIDs.size()) return std::nullopt;  // the collage shows the same

    // The photos from the first change on are held for the people who move.
    s.heldPhotos.clear();
    for (std::size_t i = first; i < before.size() && i < s.myImages.size() && i < s.myFailed.size(); ++i) {
        if (!s.myFailed[i]) s.heldPhotos[before[i]] = {s.myImages[i].width(), s.myImages[i], keptReply(i)};
    }
    s.myImages.resize(first);
    s.myFailed.resize(first);
    s.myReplies.resize(first);
    s.photosFailed = static_cast<int>(std::count(s.myFailed.begin(), s.myFailed.end(), true));
    s.currentImage = static_cast<int>(first);
    if (first >= s.myIDs.size()) {
        // Only people at the end left: nothing to download.
        s.heldPhotos.clear();
        if (buildIt_) buildIt_();
        return std::nullopt;
    }
    supersede();
    s.cancelDownload = false;
    window_.show(Message::Processing);
    s.canClose = false;
    clearCollage();
    lockEntries();  // as a layout restart: no list press composes from a half-filled photo list
    return s.currentImage;
}

const HeldPhoto* Run::heldPhoto(const std::string& id, int side) const
{
    const auto held = c_.state.heldPhotos.find(id);
    if (held == c_.state.heldPhotos.end() || held->second.side != side) return nullptr;
    return &held->second;
}

platform::KeptReply Run::keptReply(std::size_t index) const
{
    const AppState& s = c_.state;
    return index < s.myReplies.size() ? s.myReplies[index] : platform::KeptReply{};
}

void Run::restorePhotos()
{
    AppState& s = c_.state;
    for (std::size_t i = 0; i < s.myImages.size() && i < s.myReplies.size(); ++i) {
        if (!s.myImages[i].isNull() || !s.myReplies[i].bytes) continue;
        s.myImages[i] = c_.platform.images.decodeAgain(s.myReplies[i]);
        if (s.myImages[i].isNull()) {
            // Decoded once, so never expected: the place then shows what a photo that could not be
            // loaded shows.
            s.myImages[i] = collage::failureTile();
            s.myFailed[i] = true;
            s.myReplies[i] = {};
            ++s.photosFailed;
        }
    }
}

void Run::letPhotosGo()
{
    AppState& s = c_.state;
    if (busy() || !s.imageReady) return;  // a download or a build may still read them
    for (std::size_t i = 0; i < s.myImages.size() && i < s.myReplies.size(); ++i)
        if (s.myReplies[i].bytes) s.myImages[i] = {};
}

void Run::downloadStarted(std::string sizeVar)
{
    AppState& s = c_.state;
    supersede();
    s.myImages.clear();  // index i always holds the photo of person i
    s.myFailed.clear();
    s.myReplies.clear();
    s.heldPhotos.clear();
    s.currentImage = 0;
    s.photosFailed = 0;
    s.cancelDownload = false;
    s.sizeVar = std::move(sizeVar);
    c_.platform.runs.downloadStarted({s.theStyle, s.theGrid, s.maxPerson, s.composedScale()});
}

std::optional<int> Run::photoArrived(std::uint64_t series, int index)
{
    AppState& s = c_.state;
    if (s.cancelDownload || series != s.series || index != s.currentImage) return std::nullopt;
    if (static_cast<std::size_t>(s.currentImage) >= s.myURLs.size()) return std::nullopt;  // nothing left

    // A null image holds the place until its tile is in.
    const auto at = static_cast<std::size_t>(index);
    if (s.myImages.size() <= at) s.myImages.resize(at + 1);
    if (s.myFailed.size() <= at) s.myFailed.resize(at + 1);
    if (s.myReplies.size() <= at) s.myReplies.resize(at + 1);
    // Stays set after the download: a layout restart is cancellable from its start.
    s.isDownloading = true;
    ++s.currentImage;
    progressDue_ = true;
    if (s.currentImage < static_cast<int>(s.myURLs.size())) return s.currentImage;
    return std::nullopt;
}

void Run::tellProgress()
{
    if (!progressDue_) return;
    progressDue_ = false;
    const AppState& s = c_.state;
    const int total = static_cast<int>(s.myURLs.size());
    window_.setProgress(progressHeader(s.currentImage, total));
    c_.platform.runs.progress(s.currentImage, total);
}

void Run::photoDecoded(std::uint64_t series, int index, const collage::Image& tile, bool failed,
                       platform::KeptReply kept)
{
    AppState& s = c_.state;
    if (s.cancelDownload || series != s.series || index < 0 || index >= s.currentImage) return;
    const auto at = static_cast<std::size_t>(index);
    if (at >= s.myImages.size() || !s.myImages[at].isNull() || keptReply(at).bytes) return;  // not awaited
    s.myImages[at] = tile;
    s.myFailed[at] = failed;
    s.myReplies[at] = failed ? platform::KeptReply{} : std::move(kept);
    if (failed) ++s.photosFailed;
    // Complete once every photo has arrived and no place still waits for its tile.
    if (s.currentImage < static_cast<int>(s.myURLs.size())) return;
    if (std::any_of(s.myImages.begin(), s.myImages.end(), [](const collage::Image& i) { return i.isNull(); })) return;
    s.doneDownloading = true;
    if (buildIt_) buildIt_();
}

void Run::requestingPhoto(std::string sizeVar)
{
    c_.state.sizeVar = std::move(sizeVar);
}

const std::vector<collage::Image>& Run::photosToCompose()
{
    restorePhotos();
    std::vector<collage::Image>& photos = c_.state.myImages;
    // Every position shares one placeholder: tiles are only read by the compositor.
    if (photos.size() < collage::kMaxSlots) photos.resize(collage::kMaxSlots, collage::placeholderTile());
    return photos;
}

void Run::composed()
{
    AppState& s = c_.state;
    s.canClose = true;
    s.imageReady = true;
    s.heldPhotos.clear();
    const bool endsRun = busy();
    unlockEntries();
    letPhotosGo();
    markShownList(c_);
    if (endsRun) c_.platform.runs.runEnded({platform::RunEnd::Outcome::CollageShown, std::nullopt, s.photosFailed});
}

void Run::cancel()
{
    // Any busy run that is not ending by itself: the sign-in's refresh, the people request or the
    // download. Their replies belong to an older series from here on and are dropped.
    if (c_.state.canClose || !busy()) return;
    abandon();
    window_.playOut();
    ended(platform::RunEnd::Outcome::Cancelled);
}

void Run::fail(Message message)
{
    abandon();
    window_.show(message);
    ended(platform::RunEnd::Outcome::Failed, message);
}

void Run::signOut()
{
    AppState& s = c_.state;
    const bool wasBusy = busy();
    s.signedOut = true;
    supersede();  // whatever is still on its way belongs to the signed-out user
    dropPhotosAndPeople();
    s.doneDownloading = false;
    s.cancelDownload = false;
    if (wasBusy) {
        // A sign-out during a run ends it as the cancel does.
        s.canClose = true;
        s.isDownloading = false;
        if (onAbandon_) onAbandon_();
        unlockEntries();
        ended(platform::RunEnd::Outcome::SignedOut);
    }
    markShownList(c_);
}

bool Run::sourceChanged()
{
    if (busy()) return false;
    c_.state.doneDownloading = false;
    return true;
}

bool Run::layoutRestart()
{
    AppState& s = c_.state;
    if (!s.doneDownloading || s.myURLs.empty()) return false;
    s.myImages.clear();
    s.myFailed.clear();
    s.myReplies.clear();
    s.currentImage = 0;
    window_.showRunNotice();
    s.canClose = false;
    clearCollage();
    // The list entries stay locked until the new collage is shown, so that no list press can
    // compose from a half-filled photo list.
    lockEntries();
    return true;
}

}  // namespace vantor::core
