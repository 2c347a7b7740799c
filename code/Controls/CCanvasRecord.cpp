/*
 * Splits one line of a device table into its fields by cutting them off the front of the text, so
 * the getField calls must run in column order.
 */
#include "CCanvasRecord.h"

#include <QDebug>

void CCanvasRecord::loadRecord(const QByteArray& data)
{
    QString text = QString::fromUtf8(data);
    m_device = getField(text, QLatin1Char('\t'));
    // Text that is no number gives 0.
    m_size = getField(text, QLatin1Char('\t')).toFloat();
    m_aspect = getField(text, QLatin1Char('\t')).toFloat();
    m_aspectText = getField(text, QLatin1Char('\n'));
}

QString CCanvasRecord::getField(QString& text, QChar separator)
{
    const int at = text.indexOf(separator);
    if (at <= 0)
        return QString();
    const QString field = text.left(at);
    text = text.mid(at + 1);
    return field;
}

void CCanvasRecord::setAspectText(const QString& text)
{
    m_aspectText = text.contains(QLatin1Char(':')) ? text : text + QStringLiteral(":1");
}

void CCanvasRecord::trace() const
{
    qDebug() << m_device << m_size << m_aspect;
}
