import QtQuick
import QtQuick.Controls
import wactivecombo 1.0

// The rooms a room is combined with: "Combined w/ " and their names, in a strip that scrolls sideways. The
// strip's scroll view and names are built the first time it is shown.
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
    property real textSize: 0
    // Set once the strip's height has changed: from then on the text is fitted to it; until then it
    // follows the list's height.
    property bool resized: false

    onHeightChanged: resized = true

    DrawnOnFirstShow {
        sourceComponent: faceComponent
        // The names take the size the strip's height gave them while it was hidden.
        onLoaded: {
            if (roomCombo.resized)
                item.fitText()
            else
                roomCombo.textSize = Qt.binding(function() { return item.listHeight * 0.4 })
        }
    }

    Component {
        id: faceComponent

        Item {
            id: face
            readonly property real listHeight: list.height

            function fitText() {
                scroll.ScrollBar.horizontal.policy = ScrollBar.AlwaysOn
                roomCombo.textSize = Math.min(list.height * 0.8, scroll.height * 0.4)
                scroll.ScrollBar.horizontal.policy = ScrollBar.AsNeeded
            }

            // After the strip's own handler: every change of its height fits the names anew.
            Connections {
                target: roomCombo
                function onHeightChanged() { face.fitText() }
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
        }
    }

    WActiveCombo {
        id: widget
        objectName: "widget"
    }
}
