import QtQuick

// A row's LED: a 16 by 16 circle in the row's colour name.
Rectangle {
    property string ledColor: "gray"
    width: 16
    height: 16
    radius: 8
    color: ledColor
    border.color: "#60000000"
}
