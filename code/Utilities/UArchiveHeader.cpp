#include "UArchiveHeader.h"

#include "UArchiveHeaderRecord.h"
#include "UFolderRemoval.h"
#include "UInstanceFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <utility>

UArchiveHeader::~UArchiveHeader() { clear(); }

void UArchiveHeader::clear()
{
    qDeleteAll(m_records);
    m_records.clear();
}

bool UArchiveHeader::readUint(QFile* file, quint32& value)
{
    if (!file)
        return false;
    uchar bytes[4];
    if (file->read(reinterpret_cast<char*>(bytes), 4) != 4)
        return false;
    value = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
    return true;
}

bool UArchiveHeader::extract(QFile* file) { return extract(file, UInstanceFolder::extractionFolder()); }

bool UArchiveHeader::extract(QFile* file, const QString& folder)
{
    if (!file)
        return false;
    clear();
    m_error.clear();
    if (folder.isEmpty()) {
        m_error = tr("There is no folder to unpack it into.");
        return false;
    }
    m_archivePath = folder;

    // Nothing on disk changes until the whole table and every stated size have been checked.
    if (!readHeader(file)) {
        clear();
        return false;
    }
    if (makeArchive().isEmpty()) {
        clear();
        return false;
    }
    if (!readFiles(file)) {
        discardMembers();
        clear();
        return false;
    }
    return true;
}

bool UArchiveHeader::readHeader(QFile* file)
{
    if (!file)
        return false;
    quint32 marker = 0;
    if (!file->seek(0) || !readUint(file, marker)) {
        m_error = notADesign();
        return false;
    }
    if (readTable(file))
        return true;
    // The marker is not required to open an archive (a writer may put another word there), but a file that
    // begins with another word and does not read as an archive never was one: say so rather than naming the
    // member count or the offset that its text happened to give.
    if (marker != kMarker)
        m_error = notADesign();
    return false;
}

bool UArchiveHeader::readTable(QFile* file)
{
    const qint64 fileSize = file->size();
    quint32 count = 0;
    if (!readUint(file, count)) {
        m_error = tr("The file ends inside its table of contents.");
        return false;
    }
    // Each entry takes at least 14 bytes (a one-unit name), so the count alone can be checked first.
    if (count > kMaxMembers || 8 + 14 * qint64(count) > fileSize) {
        m_error = count > kMaxMembers ? tr("It lists more members (%1) than a design can hold.").arg(count)
                                      : tr("The file ends inside its table of contents.");
        return false;
    }
    for (quint32 i = 0; i < count; ++i) {
        auto* record = new UArchiveHeaderRecord(this);
        if (!record->readHeader(file)) {
            delete record;
            return false;
        }
        m_records.append(record);
    }

    if (!checkRanges(fileSize))
        return false;

    // Every member begins with the length of its original data: check them all against the limits.
    qint64 total = 0;
    for (const UArchiveHeaderRecord* record : qAsConst(m_records)) {
        if (record->getSize() == 0)
            continue;
        quint32 stated = 0;
        if (!file->seek(record->getOffset()) || !readUint(file, stated)) {
            m_error = tr("The member %1 lies outside the file.").arg(record->getName());
            return false;
        }
        total += stated;
        if (stated > kMaxMemberSize || record->getSize() > kMaxMemberSize || total > kMaxTotalSize) {
            m_error = tr("The member %1 is larger than a design can be.").arg(record->getName());
            return false;
        }
    }
    return true;
}

QString UArchiveHeader::notADesign()
{
    return tr("It is neither a design archive nor a control-panel file.");
}

bool UArchiveHeader::checkRanges(qint64 fileSize)
{
    // Each member's stored bytes are its own: ranges that overlap, or that add up to more than the file,
    // would have one stretch of the file unpacked again and again. A range is taken half-open, so an empty
    // member overlaps nothing, wherever it lies.
    QList<QPair<quint64, quint64>> ranges;
    quint64 sum = 0;
    for (const UArchiveHeaderRecord* record : qAsConst(m_records)) {
        sum += record->getSize();
        if (record->getSize() > 0)
            ranges.append({record->getOffset(), quint64(record->getOffset()) + record->getSize()});
    }
    if (sum > quint64(fileSize)) {
        m_error = tr("Its members take more bytes than the file holds.");
        return false;
    }
    std::sort(ranges.begin(), ranges.end());
    for (qsizetype i = 1; i < ranges.size(); ++i) {
        if (ranges.at(i).first < ranges.at(i - 1).second) {
            m_error = tr("Two of its members share the same bytes.");
            return false;
        }
    }
    return true;
}

bool UArchiveHeader::readFiles(QFile* file)
{
    if (!file)
        return false;
    const QList<UArchiveHeaderRecord*> records = m_records;
    for (UArchiveHeaderRecord* record : records) {
        if (!record->readFile(file))
            return false;
        // A member that was not unpacked must not be found by name.
        if (record->isSkipped()) {
            m_records.removeOne(record);
            delete record;
        }
    }
    return true;
}

QString UArchiveHeader::makeArchive()
{
    // Emptied in place, never removed and made again: the folder keeps the mode it was made with (a check's
    // stays private). A member must not be written beside something that could not be removed, such as a link
    // out of the folder.
    if (!UFolderRemoval::emptyFolder(m_archivePath)) {
        m_error = tr("The folder %1 holds files that cannot be removed.").arg(m_archivePath);
        return QString();
    }
    if (!QDir().mkpath(m_archivePath)) {
        qWarning() << "Failed to create the directory: " << QDir(m_archivePath).absolutePath();
        m_error = tr("The folder %1 could not be created.").arg(m_archivePath);
        return QString();
    }
    return QDir(m_archivePath).absolutePath();
}

bool UArchiveHeader::moveTo(const QString& folder)
{
    if (m_archivePath.isEmpty() || folder.isEmpty())
        return false;
    if (!UFolderRemoval::removeEntry(folder) || !QDir().rename(m_archivePath, folder)) {
        qWarning() << "Could not move the unpacked design from" << m_archivePath << "to" << folder;
        return false;
    }
    m_archivePath = folder;
    for (UArchiveHeaderRecord* record : std::as_const(m_records))
        record->makePath();
    return true;
}

void UArchiveHeader::takeOver(UArchiveHeader& other)
{
    if (&other == this)
        return;
    clear();
    m_records = std::exchange(other.m_records, {});
    for (UArchiveHeaderRecord* record : std::as_const(m_records))
        record->setOwner(this);
    m_archivePath = other.m_archivePath;
    m_error.clear();
}

void UArchiveHeader::discardMembers()
{
    // The folder is the application's own and held only this archive's members.
    if (!m_archivePath.isEmpty())
        UFolderRemoval::emptyFolder(m_archivePath);
}

quint64 UArchiveHeader::getLength() const
{
    quint64 length = 8;
    for (const UArchiveHeaderRecord* record : m_records)
        length += record->getLength();
    return length;
}

QString UArchiveHeader::findFile(const QString& text) const
{
    for (const UArchiveHeaderRecord* record : m_records) {
        if (record->findFile(text))
            return record->getPath();
    }
    return QString();
}

bool UArchiveHeader::fixPath(QString& path) const
{
    for (const UArchiveHeaderRecord* record : m_records) {
        if (record->fixPath(path)) {
            path = QUrl::fromLocalFile(m_archivePath + record->getName()).toString();
            return true;
        }
    }
    return false;
}

void UArchiveHeader::trace() const
{
    for (const UArchiveHeaderRecord* record : m_records)
        record->trace();
}

// --- writing ---------------------------------------------------------------------------------------------

bool UArchiveHeader::addFile(const QString& path, const QString& folder)
{
    if (path.isEmpty() || path.contains(QLatin1String("../")))
        return false;
    for (const UArchiveHeaderRecord* record : std::as_const(m_records)) {
        if (record->getPath() == path)
            return false;
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Member names always begin with "/", also for a bare file name.
    QString name = slash < 0 ? QLatin1Char('/') + path : path.mid(slash);
    if (!folder.isEmpty())
        name = QLatin1Char('/') + folder + name;
    auto* record = new UArchiveHeaderRecord(this);
    record->addFile(path, name);
    m_records.append(record);
    return true;
}

bool UArchiveHeader::readSources(QList<QByteArray>& members) const
{
    members.clear();
    for (const UArchiveHeaderRecord* record : m_records) {
        const QUrl url(record->getPath());
        const QString local = url.isLocalFile() ? url.toLocalFile() : record->getPath();
        QFile source(local);
        if (!source.open(QIODevice::ReadOnly)) {
            qWarning() << "Cannot read" << local << "to pack it:" << source.errorString();
            return false;
        }
        members.append(source.readAll());
    }
    return true;
}

bool UArchiveHeader::writeFiles(QFile* file, const QList<QByteArray>& members)
{
    if (!file || members.size() != m_records.size())
        return false;
    if (!file->seek(qint64(getLength())))
        return false;
    for (int i = 0; i < m_records.size(); ++i) {
        if (!m_records.at(i)->writeFile(file, members.at(i)))
            return false;
    }
    return true;
}

bool UArchiveHeader::writeHeader(QFile* file)
{
    if (!file || !file->seek(0))
        return false;
    if (!writeUint(file, kMarker) || !writeUint(file, quint32(m_records.size())))
        return false;
    for (UArchiveHeaderRecord* record : std::as_const(m_records)) {
        if (!record->writeHeader(file))
            return false;
    }
    return true;
}

bool UArchiveHeader::writeUint(QFile* file, quint32 value)
{
    if (!file)
        return false;
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return file->write(bytes, 4) == 4;
}

void UArchiveHeader::displayExtractionWarning(const QString& text, const QString& path)
{
    qWarning().noquote() << text + path;
}

QString UArchiveHeader::makeSaferDirectory(const QString& path, bool wipe)
{
    // Below the application's own data folder, never a folder of the user's.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir dir(base + QLatin1Char('/') + path);
    // What cannot be removed is named in the log by the removal itself.
    if (wipe)
        UFolderRemoval::emptyFolder(dir.absolutePath());
    if (!dir.exists()) {
        const QString component = dir.dirName();
        if (!dir.cdUp()) {
            displayExtractionWarning(QStringLiteral("Could not access parent directory of: "), dir.absolutePath());
            return dir.absolutePath();
        }
        if (!dir.mkdir(component)) {
            displayExtractionWarning(QStringLiteral("Failed to create the directory: "), dir.absolutePath());
            return dir.absolutePath();
        }
        if (!dir.cd(component)) {
            displayExtractionWarning(QStringLiteral("Could not change into directory: "), dir.absolutePath());
            return dir.absolutePath();
        }
    }
    return dir.absolutePath();
}
