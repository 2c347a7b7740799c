// Ctrl-C in the terminal (SIGINT), SIGTERM and SIGHUP end the program as File > Exit does: the program, started as
// a process of its own, lets go of this instance's folder and lock, and of its private folder in the temporary
// folder when it took one, and ends with the code Exit ends it with.
#include "TestSupport.h"

#include "DesignWriter.h"
#include "FileEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

using namespace FileEntries;

namespace {

// The program's application name: its file's name.
QString applicationName() { return QFileInfo(PROGRAM).fileName(); }

// The lock of the instance's extraction folder, once it has taken one: "Archive.lock" in the data folder, or in a
// private folder (the application's name, "-" and six characters) in the temporary folder; "" before.
QString takenLock(const QString& data, const QString& temporary)
{
    if (entryExists(data + "/Archive.lock"))
        return data + "/Archive.lock";
    const QRegularExpression privateName("^" + QRegularExpression::escape(applicationName()) + "-[A-Za-z0-9]{6}$");
    for (const QString& entry : QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (privateName.match(entry).hasMatch() && entryExists(temporary + "/" + entry + "/Archive.lock"))
            return temporary + "/" + entry + "/Archive.lock";
    }
    return QString();
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    // Each way out, below the data folder and in a private folder (taken because a file lies where the data folder
    // would be made): every signal leaves what Exit leaves, the data folder with no lock (or the file in its place)
    // and nothing in the temporary folder, and the same exit code.
    void endsAsExitDoes_data()
    {
        QTest::addColumn<int>("signal"); // 0: File > Exit, chosen with the keyboard when the input ends
        QTest::addColumn<bool>("privately");
        const QList<QPair<const char*, int>> endings{
            {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"File > Exit", 0}};
        for (const auto& [name, signal] : endings) {
            QTest::addRow("%s, data folder", name) << signal << false;
            QTest::addRow("%s, private folder", name) << signal << true;
        }
    }
    void endsAsExitDoes()
    {
        QFETCH(int, signal);
        QFETCH(bool, privately);
        QTemporaryDir root(VlrTest::homeFolder() + "/vlr-test-XXXXXX");
        QVERIFY(root.isValid());
        const QString home = root.filePath("home");
        const QString dataHome = home + "/.local/share";
        const QString data = dataHome + "/" + applicationName();
        const QString temporary = root.filePath("tmp");
        for (const QString& folder : {dataHome, home + "/.config", home + "/.cache", home + "/runtime", temporary})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(home + "/runtime").constData(), 0700) == 0);
        if (privately)
            QVERIFY(DesignWriter::writeFile(data, "a file where the data folder would be"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", dataHome);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.insert("TMPDIR", temporary);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(PROGRAM);
        QVERIFY2(program.waitForStarted(60000), qPrintable(program.errorString()));
        QString lock;
        QTRY_VERIFY_WITH_TIMEOUT(!(lock = takenLock(data, temporary)).isEmpty()
                                     || program.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(program.state() == QProcess::Running, "the program ended before it took its folder");
        QCOMPARE(lock.startsWith(temporary + "/"), privately);

        if (signal != 0)
            QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
        else
            program.closeWriteChannel();
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished(60000);
            QFAIL("the program did not end");
        }

        // What File > Exit leaves, as one line each: a failure shows all that differs.
        QCOMPARE(entriesBelow(dataHome).join(", "), applicationName());
        QCOMPARE(entriesBelow(temporary).join(", "), QString());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

VLR_TEST_MAIN(TestSignals)
#include "tst_signals.moc"
