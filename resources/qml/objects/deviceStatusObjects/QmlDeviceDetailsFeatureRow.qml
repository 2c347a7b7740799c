import QtQuick

// One row of a device: indicator, text, fault, warning or header (displayType of the row model).
Item {
    id: row
    objectName: "featureRow"
    property string displayType
    property string displayName
    property string displayValue
    property string indicatorColor
    property string errorDisplayValue

    // 40 for fault and warning rows, 30 for the others; taller when a text needs more lines to be whole.
    readonly property int leastHeight: (displayType === "typeError" || displayType === "typeWarning") ? 40 : 30
    height: Math.max(leastHeight, texts.height + 8, valueText.visible ? valueText.height + 8 : 0)

    Rectangle {
        anchors.fill: parent
        visible: row.displayType === "typeHeader"
        color: "#CDCDCD"
    }
    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: valueText.visible ? valueText.left : led.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: row.displayName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.bold: row.displayType === "typeError" || row.displayType === "typeHeader"
        }
        Text {
            width: parent.width
            visible: row.displayType === "typeError" || row.displayType === "typeWarning"
            text: row.errorDisplayValue
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: row.displayType === "typeError" ? "#cf000f" : "#f5c122"
        }
    }
    Text {
        id: valueText
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width / 2)
        wrapMode: Text.Wrap
        visible: row.displayType === "typeText" || row.displayType === "typeWarning"
        text: row.displayValue
        textFormat: Text.PlainText
        font.pixelSize: 14
        horizontalAlignment: Text.AlignRight
    }
    QmlIndicatorLed {
        id: led
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.displayType === "typeIndicator" || row.displayType === "typeError"
        width: visible ? 16 : 0
        ledColor: row.indicatorColor
    }
}
