import QtQuick
import wframe 1.0

// The invisible rectangle that gives a composite its bounds.
Rectangle {
    id: root
    visible: false
    width: 200
    height: 200
    z: 1
    color: "transparent"
    border.color: "transparent"
    border.width: 1

    property bool selEnable: false

    WFrame {
        id: widget
        objectName: "widget"
    }
}
