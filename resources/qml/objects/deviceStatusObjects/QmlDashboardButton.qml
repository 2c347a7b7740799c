import QtQuick

// A flat push button of the dashboard: a caption on a rounded panel, darker while pressed.
Rectangle {
    id: button
    property alias text: caption.text
    property int pixelSize: 14
    // The button is at least this wide, and wider when its caption needs it.
    property int leastWidth: 80
    signal clicked()

    width: Math.max(leastWidth, caption.implicitWidth + 20)
    height: 32
    radius: 4
    opacity: enabled ? 1.0 : 0.4
    color: area.pressed ? "#c8d8e8" : "#ffffff"
    border.color: "#a8aaad"

    Text {
        id: caption
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: button.pixelSize
        color: "#231f20"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
