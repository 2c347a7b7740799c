import QtQuick
import wslider 1.0

// The fader: a groove and a round knob. The item works in positions (whole steps): "minimumValue",
// "maximumValue" and "value" are positions, written by the widget. During a drag the item reports every new
// position to the widget, which throttles the sends; a value written while no drag is in progress (a device
// reply, a linked widget) only moves the knob and is never sent back.
//
// A design holds thousands of faders, most of them on panels not shown, so the groove, the knob and the
// mouse area are built the first time the fader is shown; until then the fader is its values alone, and a
// value written meanwhile is where the knob first appears.
Item {
    id: root
    visible: false
    enabled: !intrf.editModeEnable
    width: 25
    height: 320

    property real minimumValue: 0
    property real maximumValue: 0
    property int value: 0
    property color knobColor: intrf.canvasColor

    // The maximum is at the top (at the left of a rotated fader).
    property bool invert: true

    property bool dragging: false
    // Where the mouse holds the knob during a drag, and where on the knob it took it.
    property real dragOffset: 0
    property real pressOffset: 0

    onValueChanged: {
        if (dragging) {
            widget.setIsSendNeeded(true)
            widget.outputValue(value)
        } else {
            // Written by the widget (a device reply, a linked value): the knob follows, nothing is sent.
            widget.setIsSendNeeded(false)
        }
    }

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            id: face

            // A rotated fader runs along its width.
            readonly property bool rotated: root.rotation !== 0
            readonly property real rWidth: rotated ? root.height : root.width
            readonly property real rHeight: rotated ? root.width : root.height
            readonly property real knobSize: rWidth
            readonly property real travel: Math.max(0, rHeight - knobSize)
            // Positions per pixel of travel.
            readonly property real valueScale: travel > 0 ? (root.maximumValue - root.minimumValue) / travel : 0
            // The knob's distance from the start of the travel, in pixels: where the mouse holds it, or where
            // its value puts it.
            readonly property real knobOffset: root.dragging ? root.dragOffset : offsetForValue(root.value)

            function offsetForValue(v) {
                var offset = valueScale !== 0 ? (v - root.minimumValue) / valueScale : 0
                offset = Math.max(0, Math.min(travel, offset))
                return root.invert ? travel - offset : offset
            }
            function valueForOffset(offset) {
                var o = root.invert ? travel - offset : offset
                return Math.round(valueScale * o + root.minimumValue)
            }
            function along(mouse) {
                return rotated ? mouse.x : mouse.y
            }
            function dragTo(position) {
                root.dragOffset = Math.max(0, Math.min(travel, position - root.pressOffset))
                root.value = valueForOffset(root.dragOffset)
            }

            // The groove runs between the knob's centre at either end; the part before the knob is the reach
            // still left, the part after it the level set.
            Rectangle {
                id: groove
                objectName: "groove"
                readonly property real thickness: face.rWidth / 4
                x: face.rotated ? face.knobSize / 2 : (root.width - thickness) / 2
                y: face.rotated ? (root.height - thickness) / 2 : face.knobSize / 2
                width: face.rotated ? face.travel : thickness
                height: face.rotated ? thickness : face.travel
                color: intrf.accentColor
                border.color: intrf.borderColor
                border.width: 1

                Rectangle {
                    objectName: "grooveBefore"
                    x: 0
                    y: 0
                    width: face.rotated ? face.knobOffset : parent.width
                    height: face.rotated ? parent.height : face.knobOffset
                    color: widget.isToneEqControl ? intrf.accentColor : intrf.grooveColor1
                    border.color: intrf.borderColor
                    border.width: 1
                }
            }

            Rectangle {
                id: knob
                objectName: "knob"
                width: face.knobSize
                height: face.knobSize
                radius: face.knobSize / 2
                x: face.rotated ? face.knobOffset : (root.width - face.knobSize) / 2
                y: face.rotated ? (root.height - face.knobSize) / 2 : face.knobOffset
                color: root.knobColor
                border.color: intrf.accentColor
                border.width: 4

                Behavior on x {
                    enabled: !root.dragging
                    NumberAnimation { duration: 50 }
                }
                Behavior on y {
                    enabled: !root.dragging
                    NumberAnimation { duration: 50 }
                }
            }

            MouseArea {
                id: dragArea
                objectName: "dragArea"
                readonly property real across: face.rWidth * 1.75
                x: face.rotated ? 0 : (root.width - across) / 2
                y: face.rotated ? (root.height - across) / 2 : 0
                width: face.rotated ? face.rHeight : across
                height: face.rotated ? across : face.rHeight

                onPressed: function(mouse) {
                    widget.setIsSendNeeded(true)
                    var position = face.along(mouse)
                    var centre = face.knobOffset + face.knobSize / 2
                    // Only a press on or near the knob takes it.
                    if (Math.abs(position - centre) <= face.knobSize * 1.25) {
                        root.pressOffset = position - face.knobOffset
                        root.dragOffset = face.knobOffset
                        root.dragging = true
                    }
                }
                onPositionChanged: function(mouse) {
                    widget.setIsSendNeeded(true)
                    if (root.dragging)
                        face.dragTo(face.along(mouse))
                }
                onReleased: function(mouse) {
                    widget.setIsSendNeeded(true)
                    if (root.dragging) {
                        face.dragTo(face.along(mouse))
                        root.dragging = false
                    }
                }
                onCanceled: root.dragging = false
            }
        }
    }

    WSlider {
        id: widget
        objectName: "widget"
    }
}
