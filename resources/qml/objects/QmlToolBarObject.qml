import QtQuick
import "Overlay.js" as Overlay

// The canvas' top row: the setup button with its menu, the header title, the connection indicator and the
// device-status dashboard icon. The menu and the dialogs it opens belong to the row but are laid over the
// whole canvas.
Rectangle {
    id: toolBar
    objectName: "toolBar"
    color: intrf.toolBarColor

    Image {
        id: setupButton
        objectName: "setupButton"
        anchors { left: parent.left; leftMargin: parent.width * intrf.toolBarSpacingRatio; verticalCenter: parent.verticalCenter }
        height: parent.height * 0.6
        width: height
        fillMode: Image.PreserveAspectFit
        source: intrf.setupButton
        MouseArea {
            anchors.fill: parent
            // While the menu is open it covers the button, so a second click closes it; this toggle only
            // serves a menu that was never shown.
            onClicked: {
                if (setupMenu.visible) {
                    setupMenu.hide()
                    return
                }
                intrf.closeSignal()
                setupMenu.openAt(toolBar.mapToItem(setupMenu.parent, 0, toolBar.height))
            }
        }
    }

    Text {
        id: header
        objectName: "headerTitle"
        anchors.centerIn: parent
        text: intrf.headerTitle
        textFormat: Text.PlainText
        color: intrf.toolBarTextColor
        font.pixelSize: Math.max(8, parent.height * 0.35)
    }

    Image {
        id: dashboardIcon
        objectName: "dashboardIcon"
        anchors { right: indicator.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
        height: parent.height * 0.6
        width: height
        fillMode: Image.PreserveAspectFit
        source: intrf.deviceStatusDashboardIcon
        visible: intrf.shouldDisplayDeviceStatusDashboardIcon()
        MouseArea {
            anchors.fill: parent
            onClicked: { intrf.closeSignal(); intrf.onDeviceStatusDashboardOpen() }
        }
    }

    Image {
        id: indicator
        objectName: "connectInd"
        anchors { right: parent.right; rightMargin: parent.width * intrf.toolBarSpacingRatio; verticalCenter: parent.verticalCenter }
        height: parent.height * 0.4
        width: height
        fillMode: Image.PreserveAspectFit
        source: intrf.connectInd
    }

    QmlPopupMenu {
        id: setupMenu
        objectName: "setupMenu"
        parent: Overlay.layerFor(toolBar)
        title: qsTr("Setup")
        model: (typeof setupMenuData !== "undefined" ? setupMenuData : []).concat(["KVEX Proxy..."])
        onTitleHeld: { setupMenu.hide(); intrf.clearKvexPcIp() }
        onPicked: function(index, text) {
            if (text === "KVEX Proxy...") {
                proxyLoader.active = true
            } else if (index === 0) {
                aboutLoader.title = text
                aboutLoader.active = true
            } else if (index === 1) {
                MsgBoxController.showMessageBox(text, intrf.getProjectInfoString())
            } else if (index === 2) {
                MsgBoxController.showMessageBox(text, intrf.getNetworkStatusString())
            } else {
                intrf.postCommand("system", text)
            }
        }
    }

    Loader {
        id: proxyLoader
        objectName: "proxyBox"
        active: false
        parent: Overlay.layerFor(toolBar)
        anchors.fill: parent
        z: 30
        sourceComponent: Component {
            QmlProxyDialog { onDone: proxyLoader.active = false }
        }
    }

    Loader {
        id: aboutLoader
        objectName: "aboutBox"
        property string title
        active: false
        parent: Overlay.layerFor(toolBar)
        anchors.fill: parent
        z: 30
        sourceComponent: Component {
            QmlAboutDialog {
                text: intrf.getVersionText()
                quitOnClose: false
                onDone: aboutLoader.active = false
            }
        }
    }
}
