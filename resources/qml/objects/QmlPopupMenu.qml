import QtQuick

// A list of texts laid over its parent (the canvas): it covers the parent while open, so that a press
// beside the list closes it, as menus do, and reaches nothing below; Escape closes it too. Neither runs an
// entry. It registers itself as the modal object while open, so that the main window can cancel it, and
// hides itself when "cancel" turns true.
Item {
    id: menu
    property var model: []
    property string title
    property bool cancel: false
    // The point the list hangs from, in the parent's coordinates: its top-left corner, or its bottom-left
    // corner when it opens upwards. The list is kept inside the parent.
    property real anchorX: 0
    property real anchorY: 0
    property bool upwards: false
    // Where a list that opens downwards but finds no room below the anchor hangs upwards from instead (the
    // top of the item it opens beside); -1 for none.
    property real flipY: -1
    signal picked(int index, string text)
    // The title pressed and held for three seconds.
    signal titleHeld()

    anchors.fill: parent
    visible: false
    z: 25

    function openAt(point, opensUpwards) {
        anchorX = point.x
        anchorY = point.y
        upwards = opensUpwards === true
        flipY = -1
        showMenu()
    }
    // Below item, or above it where the canvas has no room below.
    function openBeside(item) {
        var below = item.mapToItem(menu.parent, 0, item.height)
        anchorX = below.x
        anchorY = below.y
        upwards = false
        flipY = item.mapToItem(menu.parent, 0, 0).y
        showMenu()
    }
    function showMenu() {
        cancel = false
        visible = true
        forceActiveFocus()
        intrf.setObject("ModalObject", menu)
    }
    function hide() {
        if (!visible)
            return
        visible = false
        focus = false
        intrf.setObject("ModalObject", null)
    }
    onCancelChanged: if (cancel) hide()
    Keys.onEscapePressed: hide()

    MouseArea {
        objectName: "menuOutside"
        anchors.fill: parent
        onPressed: menu.hide()
    }

    Rectangle {
        id: frame
        objectName: "menuList"
        width: Math.min(220, menu.width)
        // A list that opens upwards hangs from a row it must leave in sight (the status row's page arrows
        // and scene title): it gets the room above its anchor only, and scrolls when its entries need more.
        height: Math.min(column.height + 2 * border.width,
                         menu.upwards ? Math.max(0, Math.min(menu.anchorY, menu.height)) : menu.height)
        x: Math.max(0, Math.min(menu.anchorX, menu.width - width))
        y: {
            var top = menu.anchorY
            if (menu.upwards)
                top = menu.anchorY - height
            else if (menu.anchorY + height > menu.height && menu.flipY >= 0)
                top = menu.flipY - height
            return Math.max(0, Math.min(top, menu.height - height))
        }
        color: intrf.menuColor
        border.color: intrf.menuLineColor

        // A long list (many scenes) scrolls inside the canvas, or above the row it opens from, rather than
        // running out of it.
        Flickable {
            id: flick
            objectName: "menuEntries"
            anchors { fill: parent; margins: frame.border.width }
            contentHeight: column.height
            interactive: column.height > height
            boundsBehavior: Flickable.StopAtBounds
            clip: interactive

            Column {
                id: column
                width: flick.width
                Rectangle {
                    objectName: "menuTitle"
                    visible: menu.title !== ""
                    width: column.width
                    height: visible ? Math.max(24, titleText.implicitHeight + 10) : 0
                    color: intrf.toolBarColor
                    Text {
                        id: titleText
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        width: parent.width - 16
                        text: menu.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.bold: true
                        color: intrf.menuTextColor
                        font.pixelSize: intrf.menuTextSize
                    }
                    MouseArea {
                        anchors.fill: parent
                        pressAndHoldInterval: 3000
                        onPressAndHold: menu.titleHeld()
                    }
                }
                Repeater {
                    model: menu.model
                    delegate: Rectangle {
                        width: column.width
                        height: Math.max(24, label.implicitHeight + 10)
                        color: area.pressed ? intrf.accentColor : intrf.menuColor
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            width: parent.width - 16
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: intrf.menuTextColor
                            font.pixelSize: intrf.menuTextSize
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            onClicked: { menu.hide(); menu.picked(index, modelData) }
                        }
                    }
                }
            }
        }
    }
}
