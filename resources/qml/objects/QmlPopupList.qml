import QtQuick

// The pop-up list of a drop list: it covers its parent (the whole canvas), darkens it and shows the entries
// centred. A click on an entry reports its index; a click beside the list, Escape, or a cancel from the
// window (the mode manager sets "cancel"), reports -1. The drop list, which owns it, deletes the pop-up after
// either.
Rectangle {
    id: popup
    objectName: "popupList"
    property var model: []
    property int index: -1
    property bool cancel: false
    signal listClick(int index)

    anchors.fill: parent
    z: 20
    color: intrf.nullRegionColor

    // A pop-up reports one choice: it is gone from the screen at once, and a second click while its deletion
    // is pending reports nothing.
    property bool reported: false
    function report(i) {
        if (reported)
            return
        reported = true
        visible = false
        listClick(i)
    }
    // A cancel from the window closes it whatever it reported before: it is never left over the scene.
    onCancelChanged: {
        if (!cancel)
            return
        visible = false
        reported = true
        listClick(-1)
    }

    // Escape cancels it as a click beside the list does; it takes the keyboard when it opens, as a menu does.
    Keys.onEscapePressed: report(-1)
    Component.onCompleted: forceActiveFocus()

    // Clicks beside the list cancel it.
    MouseArea {
        anchors.fill: parent
        onClicked: popup.report(-1)
    }

    readonly property real rowHeight: Math.max(24, intrf.textLinkTextSize * 2)

    Rectangle {
        id: frame
        objectName: "popupFrame"
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: Math.min(parent.height * 0.9, list.count * popup.rowHeight)
        color: intrf.canvasColor
        border.color: intrf.borderColor
        radius: intrf.controlRadius

        ListView {
            id: list
            objectName: "popupEntries"
            anchors.fill: parent
            clip: true
            model: popup.model
            currentIndex: popup.index
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                objectName: "entry" + index
                width: list.width
                height: popup.rowHeight
                color: index === popup.index ? intrf.accentColor : "transparent"
                radius: intrf.controlRadius
                Text {
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // Entries may come from a file of the design; they are shown as they are, never as markup.
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: modelData
                    color: index === popup.index ? intrf.canvasColor : intrf.textColor
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, intrf.textLinkTextSize)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: popup.report(index)
                }
            }
        }
    }
}
