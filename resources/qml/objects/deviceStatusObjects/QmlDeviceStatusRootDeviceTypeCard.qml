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

    // The base size: the largest that fits "Device unreachable - 999" into half the chart row less 24, below
    // 100, then 1 less. Measured imperatively: a binding that reads the text it resizes would loop.
    property int baseSize: 12
    function fitBaseSize() {
        var size = 1
        var limit = Math.max(1, chartRow.width / 2 - 24)
        for (var i = 0; i < 100; ++i) {
            fit.font.pixelSize = size + 1
            if (fit.contentWidth >= limit || size + 1 >= 100)
                break
            size = size + 1
        }
        baseSize = Math.max(1, size - 1)
    }
    onWidthChanged: fitBaseSize()
    Text { id: fit; visible: false; text: "Device unreachable - 999" }

    Column {
        id: content
        x: 16; y: 12
        width: parent.width - 32
        spacing: 4
        Text {
            text: card.familyName
            font.bold: true
            font.pixelSize: card.baseSize > 20 ? card.baseSize + 4 : 22
        }
        Text {
            id: countText
            objectName: "countText"
            text: "- devices discovered"
            font.pixelSize: card.baseSize > 20 ? card.baseSize : 16
        }
        Row {
            id: chartRow
            width: parent.width
            height: 240
            ChartView {
                id: chart
                objectName: "chart"
                width: parent.width / 2
                height: parent.height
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
                width: parent.width / 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text { text: "LEGEND"; font.bold: true; font.pixelSize: Math.min(16, card.baseSize) }
                Repeater {
                    id: legend
                    model: 0
                    delegate: Row {
                        spacing: 6
                        property var slice: card.slices()[index]
                        Rectangle {
                            width: card.baseSize < 12 ? 10 : 20
                            height: width
                            color: slice ? slice.color : "transparent"
                        }
                        Text {
                            text: slice ? slice.label + " - " + slice.value : ""
                            textFormat: Text.PlainText
                            font.pixelSize: Math.max(8, Math.min(16, card.baseSize))
                        }
                    }
                }
            }
        }
        Text {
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
