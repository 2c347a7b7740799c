import QtQuick
import wimage 1.0

// A picture. With a fill mode of 0 or more it is the background of the scene: it fills its parent and sits
// below the controls; with a negative mode it keeps its own rectangle. The picture is built, and its file
// loaded, the first time the item is shown.
Item {
    id: root
    visible: false
    width: 75
    height: 20

    property real imageSize: 1.0
    property string path
    property real ratio: 1
    property bool selEnable: true
    property int backgroundFillMode: 1
    property real imageOpacity: 1
    property int maxCachedImageWidth: 1024

    readonly property bool isBackground: backgroundFillMode >= 0
    readonly property bool isTiled: backgroundFillMode >= Image.Tile && backgroundFillMode <= Image.TileHorizontally
    // A file named with "pixelDimensions" is a screen-size aid: its size and ratios are written over it.
    readonly property bool showsDimensions: path.substring(path.lastIndexOf("/") + 1).indexOf("pixelDimensions") >= 0

    anchors.fill: isBackground ? parent : undefined
    z: isBackground ? 0 : 1

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Image {
                id: picture
                objectName: "picture"
                anchors.fill: parent
                asynchronous: true
                source: root.path
                sourceSize.width: root.maxCachedImageWidth
                sourceSize.height: root.isTiled ? root.height / 2 : 0
                opacity: root.imageOpacity
                fillMode: root.isBackground ? root.backgroundFillMode : Image.PreserveAspectFit
            }

            Column {
                anchors.centerIn: parent
                visible: root.showsDimensions
                spacing: 4
                Text { text: "width: " + root.width }
                Text { text: "height: " + root.height }
                Text { text: "aspect: " + (root.height > 0 ? (root.width / root.height).toFixed(3) : "-") }
                Text { text: "inverse aspect: " + (root.width > 0 ? (root.height / root.width).toFixed(3) : "-") }
                Rectangle { width: 100; height: 100; color: "black" }
            }
        }
    }

    WImage {
        id: widget
        objectName: "widget"
    }
}
