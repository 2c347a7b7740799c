import QtQuick

// The desktop scene: a canvas with an optional top row (tool bar), the control area that holds the panels'
// widget items, and an optional bottom row (status bar). The frame sets the root's size. Menus, pop-ups and
// dialogs, whoever opens them, are children of the canvas with a z above the rows' (objects/Overlay.js), so
// that they are drawn whole over both rows and every control and take the clicks inside them.
Item {
    id: root

    Rectangle {
        id: canvas
        objectName: "QmlCanvas"
        anchors.fill: parent
        color: intrf ? intrf.canvasColor : "white"

        property string topRow: intrf ? intrf.topRow : "?"
        property string bottomRow: intrf ? intrf.bottomRow : "?"
        property int orientation: 1

        // Only "?" (no row) and the program's own scene objects may be shown: a design names rows, it
        // never brings code of its own.
        function rowSource(url) {
            if (url === "?" || url === "")
                return ""
            // The program checks the design's rows before they get here; this is the last line: no escape,
            // no backslash and no "." or ".." step that could lead out of the objects folder.
            if (url.indexOf("qrc:/qml/objects/") === 0 && url.indexOf("%") < 0 && url.indexOf("\\") < 0
                    && url.split("/").every(function (s) { return s !== "." && s !== ".." }))
                return url
            console.warn("Row " + url + " is not one of the program's own scene objects; not shown")
            return ""
        }
        function reloadCanvas() {
            topLoader.source = ""
            bottomLoader.source = ""
            topLoader.source = rowSource(topRow)
            bottomLoader.source = rowSource(bottomRow)
        }
        function resetCanvas() {
            topRow = intrf.topRow
            bottomRow = intrf.bottomRow
        }

        Loader {
            id: topLoader
            objectName: "topRow"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: item ? parent.height * intrf.toolBarHeightRatio : 0
            source: canvas.rowSource(canvas.topRow)
        }

        Item {
            id: controlArea
            objectName: "QmlView"
            anchors { left: parent.left; right: parent.right; top: topLoader.bottom; bottom: bottomLoader.top }
            clip: true
            Component.onCompleted: intrf.setObject("QmlView", controlArea)
            onWidthChanged: intrf.canvasResize()
            onHeightChanged: intrf.canvasResize()
        }

        Loader {
            id: bottomLoader
            objectName: "bottomRow"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: item ? parent.height * intrf.statusBarHeightRatio : 0
            source: canvas.rowSource(canvas.bottomRow)
        }

        Component.onCompleted: intrf.setObject("QmlCanvas", canvas)
    }
}
