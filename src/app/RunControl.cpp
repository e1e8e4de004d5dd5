#include "app/RunControl.h"

namespace vantor::app {

void RunControl::listPressed(int size)
{
    core::AppState& s = c_.state;
    if (!s.isThisEnabled) return;
    run_.lockEntries();
    if (!s.doneDownloading) {
        run_.supersede();  // the requests of this run form a new series
        window_.show(core::Message::Processing);
        s.canClose = false;
        s.imageReady = false;
        s.shownCollage = {};
        c_.platform.screen.setImage("theImage", collage::Image{});
    }
    s.currentImage = 0;
    s.maxPerson = size;
    doMagic();
}

void RunControl::doMagic()
{
    core::AppState& s = c_.state;
    if (s.doneDownloading && !s.signedOut) {
        composition_.buildIt();
        return;
    }
    if (!token_.known()) {
        const std::uint64_t series = s.series;
        token_.whenKnown(alive_.guard([this, series] {
            if (series == c_.state.series) doMagic();
        }));
        return;
    }
    if (!token_.token()) {
        c_.platform.runs.signInNeeded();
        signIn_.interactive();
    } else {
        signIn_.refresh();
    }
}

}  // namespace vantor::app
