import QtQuick
import QtQuick.Shapes
import wregion 1.0

// A region: a polygon over the panel picture that jumps to another panel when pressed inside. The widget
// hands the corners over as JSON in "polygon" and gets them back through saveVertices. The shape, the corner
// handles and the mouse area are built the first time the region is shown, from the corners written until
// then.
Item {
    id: root
    visible: false
    z: 0

    property color fieldColor: intrf.fieldColor
    property color borderColor: intrf.borderColor
    property real borderWidth: 4
    property string polygon: ""
    property var corners: []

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
                    fillColor: root.fieldColor
                    strokeStyle: ShapePath.SolidLine
                    PathPolyline { path: root.corners }
                }
            }

            Repeater {
                model: intrf.editModeEnable ? root.corners.length : 0
                VertexHandle {
                    x: root.corners[index].x - 8
                    y: root.corners[index].y - 8
                }
            }

            MouseArea {
                id: mouseArea
                objectName: "mouseArea"
                anchors.fill: parent
                anchors.margins: -10
                propagateComposedEvents: true
                onPressed: function(mouse) {
                    if (intrf.editModeEnable) {
                        var p = mapToItem(shape, mouse.x, mouse.y)
                        mouse.accepted = widget.editWidget(p.x, p.y, mouse.button, mouse.modifiers)
                        return
                    }
                    propagateComposedEvents = true
                    // Tested where the shape is drawn: the shape's corner 0 is the polygon's origin.
                    var point = mapToItem(shape, mouse.x, mouse.y)
                    if (widget.outputPressed(point.x, point.y)) {
                        mouse.accepted = true
                    } else {
                        propagateComposedEvents = false
                        mouse.accepted = false
                    }
                }
                onDoubleClicked: intrf.doubleClickControl()
            }
        }
    }

    WRegion {
        id: widget
        objectName: "widget"
    }
}
