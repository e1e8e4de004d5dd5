#pragma once
// The screen layout as data: every named control with its caption and how it
// looks when the screen is created. QML places the controls; this table says
// what they hold until the logic changes it.
#include <span>
#include <string_view>

namespace vantor::ui {

struct ControlDefault {
    std::string_view name;
    std::string_view caption;  // also the accessible name of a button
    bool visible = true;
    std::string_view background = "#FFFFFF";
};

std::span<const ControlDefault> controlDefaults();

// The ten named effects, each a QML animation with this objectName.
inline constexpr std::string_view kEffectNames[] = {"tipIn",    "tipOut", "moreIn",  "moreOut", "styleIn",
                                                    "styleOut", "gridIn", "gridOut", "tagIn",   "tagOut"};

}  // namespace vantor::ui
