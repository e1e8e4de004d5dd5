#pragma once
// Save, share and the More-menu entries: where a collage and the user go outside the app.
#include <functional>

#include "collage/Image.h"
#include "core/Context.h"
#include "core/MessageWindow.h"

namespace vantor::output {

// The optional platform components and what the save, share and More entries do with them.
class Output {
public:
    // `openSharePanel` plays the share-format panel in; `savedCollage` gives the collage on screen
    // at the scale chosen for saving and sharing.
    Output(core::Context context, core::MessageWindow& window, std::function<void()> openSharePanel,
           std::function<collage::Image()> savedCollage)
        : c_(context),
          window_(window),
          openSharePanel_(std::move(openSharePanel)),
          savedCollage_(std::move(savedCollage))
    {
    }

    // Initialize: the share sheet and the rating prompt, where the platform offers them.
    void createComponents();
    // Creation complete: the rating prompt shows only when asked for.
    void switchAutoPromptOff();

    void saveButton_clickHandler();
    void shareButton_clickHandler();
    void formatChosen(int n);
    void aboutButton_clickHandler();
    void rateButton_clickHandler();
    void appButton_clickHandler();
    void tipsButton_clickHandler();

private:
    void openPage(const std::string& url);
    core::Context c_;
    core::MessageWindow& window_;
    std::function<void()> openSharePanel_;
    std::function<collage::Image()> savedCollage_;
    bool shareSheet_ = false;
    bool rating_ = false;
};

}  // namespace vantor::output
