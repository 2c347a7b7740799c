import QtQuick

// A corner of a polygon, for reshaping it in the editor. The application never shows it.
Rectangle {
    width: 10
    height: 10
    color: "grey"
    visible: false
}
