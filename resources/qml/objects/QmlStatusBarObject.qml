import QtQuick
import "Overlay.js" as Overlay

// The canvas' bottom row: page arrows, the page dots and the scene title with its menu, which is laid over
// the whole canvas and opens upwards, never lower than the row's top: a long list of scenes scrolls.
Rectangle {
    id: statusBar
    objectName: "statusBar"
    color: intrf.statusBarColor

    Image {
        objectName: "leftArrow"
        anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
        height: parent.height * 0.6
        width: height
        fillMode: Image.PreserveAspectFit
        source: intrf.leftArrow
        MouseArea { anchors.fill: parent; onClicked: intrf.postCommand("event", "leftarrow") }
    }

    Column {
        anchors.centerIn: parent
        spacing: 2
        Text {
            objectName: "sceneTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: intrf.sceneTitle
            textFormat: Text.PlainText
            color: intrf.statusBarTextColor
            font.pixelSize: Math.max(8, statusBar.height * 0.3)
            MouseArea {
                anchors.fill: parent
                onClicked: sceneMenu.openAt(statusBar.mapToItem(sceneMenu.parent, 0, 0), true)
            }
        }
        Row {
            objectName: "pageDots"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            Repeater {
                model: intrf.pageCount
                delegate: Rectangle {
                    width: 6; height: 6; radius: 3
                    color: index === intrf.pageIndex ? intrf.accentColor : intrf.pageInActive
                }
            }
        }
    }

    Image {
        objectName: "rightArrow"
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        height: parent.height * 0.6
        width: height
        fillMode: Image.PreserveAspectFit
        source: intrf.rightArrow
        MouseArea { anchors.fill: parent; onClicked: intrf.postCommand("event", "rightarrow") }
    }

    QmlPopupMenu {
        id: sceneMenu
        objectName: "sceneMenu"
        parent: Overlay.layerFor(statusBar)
        model: typeof sceneMenuData !== "undefined" ? sceneMenuData : []
        onPicked: function(index, text) { intrf.postCommand("scene", text) }
    }
}
