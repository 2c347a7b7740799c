#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT (Ctrl-C in the terminal), SIGTERM and SIGHUP into a call in the event loop, so that the program
// ends as File > Exit ends it and lets go of its folders and locks, instead of ending at once. A signal handler may
// do almost nothing, so it only writes the signal's number into a socket pair that the event loop reads. One
// object per process; the signals end the process at once again when it goes. main() holds (blocks) them with
// holdSignals() before it builds anything: the object lets them in once it catches them.
class ExitOnSignal : public QObject
{
    Q_OBJECT
public:
    // Blocks the three signals in the calling thread and in the threads it starts afterwards.
    static void holdSignals();
    // Catches the three signals from now on and unblocks them in this thread; without a socket pair (logged) they
    // are unblocked too, and end the process at once.
    explicit ExitOnSignal(QObject* parent = nullptr);
    ~ExitOnSignal() override;
    ExitOnSignal(const ExitOnSignal&) = delete;
    ExitOnSignal& operator=(const ExitOnSignal&) = delete;

signals:
    // The first of the signals arrived, now in the event loop; another one ends the process at once.
    void received(int signal);

private slots:
    void readSignal();

private:
    QSocketNotifier* m_notifier = nullptr;
};
