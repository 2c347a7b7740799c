import QtQuick
import wpanellink 1.0

// A link to another panel: its caption, or its picture when the template asks for one. A click asks the
// widget to show the target panel. Its frame, caption, picture and mouse area are built, and the picture
// loaded, the first time it is shown.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 1

    property string text
    property int textSize: intrf.textLinkTextSize
    property string imagePath
    property bool imageValid: false
    property real imageSize: 1.0
    property bool selEnable: true
    property bool hasBorder: false
    property bool keepImageInBounds: false
    // Declared for the designer's templates; a link looks the same in either mode.
    property bool buttonMode: false
    property int horizontalAlignment: Text.AlignHCenter
    property string textFormat
    property color textColor: intrf.textColor
    property real textScale: 1.0
    property bool enableEdit: false
    property bool autoSize: false

    // The caption fills half the link's height, but never more than a fifth of the scene's.
    function fitText() {
        var limit = parent ? parent.height / 5 : 100
        textSize = Math.min(height * 0.5625, limit)
    }
    onWidthChanged: fitText()
    onHeightChanged: fitText()
    onTextChanged: fitText()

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
                radius: height * 0.125
                border.width: intrf.pixelScale
                border.color: root.hasBorder ? intrf.linkInActive : "transparent"
                enabled: !intrf.editModeEnable

                Image {
                    id: picture
                    objectName: "picture"
                    visible: root.imageValid
                    source: root.imagePath
                    anchors.centerIn: parent
                    width: root.keepImageInBounds ? parent.width : height
                    height: root.keepImageInBounds ? parent.height : parent.height * root.imageSize
                    fillMode: root.keepImageInBounds ? Image.PreserveAspectFit : Image.Stretch
                }

                Text {
                    id: caption
                    objectName: "caption"
                    visible: !root.imageValid
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.text
                    font.pixelSize: Math.max(1, root.textSize)
                    font.family: "Helvetica"
                    color: intrf.textColor
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: widget.selectPanel()
                }
            }
        }
    }

    WPanelLink {
        id: widget
        objectName: "widget"
    }
}
