#include "ui/ScreenLayout.h"

#include <array>

#include "app/Choices.h"
#include "core/Controls.h"

namespace vantor::ui {
namespace {

constexpr std::string_view kSelected = "#0095FF";

struct Fixed {
    std::string_view name;
    std::string_view caption;
    bool visible = true;
};

constexpr auto kControls = std::to_array<Fixed>({
    // The content group and the collage view.
    {"huh", ""},
    {"theImage", ""},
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
    {"moreGroup", ""},
    {"aboutButton", "About"},
    {"rateButton", "Rate"},
    {"appButton", "Maker's Site"},
    {"tipsButton", "Tips"},
    {"signButton", "Sign Out"},
    {"hiddenButton", "Hidden People"},
    // The screen's own: the people of a folder, or the demo people (chosen at first). Shown
    // with the embedded service only.
    {kPeopleFolderControl, "People Folder…", false},
    {kDemoPeopleControl, "Demo People", false},
    {kPeopleFolderRec, ""},
    {"aboutrec", ""},
    {"raterec", ""},
    {"apprec", ""},
    {"tipsrec", ""},
    {"signrec", ""},
    {"hiddenrec", ""},
    // The layout panel's own: the caption over its row of scales.
    {"scaleLabel", "Save and share at"},
    // The Hidden People panel.
    {"hiddenGroup", ""},
    {"hiddenNote", ""},
    {"hiddenClose", "Done"},
    {"hiddenCloserec", ""},
    // The message window.
    {"tipWindow", ""},
    {"tipHeader", ""},
    {"tipText", ""},
    {"tapClose", "Tap to Close"},
});

}  // namespace

const std::vector<ControlDefault>& controlDefaults()
{
    static const std::vector<ControlDefault> all = [] {
        std::vector<ControlDefault> out;
        out.reserve(kControls.size() + 1);  // and the entries of the tables below
        for (const Fixed& f : kControls) out.push_back({std::string(f.name), std::string(f.caption), f.visible});
        out.push_back({kDemoPeopleRec, "", true, std::string(kSelected)});  // the demo people at first
        for (const core::ListEntry& entry : core::listEntries()) {
            out.push_back({entry.control, entry.caption});
            out.push_back({entry.rec, ""});
        }
        for (const app::Series* series : app::allSeries()) {
            const bool marked = series != &app::shareSeries();
            out.push_back({std::string(series->panel), ""});
            for (int n = 1; n <= series->count(); ++n) {
                out.push_back({core::seriesControl(series->prefix, n),
                               std::string(series->captions[static_cast<std::size_t>(n - 1)])});
                out.push_back({core::seriesRec(series->prefix, n), "", true, marked && n == 1 ? kSelected : "#FFFFFF"});
            }
        }
        // The overlays every front end starts hidden.
        for (ControlDefault& control : out)
            for (const std::string& hidden : app::hiddenAtLaunch())
                if (control.name == hidden) control.visible = false;
        return out;
    }();
    return all;
}

}  // namespace vantor::ui
