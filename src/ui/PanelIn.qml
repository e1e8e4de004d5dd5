import QtQuick

// A panel's in-effect: it fades in from nothing and slides up into place,
// ending fully shown whatever opacity it started from.
ParallelAnimation {
    id: effect
    required property Panel panel
    required property real u
    NumberAnimation { target: effect.panel.ctl; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    NumberAnimation { target: effect.panel; property: "slide"; from: 28 * effect.u; to: 0; duration: 220; easing.type: Easing.OutCubic }
}
