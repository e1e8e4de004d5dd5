#pragma once
// Save, share and the More-menu entries: where a collage and the user go outside the app.
#include "app/Context.h"
#include "app/MessageWindow.h"
#include "app/Panels.h"

namespace vantor::output {

// The optional platform components and what the save, share and More entries do with them.
class Output {
public:
    Output(app::Context context, app::MessageWindow& window, app::Panels& panels)
        : c_(context), window_(window), panels_(panels) {}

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
    app::Context c_;
    app::MessageWindow& window_;
    app::Panels& panels_;
    bool shareSheet_ = false;
    bool rating_ = false;
};

}  // namespace vantor::output
