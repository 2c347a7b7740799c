import QtQuick

// The bar and dB scale of a level meter. The bar is three stacked coloured segments over an unlit grey;
// a red peak line and a blue marker line sit at fractions of the bar's height from its bottom.
Item {
    id: gauge

    property real minimumValue: -60
    property real maximumValue: 0
    property real tickmarkStepSize: 6
    property int minorTickmarkCount: 5
    property color textColor: "black"

    property real stop1: 0.667
    property real stop2: 0.233
    property real stop3: 0.1
    property color color1: "#C3C3C3"
    property color color2: "#C3C3C3"
    property color color3: "#C3C3C3"
    property bool peakEnabled: false
    property real peakPoint: 0
    property bool markerEnabled: false
    property real markerPoint: 0

    readonly property real barWidth: MeterGaugeLocalValue.barWidth
    readonly property real barHeight: Math.max(0, height - MeterGaugeLocalValue.barHeightDif)
    property var scaleItems: []
    property bool drawing: false

    function clamp01(x) { return isFinite(x) ? Math.max(0, Math.min(1, x)) : 0 }

    Item {
        id: aligner
        width: MeterGaugeLocalValue.alignerWidth
        height: gauge.barHeight
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            id: bar
            objectName: "bar"
            width: gauge.barWidth
            height: parent.height
            anchors.right: parent.right
            color: "#c3c3c3"

            Rectangle {
                objectName: "segment1"
                width: parent.width
                height: bar.height * gauge.clamp01(gauge.stop1)
                anchors.bottom: parent.bottom
                color: gauge.color1
            }
            Rectangle {
                objectName: "segment2"
                width: parent.width
                height: bar.height * gauge.clamp01(gauge.stop2)
                y: bar.height * (1 - gauge.clamp01(gauge.stop1)) - height
                color: gauge.color2
            }
            Rectangle {
                objectName: "segment3"
                width: parent.width
                height: bar.height * gauge.clamp01(gauge.stop3)
                y: bar.height * (1 - gauge.clamp01(gauge.stop1 + gauge.stop2)) - height
                color: gauge.color3
            }
            Rectangle {
                objectName: "peak"
                visible: gauge.peakEnabled
                width: parent.width
                height: 2
                y: bar.height * (1 - gauge.clamp01(gauge.peakPoint)) - 1
                color: "red"
            }
            Rectangle {
                objectName: "marker"
                visible: gauge.markerEnabled
                width: parent.width
                height: 2
                y: bar.height * (1 - gauge.clamp01(gauge.markerPoint)) - 1
                color: "blue"
            }
        }

        Item {
            id: scaleArea
            anchors.left: parent.left
            anchors.right: bar.left
            height: parent.height
        }
    }

    Component {
        id: tickComponent
        Item {
            property real fraction: 0
            property string label: ""
            property color tint: "black"
            width: scaleArea.width
            height: 1
            y: scaleArea.height * (1 - fraction)
            Rectangle {
                x: parent.width - width - 3
                width: 18
                height: 1
                color: parent.tint
            }
            Text {
                text: parent.label
                color: parent.tint
                font.pixelSize: 8
                anchors.right: parent.right
                anchors.rightMargin: 24
                y: MeterGaugeLocalValue.digitOffset
            }
        }
    }

    // Major ticks every step from the minimum; rebuilt whenever the range changes.
    function redrawScale() {
        if (drawing)
            return
        drawing = true
        for (var i = 0; i < scaleItems.length; ++i)
            scaleItems[i].destroy()
        var made = []
        var span = maximumValue - minimumValue
        var n = tickmarkStepSize > 0 ? Math.floor(span / tickmarkStepSize) : 0
        // An empty or inverted range, or an absurd one, draws no scale.
        if (n > 0 && n <= 200) {
            for (var t = 0; t <= n; ++t) {
                made.push(tickComponent.createObject(scaleArea, {
                    fraction: t / n,
                    label: String(Math.round(minimumValue + span * t / n)),
                    tint: textColor
                }))
            }
        }
        scaleItems = made
        drawing = false
    }

    Component.onCompleted: redrawScale()
    onMinimumValueChanged: redrawScale()
    onMaximumValueChanged: redrawScale()
    onTickmarkStepSizeChanged: redrawScale()
    onMinorTickmarkCountChanged: redrawScale()
}
