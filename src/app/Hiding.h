#pragma once
// Leaving people out of the collage and showing them again: a tile's "Hide NAME" and the
// More menu's Hidden People panel.
#include <string_view>

#include "core/Context.h"
#include "core/HiddenPeople.h"
#include "download/Downloader.h"

namespace vantor::app {

class Hiding {
public:
    Hiding(core::Context context, core::HiddenPeople& hidden, download::Downloader& downloader)
        : c_(context), hidden_(hidden), downloader_(downloader)
    {
    }

    // A person of the collage leaves it; the next person takes the place.
    void hide(std::string_view id);
    // A hidden person comes back to their place.
    void show(std::string_view id);
    // The Hidden People panel.
    void openPanel();
    void closePanel();

private:
    void fillPanel();

    core::Context c_;
    core::HiddenPeople& hidden_;
    download::Downloader& downloader_;
};

}  // namespace vantor::app
