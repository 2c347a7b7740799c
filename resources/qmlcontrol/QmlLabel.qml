import QtQuick
import QtQuick.Controls
import wlabel 1.0

// A caption. The widget writes its text as rich text, its alignment, colour, rotation and size factor.
Label {
    id: root
    visible: false
    width: 75
    height: 20
    z: 0

    property real textScale: 1.0
    property color textColor: intrf.textColor
    property bool enableEdit: false
    property bool selEnable: true
    property bool autoSize: false
    property real textSize: intrf.textSize * textScale
    // Set when the label is the caption of a fader.
    property bool sliderLabel: false

    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    font.family: "Helvetica"
    font.pixelSize: Math.max(1, textSize)
    color: textColor

    function fitText() {
        textSize = autoSize ? height * 0.5 : height * 0.5 * textScale
    }
    onHeightChanged: fitText()
    onWidthChanged: fitText()
    onTextChanged: fitText()
    onTextScaleChanged: fitText()

    WLabel {
        id: widget
        objectName: "widget"
    }
}
