#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

class QFile;

// A file logger kept for its interface: every entry point does nothing and no file is ever opened. The
// program's diagnostics go to the Qt message log instead, with file, line and function.
class ULogger : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* FileName = "vlrlog.txt";
    static constexpr const char* Separator = " | ";

    /// The one logger, made on the first call and kept to the end of the process.
    static ULogger* instance();
    ~ULogger() override;

    void logInfo(const QString& text);
    void log(const QString& text);
    void logByteData(const QString& text, const QByteArray& data);
    void logStringData(const QString& text, const QString& data);

    QString getPath() const { return m_path; }
    bool isOpen() const { return m_isOpen; }
    QString _getFileName() const { return QString::fromLatin1(FileName); }
    /// Closes the log file; nothing calls it.
    void _close();
    /// Closes and frees the file object (never a file on disk); run by the destructor.
    void _cleanup();

public slots:
    void _onLogTrimLoopTick();

private:
    ULogger();
    void _setPath(const QString& path) { m_path = path; }
    void _init() {}
    void _start() {}
    void _open() {}
    void _beheadLog() {}
    void _writeLog(const QByteArray&) {}

    QFile* m_file = nullptr; // owned; never made
    QString m_path;
    bool m_isOpen = false;
    QTimer m_trimTimer; // never started
    QMutex m_mutex;     // never locked
};
