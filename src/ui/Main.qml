import QtQuick
import QtQuick.Window
import Vantor

// The one screen of Vantor+, laid out for a phone in portrait in units of the
// reference density, and following the window to a tablet or a desktop. Every
// item that the logic names carries that name as its objectName; what each
// control shows comes from the screen model, and every tap goes back to it.
Window {
    id: root

    required property ScreenModel screen
    required property QtObject shareSheet
    required property QtObject rating
    readonly property real u: screen.unit
    readonly property real m: 12 * u          // the margin between things
    // The bars grow with their captions' size (larger on a wide window), never below 64 units.
    readonly property real barHeight: Math.max(64, 1.5 * screen.control("top10").fontSize) * u

    title: "Vantor+"
    color: "#000000"
    width: 540 * u
    height: 900 * u
    minimumWidth: 320 * u
    minimumHeight: 480 * u

    // The least fit of a row's buttons: the scale at which every caption of the row fits.
    function leastFit(items) {
        let least = 1
        for (let i = 0; i < items.length; ++i)
            if (items[i].fitScale !== undefined) least = Math.min(least, items[i].fitScale)
        return least
    }

    // ---- The content group: everything the logic lays out ----
    Item {
        id: huh
        objectName: "huh"
        anchors.fill: parent
        onWidthChanged: root.screen.huhResized(width / root.u, height / root.u)
        onHeightChanged: root.screen.huhResized(width / root.u, height / root.u)

        // A tap on empty space reaches the application-wide click alone.
        MouseArea {
            anchors.fill: parent
            onClicked: root.screen.click("")
        }

        // The four list entries across the top.
        Row {
            id: lists
            x: root.m
            y: root.m
            spacing: root.m
            readonly property real entryWidth: (huh.width - 5 * root.m) / 4
            readonly property real fit: root.leastFit(children)
            Repeater {
                model: [["top10", "rec10"], ["top25", "rec25"], ["top50", "rec50"], ["top100", "rec100"]]
                TextButton {
                    required property var modelData
                    model: root.screen
                    name: modelData[0]
                    recName: modelData[1]
                    width: lists.entryWidth
                    height: root.barHeight
                    rowFit: lists.fit
                }
            }
        }

        // The collage, at its own pixel size times the interface scale; scrolls when taller.
        Flickable {
            id: collageArea
            objectName: "collageArea"
            x: 0
            y: lists.y + root.barHeight + root.m
            width: huh.width
            height: buttons.y - root.m - y
            clip: true
            contentWidth: Math.max(width, theImage.width)
            contentHeight: Math.max(height, theImage.height)
            boundsBehavior: Flickable.StopAtBounds

            MouseArea {
                width: collageArea.contentWidth
                height: collageArea.contentHeight
                onClicked: root.screen.click("")
            }

            CollageView {
                id: theImage
                objectName: "theImage"
                image: root.screen.collage
                // The collage fills the view's width within the margins, whatever its scale; the
                // logic composes it at the scale these device pixels need.
                readonly property real fitWidth: collageArea.width - 2 * root.m
                readonly property real devicePixels: fitWidth * Screen.devicePixelRatio
                onDevicePixelsChanged: root.screen.collageViewResized(devicePixels)
                scaleFactor: hasImage ? fitWidth / imageWidth : root.u
                width: implicitWidth
                height: implicitHeight
                x: Math.round((collageArea.contentWidth - width) / 2)
                y: Math.max(0, Math.round((collageArea.height - height) / 2))
                visible: root.screen.control("theImage").visible
                Component.onCompleted: {
                    root.screen.attachCollageView(theImage)
                    root.screen.collageViewResized(devicePixels)
                }
                // Its places speak for it (CollageTiles).
                Accessible.ignored: true
            }

            CollageTiles {
                id: collageTiles
                objectName: "collageTiles"
                model: root.screen
                pixelScale: theImage.scaleFactor
                x: theImage.x
                y: theImage.y
                width: theImage.width
                height: theImage.height
                visible: theImage.visible && theImage.hasImage
                onPlaceWanted: (top, bottom) => {
                    if (y + top < collageArea.contentY) collageArea.contentY = y + top
                    else if (y + bottom > collageArea.contentY + collageArea.height)
                        collageArea.contentY = Math.min(collageArea.contentHeight - collageArea.height,
                                                        y + bottom - collageArea.height)
                }
            }

            // Nothing made yet: the app's name and where to start, in the upper part of the
            // view, where the panels that rise from the buttons leave it whole.
            Column {
                x: 2 * root.m
                y: Math.round((collageArea.height - height) * 0.3)
                width: collageArea.width - 4 * root.m
                spacing: 10 * root.u
                visible: !theImage.hasImage
                // Under the message window it gives way, so no edge of it shows around the window.
                opacity: tipWindow.visible ? 1 - tipWindow.opacity : 1
                Text {
                    width: parent.width
                    text: "Vantor+"
                    color: "#0095FF"
                    font.family: "NexaLight"
                    font.pixelSize: 64 * root.u
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.ignored: true
                }
                Text {
                    width: parent.width
                    text: "Pick a list at the top to make your collage"
                    color: "#8E8E93"
                    font.family: "NexaLight"
                    font.pixelSize: 24 * root.u
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.ignored: true
                }
            }
        }

        // The buttons along the bottom.
        Row {
            id: buttons
            x: root.m
            y: huh.height - root.m - root.barHeight
            spacing: root.m
            readonly property real buttonWidth: (huh.width - 6 * root.m) / 5
            readonly property real fit: root.leastFit(children)
            Repeater {
                model: [["moreButton", "morerec"], ["styleButton", "stylerec"], ["gridButton", "gridrec"],
                        ["saveButton", "saverec"], ["shareButton", "sharerec"]]
                TextButton {
                    required property var modelData
                    model: root.screen
                    name: modelData[0]
                    recName: modelData[1]
                    width: buttons.buttonWidth
                    height: root.barHeight
                    rowFit: buttons.fit
                }
            }
        }

        // ---- The four panels, above the buttons ----
        Panel {
            id: moreGroup
            model: root.screen
            name: "moreGroup"
            x: root.m
            y: buttons.y - root.m - height
            Column {
                spacing: 8 * root.u
                Repeater {
                    model: [["aboutButton", "aboutrec"], ["rateButton", "raterec"], ["appButton", "apprec"],
                            ["tipsButton", "tipsrec"], ["hiddenButton", "hiddenrec"], ["signButton", "signrec"],
                            ["peopleButton", "peoplerec"], ["demoButton", "demorec"]]
                    TextButton {
                        required property var modelData
                        model: root.screen
                        name: modelData[0]
                        recName: modelData[1]
                        width: Math.min(280 * root.u, huh.width - 4 * root.m)
                        height: 60 * root.u
                    }
                }
            }
        }

        Panel {
            id: styleGroup
            model: root.screen
            name: "styleGroup"
            x: (huh.width - width) / 2
            y: Math.max(root.m, buttons.y - root.m - height)
            Grid {
                columns: 2
                spacing: 8 * root.u
                readonly property real entryWidth: (Math.min(520 * root.u, huh.width - 2 * root.m) - 24 * root.u - spacing) / 2
                Repeater {
                    model: root.screen.entries("styleGroup")
                    TextButton {
                        required property var modelData
                        model: root.screen
                        name: modelData.name
                        recName: modelData.rec
                        width: parent.entryWidth
                        height: 72 * root.u
                        preview: true
                    }
                }
            }
        }

        Panel {
            id: gridGroup
            model: root.screen
            name: "gridGroup"
            x: Math.min(huh.width - width - root.m, buttons.x + 2 * (buttons.buttonWidth + root.m))
            y: buttons.y - root.m - height
            Column {
                id: gridColumn
                spacing: 8 * root.u
                readonly property real entryWidth: Math.min(240 * root.u, huh.width - 4 * root.m)
                Repeater {
                    model: root.screen.entries("gridGroup")
                    TextButton {
                        required property var modelData
                        model: root.screen
                        name: modelData.name
                        recName: modelData.rec
                        width: gridColumn.entryWidth
                        height: 72 * root.u
                        preview: true
                    }
                }
                // The scale a saved or shared collage is made at, under its caption.
                Text {
                    objectName: "scaleLabel"
                    width: gridColumn.entryWidth
                    topPadding: 4 * root.u
                    text: root.screen.control("scaleLabel").text
                    color: "#FFFFFF"
                    font.family: "NexaLight"
                    font.pixelSize: 18 * root.u
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    id: scaleRow
                    objectName: "scaleRow"
                    spacing: 8 * root.u
                    readonly property var entries: root.screen.entries("scaleRow")
                    Repeater {
                        model: scaleRow.entries
                        TextButton {
                            required property var modelData
                            model: root.screen
                            name: modelData.name
                            recName: modelData.rec
                            width: (gridColumn.entryWidth - (scaleRow.entries.length - 1) * scaleRow.spacing)
                                   / scaleRow.entries.length
                            height: 48 * root.u
                        }
                    }
                }
            }
        }

        Panel {
            id: tagGroup
            model: root.screen
            name: "tagGroup"
            x: huh.width - width - root.m
            y: buttons.y - root.m - height
            Column {
                spacing: 8 * root.u
                Repeater {
                    model: root.screen.entries("tagGroup")
                    TextButton {
                        required property var modelData
                        model: root.screen
                        name: modelData.name
                        recName: modelData.rec
                        width: Math.min(300 * root.u, huh.width - 4 * root.m)
                        height: 56 * root.u
                    }
                }
            }
        }

        HiddenPeopleView {
            model: root.screen
            x: (huh.width - width) / 2
            y: Math.max(root.m, buttons.y - root.m - height)
            maxHeight: buttons.y - 2 * root.m
            z: 5
        }

        // ---- A line on the collage's photos that could not be loaded: under the collage, never over it ----
        Rectangle {
            id: photosNote
            objectName: "photosNote"
            visible: root.screen.photosNote !== ""
            width: Math.min(huh.width - 2 * root.m, photosNoteText.implicitWidth + 40 * root.u)
            height: photosNoteText.implicitHeight + 16 * root.u
            x: (huh.width - width) / 2
            y: buttons.y - root.m / 2 - height
            z: 5
            radius: height / 2
            color: "#E61C1C1E"
            border.color: "#FFC400"
            border.width: 1.5 * root.u
            activeFocusOnTab: visible
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.screen.photosNote
            Keys.onSpacePressed: root.screen.dismissPhotosNote()
            Keys.onReturnPressed: root.screen.dismissPhotosNote()
            Text {
                id: photosNoteText
                objectName: "photosNoteText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, huh.width - 2 * root.m - 40 * root.u)
                text: root.screen.photosNote
                color: "#FFFFFF"
                font.family: "NexaLight"
                font.pixelSize: 20 * root.u
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.screen.dismissPhotosNote()
            }
        }

        // ---- The message window ----
        Rectangle {
            id: tipWindow
            objectName: "tipWindow"
            readonly property ControlState ctl: root.screen.control("tipWindow")
            property real lift: 1
            visible: ctl.visible
            opacity: ctl.opacity
            scale: lift
            // While it moves in or out, the window is drawn once into a layer and the layer moved.
            layer.enabled: lift !== 1 || opacity < 1
            layer.smooth: true
            // About 21 characters' widths of its text's size: a phone's width, wider with larger text.
            width: Math.min(huh.width - 2 * root.m, 21 * root.screen.control("tipText").fontSize * root.u)
            height: tipColumn.height + 40 * root.u
            x: (huh.width - width) / 2
            y: collageArea.y + Math.max(0, (collageArea.height - height) / 2)
            radius: 18 * root.u
            color: "#1C1C1E"
            border.color: "#0095FF"
            border.width: 2 * root.u
            activeFocusOnTab: true
            // Playing in takes the keyboard's focus (Escape cancels, Enter closes); playing out gives
            // it back to where it was.
            property Item focusBefore: null
            onVisibleChanged: {
                if (visible) {
                    if (!activeFocus) focusBefore = root.activeFocusItem
                    forceActiveFocus()
                } else if (activeFocus && focusBefore && focusBefore.visible) {
                    focusBefore.forceActiveFocus()
                }
            }
            Accessible.role: Accessible.Dialog
            Accessible.name: root.screen.control("tipHeader").text
            Keys.onSpacePressed: root.screen.tapCaption()
            Keys.onReturnPressed: root.screen.tapCaption()
            Keys.onEnterPressed: root.screen.tapCaption()
            Keys.onEscapePressed: root.screen.doubleClick("tipWindow")

            MouseArea {
                anchors.fill: parent
                onClicked: root.screen.click("tipWindow")
                onDoubleClicked: root.screen.doubleClick("tipWindow")
            }
            Rectangle {
                objectName: "tipFocusRing"
                anchors.fill: parent
                anchors.margins: -5 * root.u
                radius: tipWindow.radius + 5 * root.u
                color: "transparent"
                border.color: "#FFC400"
                border.width: 3 * root.u
                visible: tipWindow.activeFocus
            }

            Column {
                id: tipColumn
                x: 20 * root.u
                y: 20 * root.u
                width: tipWindow.width - 40 * root.u
                spacing: 14 * root.u
                Text {
                    objectName: "tipHeader"
                    readonly property ControlState ctl: root.screen.control("tipHeader")
                    width: parent.width
                    text: ctl.text
                    color: "#FFFFFF"
                    font.family: "NexaLight"
                    font.bold: true
                    font.pixelSize: ctl.fontSize * root.u
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "tipText"
                    readonly property ControlState ctl: root.screen.control("tipText")
                    width: parent.width
                    text: ctl.text
                    color: "#D8D8DC"
                    font.family: "NexaLight"
                    font.pixelSize: ctl.fontSize * root.u
                    lineHeight: 1.1
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "tapClose"
                    readonly property ControlState ctl: root.screen.control("tapClose")
                    width: parent.width
                    text: ctl.text
                    color: "#0095FF"
                    font.family: "NexaLight"
                    font.pixelSize: ctl.fontSize * root.u
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: root.screen.tapCaption()
                }
            }
        }
    }

    // ---- The platform's sheets, above the screen ----
    ShareSheetView {
        anchors.fill: parent
        sheet: root.shareSheet
        u: root.u
        z: 50
    }
    NoticeView {
        anchors.fill: parent
        screen: root.screen
        z: 52
    }
    // "People Folder…": the folder whose photos are the people, in a dialog made when wanted.
    Loader {
        id: folderDialog
        objectName: "folderDialog"
        property url startFolder
        active: false
        source: "FolderChooser.qml"
        onLoaded: {
            item.screen = root.screen
            if (startFolder.toString() !== "")
                item.currentFolder = startFolder
            item.closed.connect(function() { folderDialog.active = false })
            item.open()
        }
    }
    Connections {
        target: root.screen
        function onFolderDialogWanted(current) {
            folderDialog.startFolder = current
            if (folderDialog.item)
                folderDialog.item.open()
            else
                folderDialog.active = true
        }
    }
    RatingView {
        anchors.fill: parent
        prompt: root.rating
        u: root.u
        z: 51
    }

    // ---- The splash: the best-fitting picture, unscaled, centred on black ----
    Rectangle {
        id: splash
        objectName: "splash"
        anchors.fill: parent
        color: "#000000"
        z: 100
        property bool waited: false
        visible: opacity > 0
        opacity: waited && root.screen.started ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Accessible.ignored: true
        Image {
            anchors.centerIn: parent
            // Let go once the splash has gone (a launch shows it once), and kept in no cache.
            source: splash.visible ? root.screen.splashSource : ""
            cache: false
            width: sourceSize.width / Screen.devicePixelRatio
            height: sourceSize.height / Screen.devicePixelRatio
            smooth: false
        }
        MouseArea { anchors.fill: parent }  // the screen behind is not ready for taps
        Timer {
            interval: root.screen.splashMinimumMs
            running: true
            onTriggered: splash.waited = true
        }
    }

    // ---- Where the sign-in web view goes: the whole stage, above everything ----
    Item {
        id: signInHost
        objectName: "signInHost"
        anchors.fill: parent
        z: 1000
    }

    // ---- The ten named effects ----
    ParallelAnimation {
        objectName: "tipIn"
        NumberAnimation { target: tipWindow.ctl; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { target: tipWindow; property: "lift"; from: 0.94; to: 1; duration: 200; easing.type: Easing.OutBack }
    }
    ParallelAnimation {
        objectName: "tipOut"
        NumberAnimation { target: tipWindow.ctl; property: "opacity"; to: 0; duration: 170; easing.type: Easing.InCubic }
        NumberAnimation { target: tipWindow; property: "lift"; to: 0.96; duration: 170 }
    }
    PanelIn { objectName: "moreIn"; panel: moreGroup; u: root.u }
    PanelOut { objectName: "moreOut"; panel: moreGroup; u: root.u }
    PanelIn { objectName: "styleIn"; panel: styleGroup; u: root.u }
    PanelOut { objectName: "styleOut"; panel: styleGroup; u: root.u }
    PanelIn { objectName: "gridIn"; panel: gridGroup; u: root.u }
    PanelOut { objectName: "gridOut"; panel: gridGroup; u: root.u }
    PanelIn { objectName: "tagIn"; panel: tagGroup; u: root.u }
    PanelOut { objectName: "tagOut"; panel: tagGroup; u: root.u }
}
