import QtQuick
import wbutton 1.0
import "qrc:/qml/objects/Overlay.js" as Overlay

// A push button. The widget writes its texts and images for the on, off and partial states and its checked
// state; the item shows the ones of the current state and reports presses and releases to the widget. Its
// frame, caption, picture and mouse area are built the first time it is shown (most buttons of a design sit
// on panels not shown), from the texts and images written until then.
Item {
    id: root
    visible: false
    width: 75
    height: 20
    z: 1

    // The shown text and image, chosen from the state's ones.
    property string text
    property string image
    property string onText
    property string offText
    property string partialText
    property bool hasText: false
    property string onImage
    property string offImage
    property string partialImage
    property bool hasImage: false
    property real imageSize: 1.0
    property bool hasBorder: false
    property bool checked: false
    property bool isSequence: false
    property bool isSetupButton: false
    property bool isTristateButton: false
    property bool isPartialStateActive: false
    property real textSize: intrf.textLinkTextSize

    // Read at the time of the change: a binding might not have caught up with it yet.
    function showsPartial() {
        return isTristateButton && isPartialStateActive
    }
    function showText() {
        if (showsPartial())
            text = partialText !== "" ? partialText : offText
        else
            text = checked ? onText : offText
    }
    function showImage() {
        if (showsPartial())
            image = partialImage !== "" ? partialImage : offImage
        else
            image = checked ? onImage : offImage
    }
    function showState() {
        showText()
        showImage()
    }
    onCheckedChanged: showState()
    onIsPartialStateActiveChanged: showState()
    onOnTextChanged: showText()
    onOffTextChanged: showText()
    // An image is shown as soon as the template names it, not only after the first change of state.
    onOnImageChanged: showImage()
    onOffImageChanged: showImage()
    onPartialImageChanged: showImage()
    onHeightChanged: textSize = height * 0.5625

    // The setup menu is the desktop's pop-up menu, made on the first press. It is laid over the whole canvas,
    // above every control and both rows, but belongs to the button and goes with it when the design is closed.
    property var setupMenu: null
    function openSetupMenu() {
        if (!setupMenu) {
            var component = Qt.createComponent("qrc:/qml/objects/QmlPopupMenu.qml")
            if (component.status !== Component.Ready) {
                console.warn("Setup menu not available:", component.errorString())
                return
            }
            setupMenu = component.createObject(root, {
                "parent": Overlay.layerFor(root),
                "objectName": "setupMenu",
                "title": qsTr("Setup"),
                "model": typeof setupMenuData !== "undefined" ? setupMenuData : []
            })
            // The command runs once the click is over: a dialog it opens waits in an event loop of its own,
            // in which the design (and this menu with it) may be closed.
            setupMenu.picked.connect(function(index, text) { Qt.callLater(intrf.postCommand, "system", text) })
        }
        setupMenu.openBeside(root)
    }

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Rectangle {
                id: frame
                anchors.fill: parent
                color: "transparent"
                radius: height * 0.125
                border.color: root.hasBorder ? intrf.linkInActive : "transparent"
                border.width: root.hasBorder ? 1 : 0
            }

            Text {
                id: caption
                objectName: "caption"
                visible: root.hasText
                anchors.verticalCenter: parent.verticalCenter
                x: root.hasImage ? Math.max(0, (root.width - picture.height - contentWidth) / 2)
                                 : (root.width - contentWidth) / 2
                text: root.text
                font.family: "Helvetica"
                font.pixelSize: Math.max(1, root.textSize)
                color: root.checked ? intrf.accentColor : intrf.textColor
            }

            Image {
                id: picture
                objectName: "picture"
                visible: root.hasImage
                anchors.verticalCenter: parent.verticalCenter
                height: root.height * root.imageSize * (root.hasBorder ? 0.8 : 1.0)
                width: height
                x: root.hasText ? caption.x + caption.contentWidth : (root.width - width) / 2
                fillMode: Image.PreserveAspectFit
                source: root.image
            }

            MouseArea {
                anchors.fill: parent
                enabled: !intrf.editModeEnable
                onPressed: {
                    if (root.isSetupButton)
                        root.openSetupMenu()
                    else
                        widget.outputPressed()
                }
                onReleased: widget.outputReleased()
            }
        }
    }

    WButton {
        id: widget
        objectName: "widget"
    }
}
