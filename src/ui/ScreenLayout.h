#pragma once
// The screen layout as data: every named control with its caption and how it
// looks when the screen is created. QML places the controls; this table says
// what they hold until the logic changes it.
#include <string>
#include <string_view>
#include <vector>

namespace vantor::ui {

struct ControlDefault {
    std::string name;
    std::string caption;  // also the accessible name of a button
    bool visible = true;
    std::string_view background = "#FFFFFF";
};

// The fixed controls of the table, the list entries (one per list size) and every entry of the
// numbered series (app/Choices.h) with its caption; entry 1 of the style and layout panels is
// the one marked, as it is in effect until a stored choice says otherwise.
const std::vector<ControlDefault>& controlDefaults();

// The screen's own entries of the More menu, outside the logic: the people the collages show.
inline constexpr const char* kPeopleFolderControl = "peopleButton";
inline constexpr const char* kPeopleFolderRec = "peoplerec";
inline constexpr const char* kDemoPeopleControl = "demoButton";
inline constexpr const char* kDemoPeopleRec = "demorec";

// The ten named effects, each a QML animation with this objectName.
inline constexpr std::string_view kEffectNames[] = {"tipIn",    "tipOut", "moreIn",  "moreOut", "styleIn",
                                                    "styleOut", "gridIn", "gridOut", "tagIn",   "tagOut"};

}  // namespace vantor::ui
