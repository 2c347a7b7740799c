import QtQuick

// The about box over the whole canvas: the application's logo, the version text and the maker's logo.
// In the program it ends itself with Qt.quit(); used inside the scene it reports "done" instead.
Rectangle {
    id: about
    property string text
    property bool cancel: false
    // Shown by the program, the dialog ends itself with Qt.quit(); shown by the tool bar, it reports done.
    property bool quitOnClose: true
    signal done()

    anchors.fill: parent
    z: 10
    color: intrf.canvasColor
    focus: true

    function finish() {
        done()
        if (quitOnClose)
            Qt.quit()
    }
    onCancelChanged: if (cancel) finish()
    Keys.onReleased: function(event) { if (event.key === Qt.Key_Back) { event.accepted = true; finish() } }
    // Escape closes it as a click on it does. It takes the keyboard when it opens (inside a loader too), so
    // the key reaches it without a click first.
    Keys.onEscapePressed: finish()
    Component.onCompleted: forceActiveFocus()

    Image {
        objectName: "vlrLogo"
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: parent.height * 0.1 }
        height: parent.height * intrf.logoHeightRatio
        fillMode: Image.PreserveAspectFit
        source: intrf.vlrLogo
    }
    Text {
        objectName: "text"
        anchors.centerIn: parent
        width: parent.width * 0.9
        text: about.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: intrf.textColor
        font.pixelSize: intrf.dialogTextSize
    }
    Image {
        objectName: "quorvanLogo"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: parent.height * 0.1 }
        height: parent.height * intrf.logoHeightRatio
        fillMode: Image.PreserveAspectFit
        source: intrf.quorvanLogo
    }
    MouseArea { anchors.fill: parent; onClicked: about.finish() }
}
