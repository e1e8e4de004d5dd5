#include "app/Panels.h"

#include <array>

#include "core/Controls.h"
#include "core/Run.h"

namespace vantor::app {
namespace {

// One panel: its group and effects.
struct PanelDef {
    Panel panel;
    std::string_view group;
    std::string_view in;
    std::string_view out;
    bool resetsOpacity;  // its in-effect starts from opacity 0
};
constexpr std::array<PanelDef, 4> kPanels{{
    {Panel::More, "moreGroup", "moreIn", "moreOut", true},
    {Panel::Style, "styleGroup", "styleIn", "styleOut", true},
    {Panel::Grid, "gridGroup", "gridIn", "gridOut", false},
    {Panel::Tag, "tagGroup", "tagIn", "tagOut", false},
}};

const PanelDef& def(Panel panel)
{
    // The enum value is the index, so the rows of kPanels must keep the order of Panel: Grid is 2
    // and has to find gridGroup.
    return kPanels[static_cast<std::size_t>(panel)];
}

// What an opener closes first, in order, and which one-click flag it sets.
struct OpenerDef {
    Panel panel;
    std::array<Panel, 2> closes;
    bool core::AppState::*flag;
};
// Tag has no row because it opens through openSharePanel; open(Panel::Tag) would do nothing.
constexpr std::array<OpenerDef, 3> kOpeners{{
    {Panel::More, {Panel::Style, Panel::Grid}, &core::AppState::windowShow},
    {Panel::Style, {Panel::More, Panel::Grid}, &core::AppState::styleShow},
    {Panel::Grid, {Panel::Style, Panel::More}, &core::AppState::windowShow},
}};

}  // namespace

bool Panels::visible(Panel panel) const
{
    return c_.platform.screen.isVisible(def(panel).group);
}

void Panels::playOut(Panel panel)
{
    c_.platform.effects.play(def(panel).out);
}

void Panels::open(Panel panel)
{
    for (const OpenerDef& opener : kOpeners) {
        if (opener.panel != panel) continue;
        // No flag is set for a panel that is already open, so the application click that follows
        // closes it and the button works as a toggle.
        if (visible(panel)) return;
        for (const Panel other : opener.closes) {
            if (visible(other)) playOut(other);
        }
        window_.hideNow();
        c_.state.*opener.flag = true;
        c_.platform.effects.play(def(panel).in);
    }
}

void Panels::moreButton_clickHandler()
{
    open(Panel::More);
}

void Panels::styleButton_clickHandler()
{
    open(Panel::Style);
}

void Panels::gridButton_clickHandler()
{
    open(Panel::Grid);
}

void Panels::openSharePanel()
{
    c_.state.tagShow = true;
    c_.platform.effects.play(def(Panel::Tag).in);
}

void Panels::application1_clickHandler()
{
    core::AppState& s = c_.state;
    for (bool core::AppState::*flag :
         {&core::AppState::windowShow, &core::AppState::styleShow, &core::AppState::tagShow}) {
        if (s.*flag) {
            s.*flag = false;  // this click opened a panel: it stays open
            return;
        }
    }
    for (const PanelDef& panel : kPanels) {
        if (visible(panel.panel)) playOut(panel.panel);
    }
}

void Panels::inStarted(Panel panel)
{
    const PanelDef& d = def(panel);
    // Opacity goes to 0 before the group is shown, so it does not appear at full strength ahead of
    // its effect.
    if (d.resetsOpacity) c_.platform.screen.setOpacity(d.group, 0.0);
    c_.platform.screen.setVisible(d.group, true);
}

void Panels::outEnded(Panel panel)
{
    c_.platform.screen.setVisible(def(panel).group, false);
    if (panel == Panel::More && c_.state.showTip) {
        c_.state.showTip = false;
        window_.playIn();
        return;
    }
    // A panel opened during a run hid the run's notice: with the last panel gone it comes back.
    const core::AppState& s = c_.state;
    if (s.isThisEnabled || s.canClose || window_.isVisible()) return;
    for (const PanelDef& other : kPanels) {
        if (visible(other.panel)) return;
    }
    window_.restoreRunNotice(true);
}

void Panels::resetAll()
{
    for (const core::PressFeedback& button : core::kButtons)
        c_.platform.screen.setBackgroundColor(button.rec, core::kPlain);
}

void Panels::listMouseDown(int size)
{
    resetAll();
    for (const core::ListEntry& e : core::listEntries()) {
        c_.platform.screen.setBackgroundColor(e.rec, e.size == size ? core::kHighlight : core::kPlain);
    }
}

void Panels::listMouseUp(int)
{
    resetAll();
    // The press mark gives way to the list the run (or the collage) shows: a press a busy run
    // ignored leaves no mark behind, and the press that starts a run marks its list itself.
    core::markShownList(c_);
}

void Panels::buttonMouseDown(std::string_view control)
{
    resetAll();
    for (const core::PressFeedback& button : core::kButtons) {
        if (button.control == control) c_.platform.screen.setBackgroundColor(button.rec, core::kHighlight);
    }
}

void Panels::buttonMouseUp(std::string_view)
{
    resetAll();
}

}  // namespace vantor::app
