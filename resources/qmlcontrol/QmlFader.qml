import QtQuick
import wslider 1.0

// The fader: a groove and a round knob. The item works in positions (whole steps): "minimumValue",
// "maximumValue" and "value" are positions, written by the widget. During a drag the item reports every new
// position to the widget, which throttles the sends; a value written while no drag is in progress (a device
// reply, a linked widget) only moves the knob and is never sent back.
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
    // A rotated fader runs along its width.
    readonly property bool rotated: rotation !== 0
    readonly property real rWidth: rotated ? height : width
    readonly property real rHeight: rotated ? width : height
    readonly property real knobSize: rWidth
    readonly property real travel: Math.max(0, rHeight - knobSize)
    // Positions per pixel of travel.
    readonly property real valueScale: travel > 0 ? (maximumValue - minimumValue) / travel : 0

    property bool dragging: false
    // Where the mouse holds the knob during a drag, and where on the knob it took it.
    property real dragOffset: 0
    property real pressOffset: 0
    // The knob's distance from the start of the travel, in pixels: where the mouse holds it, or where its
    // value puts it.
    readonly property real knobOffset: dragging ? dragOffset : offsetForValue(value)

    function offsetForValue(v) {
        var offset = valueScale !== 0 ? (v - minimumValue) / valueScale : 0
        offset = Math.max(0, Math.min(travel, offset))
        return invert ? travel - offset : offset
    }
    function valueForOffset(offset) {
        var o = invert ? travel - offset : offset
        return Math.round(valueScale * o + minimumValue)
    }
    function along(mouse) {
        return rotated ? mouse.x : mouse.y
    }
    function dragTo(position) {
        dragOffset = Math.max(0, Math.min(travel, position - pressOffset))
        value = valueForOffset(dragOffset)
    }

    onValueChanged: {
        if (dragging) {
            widget.setIsSendNeeded(true)
            widget.outputValue(value)
        } else {
            // Written by the widget (a device reply, a linked value): the knob follows, nothing is sent.
            widget.setIsSendNeeded(false)
        }
    }

    // The groove runs between the knob's centre at either end; the part before the knob is the reach
    // still left, the part after it the level set.
    Rectangle {
        id: groove
        objectName: "groove"
        readonly property real thickness: root.rWidth / 4
        x: root.rotated ? root.knobSize / 2 : (root.width - thickness) / 2
        y: root.rotated ? (root.height - thickness) / 2 : root.knobSize / 2
        width: root.rotated ? root.travel : thickness
        height: root.rotated ? thickness : root.travel
        color: intrf.accentColor
        border.color: intrf.borderColor
        border.width: 1

        Rectangle {
            objectName: "grooveBefore"
            x: 0
            y: 0
            width: root.rotated ? root.knobOffset : parent.width
            height: root.rotated ? parent.height : root.knobOffset
            color: widget.isToneEqControl ? intrf.accentColor : intrf.grooveColor1
            border.color: intrf.borderColor
            border.width: 1
        }
    }

    Rectangle {
        id: knob
        objectName: "knob"
        width: root.knobSize
        height: root.knobSize
        radius: root.knobSize / 2
        x: root.rotated ? root.knobOffset : (root.width - root.knobSize) / 2
        y: root.rotated ? (root.height - root.knobSize) / 2 : root.knobOffset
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
        readonly property real across: root.rWidth * 1.75
        x: root.rotated ? 0 : (root.width - across) / 2
        y: root.rotated ? (root.height - across) / 2 : 0
        width: root.rotated ? root.rHeight : across
        height: root.rotated ? across : root.rHeight

        onPressed: function(mouse) {
            widget.setIsSendNeeded(true)
            var position = root.along(mouse)
            var centre = root.knobOffset + root.knobSize / 2
            // Only a press on or near the knob takes it.
            if (Math.abs(position - centre) <= root.knobSize * 1.25) {
                root.pressOffset = position - root.knobOffset
                root.dragOffset = root.knobOffset
                root.dragging = true
            }
        }
        onPositionChanged: function(mouse) {
            widget.setIsSendNeeded(true)
            if (root.dragging)
                root.dragTo(root.along(mouse))
        }
        onReleased: function(mouse) {
            widget.setIsSendNeeded(true)
            if (root.dragging) {
                root.dragTo(root.along(mouse))
                root.dragging = false
            }
        }
        onCanceled: root.dragging = false
    }

    WSlider {
        id: widget
        objectName: "widget"
    }
}
