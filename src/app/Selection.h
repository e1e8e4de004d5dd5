#pragma once
// Style and layout selection: the choice, its highlight, its store and its restore at start-up.
#include "app/Composition.h"
#include "core/Context.h"
#include "download/Downloader.h"

namespace vantor::app {

// Applies, stores and restores the chosen style and layout.
class Selection {
public:
    Selection(core::Context context, Composition& composition, download::Downloader& downloader)
        : c_(context), composition_(composition), downloader_(downloader)
    {
    }

    void styleChosen(int n);
    void gridChosen(int n);
    // The scale of the saved and shared collage, 1..3: chosen on the screen (kept, like the style),
    // or for this session alone (the command line's --scale). A collage on screen at another
    // scale is downloaded and composed again, as after a layout change.
    void scaleChosen(int n);
    void useScale(int n);
    // Creation complete: the stored choice, when it is an integer in range.
    void restore();

private:
    void markStyle(int n);
    void markGrid(int n);
    void markScale(int n);

    core::Context c_;
    Composition& composition_;
    download::Downloader& downloader_;
};

// The stored integer when the text is exactly one of first..last in decimal.
std::optional<int> storedChoice(const std::optional<std::string>& text, int first, int last);

}  // namespace vantor::app
