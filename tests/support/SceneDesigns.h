#pragma once

#include <QByteArray>

// Small designs of one scene, whose name the window shows as its scene title once the design is open.
namespace SceneDesigns {

// A label control (id 1) showing text.
QByteArray label(const QByteArray& text);
// A control-panel file of one scene with one panel showing a label.
QByteArray panelFile(const QByteArray& scene);
// A design archive whose only scene carries the given name; the filler makes it span several pieces.
QByteArray design(const QByteArray& scene, int filler = 0);
// A design archive whose scene shows a picture kept in a folder of the archive ("images/picture.png").
QByteArray designWithPicture(const QByteArray& scene);

} // namespace SceneDesigns
