#include "download/Downloader.h"

#include "collage/Compose.h"
#include "core/Config.h"
#include "download/PhotoSizes.h"

namespace vantor::download {

void Downloader::start()
{
    c_.platform.images.startDownload();
    run_.downloadStarted(sizeSuffix(c_.state.theGrid, 0, c_.state.composedScale()));
    requestCurrent();
}

void Downloader::layoutRestart()
{
    if (run_.layoutRestart()) start();
}

void Downloader::peopleChanged()
{
    if (const std::optional<int> first = run_.peopleChanged()) {
        run_.requestingPhoto(sizeSuffix(c_.state.theGrid, *first, c_.state.composedScale()));
        requestCurrent();
    }
}

void Downloader::requestCurrent()
{
    const core::AppState& s = c_.state;
    const std::uint64_t series = run_.series();
    const int index = s.currentImage;
    const auto at = static_cast<std::size_t>(index);
    if (const core::HeldPhoto* held = run_.heldPhoto(s.myIDs[at], photoSide(s.theGrid, index, s.composedScale()))) {
        // Shown before at this side: handled as its own event, like a reply.
        c_.platform.loop.post(alive_.guard(
            [this, series, index, photo = held->image, kept = held->kept] { onLoad(series, index, photo, kept); }));
        return;
    }
    const std::string& base = s.myURLs[at];
    if (!core::isSecureAddress(base)) {
        // Not an address we fetch (missing, file:, data:, a bare path, plain http to another
        // host, which anyone on the way could read or change): a failure tile, delivered as its
        // own event like any reply.
        c_.platform.loop.post(alive_.guard([this, series, index] { handleError(series, index); }));
        return;
    }
    const int side = photoSide(s.theGrid, index, s.composedScale());
    platform::ImageReplies replies;
    replies.arrived = alive_.guard([this, series, index] { arrived(series, index); });
    replies.done = alive_.guard([this, series, index](const platform::ImageLoad& load) {
        if (load.ok && !load.image.isNull()) {
            onLoad(series, index, load.image, load.kept);
        } else {
            handleError(series, index);
        }
    });
    c_.platform.images.load(base + *s.sizeVar, side, std::move(replies));
}

void Downloader::arrived(std::uint64_t series, int index)
{
    requestNext(run_.photoArrived(series, index));
}

void Downloader::onLoad(std::uint64_t series, int index, const collage::Image& photo, const platform::KeptReply& kept)
{
    handled(series, index, photo, false, kept);
}

void Downloader::handleError(std::uint64_t series, int index)
{
    handled(series, index, collage::failureTile(), true);
}

void Downloader::handled(std::uint64_t series, int index, const collage::Image& tile, bool failed,
                         const platform::KeptReply& kept)
{
    // A reply that failed, or a tile at hand, comes without an arrival: it arrives here (refused
    // unless it is the photo awaited), and its tile after the next request.
    requestNext(run_.photoArrived(series, index));
    run_.photoDecoded(series, index, tile, failed, kept);
}

void Downloader::requestNext(std::optional<int> next)
{
    // The layout in force now sets the size of the next photo.
    if (next) {
        run_.requestingPhoto(sizeSuffix(c_.state.theGrid, *next, c_.state.composedScale()));
        requestCurrent();
    }
    run_.tellProgress();
}

}  // namespace vantor::download
