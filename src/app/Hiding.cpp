/*
 * Moves people between the collage and the hidden list, and tells the downloader only when that
 * list really changed. The panel's lines are rebuilt from the hidden list each time, so no second
 * copy has to be kept in step.
 */
#include "app/Hiding.h"

#include <vector>

namespace vantor::app {
namespace {

constexpr std::string_view kPanel = "hiddenGroup";
constexpr std::string_view kList = "hiddenList";
constexpr std::string_view kNote = "hiddenNote";
constexpr std::string_view kNobodyHidden =
    "No one is hidden. To leave someone out, right-click or long-press their photo.";
constexpr std::string_view kShow = "Show ";
constexpr std::string_view kTapToShow = "Tap a name to show that person in the collage again.";

}  // namespace

void Hiding::hide(std::string_view id)
{
    const core::AppState& s = c_.state;
    // Only a person the collage shows can be hidden from it.
    for (std::size_t i = 0; i < s.myIDs.size() && i < static_cast<std::size_t>(s.maxPerson); ++i) {
        // myIDs and myList are parallel: the index found here also picks the person's entry in
        // myList.
        if (s.myIDs[i] != id) continue;
        // The order of the tests matters: while controls are disabled or no collage is ready,
        // hidden_.hide is not even called.
        if (s.isThisEnabled && s.imageReady && hidden_.hide(id, s.myList[i])) downloader_.peopleChanged();
        break;
    }
    if (c_.platform.screen.isVisible(kPanel)) fillPanel();
}

void Hiding::show(std::string_view id)
{
    if (!hidden_.unhide(id)) return;
    downloader_.peopleChanged();
    fillPanel();
}

void Hiding::openPanel()
{
    // Filled before it is shown, so old lines don't appear first.
    fillPanel();
    c_.platform.screen.setVisible(kPanel, true);
}

void Hiding::closePanel()
{
    c_.platform.screen.setVisible(kPanel, false);
}

void Hiding::fillPanel()
{
    std::vector<platform::ListLine> lines;
    // A person without a name is listed by id: id "42" reads "Show 42".
    for (const core::HiddenPerson& person : hidden_.people())
        lines.push_back({person.id, std::string(kShow) + (person.name.empty() ? person.id : person.name)});
    c_.platform.screen.setLines(kList, lines);
    c_.platform.screen.setText(kNote, lines.empty() ? kNobodyHidden : kTapToShow);
}

}  // namespace vantor::app
