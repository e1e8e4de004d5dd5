import QtQuick

// A panel's out-effect: it fades and drops away; the logic hides it at the end.
ParallelAnimation {
    id: effect
    required property Panel panel
    required property real u
    NumberAnimation { target: effect.panel.ctl; property: "opacity"; to: 0; duration: 160; easing.type: Easing.InCubic }
    NumberAnimation { target: effect.panel; property: "slide"; to: 20 * effect.u; duration: 160; easing.type: Easing.InCubic }
}
