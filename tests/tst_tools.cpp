// The simulator programs a user starts by hand to try a design: each runs until it is stopped (Ctrl-C or a
// kill) unless it is given its seconds, and says on standard output when and why it stopped, so a device
// that goes away while a user tries the demo never does so without a word. The picture tool draws the window
// at the size a desktop screen shows it.
#include "SimulatorProgram.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

namespace {

constexpr int Patience = 10000;

// The program's standard output, one line at a time, as it comes.
QString waitForLine(QProcess& process, QString& buffer)
{
    QElapsedTimer clock;
    clock.start();
    while (!buffer.contains(QLatin1Char('\n')) && clock.elapsed() < Patience) {
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
            break;
        buffer += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    const int end = buffer.indexOf(QLatin1Char('\n'));
    if (end < 0)
        return QString();
    const QString line = buffer.left(end);
    buffer.remove(0, end + 1);
    return line;
}

// Whether the program still answers on the port its first line names: a TCP connection is taken (processor,
// amplifier), or a query datagram gets a reply (array).
bool answers(const QString& firstLine, bool udp)
{
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(firstLine);
    if (!port.hasMatch())
        return false;
    const quint16 number = quint16(port.captured(1).toUShort());
    if (udp) {
        QUdpSocket socket;
        socket.writeDatagram("GET MODEL\r", QHostAddress::LocalHost, number);
        return socket.waitForReadyRead(Patience) && socket.hasPendingDatagrams();
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, number);
    return socket.waitForConnected(Patience);
}

} // namespace

class TstTools : public QObject
{
    Q_OBJECT

private slots:
    void secondsFromTheCommandLine_data();
    void secondsFromTheCommandLine();
    void programs_data();
    void runsUntilStopped();
    void runsUntilStopped_data() { programs_data(); }
    void stopsAfterItsSeconds();
    void stopsAfterItsSeconds_data() { programs_data(); }
    void screenshotIsTheWindow_data();
    void screenshotIsTheWindow();
};

void TstTools::secondsFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("duration");
    const QString untilStopped = QStringLiteral("until stopped (Ctrl-C)");
    QTest::newRow("none given") << QStringList{"sim", "10055"} << 0 << untilStopped;
    QTest::newRow("zero") << QStringList{"sim", "10055", "0"} << 0 << untilStopped;
    QTest::newRow("negative") << QStringList{"sim", "10055", "-5"} << 0 << untilStopped;
    QTest::newRow("not a number") << QStringList{"sim", "10055", "soon"} << 0 << untilStopped;
    QTest::newRow("one") << QStringList{"sim", "10055", "1"} << 1 << QStringLiteral("for 1 s");
    QTest::newRow("an hour") << QStringList{"sim", "10055", "3600"} << 3600 << QStringLiteral("for 3600 s");
    QTest::newRow("past an hour") << QStringList{"sim", "10055", "3601"} << 3600 << QStringLiteral("for 3600 s");
}

void TstTools::secondsFromTheCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, seconds);
    QFETCH(QString, duration);
    QCOMPARE(SimulatorProgram::seconds(args, 2), seconds);
    QCOMPARE(SimulatorProgram::duration(SimulatorProgram::seconds(args, 2)), duration);
}

void TstTools::programs_data()
{
    // Port 0 lets each program take a free loopback port.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("udp");
    QTest::newRow("processor") << QStringLiteral(PROCESSOR_SIM) << QStringList{"0"} << QStringLiteral("processor")
                               << false;
    QTest::newRow("amplifier") << QStringLiteral(AMP_SIM) << QStringList{"0"} << QStringLiteral("amplifier") << false;
    QTest::newRow("array") << QStringLiteral(ARRAY_SIM) << QStringList{"0"} << QStringLiteral("array") << true;
}

void TstTools::runsUntilStopped()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(bool, udp);
    for (const int signal : {SIGINT, SIGTERM}) {
        QProcess process;
        process.start(program, args);
        QVERIFY2(process.waitForStarted(Patience), qPrintable(process.errorString()));
        QString output;
        const QString first = waitForLine(process, output);
        QVERIFY2(first.startsWith(name + QLatin1String(" ")), qPrintable(first));
        QVERIFY2(first.endsWith(QLatin1String(" until stopped (Ctrl-C)")), qPrintable(first));

        // Still there and answering a while later: nothing but the user ends it.
        QVERIFY(!process.waitForFinished(1500));
        QVERIFY2(answers(first, udp), qPrintable(first));
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(Patience));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        output += QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString said = signal == SIGINT ? QStringLiteral("interrupted (Ctrl-C)") : QStringLiteral("terminated");
        QVERIFY2(output.endsWith(name + QLatin1String(" stopped: ") + said + QLatin1Char('\n')), qPrintable(output));
    }
}

void TstTools::stopsAfterItsSeconds()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QProcess process;
    process.start(program, args << QStringLiteral("1"));
    QVERIFY2(process.waitForStarted(Patience), qPrintable(process.errorString()));
    QElapsedTimer clock;
    clock.start();
    QString output;
    const QString first = waitForLine(process, output);
    QVERIFY2(first.endsWith(QLatin1String(" for 1 s")), qPrintable(first));
    QVERIFY(process.waitForFinished(Patience));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(process.exitCode(), 0);
    output += QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(output.endsWith(name + QLatin1String(" stopped: its 1 s are over\n")), qPrintable(output));
}

void TstTools::screenshotIsTheWindow_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("window");
    // Every example's window on a desktop screen (and on a display started with Xvfb).
    const QString demo = QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz");
    QTest::newRow("Demo.cpz") << demo << QStringList() << QSize(284, 565);
    // With no design the window is that same one, before anything opens.
    QTest::newRow("no design") << QString() << QStringList() << QSize(284, 565);
    QTest::newRow("ReceiveDemo.cpz") << QStringLiteral(VLR_EXAMPLES_DIR "/ReceiveDemo.cpz") << QStringList()
                                     << QSize(284, 565);
    QTest::newRow("Demo.cpz, setup menu over Info")
        << demo << QStringList{QStringLiteral("--scene"), QStringLiteral("Info"), QStringLiteral("--setup-menu")}
        << QSize(284, 565);
}

void TstTools::screenshotIsTheWindow()
{
    QFETCH(QString, design);
    QFETCH(QStringList, options);
    QFETCH(QSize, window);
    QTemporaryDir home(VlrTest::testFolderTemplate());
    QVERIFY(home.isValid());
    // Without a display, and unpacking into a home of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
    const QString picture = home.filePath(QStringLiteral("window.png"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SCREENSHOT),
                  (design.isEmpty() ? QStringList{picture} : QStringList{picture, design}) + options);
    QVERIFY2(process.waitForStarted(Patience), qPrintable(process.errorString()));
    QVERIFY(process.waitForFinished(6 * Patience));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(process.exitCode(), 0);
    const QImage image(picture);
    QCOMPARE(image.size(), window);
    // The tool's own account of the window: the same size.
    const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
    QVERIFY2(output.contains(QStringLiteral(": %1, window %1,").arg(size)), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstTools)
#include "tst_tools.moc"
