import QtQuick
import wlabel 1.0

// A caption. The widget writes its text as rich text, its alignment, colour, rotation and size factor.
//
// Laying out rich text is the dearest part of a label, and most labels of a design sit on panels not shown:
// the text item is built, and the text laid out, the first time the label is shown. Until then the label is
// its properties alone.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 0

    property string text
    property int textFormat: Text.AutoText
    property int horizontalAlignment: Text.AlignLeft
    property int verticalAlignment: Text.AlignVCenter
    property real textScale: 1.0
    property color textColor: intrf.textColor
    property bool enableEdit: false
    property bool selEnable: true
    property bool autoSize: false
    property real textSize: intrf.textSize * textScale
    // Set when the label is the caption of a fader.
    property bool sliderLabel: false

    function fitText() {
        textSize = autoSize ? height * 0.5 : height * 0.5 * textScale
    }
    onHeightChanged: fitText()
    onWidthChanged: fitText()
    onTextChanged: fitText()
    onTextScaleChanged: fitText()

    DrawnOnFirstShow {
        sourceComponent: Text {
            objectName: "labelText"
            text: root.text
            textFormat: root.textFormat
            verticalAlignment: root.verticalAlignment
            horizontalAlignment: root.horizontalAlignment
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, root.textSize)
            color: root.textColor
        }
    }

    WLabel {
        id: widget
        objectName: "widget"
    }
}
