#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// One target device as a line of a device table: device name, screen diagonal, aspect ratio and the aspect as
// text, separated by tabs and ended by a line feed ("Tablet\t10\t1.333\t4:3\n").
class CCanvasRecord
{
public:
    CCanvasRecord() = default;
    virtual ~CCanvasRecord() = default;

    /// Reads the four fields of one line (UTF-8).
    void loadRecord(const QByteArray& data);
    /// The text before separator, which is then cut from text; "" (text unchanged) when the separator does not
    /// occur after the first character.
    static QString getField(QString& text, QChar separator);
    /// The aspect as "w:h"; a text without ":" gets ":1".
    void setAspectText(const QString& text);

    QString getDevice() const { return m_device; }
    float getSize() const { return m_size; }
    float getAspect() const { return m_aspect; }
    QString getAspectText() const { return m_aspectText; }
    void trace() const;

private:
    QString m_device;
    float m_size = 0.0f;
    float m_aspect = 0.0f;
    QString m_aspectText;
};
