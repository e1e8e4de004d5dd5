#include "download/Downloader.h"

#include <algorithm>
#include <cctype>

#include "download/PhotoSizes.h"

namespace vantor::download {
namespace {
constexpr int kMaxPhotos = 100;

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}
}  // namespace

collage::Image failureTile()
{
    return collage::Image::filled(38, 38, true, 0x00FFFFFF);
}

bool isWebAddress(const std::string& url)
{
    const std::size_t schemeLength = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
    return schemeLength != 0 && url.size() > schemeLength && url[schemeLength] != '/';
}

void Downloader::start()
{
    core::AppState& s = c_.state;
    run_.supersede();
    s.myImages.clear();  // index i always holds the photo of person i
    s.currentImage = 0;
    s.photosFailed = 0;
    s.cancelDownload = false;
    s.sizeVar = sizeSuffix(s.theGrid, 0);
    requestCurrent();
}

void Downloader::layoutRestart()
{
    core::AppState& s = c_.state;
    if (!s.doneDownloading || s.myURLs.empty()) return;
    s.myImages.clear();
    s.currentImage = 0;
    window_.show(core::Message::Processing);
    s.canClose = false;
    s.imageReady = false;
    s.shownCollage = {};
    c_.platform.screen.setImage("theImage", collage::Image{});
    // The list entries stay locked until the new collage is shown, so that no list press can
    // compose from a half-filled photo list.
    run_.lockEntries();
    start();
}

void Downloader::requestCurrent()
{
    core::AppState& s = c_.state;
    const std::uint64_t series = s.series;
    const std::string& base = s.myURLs[static_cast<std::size_t>(s.currentImage)];
    if (!isWebAddress(base)) {
        // Not an address we fetch (missing, file:, data:, a bare path): a failure tile, delivered
        // as its own event like any reply.
        c_.platform.loop.post(alive_.guard([this, series] { handleError(series); }));
        return;
    }
    c_.platform.images.load(base + *s.sizeVar, alive_.guard([this, series](platform::ImageLoad load) {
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
    handled(series, failureTile(), true);
}

void Downloader::handled(std::uint64_t series, const collage::Image& tile, bool failed)
{
    core::AppState& s = c_.state;
    if (s.cancelDownload || series != s.series) return;
    if (static_cast<std::size_t>(s.currentImage) >= s.myURLs.size()) return;  // nothing of this run is left

    const auto index = static_cast<std::size_t>(s.currentImage);
    if (s.myImages.size() <= index) s.myImages.resize(index + 1);
    s.myImages[index] = tile;
    if (failed) ++s.photosFailed;
    s.isDownloading = true;
    window_.setHeader(core::progressHeader(s.currentImage));
    ++s.currentImage;
    window_.setCaption(core::kDoubleTapToCancel);

    const int total = std::min({s.googleMax, kMaxPhotos, static_cast<int>(s.myURLs.size())});
    c_.platform.runs.progress(s.currentImage, total);
    if (s.currentImage >= total) {
        s.doneDownloading = true;
        buildIt_();
        return;
    }
    s.sizeVar = sizeSuffix(s.theGrid, s.currentImage);
    requestCurrent();
}

}  // namespace vantor::download
