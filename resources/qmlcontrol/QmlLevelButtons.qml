import QtQuick
import wlevelbuttons 1.0

// Level buttons: "+" above, "-" below, the caption and the value text between them. The item works in
// positions (whole steps) like the fader. A click moves one step and reports the position at once; a held
// button repeats every 200 ms after the press-and-hold delay until it is released. The item has no handler
// on "value", so a value written by the widget is never sent back. The frame, the two buttons and the texts
// are built the first time the item is shown, from the value and texts written until then.
Item {
    id: root
    visible: false
    enabled: !intrf.editModeEnable
    width: 60
    height: 360

    property real minimumValue: 0
    property real maximumValue: 0
    property int value: 0
    property string valueText: "80%"
    property string text: "default text"
    property color knobColor: intrf.canvasColor
    property bool hasBorder: false
    property bool isCircularEnabled: false
    readonly property color signColor: Qt.colorEqual(knobColor, intrf.canvasColor) ? intrf.accentColor : knobColor
    // A clicked button is filled for this long.
    readonly property int flashMs: 100
    readonly property int repeatMs: 200

    function stepUp() {
        if (value < maximumValue)
            value = value + 1
        widget.outputValue(value)
    }
    function stepDown() {
        if (value > minimumValue)
            value = value - 1
        widget.outputValue(value)
    }

    component StepButton: Item {
        id: button
        property bool up: true
        property bool held: false
        property bool flashing: false
        readonly property bool filled: held || flashing
        x: root.isCircularEnabled ? 5 : 7
        width: root.width - 2 * x
        height: root.height / 3 - x

        Timer {
            id: flash
            interval: root.flashMs
            onTriggered: button.flashing = false
        }
        Timer {
            id: repeat
            interval: root.repeatMs
            onTriggered: {
                if (button.up)
                    root.stepUp()
                else
                    root.stepDown()
                if (area.pressed)
                    start()
            }
        }

        // Rounded pill when circular, otherwise a triangle pointing the button's way.
        Rectangle {
            visible: root.isCircularEnabled
            anchors.fill: parent
            radius: width / 2
            color: button.filled ? root.signColor : "transparent"
            border.width: 2
            border.color: root.signColor
        }
        Canvas {
            id: triangle
            visible: !root.isCircularEnabled
            anchors.fill: parent
            property bool filled: button.filled
            property color colour: root.signColor
            onFilledChanged: requestPaint()
            onColourChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.beginPath()
                if (button.up) {
                    ctx.moveTo(width / 2, 1)
                    ctx.lineTo(width - 1, height - 1)
                    ctx.lineTo(1, height - 1)
                } else {
                    ctx.moveTo(1, 1)
                    ctx.lineTo(width - 1, 1)
                    ctx.lineTo(width / 2, height - 1)
                }
                ctx.closePath()
                ctx.lineWidth = 2
                ctx.strokeStyle = colour
                ctx.stroke()
                if (filled) {
                    ctx.fillStyle = colour
                    ctx.fill()
                }
            }
        }
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: button.up ? height * 0.2 : -height * 0.2
            text: button.up ? "+" : "-"
            color: button.filled ? intrf.canvasColor : root.signColor
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, parent.height * 0.4)
        }

        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: {
                button.flashing = true
                flash.restart()
                if (button.up)
                    root.stepUp()
                else
                    root.stepDown()
            }
            onPressAndHold: {
                button.held = true
                repeat.start()
            }
            onReleased: {
                button.held = false
                repeat.stop()
            }
            onCanceled: {
                button.held = false
                repeat.stop()
            }
        }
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
                radius: root.isCircularEnabled ? height / 2 : height / 8
                border.width: root.isCircularEnabled ? 2 : 1
                border.color: root.hasBorder || root.isCircularEnabled ? intrf.borderColor : "transparent"
            }

            StepButton {
                id: plus
                objectName: "plus"
                up: true
                y: x
            }
            StepButton {
                id: minus
                objectName: "minus"
                up: false
                y: root.height - height - x
            }

            Text {
                id: caption
                objectName: "caption"
                anchors.top: plus.bottom
                anchors.bottom: minus.top
                anchors.left: parent.left
                anchors.right: parent.right
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.text + "\n" + root.valueText
                color: intrf.textColor
                font.family: "Helvetica"
                font.pixelSize: Math.max(1, height * 0.4)
            }
        }
    }

    WLevelButtons {
        id: widget
        objectName: "widget"
    }
}
