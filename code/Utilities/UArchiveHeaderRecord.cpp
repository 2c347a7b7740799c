#include "UArchiveHeaderRecord.h"

#include "UArchiveHeader.h"
#include "UInflate.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

bool UArchiveHeaderRecord::readHeader(QFile* file)
{
    if (!file || !m_owner)
        return false;
    const qint64 fileSize = file->size();
    const auto truncated = [this] {
        m_owner->setError(UArchiveHeader::tr("The file ends inside its table of contents."));
        return false;
    };

    if (!UArchiveHeader::readUint(file, m_nameLength))
        return truncated();
    if (m_nameLength == 0 || m_nameLength > UArchiveHeader::kMaxNameLength) {
        m_owner->setError(UArchiveHeader::tr("The table of contents gives a member name of %1 characters.")
                              .arg(m_nameLength));
        return false;
    }
    // The name and the two integers after it must lie inside the file.
    if (file->pos() + 2 * qint64(m_nameLength) + 8 > fileSize)
        return truncated();
    const QByteArray units = file->read(2 * qint64(m_nameLength));
    if (units.size() != 2 * qint64(m_nameLength))
        return truncated();
    m_name.resize(m_nameLength);
    for (quint32 i = 0; i < m_nameLength; ++i)
        m_name[i] = QChar(ushort(uchar(units[2 * i]) | (uchar(units[2 * i + 1]) << 8)));
    if (!UArchiveHeader::readUint(file, m_offset) || !UArchiveHeader::readUint(file, m_size))
        return truncated();

    if (!isSafeName(m_name)) {
        m_owner->setError(UArchiveHeader::tr("It holds a member whose name is not allowed: %1").arg(m_name));
        return false;
    }
    // A member holds at least the 4-byte length of its original data, or nothing at all: the design tool
    // writes an empty member for a file it could not read.
    if ((m_size != 0 && m_size < 4) || quint64(m_offset) + m_size > quint64(fileSize)) {
        m_owner->setError(UArchiveHeader::tr("The member %1 lies outside the file.").arg(m_name));
        return false;
    }
    makePath();
    return true;
}

bool UArchiveHeaderRecord::isSafeName(const QString& name)
{
    if (!name.startsWith(QLatin1Char('/')))
        return false;
    const QStringList segments = name.mid(1).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
        for (const QChar c : segment) {
            // Backslashes and colons are folder separators or drive marks on other systems.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char(':'))
                return false;
        }
    }
    return true;
}

void UArchiveHeaderRecord::makePath()
{
    if (m_owner)
        m_path = m_owner->getArchivePath() + m_name;
}

bool UArchiveHeaderRecord::readFile(QFile* file)
{
    if (!file || !m_owner)
        return false;
    const QString folder = m_owner->getArchivePath();
    // The name was checked when it was read; this keeps the rule next to the write it protects.
    if (!isSafeName(m_name) || !QDir::cleanPath(m_path).startsWith(folder + QLatin1Char('/'))) {
        m_owner->setError(UArchiveHeader::tr("It holds a member whose name is not allowed: %1").arg(m_name));
        return false;
    }
    if (!file->seek(m_offset)) {
        m_owner->setError(UArchiveHeader::tr("The member %1 lies outside the file.").arg(m_name));
        return false;
    }
    const QByteArray stored = file->read(m_size);
    if (stored.size() != qint64(m_size)) {
        m_owner->setError(UArchiveHeader::tr("The member %1 lies outside the file.").arg(m_name));
        return false;
    }
    QByteArray data;
    switch (m_size == 0 ? UInflate::Result::Ok : UInflate::uncompress(stored, UArchiveHeader::kMaxMemberSize, data)) {
    case UInflate::Result::Ok:
        break;
    case UInflate::Result::TooLarge:
        m_owner->setError(UArchiveHeader::tr("The member %1 is larger than a design can be.").arg(m_name));
        return false;
    case UInflate::Result::Corrupt:
        m_owner->setError(UArchiveHeader::tr("The member %1 is damaged.").arg(m_name));
        return false;
    }

    // The extraction folder is made once, before the first member: one that went since (another program
    // removed it) is not made again, or the design would be taken without the members written before.
    const QFileInfo extraction(folder);
    if (!extraction.isDir() || extraction.isSymLink()) {
        qWarning() << "The folder went while a design was unpacked into it:" << folder;
        m_owner->setError(UArchiveHeader::tr("The folder %1 went while the design was unpacked into it.").arg(folder));
        return false;
    }
    // At most one missing folder level is made for a member: designs keep their files one folder deep, and a
    // table of long nested names would otherwise make hundreds of thousands of folders.
    const QString memberFolder = QFileInfo(m_path).path();
    const QString parentFolder = QFileInfo(memberFolder).path();
    if (!QFileInfo(memberFolder).isDir() && !QFileInfo(parentFolder).isDir()) {
        qWarning() << "Could not access parent directory of: " << memberFolder;
        m_skipped = true;
        return true;
    }
    if (!QFileInfo(memberFolder).isDir() && !QDir(parentFolder).mkdir(QFileInfo(memberFolder).fileName())) {
        qWarning() << "Failed to create the directory: " << memberFolder;
        m_owner->setError(UArchiveHeader::tr("The folder %1 could not be created.").arg(memberFolder));
        return false;
    }
    QFile out(m_path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size() || !out.flush()) {
        qWarning() << "Could not write" << m_path << out.errorString();
        m_owner->setError(UArchiveHeader::tr("The member %1 could not be written to %2.").arg(m_name, m_path));
        return false;
    }
    out.close();
    return true;
}

QString UArchiveHeaderRecord::getFileName() const { return m_name.mid(m_name.lastIndexOf(QLatin1Char('/')) + 1); }

bool UArchiveHeaderRecord::fixPath(const QString& path) const
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !m_name.contains(QLatin1Char('/')))
        return false;
    return path.mid(slash + 1) == getFileName();
}

void UArchiveHeaderRecord::trace() const { qDebug() << m_offset << m_size << m_nameLength << m_name << m_path; }

// --- writing ---------------------------------------------------------------------------------------------

void UArchiveHeaderRecord::addFile(const QString& path, const QString& name)
{
    m_path = path;
    m_name = name;
    m_nameLength = quint32(name.size());
}

bool UArchiveHeaderRecord::writeHeader(QFile* file)
{
    if (!file || !m_owner)
        return false;
    QByteArray units;
    units.reserve(2 * m_name.size());
    for (const QChar c : std::as_const(m_name)) {
        units.append(char(c.unicode() & 0xff));
        units.append(char(c.unicode() >> 8));
    }
    return UArchiveHeader::writeUint(file, m_nameLength) && file->write(units) == units.size()
           && UArchiveHeader::writeUint(file, m_offset) && UArchiveHeader::writeUint(file, m_size);
}

bool UArchiveHeaderRecord::writeFile(QFile* file, const QByteArray& data)
{
    if (!file || !m_owner)
        return false;
    const qint64 start = file->pos();
    const QByteArray stored = qCompress(data, -1);
    // Offsets and sizes are 32-bit: an archive cannot grow past 4 GiB.
    if (start + stored.size() > qint64(0xFFFFFFFFu) || file->write(stored) != stored.size())
        return false;
    m_offset = quint32(start);
    m_size = quint32(file->pos() - start);
    return true;
}
