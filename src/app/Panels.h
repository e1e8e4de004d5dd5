#pragma once
// The four pop-up panels, the application-wide click rule and the press feedback of the buttons.
#include <string_view>

#include "core/Context.h"
#include "core/MessageWindow.h"

namespace vantor::app {

enum class Panel { More, Style, Grid, Tag };

// Opens and closes the panels and colours the rec labels of pressed controls.
class Panels {
public:
    Panels(core::Context context, core::MessageWindow& window) : c_(context), window_(window) {}

    void moreButton_clickHandler();
    void styleButton_clickHandler();
    void gridButton_clickHandler();
    void openSharePanel();  // the share button, once a collage is ready
    // A click anywhere in the application (`application1`): it closes the open panels, unless
    // this same click opened one.
    void application1_clickHandler();

    void inStarted(Panel panel);
    void outEnded(Panel panel);

    void resetAll();
    void listMouseDown(int size);
    void listMouseUp(int size);
    void buttonMouseDown(std::string_view control);
    void buttonMouseUp(std::string_view control);

private:
    void open(Panel panel);
    bool visible(Panel panel) const;
    void playOut(Panel panel);

    core::Context c_;
    core::MessageWindow& window_;
};

}  // namespace vantor::app
