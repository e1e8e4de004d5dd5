import QtQuick
import Vantor

// The share sheet: what is shared (subject, text, picture) and the ways to pass
// it on. Everything it does is the sheet object's (QtShareSheet).
Item {
    id: view
    required property QtObject sheet
    required property real u
    objectName: "shareSheet"
    visible: sheet.open
    Accessible.role: Accessible.Dialog
    Accessible.name: sheet.subject

    onVisibleChanged: if (visible && body.item) body.item.takeFocus()

    // What the sheet shows, made when it first opens.
    KeptLoader {
        id: body
        anchors.fill: parent
        wanted: view.visible
        sourceComponent: Item {
            function takeFocus() { copyText.forceActiveFocus() }
            Component.onCompleted: takeFocus()

            Rectangle {
                anchors.fill: parent
                color: "#000000"
                opacity: 0.6
                MouseArea { anchors.fill: parent; onClicked: view.sheet.close() }
            }

            Rectangle {
                id: card
                width: Math.min(parent.width - 24 * view.u, 640 * view.u)
                height: Math.min(parent.height - 48 * view.u, column.implicitHeight + 40 * view.u)
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12 * view.u
                radius: 18 * view.u
                color: "#1C1C1E"
                border.color: "#3A3A3C"
                MouseArea { anchors.fill: parent }

                Column {
                    id: column
                    x: 20 * view.u
                    y: 20 * view.u
                    width: card.width - 40 * view.u
                    spacing: 14 * view.u

                    Text {
                        objectName: "shareSubject"
                        width: parent.width
                        text: view.sheet.subject
                        color: "#FFFFFF"
                        font.family: "NexaLight"
                        font.bold: true
                        font.pixelSize: 30 * view.u
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Row {
                        width: parent.width
                        spacing: 14 * view.u
                        CollageView {
                            image: view.sheet.picture
                            scaleFactor: Math.min(110 * view.u / Math.max(1, imageWidth), 1)  // a thumbnail, whatever the scale
                            width: implicitWidth
                            height: Math.min(implicitHeight, 180 * view.u)
                            clip: true
                            Accessible.ignored: true
                        }
                        // Whole lines only: the preview ends on a line's bottom, and scrolls for the rest.
                        Flickable {
                            width: parent.width - 124 * view.u
                            height: Math.min(shareText.implicitHeight, Math.floor(180 * view.u / shareText.lineHeight) * shareText.lineHeight)
                            contentHeight: shareText.implicitHeight
                            clip: true
                            Text {
                                id: shareText
                                objectName: "shareText"
                                width: parent.width
                                text: view.sheet.text
                                color: "#D8D8DC"
                                font.pixelSize: 16 * view.u
                                lineHeightMode: Text.FixedHeight
                                lineHeight: Math.round(22 * view.u)
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    // The ways to pass it on, two to a row, of one width.
                    Flow {
                        id: actions
                        width: parent.width
                        spacing: 10 * view.u
                        readonly property real half: (width - spacing) / 2
                        SheetButton { id: copyText; objectName: "copyText"; width: actions.half; u: view.u; text: "Copy Text"; onActivated: view.sheet.copyText() }
                        SheetButton { objectName: "copyPicture"; width: actions.half; u: view.u; text: "Copy Picture"; onActivated: view.sheet.copyPicture() }
                        SheetButton { objectName: "savePictureAs"; width: actions.half; u: view.u; text: "Save Picture As…"; onActivated: saveDialog.active = true }
                        SheetButton {
                            objectName: "email"
                            width: actions.half
                            u: view.u
                            text: "E-mail"
                            visible: view.sheet.canEmail
                            onActivated: view.sheet.email()
                        }
                    }
                    Text {
                        objectName: "shareStatus"
                        width: parent.width
                        text: view.sheet.status
                        visible: text !== ""
                        wrapMode: Text.Wrap  // a failure is shown whole, however long its path
                        color: "#0095FF"
                        font.family: "NexaLight"
                        font.pixelSize: 20 * view.u
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    SheetButton {
                        objectName: "closeShare"
                        width: parent.width
                        u: view.u
                        primary: true
                        text: "Done"
                        onActivated: view.sheet.close()
                    }
                }
            }
        }
    }

    Keys.onEscapePressed: view.sheet.close()

    // The file dialog (and the dialogs module) loads only when it is first wanted.
    Loader {
        id: saveDialog
        objectName: "saveDialog"
        active: false
        source: "SaveDialog.qml"
        onLoaded: {
            item.sheet = view.sheet
            item.closed.connect(function() { saveDialog.active = false })
            item.open()
        }
    }
}
