import QtQuick

// The rating prompt: title, message and the three choices in order. What each
// choice does is the prompt object's (QtRatingPrompt).
Item {
    id: view
    required property QtObject prompt
    required property real u
    objectName: "ratingPrompt"
    visible: prompt.open
    Accessible.role: Accessible.Dialog
    Accessible.name: prompt.title
    onVisibleChanged: if (visible && body.item) body.item.takeFocus()

    // What the sheet shows, made when it first opens.
    KeptLoader {
        id: body
        anchors.fill: parent
        wanted: view.visible
        sourceComponent: Item {
            function takeFocus() { rate.forceActiveFocus() }
            Component.onCompleted: takeFocus()

            Rectangle {
                anchors.fill: parent
                color: "#000000"
                opacity: 0.6
                MouseArea { anchors.fill: parent }
            }
            Rectangle {
                id: card
                anchors.centerIn: parent
                width: Math.min(parent.width - 24 * view.u, 560 * view.u)
                height: column.implicitHeight + 40 * view.u
                radius: 18 * view.u
                color: "#1C1C1E"
                border.color: "#0095FF"
                border.width: 2 * view.u
                Column {
                    id: column
                    x: 20 * view.u
                    y: 20 * view.u
                    width: card.width - 40 * view.u
                    spacing: 16 * view.u
                    Text {
                        width: parent.width
                        text: view.prompt.title
                        color: "#FFFFFF"
                        font.family: "NexaLight"
                        font.bold: true
                        font.pixelSize: 32 * view.u
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        width: parent.width
                        text: view.prompt.message
                        color: "#D8D8DC"
                        font.family: "NexaLight"
                        font.pixelSize: 24 * view.u
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Column {
                        width: parent.width
                        spacing: 10 * view.u
                        SheetButton {
                            id: rate
                            objectName: "rateNow"
                            width: parent.width
                            u: view.u
                            primary: true
                            text: view.prompt.rateText
                            onActivated: view.prompt.rateNow()
                        }
                        SheetButton { objectName: "rateLater"; width: parent.width; u: view.u; text: view.prompt.laterText; onActivated: view.prompt.later() }
                        SheetButton { objectName: "rateNever"; width: parent.width; u: view.u; text: view.prompt.neverText; onActivated: view.prompt.never() }
                    }
                }
            }
        }
    }

    Keys.onEscapePressed: view.prompt.later()
}
