#include "UArchiveHeader.h"

#include "UArchiveHeaderRecord.h"
#include "UFolderRemoval.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The extraction folder's name, below the data folder and inside a private folder.
const QString kArchiveName = QStringLiteral("Archive");
const QString kLockSuffix = QStringLiteral(".lock");

QString& folderOverride()
{
    static QString folder;
    return folder;
}

// This instance's extraction folder, chosen below the data folder it was chosen for, and its lock, which keeps it
// this instance's own until the process ends. When no folder below the data folder could be taken, the extraction
// folder lies in a private folder of this instance's in the temporary folder, which goes when the instance ends.
struct InstanceFolder
{
    QString data;
    QString folder;
    QString privateFolder; // "" unless the extraction folder lies in one
    std::unique_ptr<QLockFile> lock;
};

InstanceFolder& instanceFolder()
{
    static InstanceFolder chosen;
    return chosen;
}

// A line for a lock that is left as held without being taken over: what the program could not judge.
void reportHeld(const QString& lock, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("The lock %1 is left as held: %2").arg(lock, reason);
}

// Why the entry at path may not be read or taken over as a lock of this user's, said of it ("is no regular file");
// "" when nothing is there or it is this user's regular file.
QString unfitForALock(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("cannot be looked at (%1)").arg(qt_error_string(errno));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("is no regular file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    return QString();
#else
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return QStringLiteral("is no regular file");
    return QString();
#endif
}

// Removes a private folder whose lock (inside it) this process holds: all in it but the lock while the lock keeps
// other instances away, then the lock, then the folder, by the program's own removal.
void removePrivateFolder(const QString& folder, std::unique_ptr<QLockFile> lock)
{
    const QString lockName = kArchiveName + kLockSuffix;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry != lockName)
            UFolderRemoval::removeEntry(folder + QLatin1Char('/') + entry);
    }
    lock.reset();
    // What could not be removed inside was named by the removal; the folder itself stays with it.
    if (!QDir().rmdir(folder) && QFileInfo::exists(folder))
        qWarning() << "The private folder" << folder << "stays: something in it could not be removed";
}

// Lets go of this instance's private folder, if it has one: it goes, with everything in it.
void releasePrivateFolder()
{
    InstanceFolder& chosen = instanceFolder();
    if (!chosen.privateFolder.isEmpty())
        removePrivateFolder(std::exchange(chosen.privateFolder, QString()), std::move(chosen.lock));
}

// Takes folder as this instance's extraction folder when its lock is free and the folder can be emptied.
bool takeFolder(InstanceFolder& chosen, const QString& folder)
{
    std::unique_ptr<QLockFile> lock = UArchiveHeader::lockFolder(folder);
    if (!lock)
        return false;
    // Every open empties the folder first: one that cannot be emptied would refuse every design of this run.
    if (!UFolderRemoval::emptyFolder(folder)) {
        qWarning() << "The folder" << folder << "cannot be emptied; this instance unpacks elsewhere";
        return false;
    }
    chosen.folder = folder;
    chosen.lock = std::move(lock);
    return true;
}

// What the names of private folders in the temporary folder begin with: the application's name and "-"; six
// characters follow.
QString privateFolderPrefix() { return QCoreApplication::applicationName() + QLatin1Char('-'); }

// Makes a private folder in the temporary folder, which only this user may enter; "" when none can be made.
QString makePrivateFolder()
{
    QTemporaryDir made(QDir::tempPath() + QLatin1Char('/') + privateFolderPrefix() + QStringLiteral("XXXXXX"));
    // Removed by the program's own removal, never by Qt's (which makes entries writable and so follows links).
    made.setAutoRemove(false);
    if (!made.isValid()) {
        qWarning() << "Could not make a private folder in" << QDir::tempPath() << made.errorString();
        return QString();
    }
    return QDir::cleanPath(made.path());
}

} // namespace

UArchiveHeader::~UArchiveHeader() { clear(); }

void UArchiveHeader::clear()
{
    qDeleteAll(m_records);
    m_records.clear();
}

QString UArchiveHeader::extractionFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // The application's own data folder, never a folder of the user's documents: unpacking empties it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return QString();
    InstanceFolder& chosen = instanceFolder();
    if (chosen.data == data && !chosen.folder.isEmpty())
        return chosen.folder;
    releasePrivateFolder();
    chosen = InstanceFolder();
    chosen.data = data;
    // Every open empties the folder: one held by another running instance is that instance's open design.
    // The first keeps the name files and users know; a dead instance's folder is taken over, so that their
    // number stays bounded.
    if (QDir().mkpath(data)) {
        for (int number = 1; number <= kMaxInstanceFolders && chosen.folder.isEmpty(); ++number) {
            const QString suffix = number > 1 ? QLatin1Char('-') + QString::number(number) : QString();
            takeFolder(chosen, QDir::cleanPath(data + QLatin1Char('/') + kArchiveName + suffix));
        }
    }
    if (chosen.folder.isEmpty()) {
        // In the shared temporary folder, the extraction folder, its checks and every lock lie inside a folder
        // only this user may enter. Its lock tells a later start whether it is a leftover.
        const QString made = makePrivateFolder();
        if (!made.isEmpty() && takeFolder(chosen, made + QLatin1Char('/') + kArchiveName)) {
            chosen.privateFolder = made;
            static const bool removedAtTheEnd = [] {
                qAddPostRoutine(releasePrivateFolder);
                return true;
            }();
            Q_UNUSED(removedAtTheEnd);
        } else if (!made.isEmpty()) {
            UFolderRemoval::removeEntry(made);
        }
        qWarning() << "No extraction folder below" << data << "could be taken; unpacking into" << chosen.folder;
    }
    return chosen.folder;
}

void UArchiveHeader::removePrivateLeftovers()
{
    const QDir temporary(QDir::tempPath());
    const QString prefix = privateFolderPrefix();
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(prefix)
                                     + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QString own = instanceFolder().privateFolder;
    const QStringList entries =
        temporary.entryList({prefix + QStringLiteral("??????")},
                            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    for (const QString& entry : entries) {
        const QString folder = QDir::cleanPath(temporary.filePath(entry));
        if (!pattern.match(entry).hasMatch() || folder == own)
            continue;
#ifdef Q_OS_UNIX
        // A folder of this user's itself: a link is never followed, another user's folder never touched.
        struct stat info {};
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
#else
        if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
            continue;
#endif
        // An instance takes the lock right after it made its folder: one without its lock is not yet in use, or
        // not the program's.
        const QString extraction = folder + QLatin1Char('/') + kArchiveName;
        const QFileInfo lockEntry(extraction + kLockSuffix);
        if (!lockEntry.exists() && !lockEntry.isSymLink())
            continue;
        std::unique_ptr<QLockFile> lock = lockFolder(extraction);
        if (!lock)
            continue;
        qDebug() << "Removing what an ended instance left:" << folder;
        removePrivateFolder(folder, std::move(lock));
    }
}

std::unique_ptr<QLockFile> UArchiveHeader::lockFolder(const QString& folder)
{
    const QString path = folder + kLockSuffix;
    // QLockFile reads a lock it finds to judge whether its process has ended, and takes a second lock beside it
    // (".rmlock") to remove one that has: either of them a pipe would block that read for ever, and another user's
    // lock is not this program's to judge. So both entries are looked at first and read only as this user's files.
    for (const QString& entry : {path, path + QStringLiteral(".rmlock")}) {
        const QString unfit = unfitForALock(entry);
        if (!unfit.isEmpty()) {
            reportHeld(path, (entry == path ? QStringLiteral("it") : QStringLiteral("beside it, ") + entry)
                                 + QLatin1Char(' ') + unfit);
            return nullptr;
        }
    }
    auto lock = std::make_unique<QLockFile>(path);
    // A folder is held as long as its process runs (a check as long as the user takes to answer): its lock
    // never goes stale with age, only when the process that holds it has ended.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError) {
        qWarning() << "Could not take the lock" << path << "error" << int(lock->error());
        return nullptr;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock->getLockInfo(&pid, &host, &application))
        reportHeld(path, QStringLiteral("what it holds does not read as a lock"));
    else if (!host.isEmpty() && host != QSysInfo::machineHostName())
        reportHeld(path, QStringLiteral("it was taken on another host, %1").arg(host));
    else
        qDebug().noquote() << QStringLiteral("The lock %1 is held by process %2 (%3)").arg(path).arg(pid).arg(application);
    return nullptr;
}

void UArchiveHeader::setExtractionFolder(const QString& folder)
{
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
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

bool UArchiveHeader::extract(QFile* file) { return extract(file, extractionFolder()); }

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
    if (!removeEntry(folder) || !QDir().rename(m_archivePath, folder)) {
        qWarning() << "Could not move the unpacked design from" << m_archivePath << "to" << folder;
        return false;
    }
    m_archivePath = folder;
    for (UArchiveHeaderRecord* record : std::as_const(m_records))
        record->makePath();
    return true;
}

bool UArchiveHeader::removeEntry(const QString& path) { return UFolderRemoval::removeEntry(path); }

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
