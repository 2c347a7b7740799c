import QtQuick

// What a widget kind draws (its frame, texts, pictures, mouse areas), built the first time the widget is
// shown and kept from then on. Most controls of a large design sit on panels that are never shown: until its
// first show a widget is its root item's values alone, and what was written into them meanwhile is what it
// first draws. The loader's visibility follows its widget's (every widget's item starts hidden), so the
// widget's first show activates it.
Loader {
    objectName: "face"
    anchors.fill: parent
    active: false
    onVisibleChanged: if (visible) active = true
}
