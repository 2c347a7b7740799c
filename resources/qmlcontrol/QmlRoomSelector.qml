import QtQuick
import QtQuick.Shapes
import wroomselection 1.0

// A room of a room-combining group, drawn as its polygon: crimson while the room is in a combination,
// light grey otherwise. A press inside moves the room into or out of the group's selected combination. The
// shape and the mouse area are built the first time the room is shown, from the corners written until then.
Item {
    id: root
    visible: false
    z: 1

    property color borderColor: intrf.borderColor
    property real borderWidth: 4
    property string polygon: ""
    property var corners: []

    opacity: widget.isSelected ? widget.selectedOpacity : widget.unselectedOpacity

    function readCorners() {
        var list = []
        try {
            list = JSON.parse(polygon)
        } catch (e) {
            list = []
        }
        var points = []
        for (var i = 0; i < list.length; ++i)
            points.push(Qt.point(list[i].x, list[i].y))
        if (points.length > 0)
            points.push(points[0])
        corners = points
    }

    onPolygonChanged: {
        readCorners()
        widget.saveVertices(polygon)
    }
    onVisibleChanged: intrf.cancelEdit()

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Shape {
                id: shape
                objectName: "shape"
                anchors.fill: parent
                anchors.margins: -3
                ShapePath {
                    strokeWidth: Math.max(1, root.borderWidth)
                    strokeColor: root.borderColor
                    fillColor: widget.isSelected ? "crimson" : "lightgrey"
                    strokeStyle: ShapePath.SolidLine
                    PathPolyline { path: root.corners }
                }
            }

            MouseArea {
                id: mouseArea
                objectName: "mouseArea"
                // Three units larger on each side: its origin is the shape's.
                anchors.fill: parent
                anchors.margins: -3
                onPressed: function(mouse) {
                    if (intrf.editModeEnable) {
                        mouse.accepted = widget.editWidget(mouse.x, mouse.y, mouse.button, mouse.modifiers)
                        return
                    }
                    widget.outputPressed(mouse.x, mouse.y)
                    mouse.accepted = true
                }
                onDoubleClicked: intrf.doubleClickControl()
            }
        }
    }

    WRoomSelection {
        id: widget
        objectName: "widget"
    }
}
