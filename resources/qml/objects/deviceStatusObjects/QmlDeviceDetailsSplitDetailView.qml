import QtQuick

// The detail of the selected device beside the list (wide windows): its rows, or why there are none.
Rectangle {
    id: detail
    objectName: "splitDetail"
    property var selection: null // the selected card's roles, or null
    signal rebootRequested()
    color: "#ffffff"
    border.color: "#d0d0d0"

    Text {
        anchors.centerIn: parent
        width: parent.width - 32
        visible: detail.selection === null
        text: "Something went wrong. Please contact administrator or try again."
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        visible: detail.selection !== null && detail.selection.statusMessage !== ""
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: detail.selection ? detail.selection.deviceStatusImageForSplitView : ""
        }
        Text {
            width: parent.width
            text: detail.selection ? detail.selection.statusMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        visible: detail.selection !== null && detail.selection.statusMessage === ""
        contentHeight: content.height
        clip: true
        Column {
            id: content
            width: parent.width
            spacing: 4
            Item {
                width: parent.width
                height: Math.max(36, splitTitle.height)
                Text {
                    id: splitTitle
                    anchors.left: parent.left
                    anchors.right: splitReboot.visible ? splitReboot.left : parent.right
                    anchors.rightMargin: splitReboot.visible ? 8 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: detail.selection ? detail.selection.displayTitle : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                }
                QmlDashboardButton {
                    id: splitReboot
                    objectName: "splitRebootButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Reboot"
                    visible: detail.selection !== null && detail.selection.enumDeviceType !== 2
                    enabled: !deviceStatusController.m_isReloading
                    onClicked: detail.rebootRequested()
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: detail.selection ? detail.selection.ipAddress : ""
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: detail.selection ? detail.selection.networkState : ""
                textFormat: Text.PlainText
                font.bold: true
                color: detail.selection ? detail.selection.networkStatusColor : "black"
            }
            QmlDeviceDetailsDeviceFeaturesList {
                width: content.width
                featureModel: detail.selection ? detail.selection.childModel : null
            }
        }
    }
}
