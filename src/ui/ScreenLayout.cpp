#include "ui/ScreenLayout.h"

#include <array>

namespace vantor::ui {
namespace {

constexpr std::string_view kSelected = "#0095FF";

constexpr auto kControls = std::to_array<ControlDefault>({
    // The content group and the collage view.
    {"huh", ""},
    {"theImage", ""},
    // The list entries and their rec labels.
    {"top10", "Top 10"},
    {"top25", "Top 25"},
    {"top50", "Top 50"},
    {"top100", "Top 100"},
    {"rec10", ""},
    {"rec25", ""},
    {"rec50", ""},
    {"rec100", ""},
    // The buttons along the bottom.
    {"moreButton", "More.."},
    {"styleButton", "Style"},
    {"gridButton", "Layout"},
    {"saveButton", "Save"},
    {"shareButton", "Share"},
    {"morerec", ""},
    {"stylerec", ""},
    {"gridrec", ""},
    {"saverec", ""},
    {"sharerec", ""},
    // The More menu.
    {"moreGroup", "", false},
    {"aboutButton", "About"},
    {"rateButton", "Rate"},
    {"appButton", "Maker's Site"},
    {"tipsButton", "Tips"},
    {"signButton", "Sign Out"},
    {"hiddenButton", "Hidden People"},
    {"aboutrec", ""},
    {"raterec", ""},
    {"apprec", ""},
    {"tipsrec", ""},
    {"signrec", ""},
    {"hiddenrec", ""},
    // The Hidden People panel.
    {"hiddenGroup", "", false},
    {"hiddenNote", ""},
    {"hiddenClose", "Done"},
    {"hiddenCloserec", ""},
    // The style panel: style 1 is in effect until a stored choice says otherwise.
    {"styleGroup", "", false},
    {"style1", "Classic White"},
    {"style2", "Classic Black"},
    {"style3", "Plain White"},
    {"style4", "Plain Black"},
    {"style5", "Thin White"},
    {"style6", "Thin Black"},
    {"style7", "Sketch"},
    {"style8", "Outline"},
    {"style9", "Wanted"},
    {"style10", "Keep Calm"},
    {"style11", "Balanced"},
    {"style1rec", "", true, kSelected},
    {"style2rec", ""},
    {"style3rec", ""},
    {"style4rec", ""},
    {"style5rec", ""},
    {"style6rec", ""},
    {"style7rec", ""},
    {"style8rec", ""},
    {"style9rec", ""},
    {"style10rec", ""},
    {"style11rec", ""},
    // The layout panel: layout 1 likewise.
    {"gridGroup", "", false},
    {"grid1", "Tall"},
    {"grid2", "Showcase"},
    {"grid3", "Small"},
    {"grid4", "Big"},
    {"grid1rec", "", true, kSelected},
    {"grid2rec", ""},
    {"grid3rec", ""},
    {"grid4rec", ""},
    // The share-format panel.
    {"tagGroup", "", false},
    {"tag1", "With Profile IDs"},
    {"tag2", "With Names"},
    {"tag3", "Picture Only"},
    {"tag1rec", ""},
    {"tag2rec", ""},
    {"tag3rec", ""},
    // The message window.
    {"tipWindow", "", false},
    {"tipHeader", ""},
    {"tipText", ""},
    {"tapClose", "Tap to Close"},
});

}  // namespace

std::span<const ControlDefault> controlDefaults()
{
    return kControls;
}

}  // namespace vantor::ui
