import QtQuick

// The details page of one family: its devices' cards, with their rows folded under them (narrow
// windows) or the selected card's detail beside the list (wider than 768).
Item {
    id: page
    property string family: "VRA60"
    readonly property bool splitView: width > 768
    signal rebootRequested(string title, string address, var device)

    Component.onCompleted: {
        if (family === "VRA60")
            deviceStatusListProxyModel.filterByVRA60(true)
        else
            deviceStatusListProxyModel.filterByKVEX(true)
    }

    ListView {
        id: list
        objectName: "deviceList"
        width: page.splitView ? page.width / 3 : page.width
        height: page.height
        spacing: 8
        clip: true
        model: deviceStatusListProxyModel
        // Every refresh resets the list: the split view keeps showing a device rather than none.
        onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0
        delegate: QmlDeviceDetailsDeviceCard {
            width: list.width - 8
            x: 4
            property var roles: model
            proxyRow: index
            displayTitle: model.displayTitle
            secondaryText: model.secondaryText
            ipAddress: model.ipAddress
            networkState: model.networkState
            networkStatusColor: model.networkStatusColor
            statusMessage: model.statusMessage
            enumDeviceType: model.enumDeviceType
            isExpanded: model.isExpanded
            childModel: model.childModel
            deviceObject: model.object
            splitView: page.splitView
            selected: ListView.isCurrentItem
            onHeaderClicked: {
                list.currentIndex = index
                if (!page.splitView)
                    deviceStatusListProxyModel.updateCollapsePropertyForIndex(deviceStatusListProxyModel.index(index, 0))
            }
            onRebootRequested: page.rebootRequested(displayTitle, ipAddress, deviceObject)
        }
    }
    QmlDeviceDetailsSplitDetailView {
        visible: page.splitView
        x: list.width + 8
        width: page.width - list.width - 8
        height: page.height
        selection: list.currentItem ? list.currentItem.roles : null
        onRebootRequested: if (list.currentItem)
            page.rebootRequested(list.currentItem.displayTitle, list.currentItem.ipAddress, list.currentItem.deviceObject)
    }
}
