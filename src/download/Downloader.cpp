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
    const auto index = static_cast<std::size_t>(s.currentImage);
    if (collage::Image held = run_.heldPhoto(s.myIDs[index], photoSide(s.theGrid, s.currentImage, s.composedScale()));
        !held.isNull()) {
        // Shown before at this side: handled as its own event, like a reply.
        c_.platform.loop.post(alive_.guard([this, series, held] { onLoad(series, held); }));
        return;
    }
    const std::string& base = s.myURLs[index];
    if (!core::isSecureAddress(base)) {
        // Not an address we fetch (missing, file:, data:, a bare path, plain http to another
        // host, which anyone on the way could read or change): a failure tile, delivered as its
        // own event like any reply.
        c_.platform.loop.post(alive_.guard([this, series] { handleError(series); }));
        return;
    }
    const int side = photoSide(s.theGrid, s.currentImage, s.composedScale());
    c_.platform.images.load(base + *s.sizeVar, side, alive_.guard([this, series](const platform::ImageLoad& load) {
        if (load.ok && !load.image.isNull()) {
            onLoad(series, load.image);
        } else {
            handleError(series);
        }
    }));
}

void Downloader::onLoad(std::uint64_t series, const collage::Image& photo)
{
    handled(series, photo, false);
}

void Downloader::handleError(std::uint64_t series)
{
    handled(series, collage::failureTile(), true);
}

void Downloader::handled(std::uint64_t series, const collage::Image& tile, bool failed)
{
    // The layout in force now sets the size of the next photo.
    if (const std::optional<int> next = run_.photoHandled(series, tile, failed)) {
        run_.requestingPhoto(sizeSuffix(c_.state.theGrid, *next, c_.state.composedScale()));
        requestCurrent();
    }
}

}  // namespace vantor::download
