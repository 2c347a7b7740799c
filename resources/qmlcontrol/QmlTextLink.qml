import QtQuick
import wtextlink 1.0

// One numbered choice of a row of links. The link whose number the device answered is current and drawn in
// the accent colour; a click flashes it and sends its number. Its frame, picture, caption and mouse area are
// built the first time it is shown, from the current number and texts written until then.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 1

    property int index: 0
    property int current: -1
    property string text
    property bool hasText: false
    property string onText
    property string offText
    property string onImage
    property string offImage
    property bool hasImage: false
    property real imageSize: 1.0
    property bool buttonMode: true
    property bool hasBorder: true
    property bool checked: false
    property int textSize: intrf.textLinkTextSize
    readonly property bool isCurrent: index === current

    onWidthChanged: textSize = height * 0.5625
    onHeightChanged: textSize = height * 0.5625

    Timer {
        id: flashTimer
        interval: 100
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
                radius: height / 2
                color: flashTimer.running ? intrf.accentColor : "transparent"
                border.width: root.hasBorder ? 2 : 0
                border.color: !root.hasBorder ? "transparent" : (root.isCurrent ? intrf.accentColor : intrf.linkInActive)
                enabled: !intrf.editModeEnable

                Image {
                    objectName: "picture"
                    visible: root.hasImage
                    anchors.centerIn: parent
                    height: parent.height * root.imageSize * (root.hasBorder ? 0.8 : 1.0)
                    width: height
                    fillMode: Image.PreserveAspectFit
                    source: root.isCurrent ? root.onImage : root.offImage
                }

                Text {
                    objectName: "caption"
                    visible: root.hasText
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.text
                    textFormat: Text.PlainText
                    font.family: "Helvetica"
                    font.pixelSize: Math.max(1, root.textSize)
                    color: root.isCurrent ? intrf.accentColor : intrf.linkInActive
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        flashTimer.restart()
                        widget.outputClicked()
                    }
                }
            }
        }
    }

    WTextLink {
        id: widget
        objectName: "widget"
    }
}
