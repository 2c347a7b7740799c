// Ctrl-C in the terminal (SIGINT), SIGTERM and SIGHUP end the program as File > Exit does: the program, started as
// a process of its own, lets go of this instance's folder and lock, and of its private folder in the temporary
// folder when it took one, and ends with the code Exit ends it with. Another of them while it ends stops it at
// once; one that was ignored when it started (SIGHUP under nohup) stays ignored.
#include "tst_signals_rig.h"

#include "DesignWriter.h"

#include <QProcess>

#include <csignal>

using SignalsRig::PrivateHome;

namespace {

// Starts the program in home (with its environment) and waits until it has taken its folder; false (with a
// message) when it did not.
bool startTaking(QProcess& program, const PrivateHome& home, const QProcessEnvironment& environment)
{
    program.setProcessEnvironment(environment);
    program.start(PROGRAM);
    if (!program.waitForStarted(60000)) {
        qWarning() << "The program did not start:" << program.errorString();
        return false;
    }
    QDeadlineTimer deadline(60000);
    while (home.takenLock().isEmpty() && program.state() == QProcess::Running && !deadline.hasExpired())
        QTest::qWait(20);
    if (program.state() != QProcess::Running || home.takenLock().isEmpty()) {
        qWarning() << "The program did not take its folder";
        return false;
    }
    return true;
}

// Waits up to a minute for the program to end; kills it, and is false, when it does not.
bool ended(QProcess& program)
{
    if (program.waitForFinished(60000))
        return true;
    program.kill();
    program.waitForFinished(60000);
    return false;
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
        PrivateHome home;
        QVERIFY(home.make());
        if (privately)
            QVERIFY(DesignWriter::writeFile(home.data, "a file where the data folder would be"));

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(startTaking(program, home, home.environment()));
        QCOMPARE(home.takenLock().startsWith(home.temporary + "/"), privately);

        if (signal != 0)
            QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
        else
            program.closeWriteChannel();
        QVERIFY2(ended(program), "the program did not end");

        QCOMPARE(home.leftOver(), PrivateHome::exitLeaves());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A second signal, of any of the three, while the program ends (held there after its event loop) stops it at
    // once: a user whose Ctrl-C seems to do nothing presses it again.
    void secondSignalStopsAtOnce_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("Ctrl-C twice") << int(SIGINT) << int(SIGINT);
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("SIGHUP twice") << int(SIGHUP) << int(SIGHUP);
        QTest::newRow("SIGINT, then SIGHUP") << int(SIGINT) << int(SIGHUP);
        QTest::newRow("SIGHUP, then SIGTERM") << int(SIGHUP) << int(SIGTERM);
    }
    void secondSignalStopsAtOnce()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        PrivateHome home;
        QVERIFY(home.make());
        QProcessEnvironment environment = home.environment();
        environment.insert("VLR_TEST_HOLD_ENDING", "1");

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(startTaking(program, home, environment));
        QVERIFY(::kill(pid_t(program.processId()), first) == 0);
        QString output;
        SignalsRig::readUntil(program, output, QRegularExpression("ending\n"));
        QCOMPARE(output, QString("ending\n"));

        // Sent before the input ends: a signal that ends the process does so before the process runs on.
        QVERIFY(::kill(pid_t(program.processId()), second) == 0);
        program.closeWriteChannel();
        QVERIFY2(ended(program), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), second);
    }

    // Started by itself (no supervisor holds anything for it), the program holds the three signals from its first
    // line: a SIGTERM that comes while it builds its application (held there by the test, before any handler is in
    // place) ends it as Exit does once it goes on.
    void holdsItsSignalsFromItsFirstLine()
    {
        PrivateHome home;
        QVERIFY(home.make());
        QProcessEnvironment environment = home.environment();
        environment.insert("VLR_TEST_HOLD_START", "1");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(PROGRAM);
        QVERIFY2(program.waitForStarted(60000), qPrintable(program.errorString()));
        QString output;
        SignalsRig::readUntil(program, output, QRegularExpression("starting\n"));
        QCOMPARE(output, QString("starting\n"));
        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        QCOMPARE(program.write("go\n"), qint64(3));
        QVERIFY2(ended(program), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(home.leftOver(), PrivateHome::exitLeaves());
    }

    // Started with SIGHUP ignored (under nohup), the program keeps running after a SIGHUP; a later SIGTERM still
    // ends it as Exit does.
    void ignoredAtStartStaysIgnored()
    {
        PrivateHome home;
        QVERIFY(home.make());
        QProcess program;
        program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        QVERIFY(startTaking(program, home, home.environment()));

        QVERIFY(::kill(pid_t(program.processId()), SIGHUP) == 0);
        // Its echo comes back once the event loop has read it, after any handler has run for the SIGHUP.
        QCOMPARE(program.write("after SIGHUP\n"), qint64(13));
        QString output;
        SignalsRig::readUntil(program, output, QRegularExpression("after SIGHUP\n"));
        QCOMPARE(output, QString("after SIGHUP\n"));
        QCOMPARE(program.state(), QProcess::Running);

        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        QVERIFY2(ended(program), "the program did not end");
        QCOMPARE(SignalsRig::endingLines(QString::fromLocal8Bit(program.readAllStandardError())),
                 QString("Signal 15 received: the program ends as by Exit"));
        QCOMPARE(home.leftOver(), PrivateHome::exitLeaves());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

VLR_TEST_MAIN(TestSignals)
#include "tst_signals.moc"
