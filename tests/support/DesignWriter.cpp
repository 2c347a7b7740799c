/*
 * Builds archives in memory from small encoders: member() packs the data, archive() lays out the
 * table with be32() and utf16le(), and writeFile() puts finished bytes on disk. Overrides change
 * only the numbers written into the table; the names, the stored bytes and the computed offsets
 * stay true.
 */
#include "DesignWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DesignWriter {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
    return bytes;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray packed(const QByteArray& data, int level) { return qCompress(data, level); }

Member member(const QString& name, const QByteArray& data)
{
    Member m;
    m.name = name;
    m.stored = packed(data);
    return m;
}

QByteArray archive(const QList<Member>& members, qint64 countOverride)
{
    // The table's length must be known before the first offset is written: 8 bytes for marker and
    // count, then per member 12 for its three integers plus 2 per UTF-16 unit. A single member
    // named "ab" thus has its data at 8 + 12 + 4 = 24.
    qint64 headerLength = 8;
    for (const Member& m : members)
        headerLength += 12 + 2 * m.name.size();

    QByteArray table = be32(0x10000000) + be32(quint32(countOverride >= 0 ? countOverride : members.size()));
    QByteArray data;
    for (const Member& m : members) {
        const qint64 offset = headerLength + data.size();
        table += be32(quint32(m.nameLength >= 0 ? m.nameLength : m.name.size()));
        table += utf16le(m.name);
        table += be32(quint32(m.offset >= 0 ? m.offset : offset));
        table += be32(quint32(m.size >= 0 ? m.size : m.stored.size()));
        data += m.stored;
    }
    return table + data;
}

QByteArray projectFile(const QByteArray& body, const QByteArray& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"" + version + "\">\n" + body
           + "\n</Project>\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // A folder that could not be created shows up below as a failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace DesignWriter
