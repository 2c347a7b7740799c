.pragma library

// Menus, pop-ups and dialogs are laid over the whole canvas, above the top row, the panels and the bottom
// row, whichever of them opens one: their visual parent is the canvas (the item named "QmlCanvas"), or the
// scene's outermost item where there is no canvas. Their owner stays the item that opens them, so that they
// go with it.
function layerFor(item) {
    var outermost = item
    for (var p = item; p; p = p.parent) {
        if (p.objectName === "QmlCanvas")
            return p
        outermost = p
    }
    return outermost
}
