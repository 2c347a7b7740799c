import QtQuick
import wframe 1.0

// A filled, bordered rectangle behind a group of controls. It takes the clicks on it, so they do not reach
// the items below.
Rectangle {
    id: root
    visible: false
    width: 200
    height: 200
    z: 1

    property color fieldColor: intrf.fieldColor
    property color borderColor: intrf.borderColor
    property real borderWidth: 0.5
    property bool hasBorder: true
    property bool selEnable: true

    radius: intrf.controlRadius
    color: fieldColor
    border.color: hasBorder ? borderColor : "transparent"
    border.width: Math.max(1, borderWidth * intrf.pixelScale)

    MouseArea {
        anchors.fill: parent
    }

    WFrame {
        id: widget
        objectName: "widget"
    }
}
