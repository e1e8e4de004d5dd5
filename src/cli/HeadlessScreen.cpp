/*
 * Stands in for a display by keeping each control's state in a map keyed by name. The setters
 * share one lookup that adds a missing control on first use, while the const readers leave the map
 * as it is. Effects draw nothing: playing one queues its start and end notices on the event loop
 * for the listener.
 */
#include "cli/HeadlessScreen.h"

#include <algorithm>

#include "app/Choices.h"

namespace vantor::cli {

namespace {
// A phone's stage in units of the reference density: the collage's own width.
constexpr platform::Size kStage{411, 731};

bool hiddenAtLaunch(std::string_view control)
{
    const std::vector<std::string>& hidden = app::hiddenAtLaunch();
    return std::find(hidden.begin(), hidden.end(), control) != hidden.end();
}
}  // namespace

// Finds the control or makes it. The map's transparent comparison lets a string_view be looked up
// without building a string; one is built only for a new entry.
HeadlessScreen::Control& HeadlessScreen::at(std::string_view name)
{
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        Control fresh;
        // A control first touched by, say, setText must not appear because of it, so it takes its
        // launch visibility here.
        fresh.visible = !hiddenAtLaunch(name);
        it = controls_.emplace(std::string(name), std::move(fresh)).first;
    }
    return it->second;
}

const HeadlessScreen::Control& HeadlessScreen::control(std::string_view name) const
{
    // One shared default, so an unknown name still gives a reference that stays valid and adds
    // nothing to the map.
    static const Control none{};
    auto it = controls_.find(name);
    return it == controls_.end() ? none : it->second;
}

void HeadlessScreen::setText(std::string_view control, std::string_view text)
{
    at(control).text = text;
}

void HeadlessScreen::setTextColor(std::string_view control, std::string_view colour)
{
    at(control).textColor = colour;
}

void HeadlessScreen::setBackgroundColor(std::string_view control, std::string_view colour)
{
    at(control).backgroundColor = colour;
}

void HeadlessScreen::setVisible(std::string_view control, bool visible)
{
    at(control).visible = visible;
}

bool HeadlessScreen::isVisible(std::string_view control) const
{
    // A control not touched yet has no entry, so its answer comes from the launch list, the same
    // rule at() applies when it makes one.
    if (auto it = controls_.find(control); it != controls_.end()) return it->second.visible;
    return !hiddenAtLaunch(control);
}

void HeadlessScreen::setOpacity(std::string_view control, double opacity)
{
    at(control).opacity = opacity;
}

void HeadlessScreen::setFontSize(std::string_view control, int size)
{
    at(control).fontSize = size;
}

void HeadlessScreen::setImage(std::string_view control, const collage::Image& image)
{
    at(control).image = image;
}

collage::Image HeadlessScreen::capture(std::string_view control)
{
    return at(control).image;
}

platform::Size HeadlessScreen::stageSize() const
{
    return kStage;
}

void HeadlessEffects::play(std::string_view effect)
{
    if (onPlay) onPlay(effect);
    // The end is posted from the start's event, so it follows whatever the start handler posted.
    loop_.post([this, name = std::string(effect)] {
        // Runs after play() has handed over, hence the owned copy of the name. The listener is
        // looked up at delivery, so one set meanwhile gets the notice and with none it is dropped.
        // This object must outlive both events.
        if (listener_) listener_->effectStarted(name);
        loop_.post([this, name] {
            if (listener_) listener_->effectEnded(name);
        });
    });
}

}  // namespace vantor::cli
