import QtQuick
import QtCharts

// A family's card on the first page: how many devices were found, a doughnut of their states, and a legend.
Rectangle {
    id: card
    property string familyName: "VRA60"
    property bool isArrays: true
    signal tapped()
    // The chart's series, for whoever checks what the chart shows.
    property alias pieSeries: series
    // Published only when the dashboard has devices.
    property var proxy: typeof deviceStatusListProxyModel !== "undefined" ? deviceStatusListProxyModel : null

    height: content.height + 24
    radius: 6
    color: "#ffffff"
    border.color: "#d0d0d0"

    // The proxy's slices of this family (a list property, re-read on every change).
    function slices() {
        if (!proxy)
            return []
        return isArrays ? proxy.vra60Slices : proxy.kvexSlices
    }
    function rebuildChart() {
        series.clear()
        var list = slices()
        for (var i = 0; i < list.length; ++i) {
            var slice = series.append(list[i].label + " - " + list[i].value, list[i].value)
            slice.color = list[i].color
            slice.borderColor = "#ffffff"
        }
        legend.model = list.length
        if (proxy)
            countText.text = isArrays ? proxy.getVRA60Count() + " arrays discovered"
                                      : proxy.getKVEXCount() + " amps discovered"
    }

    // The smallest size any text of the card is drawn at.
    readonly property int smallestText: 9
    // The legend beside the chart while half the row holds a legend line at a legible size; in a narrower
    // card it goes under the chart, across the card's whole width.
    Text { id: legibleLine; visible: false; text: card.sampleLine; font.pixelSize: 12 }
    readonly property string sampleLine: "Device unreachable - 999"
    function stackedAt(cardWidth) { return (cardWidth - 32) / 2 - 24 < legibleLine.implicitWidth }
    readonly property bool stacked: stackedAt(width)

    // The base size: the largest that fits the sample line into the legend's width less 24, below 100, then
    // 1 less, and never below the smallest legible size. Measured imperatively: a binding that reads the text
    // it resizes would loop.
    property int baseSize: 12
    function fitBaseSize() {
        var contentWidth = card.width - 32
        var legendWidth = stackedAt(card.width) ? contentWidth : contentWidth / 2
        var size = 1
        var limit = Math.max(1, legendWidth - 24)
        for (var i = 0; i < 100; ++i) {
            fit.font.pixelSize = size + 1
            if (fit.contentWidth >= limit || size + 1 >= 100)
                break
            size = size + 1
        }
        baseSize = Math.max(smallestText, size - 1)
    }
    onWidthChanged: fitBaseSize()
    Text { id: fit; visible: false; text: card.sampleLine }
    readonly property int legendSize: Math.min(16, baseSize)

    Column {
        id: content
        x: 16; y: 12
        width: parent.width - 32
        spacing: 4
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: card.familyName
            font.bold: true
            font.pixelSize: card.baseSize > 20 ? card.baseSize + 4 : 22
        }
        Text {
            id: countText
            objectName: "countText"
            width: parent.width
            wrapMode: Text.Wrap
            text: "- devices discovered"
            font.pixelSize: card.baseSize > 20 ? card.baseSize : 16
        }
        Item {
            id: chartRow
            width: parent.width
            // The chart's height from the width alone: a height read back from the chart would loop while the
            // card switches between the two layouts.
            readonly property real chartHeight: card.stacked ? Math.min(width, 200) : 240
            height: card.stacked ? chartHeight + 12 + legendColumn.height : chartHeight
            ChartView {
                id: chart
                objectName: "chart"
                width: card.stacked ? parent.width : parent.width / 2
                height: chartRow.chartHeight
                antialiasing: true
                legend.visible: false
                backgroundColor: "transparent"
                margins { top: 0; bottom: 0; left: 0; right: 0 }
                PieSeries {
                    id: series
                    objectName: "pieSeries"
                    holeSize: 0.5
                }
            }
            Column {
                id: legendColumn
                objectName: "legend"
                x: card.stacked ? 0 : parent.width / 2
                y: card.stacked ? chartRow.chartHeight + 12 : (chartRow.chartHeight - height) / 2
                width: card.stacked ? parent.width : parent.width / 2
                spacing: 6
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "LEGEND"
                    font.bold: true
                    font.pixelSize: card.legendSize
                }
                Repeater {
                    id: legend
                    model: 0
                    delegate: Row {
                        spacing: 6
                        property var slice: card.slices()[index]
                        Rectangle {
                            id: square
                            width: card.baseSize < 12 ? 10 : 20
                            height: width
                            color: slice ? slice.color : "transparent"
                        }
                        Text {
                            width: legendColumn.width - square.width - 6
                            wrapMode: Text.Wrap
                            text: slice ? slice.label + " - " + slice.value : ""
                            textFormat: Text.PlainText
                            font.pixelSize: card.legendSize
                        }
                    }
                }
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Tap to view details      "
            font.italic: true
            font.pixelSize: 12
            color: "#808285"
        }
    }

    // Above the chart, which would otherwise take the clicks.
    MouseArea { objectName: "familyCardArea"; anchors.fill: parent; onClicked: card.tapped() }

    Connections {
        target: card.proxy
        function onSliceDataChanged() { card.rebuildChart() }
    }
    Component.onCompleted: {
        fitBaseSize()
        rebuildChart()
    }
}
