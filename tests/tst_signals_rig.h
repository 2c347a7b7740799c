#pragma once

// The program itself (PROGRAM: its own main, which also chooses File > Exit when its input ends), run in a private
// home, XDG and temporary folder, for the tests that end it otherwise than through its window: the lock it takes
// once it has started, and what it leaves against what File > Exit leaves.
#include "FileEntries.h"
#include "TestSupport.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace SignalsRig {

// The program's application name: its file's name.
inline QString applicationName() { return QFileInfo(PROGRAM).fileName(); }

// The log lines that tell how the program ended, in their order: the signal it took as Exit, and Qt's own end
// when the screen went under it (exit() without Exit's path).
inline QString endingLines(const QString& log)
{
    static const QRegularExpression ending("Signal \\d+ received: the program ends as by Exit|X11 connection broke");
    QStringList lines;
    for (auto match = ending.globalMatch(log); match.hasNext();)
        lines << match.next().captured();
    return lines.join(" / ");
}

// Reads what process writes (on its current read channel) into output until output holds pattern, the process
// ends or a minute has gone; the match.
inline QRegularExpressionMatch readUntil(QProcess& process, QString& output, const QRegularExpression& pattern)
{
    QDeadlineTimer deadline(60000);
    output += QString::fromLocal8Bit(process.readAll());
    while (!pattern.match(output).hasMatch() && process.state() == QProcess::Running && !deadline.hasExpired()) {
        process.waitForReadyRead(100);
        output += QString::fromLocal8Bit(process.readAll());
    }
    return pattern.match(output);
}

class PrivateHome
{
public:
    // Makes the folders; false (with a message) when one could not be made.
    bool make()
    {
        if (!m_root.isValid())
            return false;
        for (const QString& folder : {dataHome, home + "/.config", home + "/.cache", home + "/runtime", temporary}) {
            if (!QDir().mkpath(folder))
                return false;
        }
        return ::chmod(QFile::encodeName(home + "/runtime").constData(), 0700) == 0;
    }

    // This environment, with the program's folders in the private ones.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", dataHome);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.insert("TMPDIR", temporary);
        return environment;
    }

    // The lock of the instance's extraction folder, once it has taken one: "Archive.lock" in the data folder, or
    // in a private folder (the application's name, "-" and six characters) in the temporary folder; "" before.
    QString takenLock() const
    {
        if (FileEntries::entryExists(data + "/Archive.lock"))
            return data + "/Archive.lock";
        const QRegularExpression privateName("^" + QRegularExpression::escape(applicationName())
                                             + "-[A-Za-z0-9]{6}$");
        for (const QString& entry : QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (privateName.match(entry).hasMatch()
                && FileEntries::entryExists(temporary + "/" + entry + "/Archive.lock"))
                return temporary + "/" + entry + "/Archive.lock";
        }
        return QString();
    }

    // Every entry in the data home and in the temporary folder, as one line: a failure shows all that differs.
    QString leftOver() const
    {
        return "data home: " + FileEntries::entriesBelow(dataHome).join(", ")
               + "; temporary folder: " + FileEntries::entriesBelow(temporary).join(", ");
    }
    // What File > Exit leaves: the data folder with no lock (or the file in its place) and nothing in the
    // temporary folder.
    static QString exitLeaves() { return "data home: " + applicationName() + "; temporary folder: "; }

private:
    // First: the paths below are made from it.
    QTemporaryDir m_root{VlrTest::homeFolder() + "/vlr-test-XXXXXX"};

public:
    const QString root = m_root.path();
    const QString home = root + "/home";
    const QString dataHome = home + "/.local/share";
    const QString data = dataHome + "/" + applicationName();
    const QString temporary = root + "/tmp";
};

} // namespace SignalsRig
