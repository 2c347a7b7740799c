import QtQuick
import QtQuick.Controls
import wactivecombo 1.0

// The rooms a room is combined with: "Combined w/ " and their names, in a strip that scrolls sideways.
Rectangle {
    id: roomCombo
    objectName: "roomCombo"
    x: 0
    y: 0
    z: 1
    width: 75
    height: 20
    visible: false
    color: "transparent"
    radius: 3
    border.width: borderWidth
    border.color: borderColor

    property real borderWidth: 1
    property color borderColor: intrf.borderColor
    property real textScale: 1.0
    property color textColor: intrf.textColor
    property bool enableEdit: false
    property bool selEnable: true
    property bool autoSize: true
    property real textSize: list.height * 0.4

    onHeightChanged: {
        scroll.ScrollBar.horizontal.policy = ScrollBar.AlwaysOn
        textSize = Math.min(list.height * 0.8, scroll.height * 0.4)
        scroll.ScrollBar.horizontal.policy = ScrollBar.AsNeeded
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        anchors.topMargin: 5
        // The side margins hold inside the strip's own rectangle: the strip's parent is the whole scene.
        anchors.leftMargin: 5 + widget.sideMargins
        anchors.rightMargin: 5 + widget.sideMargins
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOn

        ListView {
            id: list
            objectName: "names"
            orientation: ListView.Horizontal
            model: widget.roomNames
            delegate: Text {
                objectName: "name"
                // Names come from the design file: never read as markup.
                textFormat: Text.PlainText
                font.pixelSize: Math.max(1, roomCombo.textSize)
                color: roomCombo.textColor
                text: (index === 0 ? qsTr("Combined w/ ") : "") + modelData
                      + (index < widget.count - 1 ? widget.separator : "")
            }
        }
    }

    WActiveCombo {
        id: widget
        objectName: "widget"
    }
}
