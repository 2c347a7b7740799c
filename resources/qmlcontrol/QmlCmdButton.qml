import QtQuick
import wcmdbutton 1.0

// A command button: a caption, a picture or both, that flashes in the accent colour when pressed and
// hands its command to the widget. Its frame, picture, caption and mouse area are built the first time it is
// shown, from the texts and images written until then.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 1

    property string text
    property int textSize: intrf.textLinkTextSize
    property string image
    property real imageSize: 0.75
    property bool hasText: false
    property bool hasImage: false
    property bool selEnable: true
    property bool flash: false
    property bool hasBorder: false

    onHeightChanged: textSize = height * 0.5625

    Timer {
        id: flashTimer
        interval: 200
        running: true
        onTriggered: root.flash = false
    }

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Rectangle {
                id: frame
                objectName: "frame"
                anchors.fill: parent
                color: root.flash ? intrf.accentColor : "transparent"
                radius: height * 0.125
                border.width: intrf.pixelScale
                border.color: root.hasBorder ? intrf.linkInActive : "transparent"
                enabled: !intrf.editModeEnable

                Image {
                    objectName: "picture"
                    visible: root.hasImage
                    anchors.centerIn: parent
                    height: parent.height * root.imageSize
                    width: height
                    source: root.image
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: {
                        flashTimer.restart()
                        root.flash = true
                        widget.outputPressed()
                    }
                }
            }

            Text {
                objectName: "caption"
                visible: root.hasText
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.text
                color: intrf.textColor
                font.family: "Helvetica"
                font.pixelSize: Math.max(1, root.text.length > 1 ? root.textSize * 0.625 : root.textSize)
            }
        }
    }

    WCmdButton {
        id: widget
        objectName: "widget"
    }
}
