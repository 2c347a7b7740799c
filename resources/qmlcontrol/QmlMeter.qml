import QtQuick
import wmeter 1.0

// A level meter: caption, bar with scale, and units. The widget writes the segment stops and colours, the
// peak and marker lines, and the caption; the range and units come from the widget's own properties. The
// caption, bar, scale and units are built the first time the meter is shown (most meters of a design sit on
// panels not shown), from the values written until then.
Item {
    id: root
    visible: false
    width: 25
    height: 320
    z: 1

    property string text: ""
    property real colorStopPoint1: 0.667
    property real colorStopPoint2: 0.233
    property real colorStopPoint3: 0.1
    property color colorAtPoint1: "#C3C3C3"
    property color colorAtPoint2: "#C3C3C3"
    property color colorAtPoint3: "#C3C3C3"
    property bool isPeakEnabled: false
    property real peakLevelPoint: 0
    property bool isMarkerEnabled: false
    property real markerLevelPoint: 0
    property color textColor: intrf.textColor

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Text {
                id: caption
                objectName: "caption"
                width: parent.width
                height: parent.height * 0.06
                text: root.text
                color: root.textColor
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Math.max(1, height * 0.7)
            }

            MeterGauge {
                id: gauge
                objectName: "gauge"
                anchors.top: caption.bottom
                width: parent.width
                height: parent.height * 0.87
                minimumValue: widget.minimum
                maximumValue: widget.maximum
                textColor: root.textColor
                stop1: root.colorStopPoint1
                stop2: root.colorStopPoint2
                stop3: root.colorStopPoint3
                color1: root.colorAtPoint1
                color2: root.colorAtPoint2
                color3: root.colorAtPoint3
                peakEnabled: root.isPeakEnabled
                peakPoint: root.peakLevelPoint
                markerEnabled: root.isMarkerEnabled
                markerPoint: root.markerLevelPoint
            }

            Text {
                id: units
                objectName: "units"
                anchors.top: gauge.bottom
                anchors.topMargin: parent.height * 0.01
                width: parent.width
                height: parent.height * 0.06
                text: widget.unitsText
                color: root.textColor
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Math.max(1, height * 0.7)
            }
        }
    }

    WMeter {
        id: widget
        objectName: "widget"
    }
}
