#include "UBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// A program without a window (a command-line tool) has no cursor to set.
bool hasCursor() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
} // namespace

UBusyCursor::UBusyCursor() : m_set(hasCursor())
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

UBusyCursor::~UBusyCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

UBusyCursor::Paused::Paused() : m_set(hasCursor() && QGuiApplication::overrideCursor())
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

UBusyCursor::Paused::~Paused()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
