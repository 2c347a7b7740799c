import QtQuick

// A list of texts shown over the canvas. It registers itself as the modal object while open, so that the
// main window can cancel it, and hides itself when "cancel" turns true.
Rectangle {
    id: menu
    property var model: []
    property string title
    property bool cancel: false
    signal picked(int index, string text)
    // The title pressed and held for three seconds.
    signal titleHeld()

    visible: false
    z: 10
    width: 220
    height: column.height
    color: intrf.menuColor
    border.color: intrf.menuLineColor

    function open() {
        cancel = false
        visible = true
        intrf.setObject("ModalObject", menu)
    }
    function hide() {
        visible = false
        intrf.setObject("ModalObject", null)
    }
    onCancelChanged: if (cancel) hide()

    Column {
        id: column
        width: parent.width
        Rectangle {
            objectName: "menuTitle"
            visible: menu.title !== ""
            width: column.width
            height: visible ? Math.max(24, titleText.implicitHeight + 10) : 0
            color: intrf.toolBarColor
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                text: menu.title
                textFormat: Text.PlainText
                font.bold: true
                color: intrf.menuTextColor
                font.pixelSize: intrf.menuTextSize
            }
            MouseArea {
                anchors.fill: parent
                pressAndHoldInterval: 3000
                onPressAndHold: menu.titleHeld()
            }
        }
        Repeater {
            model: menu.model
            delegate: Rectangle {
                width: column.width
                height: Math.max(24, label.implicitHeight + 10)
                color: area.pressed ? intrf.accentColor : intrf.menuColor
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    text: modelData
                    textFormat: Text.PlainText
                    color: intrf.menuTextColor
                    font.pixelSize: intrf.menuTextSize
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: { menu.hide(); menu.picked(index, modelData) }
                }
            }
        }
    }
}
