/*
 * Runs the ping program for one host and turns the first thing that happens into a signal: its
 * output, or no answer when it fails to start, ends without output or stays silent too long.
 * m_running decides the race: the first report clears it through stop(), so later events of that
 * run are dropped. A run ended by calling stop() gives no signal.
 */
#include "UHostProbe.h"

#include <QDebug>

namespace {
// What the ping programs print when a host does not answer.
const QLatin1String HostUnreachableText("Destination Host Unreachable");
const QLatin1String RequestTimedOutText("Request timed out");
} // namespace

UHostProbe::UHostProbe(QObject* parent) : QObject(parent), m_program(QStringLiteral("ping"))
{
    m_silenceLimit.setSingleShot(true);
    m_silenceLimit.setInterval(10000);
    connect(&m_silenceLimit, &QTimer::timeout, this, [this] {
        qDebug() << "Host probe gave no output in time:" << m_program;
        reportNoAnswer();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        report(QString::fromLocal8Bit(m_process.readAllStandardOutput()));
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that never started emits no finished(), so this case is reported here; a crash
        // is followed by finished().
        if (error == QProcess::FailedToStart) {
            qDebug() << "Host probe program is not available:" << m_program;
            reportNoAnswer();
        }
    });
    connect(&m_process, &QProcess::finished, this, [this] {
        reportNoAnswer(); // ended without any output
    });
}

UHostProbe::~UHostProbe()
{
    stop();
}

void UHostProbe::start(const QString& host)
{
    if (m_running)
        return;
    m_running = true;
    // The report waits for the event loop, so noAnswer() never arrives inside start().
    if (host.isEmpty() || host.startsWith(QLatin1Char('-'))) {
        // Nothing to ask about, and never an option for the program.
        QTimer::singleShot(0, this, [this] { reportNoAnswer(); });
        return;
    }
    m_silenceLimit.start();
    m_process.start(m_program, QStringList{host}, QIODevice::ReadWrite);
}

bool UHostProbe::isRunning() const
{
    return m_running;
}

void UHostProbe::stop()
{
    m_running = false;
    m_silenceLimit.stop();
    if (m_process.state() != QProcess::NotRunning) {
        // Killing would otherwise emit finished() and errorOccurred() from within the wait, which
        // blocks for up to one second.
        m_process.blockSignals(true);
        m_process.kill();
        m_process.waitForFinished(1000);
        m_process.blockSignals(false);
    }
}

bool UHostProbe::looksUnreachable(const QString& output)
{
    return output.isEmpty() || output.contains(HostUnreachableText) || output.contains(RequestTimedOutText);
}

void UHostProbe::report(const QString& output)
{
    if (!m_running)
        return;
    // Stopping before emitting lets a connected slot call start() again at once.
    stop(); // the first output is all that is read; a ping may otherwise run on
    emit outputReady(output);
}

void UHostProbe::reportNoAnswer()
{
    if (!m_running)
        return;
    stop();
    emit noAnswer();
}
