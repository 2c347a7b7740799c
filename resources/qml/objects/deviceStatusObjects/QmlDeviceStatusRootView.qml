import QtQuick
import QtQuick.Controls

// The device-status dashboard over the canvas: a bar with the title, Close or Back, "Refresh now" and the
// time of the last refresh; below it the family cards, or the details page of the family tapped.
Item {
    id: root
    objectName: "deviceStatusRoot"
    property bool cancel: false // set by the mode manager when another view takes over
    property string detailsFamily: "" // "" is the first page
    property string title: "Device Status"
    readonly property bool hasDevices: typeof deviceStatusListProxyModel !== "undefined"
    // Too narrow for the time of the last refresh in the bar: it gets a line of its own below the bar.
    readonly property bool timeBelowBar: width <= 900

    anchors.fill: parent
    z: 20
    onCancelChanged: if (cancel) deviceStatusController.closeDeviceStatusDialog()
    // Escape does what a click beside the reboot question or the bar's Close or Back does. The controller
    // gives the dashboard the keyboard once it is in the window, so the key reaches it without a click first,
    // whatever was shown before it; nothing inside it takes the keyboard on a click.
    Keys.onEscapePressed: {
        if (rebootPopup)
            rebootPopup.close()
        else
            leave()
    }

    MouseArea { anchors.fill: parent } // swallows every click on the background

    property Item rebootPopup: null
    function openDetails(family) {
        detailsFamily = family
        title = family === "VRA60" ? "VRA60 Details" : "KVEX Details"
    }
    function back() {
        detailsFamily = ""
        title = "Device Status"
    }
    // What the bar's left button does: Close on the first page, Back on a details page.
    function leave() {
        if (detailsFamily === "")
            deviceStatusController.closeDeviceStatusDialog()
        else
            back()
    }
    function createAndOpenRebootPopup(deviceTitle, address, device) {
        var component = Qt.createComponent("QmlRebootAlertPopup.qml")
        if (component.status === Component.Ready)
            rebootPopup = component.createObject(root, { deviceTitle: deviceTitle, deviceAddress: address,
                                                         device: device })
        else
            console.warn("Reboot popup:", component.errorString())
    }

    // The title's size: grown from 1 while "VRA60   Details" fits the bar less the button and 64, below 35,
    // then 2 less, and never below the smallest legible size. Measured imperatively: a binding that reads the
    // text it resizes would loop.
    readonly property int smallestText: 9
    property int titleSize: 20
    function fitTitleSize() {
        var size = 1
        var limit = Math.max(1, topBar.width - leftButton.width - 64)
        for (var i = 0; i < 40; ++i) {
            titleFit.font.pixelSize = size + 1
            if (titleFit.contentWidth >= limit || size + 1 >= 35)
                break
            size = size + 1
        }
        titleSize = Math.max(smallestText, size - 2)
    }
    onWidthChanged: fitTitleSize()
    Component.onCompleted: fitTitleSize()
    readonly property int barTextSize: Math.min(16, titleSize - 4)
    Text { id: titleFit; visible: false; text: "VRA60   Details" }
    // The title as it would be drawn on one line: when it does not fit between the buttons, it takes a row of
    // its own under them (narrow windows), wrapped if need be, rather than being cut short.
    Text {
        id: titleMeasure
        visible: false
        text: root.title
        font.bold: true
        font.underline: true
        font.pixelSize: root.titleSize
    }
    readonly property real titleGap: rightRow.x - (leftButton.x + leftButton.width) - 16
    readonly property bool titleOnOwnRow: titleMeasure.implicitWidth > titleGap

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: topBar.height
        color: "#ffffff"
    }

    Rectangle {
        id: topBar
        objectName: "topBar"
        width: parent.width
        height: root.titleOnOwnRow ? buttonStrip.height + titleText.height + 8 : buttonStrip.height
        color: intrf.statusBarColor
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: intrf.statusBarShadow }

        // The strip the buttons sit in; the title shares it when it fits.
        Item { id: buttonStrip; width: parent.width; height: 56 }

        QmlDashboardButton {
            id: leftButton
            objectName: root.detailsFamily === "" ? "closeButton" : "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: buttonStrip.verticalCenter
            text: root.detailsFamily === "" ? "Close" : "Back"
            pixelSize: Math.max(10, root.barTextSize)
            onClicked: root.leave()
        }
        Text {
            id: titleText
            objectName: "title"
            x: root.titleOnOwnRow ? 12 : leftButton.x + leftButton.width + 8
            width: root.titleOnOwnRow ? topBar.width - 24 : rightRow.x - 8 - x
            y: root.titleOnOwnRow ? buttonStrip.height : (buttonStrip.height - height) / 2
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            font.bold: true
            font.underline: true
            font.pixelSize: root.titleSize
        }
        Row {
            id: rightRow
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: buttonStrip.verticalCenter
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "lastUpdated"
                // Shown in the bar when it fits, otherwise on a line of its own below it.
                visible: !root.timeBelowBar && text !== ""
                text: deviceStatusController.m_lastUpdatedTime
                textFormat: Text.PlainText
                font.pixelSize: Math.max(10, root.barTextSize)
            }
            BusyIndicator {
                objectName: "busy"
                width: 32; height: 32
                running: deviceStatusController.m_isReloading
                visible: running
            }
            QmlDashboardButton {
                objectName: "refreshButton"
                leastWidth: 100
                text: "Refresh now"
                pixelSize: Math.max(10, root.barTextSize)
                visible: !deviceStatusController.m_isReloading
                onClicked: deviceStatusController.refreshDataNow()
            }
        }
    }

    Text {
        id: lastUpdatedBelow
        objectName: "lastUpdatedBelow"
        visible: root.timeBelowBar && text !== ""
        anchors.top: topBar.bottom
        anchors.right: parent.right
        anchors.margins: 4
        width: Math.min(implicitWidth, parent.width - 8)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        text: deviceStatusController.m_lastUpdatedTime
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: "#555555"
    }

    Flickable {
        id: firstPage
        visible: root.detailsFamily === ""
        anchors.fill: parent
        anchors.topMargin: topBar.height + 32
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        contentHeight: grid.height + 32
        clip: true
        Grid {
            id: grid
            width: parent.width
            columns: root.width > 768 ? 2 : 1
            spacing: 32
            QmlDeviceStatusRootDeviceTypeCard {
                objectName: "vra60Card"
                width: (grid.width - (grid.columns - 1) * grid.spacing) / grid.columns
                familyName: "VRA60"
                isArrays: true
                visible: root.hasDevices && deviceStatusListProxyModel.isVRA60Found
                onTapped: root.openDetails("VRA60")
            }
            QmlDeviceStatusRootDeviceTypeCard {
                objectName: "kvexCard"
                width: (grid.width - (grid.columns - 1) * grid.spacing) / grid.columns
                familyName: "Kavetor"
                isArrays: false
                visible: root.hasDevices && deviceStatusListProxyModel.isKVEXFound
                onTapped: root.openDetails("KVEX")
            }
        }
    }

    Loader {
        id: details
        active: root.detailsFamily !== ""
        anchors.fill: parent
        anchors.margins: 12
        // Below the time's own line when it has one, so the cards never cover it (the line is kept while
        // the time is still empty: the page does not jump when the first refresh ends).
        anchors.topMargin: (root.timeBelowBar ? lastUpdatedBelow.y + lastUpdatedBelow.height : topBar.height) + 12
        sourceComponent: QmlDeviceDetailsContainerListView {
            family: root.detailsFamily
            onRebootRequested: function(deviceTitle, address, device) {
                root.createAndOpenRebootPopup(deviceTitle, address, device)
            }
        }
    }
}
