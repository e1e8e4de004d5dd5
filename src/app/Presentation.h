#pragma once
// Text sizes that follow the width of the content group `huh`.
#include "core/Context.h"

namespace vantor::app {

// Text sizes at one width.
struct FontSizes {
    int tipHeader;
    int others;
};

// The sizes for a width W in units of the reference density (thresholds inclusive below).
FontSizes fontSizesFor(int width);

// Applies the font sizes to every control of the list.
class Presentation {
public:
    explicit Presentation(core::Context context) : c_(context) {}
    void fontResize();

private:
    core::Context c_;
};

}  // namespace vantor::app
