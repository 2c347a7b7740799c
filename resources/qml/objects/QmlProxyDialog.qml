import QtQuick

// The amplifier-line proxy of the open design: its kind and message (a design without an amplifier, and no
// design, do not use the line), and this computer's proxy address, which can be changed unless the proxy runs
// on the RTC or nothing uses it (kind "rtc").
Item {
    id: dialog
    property bool cancel: false
    property string proxyType: intrf.getProxyType()
    signal done()

    anchors.fill: parent
    onCancelChanged: if (cancel) done()
    // Escape closes it as Close does, nothing stored; the address field passes the key on. The dialog takes
    // the keyboard when it opens, so the key reaches it without a click first.
    Keys.onEscapePressed: done()
    Component.onCompleted: { intrf.setObject("ModalObject", dialog); forceActiveFocus() }
    Component.onDestruction: intrf.setObject("ModalObject", null)

    MouseArea { anchors.fill: parent } // swallows clicks outside the window

    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.9
        height: column.height + 24
        color: intrf.menuColor
        border.color: intrf.menuLineColor
        radius: intrf.controlRadius

        Column {
            id: column
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            Text {
                width: parent.width
                text: qsTr("KVEX Proxy")
                textFormat: Text.PlainText
                font.bold: true
                color: intrf.menuTextColor
                font.pixelSize: intrf.dialogTextSize + 2
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "proxyInfo"
                width: parent.width
                text: intrf.getProxyInfoMsg()
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: intrf.menuTextColor
                font.pixelSize: intrf.dialogTextSize
            }
            Rectangle {
                visible: dialog.proxyType !== "rtc"
                width: parent.width
                height: 28
                border.color: intrf.borderColor
                TextInput {
                    id: address
                    objectName: "proxyAddress"
                    anchors.fill: parent
                    anchors.margins: 4
                    text: intrf.getKvexPcIp()
                    color: intrf.menuTextColor
                    font.pixelSize: intrf.dialogTextSize
                    inputMethodHints: Qt.ImhPreferNumbers
                }
            }
            Row {
                spacing: 8
                anchors.horizontalCenter: parent.horizontalCenter
                Rectangle {
                    visible: dialog.proxyType !== "rtc"
                    width: 90; height: 30
                    color: okArea.pressed ? intrf.accentColor : intrf.toolBarColor
                    Text { anchors.centerIn: parent; text: qsTr("OK"); color: intrf.menuTextColor }
                    MouseArea {
                        id: okArea
                        anchors.fill: parent
                        onClicked: { intrf.setKvexPcIp(address.text.trim()); dialog.done() }
                    }
                }
                Rectangle {
                    width: 90; height: 30
                    color: closeArea.pressed ? intrf.accentColor : intrf.toolBarColor
                    Text { anchors.centerIn: parent; text: qsTr("Close"); color: intrf.menuTextColor }
                    MouseArea { id: closeArea; anchors.fill: parent; onClicked: dialog.done() }
                }
            }
        }
    }
}
