#pragma once
// The photo downloader: every person's photo, one request at a time and in list order, into
// `myImages` index for index, with progress, failure tiles and the layout restart.
#include <cstdint>
#include <string>

#include "app/Alive.h"
#include "app/Composition.h"
#include "app/Context.h"
#include "app/MessageWindow.h"
#include "app/RunEnding.h"
#include "collage/Image.h"

namespace vantor::download {

// Loads the photos of the People list and hands them to the compositor at the end.
class Downloader {
public:
    Downloader(app::Context context, app::MessageWindow& window, app::RunEnding& run, app::Composition& composition)
        : c_(context), window_(window), run_(run), composition_(composition) {}

    // A new download of the whole People list, from photo 0, at the sizes of the current layout.
    void start();
    // The layout has changed after a finished download: download everything again. A second
    // change while this runs supersedes the first series, so only the newest feeds myImages.
    void layoutRestart();

    // The replies of the photo of series `series`.
    void onLoad(std::uint64_t series, const collage::Image& photo);
    void handleError(std::uint64_t series);

private:
    void handled(std::uint64_t series, const collage::Image& tile);
    void requestCurrent();

    app::Context c_;
    app::MessageWindow& window_;
    app::RunEnding& run_;
    app::Composition& composition_;
    app::Alive alive_;
};

// The 38 x 38 fully transparent white tile stored for a photo that cannot be loaded.
collage::Image failureTile();

// True for an absolute http or https address: only those are requested.
bool isWebAddress(const std::string& url);

}  // namespace vantor::download
