import QtQuick

// A message laid over the canvas, above the rows and the panels: title, text and one button. It ends itself
// with Qt.quit(), which the program connects to the dialog's close, never to the application's quit.
Item {
    id: dialog
    property string title
    property string text
    property string button
    property bool cancel: false

    anchors.fill: parent
    z: 10
    focus: true
    onCancelChanged: if (cancel) Qt.quit()
    Keys.onReleased: function(event) { if (event.key === Qt.Key_Back) { event.accepted = true; Qt.quit() } }
    // Escape closes it as its button does. The program gives it the keyboard once it is on the canvas, so the
    // key reaches it without a click first, whatever was shown before it.
    Keys.onEscapePressed: Qt.quit()

    MouseArea { anchors.fill: parent } // swallows clicks outside the window

    Rectangle {
        id: window
        anchors.centerIn: parent
        width: parent.width * 0.9
        height: column.height + 24
        color: intrf.menuColor
        border.color: intrf.menuLineColor
        radius: intrf.controlRadius

        Column {
            id: column
            x: 12; y: 12
            width: parent.width - 24
            spacing: 10
            Text {
                id: heading
                objectName: "title"
                width: parent.width
                text: dialog.title
                textFormat: Text.PlainText
                font.bold: true
                color: intrf.menuTextColor
                font.pixelSize: intrf.dialogTextSize + 2
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            // A text taller than the canvas leaves (many devices' status) scrolls; the window stays whole.
            Flickable {
                id: textArea
                width: parent.width
                height: Math.min(body.implicitHeight,
                                 dialog.height * 0.9 - 24 - column.spacing * 2 - heading.height - buttonRow.height)
                contentHeight: body.implicitHeight
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Text {
                    id: body
                    objectName: "text"
                    width: textArea.width
                    text: dialog.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: intrf.menuTextColor
                    font.pixelSize: intrf.dialogTextSize
                }
            }
            Rectangle {
                id: buttonRow
                objectName: "button"
                width: parent.width
                height: 30
                color: buttonArea.pressed ? intrf.accentColor : intrf.toolBarColor
                Text {
                    anchors.centerIn: parent
                    text: dialog.button
                    textFormat: Text.PlainText
                    color: intrf.menuTextColor
                    font.pixelSize: intrf.dialogTextSize
                }
                MouseArea { id: buttonArea; anchors.fill: parent; onClicked: Qt.quit() }
            }
        }
    }
}
