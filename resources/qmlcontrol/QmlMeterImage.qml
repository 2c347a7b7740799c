import QtQuick
import wmeterimage 1.0

// A level shown as a speaker icon whose colour the widget picks; the caption sits above it. The caption and
// the icon are built, and the icon loaded, the first time the meter is shown.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 1

    property string path: ""
    property real imageOpacity: 1
    property string text: ""
    property bool selEnable: true

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Text {
                id: caption
                objectName: "caption"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                height: parent.height * 0.1
                text: root.text
                color: intrf.textColor
                font.pixelSize: Math.max(1, root.height * 0.2)
            }

            Image {
                id: picture
                objectName: "picture"
                anchors.top: caption.bottom
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                width: parent.width
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: root.path
                opacity: root.imageOpacity
            }
        }
    }

    WMeterImage {
        id: widget
        objectName: "widget"
    }
}
