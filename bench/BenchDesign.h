#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Large designs for the benchmarks, written with the test helpers (DesignWriter) and nothing else.
//
// N controls in a fixed, realistic mix (two faders, two mute buttons and one caption label in every five)
// are spread in file order over P panels (up to ten panels per scene) and bound to C processor chassis.
// Every fader and its mute button share one gain block, and the blocks go round the chassis in turn, so a
// panel talks to many chassis the way a room's page does. Every chassis is at 127.0.0.1 on the port of a
// simulator that the benchmark starts itself.
//
// The same shape always gives the same design, so a process that runs the simulators can learn the keys
// its chassis answer for without reading the file.
namespace BenchDesign {

struct Shape
{
    int controls = 200;
    int panels = 5;
    int chassis = 1;
    // One port per chassis; a missing one is written as 10055.
    QList<quint16> ports;
    QString name = QStringLiteral("Bench");
};

// One control that has a device parameter.
struct Bound
{
    unsigned int controlId = 0;
    int chassis = 0; // 0 .. C-1
    int panel = 0;   // 0 .. P-1
    QString block;   // the gain block's label, "Gain 12"
    int index = 0;   // 1 for the level, 2 for the mute
    /// The simulator's value-table key: "Gain 12">1
    QString key() const;
};

struct Design
{
    QByteArray projectFile; // the ".vlp" member
    QByteArray panelFile;   // the ".cpf" member
    int faders = 0;
    int buttons = 0;
    int labels = 0;
    int scenes = 0;
    QList<Bound> faderControls;
    QList<Bound> buttonControls;
    /// Controls on the first panel of the first scene (what the polls visit once online).
    int controlsOnFirstPanel = 0;
};

// Panels for a design of n controls: about forty controls each.
int panelsFor(int controls);
// Chassis for a design of n controls in the open benchmark: two for a small design, twenty for a large one.
int chassisFor(int controls);

Design generate(const Shape& shape);

// Writes the design as a ".cpz" archive at path; false on failure.
bool writeArchive(const Design& design, const QString& path, const QString& name);

// The values a processor starts with: faders at -20.0 dB, mutes off.
QString startValue(const Bound& bound);

} // namespace BenchDesign
