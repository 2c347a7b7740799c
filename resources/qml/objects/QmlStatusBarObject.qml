import QtQuick
import "Overlay.js" as Overlay

// The canvas' bottom row: page arrows, the page indicator and the scene title with its menu, which is laid
// over the whole canvas and opens upwards, never lower than the row's top: a long list of scenes scrolls.
Rectangle {
    id: statusBar
    objectName: "statusBar"
    color: intrf.statusBarColor

    // A dot a page while the dots fit between the arrows, a gap clear of each; past that, the page's number
    // out of the total, which needs little room whatever the count. Dots that ran on under the arrows and
    // off the row would hide the one that says which page is shown.
    readonly property real dotSize: 6
    readonly property real dotGap: 4
    readonly property real dotRoom: rightArrow.x - (leftArrow.x + leftArrow.width) - 2 * dotGap
    readonly property bool dotsFit: intrf.pageCount * (dotSize + dotGap) - dotGap <= dotRoom

    Image {
        id: leftArrow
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
            visible: statusBar.dotsFit
            spacing: statusBar.dotGap
            Repeater {
                // No dots are made that would not be shown: a design may have any number of pages.
                model: statusBar.dotsFit ? intrf.pageCount : 0
                delegate: Rectangle {
                    width: statusBar.dotSize; height: statusBar.dotSize; radius: statusBar.dotSize / 2
                    color: index === intrf.pageIndex ? intrf.accentColor : intrf.pageInActive
                }
            }
        }
        Text {
            objectName: "pageNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !statusBar.dotsFit && intrf.pageCount > 0
            text: (intrf.pageIndex + 1) + " / " + intrf.pageCount
            textFormat: Text.PlainText
            color: intrf.statusBarTextColor
            font.pixelSize: Math.max(8, statusBar.height * 0.25)
        }
    }

    Image {
        id: rightArrow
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
