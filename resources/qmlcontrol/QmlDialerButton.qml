import QtQuick

// One key of the dialer: a picture (normal and pressed) or a text. A release reports "clicked", or "held"
// when the press lasted the platform's press-and-hold time; five seconds pressed also report
// "heldFiveSeconds".
Item {
    id: key
    property string imageNormal
    property string imageWhenPressed
    property bool hasImage: imageNormal !== ""
    property real imageSize: 1.0
    property bool isImageOnlyButton: true
    property real borderWidth: 0
    property real radiusFactor: 0.125
    property real colorOverlayOpacity: 0.0
    property real shrinkMargin: Math.max(1, height * 0.05)
    property string text
    property color textColor: intrf.textColor
    property color borderColor: "transparent"
    property bool wasHeld: false

    signal clicked()
    signal held()
    signal heldFiveSeconds()

    state: "RELEASED"
    states: [
        State { name: "PRESSED"; PropertyChanges { target: face; anchors.margins: key.shrinkMargin } },
        State { name: "RELEASED"; PropertyChanges { target: face; anchors.margins: 0 } },
        State { name: "HELD"; PropertyChanges { target: face; anchors.margins: key.shrinkMargin } }
    ]

    Timer {
        id: fiveSeconds
        interval: 5000
        onTriggered: key.heldFiveSeconds()
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: Math.min(width, height) * Math.max(0, Math.min(0.5, key.radiusFactor))
        color: key.isImageOnlyButton ? "transparent" : Qt.rgba(0.5, 0.5, 0.5, key.colorOverlayOpacity)
        border.width: key.borderWidth
        border.color: key.borderColor

        Image {
            visible: key.hasImage
            anchors.centerIn: parent
            width: parent.width * key.imageSize
            height: parent.height * key.imageSize
            fillMode: Image.PreserveAspectFit
            source: key.state === "RELEASED" ? key.imageNormal : key.imageWhenPressed
        }
        Text {
            visible: !key.hasImage && key.text !== ""
            anchors.centerIn: parent
            text: key.text
            textFormat: Text.PlainText
            color: key.textColor
            font.family: "Helvetica"
            font.pixelSize: Math.max(1, parent.height * 0.4)
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            key.wasHeld = false
            key.state = "PRESSED"
            fiveSeconds.restart()
        }
        onPressAndHold: {
            key.wasHeld = true
            key.state = "HELD"
        }
        onReleased: {
            key.state = "RELEASED"
            fiveSeconds.stop()
            if (key.wasHeld)
                key.held()
            else
                key.clicked()
        }
        onCanceled: {
            key.state = "RELEASED"
            fiveSeconds.stop()
        }
    }
}
