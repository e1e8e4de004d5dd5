import QtQuick
import Vantor

// Who is who: the places of the collage over the collage view, as the logic names them. The
// pointer over a place, a tap on it or the arrow keys show its name beside it ("7. Ada Lovelace")
// without covering the collage; a right click, a long press or a screen reader's press offers
// the place's action ("Hide Ada Lovelace"). For a screen reader the collage is a list of its places.
Item {
    id: tiles

    required property ScreenModel model
    required property real pixelScale  // view pixels per collage pixel
    readonly property real u: model.unit
    // The place whose name shows (index in model.tiles), or -1.
    property int current: -1
    // The place whose action is offered, or -1.
    property int menuFor: -1
    readonly property var places: model.tiles
    readonly property var shown: current >= 0 && current < places.length ? places[current] : null
    readonly property var offered: menuFor >= 0 && menuFor < places.length ? places[menuFor] : null
    // Where the view should scroll to show a place walked to with the keys.
    signal placeWanted(real top, real bottom)

    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: model.collageDescription
    Accessible.description: model.collageDescription
    Accessible.ignored: places.length === 0

    onPlacesChanged: {
        current = -1
        menuFor = -1
        pointer.hovered = -1
    }
    // Tab into the collage: its first place, ringed.
    onActiveFocusChanged: if (activeFocus && model.keyboardInput && current < 0 && places.length > 0) walkTo(0)

    function centre(p) { return Qt.point(p.x + p.side / 2, p.y + p.side / 2) }
    function walkTo(i) {
        if (i < 0 || i >= places.length) return
        current = i
        placeWanted(places[i].y * tiles.pixelScale, (places[i].y + places[i].side) * tiles.pixelScale)
    }
    // The nearest place in the row above (dir -1) or below (dir 1), by the distance of centres.
    function vertical(dir) {
        if (current < 0) return walkTo(0)
        const from = centre(places[current])
        let best = -1
        let bestScore = 0
        for (let i = 0; i < places.length; ++i) {
            const c = centre(places[i])
            const dy = (c.y - from.y) * dir
            if (dy <= 0) continue
            const score = dy * 4 + Math.abs(c.x - from.x)
            if (best < 0 || score < bestScore) {
                best = i
                bestScore = score
            }
        }
        if (best >= 0) walkTo(best)
    }
    function offer(i) {
        if (i >= 0 && i < places.length && places[i].action !== "") {
            current = i
            menuFor = i
            hideButton.forceActiveFocus()
        }
    }

    Keys.onLeftPressed: walkTo(Math.max(0, current - 1))
    Keys.onRightPressed: walkTo(Math.min(places.length - 1, current + 1))
    Keys.onUpPressed: vertical(-1)
    Keys.onDownPressed: vertical(1)
    Keys.onMenuPressed: offer(current)
    Keys.onReturnPressed: offer(current)
    Keys.onEnterPressed: offer(current)
    Keys.onSpacePressed: offer(current)
    Keys.onEscapePressed: current = -1

    // The places as items, for an assistive technology only: the pointer and the keys find them
    // in `places`.
    Repeater {
        model: tiles.model.assistiveTechnology ? tiles.places : []
        Item {
            required property var modelData
            required property int index
            objectName: "tile" + modelData.place
            x: modelData.x * tiles.pixelScale
            y: modelData.y * tiles.pixelScale
            width: modelData.side * tiles.pixelScale
            height: modelData.side * tiles.pixelScale
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.label
            Accessible.focusable: true
            Accessible.selected: tiles.current === index
            Accessible.onPressAction: tiles.offer(index)
        }
    }

    // The pointer over the places: one area for all of them, which finds the place under it.
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property int hovered: -1  // the place under the pointer, or -1
        function placeAt(x, y) {
            const px = x / tiles.pixelScale
            const py = y / tiles.pixelScale
            for (let i = 0; i < tiles.places.length; ++i) {
                const p = tiles.places[i]
                if (px >= p.x && px < p.x + p.side && py >= p.y && py < p.y + p.side) return i
            }
            return -1
        }
        function track(x, y) {
            const i = containsMouse ? placeAt(x, y) : -1
            if (i === hovered) return
            const left = hovered
            hovered = i
            if (left >= 0 && tiles.current === left && tiles.menuFor < 0) tiles.current = -1
            if (i >= 0) tiles.current = i
        }
        onPositionChanged: (mouse) => track(mouse.x, mouse.y)
        onContainsMouseChanged: track(mouseX, mouseY)
        onClicked: (mouse) => {
            const i = placeAt(mouse.x, mouse.y)
            if (i < 0 && mouse.button === Qt.RightButton) return  // between the places, as on the view
            tiles.model.click("")  // a tap anywhere closes the open panels
            if (i < 0) return
            if (mouse.button === Qt.RightButton) tiles.offer(i)
            else tiles.current = i
        }
        onPressAndHold: (mouse) => tiles.offer(placeAt(mouse.x, mouse.y))
    }

    // The keyboard's place.
    Rectangle {
        objectName: "tileRing"
        visible: tiles.activeFocus && tiles.model.keyboardInput && tiles.shown !== null
        x: tiles.shown ? tiles.shown.x * tiles.pixelScale - 2 * tiles.u : 0
        y: tiles.shown ? tiles.shown.y * tiles.pixelScale - 2 * tiles.u : 0
        width: tiles.shown ? tiles.shown.side * tiles.pixelScale + 4 * tiles.u : 0
        height: width
        color: "transparent"
        border.color: "#FFC400"
        border.width: 3 * tiles.u
    }

    // The name beside the place: to its right where it fits, else to its left, else below it.
    Rectangle {
        id: nameTag
        objectName: "tileName"
        readonly property real gap: 6 * tiles.u
        readonly property real tileX: tiles.shown ? tiles.shown.x * tiles.pixelScale : 0
        readonly property real tileY: tiles.shown ? tiles.shown.y * tiles.pixelScale : 0
        readonly property real tileSide: tiles.shown ? tiles.shown.side * tiles.pixelScale : 0
        readonly property bool onRight: tileX + tileSide + gap + width <= tiles.width
        readonly property bool onLeft: !onRight && tileX - gap - width >= 0
        visible: tiles.shown !== null && tiles.menuFor < 0
        z: 2
        width: Math.min(nameText.implicitWidth + 20 * tiles.u, tiles.width)
        height: nameText.implicitHeight + 12 * tiles.u
        x: onRight ? tileX + tileSide + gap : onLeft ? tileX - gap - width
                                               : Math.max(0, Math.min(tiles.width - width, tileX + (tileSide - width) / 2))
        y: onRight || onLeft ? Math.max(0, Math.min(tiles.height - height, tileY + (tileSide - height) / 2))
                         : (tileY + tileSide + gap + height <= tiles.height ? tileY + tileSide + gap
                                                                           : Math.max(0, tileY - gap - height))
        radius: 8 * tiles.u
        color: "#E61C1C1E"
        border.color: "#0095FF"
        border.width: Math.max(1, 1.5 * tiles.u)
        Accessible.ignored: true
        Text {
            id: nameText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, tiles.width - 20 * tiles.u)
            text: tiles.shown ? tiles.shown.label : ""
            color: "#FFFFFF"
            font.family: "NexaLight"
            // Readable beside a phone's collage, and in proportion beside a desktop's.
            font.pixelSize: Math.max(16 * tiles.u, Math.min(28 * tiles.u, tiles.width / 30))
            elide: Text.ElideRight
        }
    }

    // The place's action, offered beside it.
    Rectangle {
        id: menu
        objectName: "tileMenu"
        visible: tiles.offered !== null
        z: 3
        readonly property real tileX: tiles.offered ? tiles.offered.x * tiles.pixelScale : 0
        readonly property real tileY: tiles.offered ? tiles.offered.y * tiles.pixelScale : 0
        readonly property real tileSide: tiles.offered ? tiles.offered.side * tiles.pixelScale : 0
        width: Math.min(tiles.width, Math.max(hideText.implicitWidth, cancelText.implicitWidth) + 40 * tiles.u)
        height: column.height + 16 * tiles.u
        x: Math.max(0, Math.min(tiles.width - width, tileX + tileSide / 2 - width / 2))
        y: tileY + tileSide + height <= tiles.height ? tileY + tileSide : Math.max(0, tileY - height)
        radius: 10 * tiles.u
        color: "#1C1C1E"
        border.color: "#3A3A3C"
        border.width: Math.max(1, 1.5 * tiles.u)
        Accessible.role: Accessible.PopupMenu
        Accessible.name: tiles.offered ? tiles.offered.label : ""
        Keys.onEscapePressed: cancelButton.close()

        Column {
            id: column
            x: 8 * tiles.u
            y: 8 * tiles.u
            width: menu.width - 16 * tiles.u
            Rectangle {
                id: hideButton
                objectName: "tileHide"
                width: parent.width
                height: 44 * tiles.u
                radius: 6 * tiles.u
                color: activeFocus || hideArea.containsMouse ? "#0095FF" : "transparent"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: hideText.text
                Accessible.onPressAction: hideButton.hide()
                Keys.onReturnPressed: hide()
                Keys.onEnterPressed: hide()
                Keys.onSpacePressed: hide()
                Keys.onDownPressed: cancelButton.forceActiveFocus()
                Keys.onEscapePressed: cancelButton.close()
                function hide() {
                    const id = tiles.offered ? tiles.offered.id : ""
                    tiles.forceActiveFocus()
                    tiles.menuFor = -1
                    if (id !== "") tiles.model.hidePerson(id)
                }
                Text {
                    id: hideText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 12 * tiles.u)
                    text: tiles.offered ? tiles.offered.action : ""
                    color: "#FFFFFF"
                    font.family: "NexaLight"
                    font.pixelSize: 18 * tiles.u
                    elide: Text.ElideRight
                }
                MouseArea {
                    id: hideArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: hideButton.hide()
                }
            }
            Rectangle {
                id: cancelButton
                objectName: "tileCancel"
                width: parent.width
                height: 44 * tiles.u
                radius: 6 * tiles.u
                color: activeFocus || cancelArea.containsMouse ? "#3A3A3C" : "transparent"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: cancelText.text
                Accessible.onPressAction: close()
                Keys.onReturnPressed: close()
                Keys.onEnterPressed: close()
                Keys.onSpacePressed: close()
                Keys.onUpPressed: hideButton.forceActiveFocus()
                Keys.onEscapePressed: close()
                function close() {
                    tiles.forceActiveFocus()
                    tiles.menuFor = -1
                }
                Text {
                    id: cancelText
                    anchors.centerIn: parent
                    text: "Cancel"
                    color: "#D8D8DC"
                    font.family: "NexaLight"
                    font.pixelSize: 18 * tiles.u
                }
                MouseArea {
                    id: cancelArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: cancelButton.close()
                }
            }
        }
    }
}
