import QtQuick
import Vantor

// One tappable control on its rec label: the rectangle is the rec label (its
// colour shows a press or a selection), the text inside is the control. Mouse,
// keyboard (Tab, Space, Enter) and screen readers all reach the same control.
Rectangle {
    id: button

    required property ScreenModel model
    required property string name       // the control, e.g. "top25"
    required property string recName    // its rec label, e.g. "rec25"
    // Shows the model's preview picture of this entry at the left (style and layout panels).
    property bool preview: false
    readonly property real u: model.unit
    readonly property ControlState ctl: model.control(name)
    readonly property ControlState rec: model.control(recName)
    // Narrow labels (a 320-unit phone's row of five) give their caption more of their width.
    readonly property real padding: Math.min(10 * u, 0.06 * width)
    // The caption at the logic's size, and how much of it fits the label; a row of buttons
    // sets `rowFit` to the least of its buttons' fits, so its captions share one size.
    readonly property real requestedSize: ctl.fontSize * u
    readonly property real fitScale: metrics.advanceWidth > 0
        ? Math.min(1, (width - 2 * padding) / metrics.advanceWidth) : 1
    property real rowFit: fitScale

    objectName: recName
    color: rec.backgroundColor
    radius: 10 * u
    implicitHeight: 64 * u
    visible: ctl.visible && rec.visible
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: ctl.text
    Accessible.focusable: true
    Accessible.onPressAction: model.activate(name)
    Keys.onSpacePressed: model.activate(name)
    Keys.onReturnPressed: model.activate(name)
    Keys.onEnterPressed: model.activate(name)

    TextMetrics {
        id: metrics
        font.family: "NexaLight"
        font.pixelSize: button.requestedSize
        text: button.ctl.text
    }

    Text {
        objectName: button.name
        anchors.fill: parent
        anchors.leftMargin: button.padding + (thumb.visible ? thumb.width + button.padding : 0)
        anchors.rightMargin: button.padding
        text: button.ctl.text
        color: button.ctl.textColor
        opacity: button.ctl.opacity
        font.family: "NexaLight"
        font.pixelSize: Math.max(10 * button.u, Math.floor(button.requestedSize * Math.min(1, button.rowFit)))
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10 * button.u
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    CollageView {
        id: thumb
        visible: button.preview && hasImage
        image: (button.model.previewRevision, button.model.preview(button.preview ? button.name : ""))
        x: button.padding / 2
        anchors.verticalCenter: parent.verticalCenter
        // Fits the label's height, at most a third of its width.
        scaleFactor: hasImage ? Math.min((button.height - 8 * button.u) / imageHeight, button.width / 3 / imageWidth) : 1
        width: implicitWidth
        height: implicitHeight
        Accessible.ignored: true
    }

    // The keyboard's place: a ring outside the label, so it reads on white and on blue.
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
        anchors.fill: parent
        onPressed: button.model.press(button.name)
        onReleased: if (containsMouse) button.model.release(button.name)
        onClicked: button.model.click(button.name)
    }
}
