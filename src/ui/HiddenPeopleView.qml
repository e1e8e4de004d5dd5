import QtQuick
import Vantor

// The Hidden People panel `hiddenGroup` (from the More menu): the people left out of the
// collage, each a line that shows the person again, and Done. Shown by the logic.
Rectangle {
    id: panel

    required property ScreenModel model
    readonly property real u: model.unit
    readonly property ControlState ctl: model.control("hiddenGroup")
    property real maxHeight: 600 * u

    objectName: "hiddenGroup"
    visible: ctl.visible
    color: "#1C1C1E"
    radius: 16 * u
    border.color: "#3A3A3C"
    border.width: Math.max(1, 1.5 * u)
    width: column.width + 24 * u
    height: column.height + 24 * u
    Accessible.role: Accessible.Pane
    Accessible.name: model.control("hiddenButton").text

    MouseArea { anchors.fill: parent }  // taps inside the panel stay in it

    Column {
        id: column
        x: 12 * panel.u
        y: 12 * panel.u
        width: Math.min(360 * panel.u, panel.parent ? panel.parent.width - 4 * 12 * panel.u : 360 * panel.u)
        spacing: 8 * panel.u

        Text {
            width: parent.width
            text: panel.model.control("hiddenButton").text
            color: "#FFFFFF"
            font.family: "NexaLight"
            font.bold: true
            font.pixelSize: 22 * panel.u
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "hiddenNote"
            width: parent.width
            text: panel.model.control("hiddenNote").text
            color: "#D8D8DC"
            font.family: "NexaLight"
            font.pixelSize: 16 * panel.u
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Flickable {
            id: lines
            width: parent.width
            height: Math.min(contentHeight, panel.maxHeight - 200 * panel.u)
            contentHeight: linesColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: linesColumn
                width: lines.width
                spacing: 6 * panel.u
                Repeater {
                    model: panel.model.hiddenPeople
                    Rectangle {
                        id: line
                        required property var modelData
                        required property int index
                        objectName: "hiddenLine" + index
                        width: linesColumn.width
                        height: 48 * panel.u
                        radius: 10 * panel.u
                        color: activeFocus || area.containsMouse ? "#0095FF" : "#FFFFFF"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.text
                        Accessible.onPressAction: panel.model.showPerson(modelData.id)
                        Keys.onReturnPressed: panel.model.showPerson(modelData.id)
                        Keys.onEnterPressed: panel.model.showPerson(modelData.id)
                        Keys.onSpacePressed: panel.model.showPerson(modelData.id)
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 12 * panel.u
                            anchors.rightMargin: 12 * panel.u
                            text: line.modelData.text
                            color: "#000000"
                            font.family: "NexaLight"
                            font.pixelSize: 18 * panel.u
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: panel.model.showPerson(line.modelData.id)
                        }
                    }
                }
            }
        }
        TextButton {
            model: panel.model
            name: "hiddenClose"
            recName: "hiddenCloserec"
            width: parent.width
            height: 52 * panel.u
        }
    }
}
