import QtQuick
import QtQuick.Controls

// Asks before rebooting an array: hold the button for a second. While open, the dashboard defers refreshes.
Item {
    id: popup
    property string deviceTitle
    property string deviceAddress
    property var device
    property bool sent: false
    property bool failed: false

    anchors.fill: parent
    z: 50

    function close() {
        deviceStatusController.isRebootDialogOpen = false
        popup.destroy()
    }
    Component.onCompleted: deviceStatusController.isRebootDialogOpen = true

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea { objectName: "rebootOverlay"; anchors.fill: parent; onClicked: popup.close() }
    }
    Rectangle {
        objectName: "rebootPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 460)
        height: column.height + 32
        radius: 6
        color: "#ffffff"
        MouseArea { anchors.fill: parent } // a click on the panel does not close it
        Column {
            id: column
            x: 16; y: 16
            width: parent.width - 32
            spacing: 12
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Reboot " + popup.deviceTitle
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 18
            }
            Text {
                width: parent.width
                text: "Are you sure you want to reboot " + popup.deviceTitle + " with IP address: "
                      + popup.deviceAddress + "?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
            }
            Rectangle {
                id: holdButton
                objectName: "holdToReboot"
                width: parent.width
                height: Math.max(40, holdCaption.height + 12)
                radius: 4
                visible: !spinner.running
                enabled: !popup.sent || popup.failed
                opacity: enabled ? 1.0 : 0.5
                color: holdArea.pressed ? "#f0541e" : "#cf000f"
                Text {
                    id: holdCaption
                    anchors.centerIn: parent
                    width: parent.width - 12
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 14
                    text: popup.sent ? "Reboot command sent, please wait" : "Hold to reboot"
                }
                MouseArea {
                    id: holdArea
                    anchors.fill: parent
                    pressAndHoldInterval: 1000
                    onPressAndHold: {
                        spinner.running = true
                        deviceStatusController.rebootDevice(popup.device)
                    }
                }
            }
            BusyIndicator {
                id: spinner
                anchors.horizontalCenter: parent.horizontalCenter
                running: false
                visible: running
            }
        }
    }
    Connections {
        target: deviceStatusController
        function onDeviceRebootingFailed() { popup.answered(true) }
        function onDeviceRebootedSuccessfully() { popup.answered(false) }
    }
    function answered(isFailure) {
        spinner.running = false
        popup.sent = true
        popup.failed = isFailure
        closeTimer.start()
    }
    Timer { id: closeTimer; interval: 2000; onTriggered: popup.close() }
}
