/*
 * Helpers that let a benchmark wait, measure itself and report. Waiting is done by running nested
 * event loops, so the application's timers and sockets keep working while a benchmark holds still.
 * The process figures come from Linux's /proc and from getrusage, and they are totals or peaks, so
 * a caller compares readings or resets first. resultLine() and parseResult() are two ends of one
 * text format and must change together.
 */
#include "BenchSupport.h"

#include "MModel.h"
#include "MainWindow.h"
#include "UDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QPair>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Bench {

// Any pending event may be handled before this returns, so callers must expect state to change
// across the call.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. The last pause can overrun the limit by about checkMs.
bool waitUntil(const std::function<bool()>& done, int limitMs, int checkMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= limitMs)
            return false;
        pause(checkMs);
    }
    return true;
}

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            // "VmHWM:	  123456 kB"
            bool ok = false;
            const qint64 kb = line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

// If the file cannot be opened the old peak stays, and nothing reports it.
void resetPeak()
{
    // Linux: "5" into clear_refs.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Useful as a difference between two calls, as a failed reading gives 0.
double cpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void quietLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\nqt.qpa.*=false"));
}

// The handler keeps the pointer, so the list must outlive it or the handler must be cleared first.
// Each request is answered with an invalid QVariant.
void recordDialogs(QStringList* dialogs)
{
    UDialogs::setHandler([dialogs](const UDialogs::Request& request) {
        dialogs->append(request.title + QStringLiteral(": ") + request.text);
        return QVariant();
    });
}

// The design is opened only after the window is exposed. A model returned does not prove that the
// design was opened.
MModel* showDesign(MainWindow& window, const QString& path)
{
    window.setApplication(qApp);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    MModel* model = window.getModel();
    model->openPanel(path);
    model->selectScene(0);
    return model;
}

int countItems(QQuickItem* item)
{
    if (!item)
        return 0;
    int n = 1;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        n += countItems(child);
    return n;
}

// Takes a copy because it sorts. For p = 0.95 and 10 values the rank is ceil(9.5) = 10, the
// largest; p = 0 is raised to rank 1.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const qsizetype rank = qBound<qsizetype>(1, qsizetype(std::ceil(p * double(values.size()))), values.size());
    return values.at(rank - 1);
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void sayGoal(const QString& what, const QString& figure, const QString& goal, bool met)
{
    // One arg() call fills all four places at once, so a percent sign inside a figure is not taken
    // for a placeholder.
    say(QStringLiteral("  %1: %2   goal %3   [%4]").arg(what, figure, goal, QLatin1String(verdict(met))));
}

QString num(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Keys and values must hold no spaces, and keys no equals sign, or parseResult() splits them
// wrongly.
QString resultLine(const QList<QPair<QString, QString>>& fields)
{
    QStringList parts{QStringLiteral("RESULT")};
    for (const auto& f : fields)
        parts.append(f.first + QLatin1Char('=') + f.second);
    return parts.join(QLatin1Char(' '));
}

QList<QPair<QString, QString>> parseResult(const QString& text)
{
    QList<QPair<QString, QString>> fields;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("RESULT ")))
            continue;
        const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const qsizetype eq = parts.at(i).indexOf(QLatin1Char('='));
            // Splits at the first equals sign, so a value may contain more; a part with no key is
            // dropped.
            if (eq > 0)
                fields.append({parts.at(i).left(eq), parts.at(i).mid(eq + 1)});
        }
        break;
    }
    return fields;
}

// The first field with the key decides, even if its text is no number and the fallback is
// returned.
double field(const QList<QPair<QString, QString>>& fields, const QString& key, double fallback)
{
    for (const auto& f : fields) {
        if (f.first == key) {
            bool ok = false;
            const double value = f.second.toDouble(&ok);
            return ok ? value : fallback;
        }
    }
    return fallback;
}

} // namespace Bench
