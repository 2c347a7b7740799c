#include "ULogger.h"

#include <QFile>
#include <QStandardPaths>

ULogger::ULogger() = default;

ULogger::~ULogger()
{
    _cleanup();
}

ULogger* ULogger::instance()
{
    // Deliberately never destroyed: widgets may ask for it until the very end of the process.
    static ULogger* logger = [] {
        auto* made = new ULogger();
        made->_setPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        return made;
    }();
    return logger;
}

void ULogger::logInfo(const QString&) {}
void ULogger::log(const QString&) {}
void ULogger::logByteData(const QString&, const QByteArray&) {}
void ULogger::logStringData(const QString&, const QString&) {}
void ULogger::_onLogTrimLoopTick() {}

void ULogger::_close()
{
    if (m_file)
        m_file->close();
    m_isOpen = false;
}

void ULogger::_cleanup()
{
    // Frees the file object only; the log on disk, if one ever existed, stays.
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
    m_isOpen = false;
}
