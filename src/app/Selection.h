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
    // The view's width in device pixels: the collage is composed at the scale it needs
    // (viewScaleFor), when that is more than the saved collage's; 0 when no view shows it.
    void viewPixels(int devicePixels);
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

// How far below a whole number of device pixels per layout pixel a view may be and still be drawn
// at that scale: a view of 2.04 device pixels per layout pixel draws a 2x collage 2 % larger.
inline constexpr double kViewScaleSlack = 0.05;
// The scale a view of `devicePixels` across needs, 1..kMaxScale: its device pixels per layout
// pixel, rounded up (within kViewScaleSlack); 0 for no view.
int viewScaleFor(int devicePixels);

// The stored integer when the text is exactly one of first..last in decimal.
std::optional<int> storedChoice(const std::optional<std::string>& text, int first, int last);

}  // namespace vantor::app
