/*
 * Takes a pressed list size towards a collage: it composes at once when the photos are ready, and
 * otherwise signs in first, by refresh with a stored token or interactively without one.
 */
#include "app/RunControl.h"

namespace vantor::app {

void RunControl::listPressed(int size)
{
    if (run_.start(size)) doMagic();
}

void RunControl::doMagic()
{
    const core::AppState& s = c_.state;
    if (s.doneDownloading && !s.signedOut) {
        composition_.buildIt();
        return;
    }
    if (!token_.known()) {
        const std::uint64_t series = run_.series();
        token_.whenKnown(alive_.guard([this, series] {
            // If the series has changed by the time the keychain answers, this answer is dropped.
            if (series == run_.series()) doMagic();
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
