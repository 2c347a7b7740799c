#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// What the simulator programs in tools/ share: how long they run and how they say that they stopped. A
// simulator started by hand runs until it is stopped (Ctrl-C, or a kill), so a user trying a design is never
// left with a device that vanished without a word; a number of seconds on its command line still bounds it.
namespace SimulatorProgram {

/// The seconds given at args[index]: 0 when none (or 0, or less) is given, which means until stopped; a
/// given number is held to 1..3600.
int seconds(const QStringList& args, int index);
/// "for N s", or "until stopped (Ctrl-C)" for 0: the end of the program's first line.
QString duration(int seconds);
/// Runs the event loop until Ctrl-C or SIGTERM, or until the seconds run out, then prints
/// "<name> stopped: <reason>" and returns the loop's exit code.
int run(QCoreApplication& application, const QString& name, int seconds);

} // namespace SimulatorProgram
