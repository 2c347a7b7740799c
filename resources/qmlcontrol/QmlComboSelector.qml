import QtQuick
import QtQuick.Controls
import wcomboselection 1.0

// The combinations of a room-combining group as a row of coloured swatches; the framed one is the
// combination that room clicks edit. The row's backdrop, swatches and mouse area are built the first time it
// is shown.
Rectangle {
    id: root
    x: 0
    y: 0
    z: 1
    width: 200
    height: 40
    visible: false
    radius: 2
    color: "transparent"

    property bool enableEdit: false
    property bool selEnable: true
    property bool autoSize: true

    onHeightChanged: if (height < 35) height = 35

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            // Takes the clicks that miss a swatch.
            MouseArea {
                anchors.fill: parent
            }

            Rectangle {
                anchors.fill: parent
                color: "grey"
                opacity: 0.3
                radius: root.radius
            }

            ListView {
                id: swatches
                objectName: "swatches"
                anchors.fill: parent
                // The side margins hold inside the row's own rectangle: the row's parent is the whole scene.
                anchors.leftMargin: widget.sideMargins
                anchors.rightMargin: widget.sideMargins
                orientation: ListView.Horizontal
                clip: true
                model: widget.comboColors
                delegate: Item {
                    id: entry
                    objectName: "swatch" + index
                    width: root.height - 5
                    height: root.height - 5

                    Rectangle {
                        id: frame
                        anchors.centerIn: parent
                        width: swatch.width + 2
                        height: swatch.height + 2
                        color: "transparent"
                        border.width: index === widget.selectedIndex ? 2 : 0
                        border.color: intrf.textColor
                    }
                    Rectangle {
                        id: swatch
                        anchors.centerIn: parent
                        width: entry.height * 0.7
                        height: entry.height * 0.7
                        color: widget.getComboColor(index)
                        opacity: 0.4
                    }
                    MouseArea {
                        anchors.fill: swatch
                        onClicked: widget.selectorClicked(index)
                    }
                }
            }
        }
    }

    WComboSelection {
        id: widget
        objectName: "widget"
    }
}
