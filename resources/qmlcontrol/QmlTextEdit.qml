import QtQuick
import wtextedit 1.0

// The value text beside a fader; the widget writes "text". The text item is built, and the text laid out,
// the first time it is shown.
Rectangle {
    id: root
    visible: false
    width: 20
    height: 20
    z: 1
    color: "transparent"

    property string text: ""
    property int textSize: intrf.textLinkTextSize
    property bool selEnable: false

    onHeightChanged: textSize = height * 0.5

    DrawnOnFirstShow {
        sourceComponent: Text {
            objectName: "valueText"
            text: root.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: intrf.textColor
        }
    }

    WTextEdit {
        id: widget
        objectName: "widget"
    }
}
