#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds design archives and project files byte by byte, straight from the file layout, so that each test's
// fixture is small, visible in the test, and independent of any writer in the application.
//
// Archive layout: u32 marker 0x10000000, u32 member count, then per member { u32 name length in UTF-16
// units, the name in UTF-16 least significant byte first, u32 offset, u32 size }, then the members' stored
// bytes. Every integer is most significant byte first.
namespace DesignWriter {

struct Member
{
    QString name;      // written as UTF-16LE
    QByteArray stored; // the member's bytes as stored (normally packed(data))
    // Values written in place of the true ones, to make damaged tables; -1 keeps the true value.
    qint64 nameLength = -1;
    qint64 offset = -1;
    qint64 size = -1;
};

// Four bytes, most significant first.
QByteArray be32(quint32 value);
// UTF-16 code units, least significant byte first, no terminator.
QByteArray utf16le(const QString& text);
// Qt's compressed format: the original length (4 bytes, most significant first) and a zlib stream.
QByteArray packed(const QByteArray& data, int level = -1);
// A member holding data.
Member member(const QString& name, const QByteArray& data);
// The whole archive; members follow the table in order unless a member overrides its offset.
// countOverride, when not -1, is written as the member count instead of the true one.
QByteArray archive(const QList<Member>& members, qint64 countOverride = -1);

// A project file: XML declaration and a Project element of that version around body.
QByteArray projectFile(const QByteArray& body, const QByteArray& version = "4.2");

// Writes bytes to path (creating its folder); false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace DesignWriter
