#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects every log line, in order, while it lives, and passes each on to the handler before it (so that
// QTest::ignoreMessage and the test log still see them). One at a time; a line may come from any thread.
class LogCapture
{
public:
    // The handler and the one before it change together under the lock, so that a line logged from another thread
    // meanwhile is passed on to the right handler.
    LogCapture()
    {
        const QMutexLocker locker(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        const QMutexLocker locker(&s_mutex);
        qInstallMessageHandler(s_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        const QMutexLocker locker(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            const QMutexLocker locker(&s_mutex);
            s_lines.append(message);
            previous = s_previous;
        }
        if (previous)
            previous(type, context, message);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
