#pragma once
// The photo downloader: every person's photo, one request at a time and in list order, into
// `myImages` index for index, with progress, failure tiles and the layout restart.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Alive.h"
#include "core/Context.h"
#include "core/Run.h"
#include "collage/Image.h"

namespace vantor::download {

// Loads the photos of the People list and hands them to the compositor at the end.
//
// Only one series of photo requests feeds myImages. Every request carries the series it was
// sent in (AppState::series) and a reply of an older series is dropped on arrival, so a
// cancel, a sign-out or a failure makes every request still on its way harmless. For a layout
// change while a layout restart is still downloading we supersede: the second restart starts a
// new series from photo 0 and the first chain's outstanding reply changes nothing. A list
// press during a restart is held off instead: the restart locks the list entries like a run
// does, so no composition ever sees a half-filled photo list or an index twice; the new
// collage unlocks them (a cancel does too).
class Downloader {
public:
    Downloader(core::Context context, core::Run& run) : c_(context), run_(run) {}

    // A new download of the whole People list, from photo 0, at the sizes of the current layout.
    void start();
    // The layout has changed after a finished download: download everything again. A second
    // change while this runs supersedes the first series, so only the newest feeds myImages.
    void layoutRestart();
    // The hidden set changed under a shown collage: the places from the first change on are
    // filled anew, each moved person's photo reused where their new tile has its old side.
    void peopleChanged();

    // The replies of photo `index` of series `series`: its reply is in and decoding (the next
    // request goes out while it decodes), its decoded photo, or its failure, which stands for the
    // reply when nothing arrived.
    void arrived(std::uint64_t series, int index);
    void onLoad(std::uint64_t series, int index, const collage::Image& photo, const platform::KeptReply& kept = {});
    void handleError(std::uint64_t series, int index);

private:
    void handled(std::uint64_t series, int index, const collage::Image& tile, bool failed,
                 const platform::KeptReply& kept = {});
    void requestNext(std::optional<int> next);
    void requestCurrent();

    core::Context c_;
    core::Run& run_;
    core::Alive alive_;
};

}  // namespace vantor::download
