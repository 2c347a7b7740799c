import QtQuick
import wdialer 1.0

// The dialer: number display, keypad, call row and the incoming-call dialog, laid out as three columns of
// square keys in six rows. It shows the widget's state and texts and turns touches into the widget's
// requests. Its height and width follow each other (the aspect-ratio correction) and never fall below
// the minimum; the widget applies the size the item asks for. The keypad, display and incoming-call dialog
// are built the first time the dialer is shown, from the widget's state at that time.
Item {
    id: root
    visible: false
    width: 180
    height: 363
    z: 1

    property real minimumWidth: 30
    property real minimumHeight: 2 * minimumWidth + spacerSize
    property real spacerSize: 3
    property real radiusFactor: 0.125
    readonly property real buttonRadiusFactor: Math.max(0, Math.min(0.5, radiusFactor))
    property real buttonWidth: (width - 2 * spacerSize) / 3
    readonly property real buttonHeight: buttonWidth
    readonly property real padWidth: 3 * buttonWidth + 2 * spacerSize
    property bool dimensionUpdateActive: false

    readonly property int callState: widget.dialerState
    readonly property bool isVoIP: widget.callType === "VoIP"
    readonly property bool showAlternateCall: widget.callType === "PSTN" && widget.alwaysShowCallAndEnd
    readonly property bool idle: callState === WDialer.State_HangUp || callState === WDialer.State_OTHER
                                 || callState === WDialer.State_Startup
    readonly property bool incoming: callState === WDialer.State_Incoming || callState === WDialer.State_ActiveIncoming
    readonly property color primaryColor: colourOf(widget.primaryColor)
    readonly property string keyFolder: "../../images/dialer/" + widget.primaryColor + "/"
    readonly property string callFolder: "../../images/dialer/"
    // Set while the display is laid out anew.
    property bool relayout: false

    function colourOf(name) {
        switch (name) {
        case "blue": return "#1D98D5"
        case "green": return "#8BC34A"
        case "pink": return "#E91E63"
        case "red": return "#D32F2F"
        case "white": return "#FAFAFA"
        case "yellow": return "#FFC107"
        default: return "#000000"
        }
    }
    function keyImage(name, pressed) {
        return keyFolder + name + (pressed ? "_pressed.png" : "_normal.png")
    }
    // Writing the text empty and back makes the display lay itself out for the new size.
    function relayoutDisplay() {
        var text = widget.displayText
        widget.displayText = ""
        widget.displayText = text
    }

    onHeightChanged: {
        if (height < minimumHeight) {
            widget.adjustHeight(minimumHeight)
        } else if (!dimensionUpdateActive && widget.isAspectRatioCorrectionActive) {
            buttonWidth = (height - 5 * spacerSize) / 6
            dimensionUpdateActive = true
            widget.adjustWidth(3 * buttonWidth + 2 * spacerSize)
            dimensionUpdateActive = false
            relayoutDisplay()
        }
    }
    onWidthChanged: {
        if (width < minimumWidth) {
            widget.adjustWidth(minimumWidth)
        } else if (!dimensionUpdateActive && widget.isAspectRatioCorrectionActive) {
            buttonWidth = (width - 2 * spacerSize) / 3
            dimensionUpdateActive = true
            widget.adjustHeight(6 * buttonWidth + 5 * spacerSize)
            dimensionUpdateActive = false
            relayoutDisplay()
        }
    }

    component Key: QmlDialerButton {
        width: root.buttonWidth
        height: root.buttonHeight
        radiusFactor: root.buttonRadiusFactor
    }
    component DigitKey: Key {
        property string digit
        property string imageName
        imageNormal: root.keyImage(imageName, false)
        imageWhenPressed: root.keyImage(imageName, true)
        // Holding 1 to 9 is a held digit; "*", 0 and "#" count as digits either way.
        readonly property bool holdable: digit >= "1" && digit <= "9"
        onClicked: widget.digit(digit)
        onHeld: holdable ? widget.digitHeld(digit) : widget.digit(digit)
        onHeldFiveSeconds: if (digit === "7") widget.digitHeldFiveSeconds(digit)
    }

    DrawnOnFirstShow {
        sourceComponent: faceComponent
    }

    Component {
        id: faceComponent

        Item {
            Column {
                id: pad
                objectName: "keypad"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.padWidth
                spacing: root.spacerSize

                // Display row: caller or number, then number or status, and the call time in a call.
                Item {
                    width: root.padWidth
                    height: root.buttonHeight
                    readonly property bool showBackspace: widget.displayText !== "" && root.idle

                    Rectangle {
                        id: display
                        objectName: "display"
                        width: parent.showBackspace ? parent.width - root.buttonWidth / 2 : parent.width
                        height: parent.height
                        color: "transparent"
                        border.width: 1
                        border.color: root.primaryColor
                        radius: root.buttonRadiusFactor * root.buttonHeight

                        Text {
                            id: line1
                            objectName: "line1"
                            x: 4
                            width: parent.width - 8
                            y: parent.height * 0.1
                            // A caller's name comes from outside the installation: never read as markup.
                            textFormat: Text.PlainText
                            text: widget.idString !== "" ? widget.idString : widget.displayText
                            elide: widget.idString !== "" ? Text.ElideRight : Text.ElideLeft
                            color: intrf.textColor
                            font.family: "Helvetica"
                            font.pixelSize: Math.max(1, root.buttonHeight * 0.3)
                        }
                        Text {
                            id: line2
                            objectName: "line2"
                            x: 4
                            width: parent.width - 8 - (callTime.visible ? callTime.width : 0)
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: parent.height * 0.1
                            textFormat: Text.PlainText
                            text: widget.idString !== "" ? widget.displayText : (callTime.visible ? "" : widget.statusText)
                            elide: Text.ElideRight
                            color: intrf.textColor
                            font.family: "Helvetica"
                            font.pixelSize: Math.max(1, root.buttonHeight * 0.25)
                        }
                        Text {
                            id: callTime
                            objectName: "callTime"
                            visible: root.callState === WDialer.State_Active
                            width: root.buttonWidth * 0.8
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: parent.height * 0.1
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                            text: widget.statusText
                            color: intrf.textColor
                            font.family: "Helvetica"
                            font.pixelSize: Math.max(1, root.buttonHeight * 0.25)
                        }
                    }
                    QmlDialerButton {
                        objectName: "backspace"
                        visible: parent.showBackspace
                        anchors.right: parent.right
                        width: root.buttonWidth / 2
                        height: parent.height
                        imageNormal: root.keyImage("backspace", false)
                        imageWhenPressed: root.keyImage("backspace", true)
                        onClicked: widget.backspace()
                        onHeld: widget.backspaceHeld()
                    }
                }

                Item {
                    width: root.padWidth
                    height: 4 * root.buttonHeight + 3 * root.spacerSize
                    opacity: root.incoming ? 0.3 : 1.0
                    Grid {
                        columns: 3
                        spacing: root.spacerSize
                        DigitKey { objectName: "key1"; digit: "1"; imageName: "1" }
                        DigitKey { objectName: "key2"; digit: "2"; imageName: "2" }
                        DigitKey { objectName: "key3"; digit: "3"; imageName: "3" }
                        DigitKey { objectName: "key4"; digit: "4"; imageName: "4" }
                        DigitKey { objectName: "key5"; digit: "5"; imageName: "5" }
                        DigitKey { objectName: "key6"; digit: "6"; imageName: "6" }
                        DigitKey { objectName: "key7"; digit: "7"; imageName: "7" }
                        DigitKey { objectName: "key8"; digit: "8"; imageName: "8" }
                        DigitKey { objectName: "key9"; digit: "9"; imageName: "9" }
                        DigitKey { objectName: "keyStar"; digit: "*"; imageName: "asterisk" }
                        DigitKey { objectName: "key0"; digit: "0"; imageName: "0" }
                        DigitKey { objectName: "keyPound"; digit: "#"; imageName: "pound" }
                    }
                }

                // Call row.
                Row {
                    spacing: root.spacerSize
                    opacity: root.incoming ? 0.3 : 1.0
                    readonly property bool active: root.callState === WDialer.State_Active
                    Item {
                        objectName: "emptyPlace"
                        width: root.buttonWidth
                        height: root.buttonHeight
                        visible: !root.showAlternateCall && !(root.isVoIP && parent.active)
                    }
                    Key {
                        objectName: "altCall"
                        visible: root.showAlternateCall
                        imageNormal: root.callFolder + "call.png"
                        imageWhenPressed: imageNormal
                        onClicked: widget.callOrEnd(true)
                        onHeld: widget.callOrEnd(true)
                    }
                    Key {
                        objectName: "hold"
                        visible: root.isVoIP && parent.active
                        imageNormal: root.keyImage(widget.isHoldActive ? "resume" : "hold", false)
                        imageWhenPressed: root.keyImage(widget.isHoldActive ? "resume" : "hold", true)
                        onClicked: widget.hold()
                        onHeld: widget.hold()
                    }
                    Key {
                        objectName: "callOrEnd"
                        readonly property bool showsCall: !root.showAlternateCall && root.idle
                        imageNormal: root.callFolder + (showsCall ? "call.png" : "end_call.png")
                        imageWhenPressed: imageNormal
                        onClicked: root.showAlternateCall ? widget.end() : widget.callOrEnd(false)
                        onHeld: root.showAlternateCall ? widget.end() : widget.callOrEnd(false)
                    }
                    Key {
                        objectName: "addOrFlash"
                        visible: parent.active
                        imageNormal: root.keyImage(widget.callType === "PSTN" ? "flash" : "add", false)
                        imageWhenPressed: root.keyImage(widget.callType === "PSTN" ? "flash" : "add", true)
                        onClicked: widget.addCallOrFlash()
                        onHeld: widget.addCallOrFlash()
                    }
                }
            }

            // Incoming call: over everything, catching every touch.
            Item {
                id: dialog
                objectName: "incomingDialog"
                anchors.fill: parent
                z: 15
                visible: root.incoming
                MouseArea {
                    anchors.fill: parent
                }
                Rectangle {
                    width: parent.width
                    height: 2.5 * root.buttonWidth
                    color: widget.secondaryColor
                    border.width: 8
                    border.color: root.primaryColor
                    Column {
                        anchors.top: parent.top
                        anchors.topMargin: 10
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width - 20
                        Text {
                            objectName: "incomingId"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: widget.idString
                            color: root.primaryColor
                            font.family: "Helvetica"
                            font.pixelSize: Math.max(1, root.buttonWidth / (text.length > 15 ? 5 : 3))
                        }
                        Text {
                            objectName: "incomingNumber"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: widget.displayText
                            color: root.primaryColor
                            font.family: "Helvetica"
                            font.pixelSize: Math.max(1, root.buttonWidth / (text.length > 15 ? 5 : 3))
                        }
                    }
                    Row {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 10
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: root.buttonWidth / 2
                        Key {
                            objectName: "decline"
                            visible: root.isVoIP
                            width: root.buttonWidth * 0.8
                            height: width
                            imageNormal: root.callFolder + "decline.png"
                            imageWhenPressed: imageNormal
                            onClicked: widget.end()
                            onHeld: widget.end()
                        }
                        Key {
                            objectName: "accept"
                            width: root.buttonWidth * 0.8
                            height: width
                            imageNormal: root.callFolder + "accept.png"
                            imageWhenPressed: imageNormal
                            onClicked: root.callState === WDialer.State_ActiveIncoming ? widget.addCallOrFlash() : widget.accept()
                            onHeld: root.callState === WDialer.State_ActiveIncoming ? widget.addCallOrFlash() : widget.accept()
                        }
                    }
                }
            }
        }
    }

    WDialer {
        id: widget
        objectName: "widget"
    }
}
