#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class MModel;
class MainWindow;
class QQuickItem;

// What the benchmark programs share: waiting on the event loop, the process's own figures (memory, CPU),
// order statistics, and lines that put each figure beside its goal.
namespace Bench {

// --- the event loop -------------------------------------------------------------------------------------------
/// Runs the event loop for ms milliseconds (precise timer), sleeping in it like the application does.
void pause(int ms);
/// Runs the event loop until done() holds, checked every checkMs, at most limitMs; true when it held.
bool waitUntil(const std::function<bool()>& done, int limitMs, int checkMs = 5);

// --- the process -----------------------------------------------------------------------------------------------
/// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(const char* field);
/// Lets the peak resident size ("VmHWM") start again from the current size.
void resetPeak();
/// CPU time of the whole process (every thread, user and system) in seconds.
double cpuSeconds();
/// Silences the debug and info log of the application, which would drown the figures.
void quietLog();

// --- the application ------------------------------------------------------------------------------------------
/// Answers every dialog of the application at once, recording its title and text into dialogs.
void recordDialogs(QStringList* dialogs);
/// Shows the window, opens the design at path and selects its first scene, as the open command does;
/// the model, or null when the window could not be shown.
MModel* showDesign(MainWindow& window, const QString& path);
/// The item and every item below it in the scene (0 for none).
int countItems(QQuickItem* item);

// --- order statistics ----------------------------------------------------------------------------------------------
/// The p-quantile (nearest rank) of values; 0 for none.
double percentile(QList<double> values, double p);

// --- output --------------------------------------------------------------------------------------------------------
/// Prints one line and flushes it, so a driver reading a pipe sees it at once.
void say(const QString& line);
/// "met" or "MISSED", for a figure beside its goal.
const char* verdict(bool met);
/// A figure with its goal: "  <what>: <figure>   goal <goal>   [met]".
void sayGoal(const QString& what, const QString& figure, const QString& goal, bool met);
/// A number with a fixed count of decimals.
QString num(double value, int decimals = 2);

// --- a result line between a benchmark's child process and its driver -----------------------------------------------
/// "RESULT key=value key=value ..."
QString resultLine(const QList<QPair<QString, QString>>& fields);
/// The fields of the first result line in text (empty when there is none).
QList<QPair<QString, QString>> parseResult(const QString& text);
/// A field's value as a number, or fallback.
double field(const QList<QPair<QString, QString>>& fields, const QString& key, double fallback = -1.0);

} // namespace Bench
