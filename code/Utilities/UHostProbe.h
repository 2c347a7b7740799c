#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

// Asks the system's ping program whether a host answers, for the TCP
// client's watchdog. The program is run with the host address as its only
// argument; its first output is reported and the program is then ended
// (some ping programs run until stopped).
//
// When the program is missing, cannot start, ends without output or stays
// silent for too long, nothing is known: the probe reports noAnswer instead,
// and the watchdog writes nothing on it (a machine without ping must not
// make every quiet link send probes).
//
// Tests replace the probe (a subclass overriding start/isRunning/stop) or
// point it at another program; a probe never runs ping on its own.
class UHostProbe : public QObject
{
    Q_OBJECT

public:
    explicit UHostProbe(QObject* parent = nullptr);
    ~UHostProbe() override;

    /// The program run for each probe; "ping" (looked up on PATH) by default.
    void setProgram(const QString& program) { m_program = program; }
    QString getProgram() const { return m_program; }

    /// How long a probe may run without any output before it reports "unknown".
    void setSilenceLimit(int ms) { m_silenceLimit.setInterval(ms); }

    /// Starts one probe of host; outputReady or noAnswer follows exactly once.
    virtual void start(const QString& host);
    /// Whether a probe runs and has not reported yet.
    virtual bool isRunning() const;
    /// Ends a running probe without a report.
    virtual void stop();

    /// Whether a probe's output says the host did not answer (an empty
    /// output counts as not answering).
    static bool looksUnreachable(const QString& output);

signals:
    /// The probe's first output on its standard output, as text.
    void outputReady(const QString& output);
    /// The probe ended without writing to its standard output (no program,
    /// failed start, silence or no host to ask).
    void noAnswer();

private:
    void report(const QString& output);
    void reportNoAnswer();

    QString m_program;
    QProcess m_process;
    QTimer m_silenceLimit;
    bool m_running = false;
};
