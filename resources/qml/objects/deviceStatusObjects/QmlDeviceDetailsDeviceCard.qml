import QtQuick

// One device's card: title, Reboot, module count, address and state; its rows fold out under the header.
Rectangle {
    id: card
    objectName: "deviceCard"
    property int proxyRow: -1
    property string displayTitle
    property string secondaryText
    property string ipAddress
    property string networkState
    property string networkStatusColor
    property string statusMessage
    property int enumDeviceType: 0
    property bool isExpanded: false
    property var childModel
    property var deviceObject
    property bool splitView: false
    property bool selected: false
    signal headerClicked()
    signal rebootRequested()

    height: header.height + (rows.visible ? rows.height : 0) + 8
    color: selected && splitView ? "#d6ecfa" : "#ffffff"
    border.color: "#d0d0d0"
    radius: 4

    Item {
        id: header
        width: parent.width
        height: info.height + 16
        MouseArea {
            objectName: "cardHeader"
            anchors.fill: parent
            onClicked: card.headerClicked()
        }
        Column {
            id: info
            x: 12; y: 8
            width: parent.width - 24
            spacing: 2
            Item {
                width: parent.width
                height: Math.max(titleText.height, rebootButton.height)
                Text {
                    id: titleText
                    anchors.left: parent.left
                    anchors.right: rebootButton.visible ? rebootButton.left : parent.right
                    anchors.rightMargin: rebootButton.visible ? 8 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.displayTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 20
                    font.bold: true
                }
                QmlDashboardButton {
                    id: rebootButton
                    objectName: "rebootButton"
                    anchors.right: parent.right
                    text: "Reboot"
                    visible: card.enumDeviceType !== 2 && !card.splitView && card.statusMessage === ""
                    enabled: !deviceStatusController.m_isReloading
                    onClicked: card.rebootRequested()
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                visible: text !== ""
                text: card.secondaryText
                textFormat: Text.PlainText
                font.pixelSize: 13
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: card.ipAddress
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: "#555555"
            }
            Text {
                objectName: "networkState"
                width: parent.width
                wrapMode: Text.Wrap
                text: card.networkState
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: true
                color: card.networkStatusColor === "#eaeaea" ? "#8a8a8a" : card.networkStatusColor
            }
        }
    }
    QmlDeviceDetailsDeviceFeaturesList {
        id: rows
        anchors.top: header.bottom
        width: card.width
        visible: card.isExpanded && !card.splitView
        featureModel: visible ? card.childModel : null
    }
}
