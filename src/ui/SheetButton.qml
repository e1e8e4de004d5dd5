import QtQuick

// A plain button of the platform's sheets and dialogs (not a control of the logic).
Rectangle {
    id: button
    required property string text
    required property real u
    property bool primary: false
    signal activated()

    implicitWidth: label.implicitWidth + 36 * u
    implicitHeight: 54 * u
    radius: 10 * u
    color: mouse.pressed ? "#0095FF" : (primary ? "#FFFFFF" : "#2C2C2E")
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.activated()
    Keys.onSpacePressed: button.activated()
    Keys.onReturnPressed: button.activated()
    Keys.onEnterPressed: button.activated()

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24 * button.u)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 14 * button.u
        horizontalAlignment: Text.AlignHCenter
        text: button.text
        color: button.primary && !mouse.pressed ? "#000000" : "#FFFFFF"
        font.family: "NexaLight"
        font.pixelSize: 24 * button.u
        Accessible.ignored: true
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4 * button.u
        radius: button.radius + 4 * button.u
        color: "transparent"
        border.color: "#FFC400"
        border.width: 3 * button.u
        visible: button.activeFocus
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: button.activated()
    }
}
