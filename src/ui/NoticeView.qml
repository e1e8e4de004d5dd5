import QtQuick
import Vantor

// A note of the screen's own (for instance how to sign in), above the message window.
Item {
    id: view
    required property ScreenModel screen
    readonly property real u: screen.unit
    objectName: "notice"
    visible: screen.notice !== ""
    Accessible.role: Accessible.Dialog
    Accessible.name: "Note"
    onVisibleChanged: if (visible) ok.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.6
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 24 * view.u, 600 * view.u)
        height: column.implicitHeight + 40 * view.u
        radius: 18 * view.u
        color: "#1C1C1E"
        border.color: "#FFC400"
        border.width: 2 * view.u
        Column {
            id: column
            x: 20 * view.u
            y: 20 * view.u
            width: card.width - 40 * view.u
            spacing: 16 * view.u
            Text {
                objectName: "noticeText"
                width: parent.width
                text: view.screen.notice
                color: "#FFFFFF"
                font.family: "NexaLight"
                font.pixelSize: 24 * view.u
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SheetButton {
                id: ok
                objectName: "noticeOk"
                u: view.u
                primary: true
                text: "OK"
                onActivated: view.screen.dismissNotice()
            }
        }
    }
    Keys.onEscapePressed: view.screen.dismissNotice()
}
