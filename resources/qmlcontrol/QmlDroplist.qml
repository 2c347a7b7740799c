import QtQuick
import wdroplist 1.0
import "qrc:/qml/objects/Overlay.js" as Overlay

// A drop list's field: the current entry and a down arrow. A click opens the pop-up list over the scene
// and hands it to the widget, which fills it and hears the choice. The field, arrow and mouse area are built
// the first time the list is shown, from the current entry written until then.
Item {
    id: root
    visible: false
    width: 120
    height: 20
    z: 1

    property int currentIndex: -1
    property string currentText
    property bool hasBorder: false
    property int horizontalAlignment: Text.AlignLeft
    property int textSize: intrf.textLinkTextSize
    property bool selEnable: true

    onHeightChanged: textSize = height * 0.5625

    // The pop-up belongs to the drop list, so that it goes with the list's design, and is laid over the whole
    // canvas.
    function openPopup() {
        var component = Qt.createComponent("qrc:/qml/objects/QmlPopupList.qml")
        if (component.status !== Component.Ready) {
            console.warn("Drop list pop-up not available:", component.errorString())
            return
        }
        var popup = component.createObject(root, { "parent": Overlay.layerFor(root) })
        if (popup)
            widget.popupList(popup)
    }

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Rectangle {
                id: frame
                anchors.fill: parent
                color: "transparent"
                radius: height / 8
                border.width: root.hasBorder ? intrf.pixelScale : 0
                border.color: root.hasBorder ? intrf.linkInActive : "transparent"
                enabled: !intrf.editModeEnable

                Text {
                    id: field
                    objectName: "field"
                    anchors.left: parent.left
                    anchors.leftMargin: root.height / 4
                    anchors.right: arrow.left
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: root.horizontalAlignment
                    text: root.currentText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: intrf.accentColor
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, root.textSize)
                }

                Image {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: root.height / 4
                    anchors.verticalCenter: parent.verticalCenter
                    height: root.height * 0.375
                    width: height * 1.7
                    source: intrf.downArrow
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.openPopup()
                }
            }
        }
    }

    WDropList {
        id: widget
        objectName: "widget"
    }
}
