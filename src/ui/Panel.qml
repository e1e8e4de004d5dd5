import QtQuick
import Vantor

// A pop-up panel (`moreGroup`, `styleGroup`, `gridGroup`, `tagGroup`): shown and
// faded by the logic and its effects; `slide` is the effects' offset. A tap on
// the panel outside its entries is a tap on empty space. Its entries are made when it is first
// shown and kept from then on: a panel never opened holds none of its items.
Rectangle {
    id: panel

    required property ScreenModel model
    required property string name
    readonly property real u: model.unit
    readonly property ControlState ctl: model.control(name)
    property real slide: 0
    default property Component entries

    objectName: name
    visible: ctl.visible
    opacity: ctl.opacity
    color: "#1C1C1E"
    radius: 16 * u
    border.color: "#3A3A3C"
    border.width: Math.max(1, 1.5 * u)
    width: content.width + 24 * u
    height: content.height + 24 * u
    transform: Translate { y: panel.slide }
    Accessible.role: Accessible.Pane
    Accessible.name: name

    MouseArea {
        anchors.fill: parent
        onClicked: panel.model.click("")
    }

    Item {
        id: content
        x: 12 * panel.u
        y: 12 * panel.u
        width: childrenRect.width
        height: childrenRect.height
        KeptLoader {
            wanted: panel.visible
            sourceComponent: panel.entries
        }
    }
}
