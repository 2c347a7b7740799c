#include "UInstanceFolder.h"

#include "UFolderRemoval.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <utility>
#include <vector>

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

UInstanceFolder::UnlockedHook& unlockedHook()
{
    static UInstanceFolder::UnlockedHook hook;
    return hook;
}

// Which folder a path named when it was looked at: a folder swapped or made again at the same path is another.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
};

// True when path is a real folder of this user's (no link, not another user's), with its identity.
bool ownFolderAt(const QString& path, Identity& identity)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid())
        return false;
    identity = Identity{quint64(info.st_dev), quint64(info.st_ino)};
    return true;
#else
    const QFileInfo info(path);
    identity = Identity();
    return !info.isSymLink() && info.isDir();
#endif
}

// This instance's extraction folder, chosen below the data folder it was chosen for, and its lock, which keeps it
// this instance's own until the process ends. When no folder below the data folder could be taken, the extraction
// folder lies in a private folder of this instance's in the temporary folder, which goes when the instance ends.
struct InstanceFolder
{
    QString data;
    bool chosen = false; // the choice for data is made, also when it found nowhere to unpack
    QString folder;
    QString privateFolder; // "" unless the extraction folder lies in one
    Identity privateIdentity;
    std::unique_ptr<QLockFile> lock;
};

// Keeps a lock until the process ends, never letting go of it by its path: the lock of a folder that stays for a
// later start to remove, or of a folder that is no longer where it was (a file at its path now is not this
// instance's to remove). The process's end lets go of it, and a later start takes it over.
void keepUntilTheEnd(std::unique_ptr<QLockFile> lock)
{
    static auto* kept = new std::vector<std::unique_ptr<QLockFile>>();
    if (lock)
        kept->push_back(std::move(lock));
}

InstanceFolder& instanceFolder()
{
    // A private folder goes when the application object goes. An ending that skips that (exit(), which Qt calls
    // when the display goes away) still destroys this object with the other static ones: a private folder still
    // held then keeps its lock, so that a later start takes it over and removes the folder, which no later start
    // would take for a leftover without it.
    struct Owner
    {
        InstanceFolder chosen;
        ~Owner()
        {
            if (!chosen.privateFolder.isEmpty())
                keepUntilTheEnd(std::move(chosen.lock));
        }
    };
    static Owner owner;
    return owner.chosen;
}

// A line for a lock that is left as held without being taken over: what the program could not judge.
void reportHeld(const QString& lock, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("The lock %1 is left as held: %2").arg(lock, reason);
}

// Why the entry at path may not be read or taken over as a lock of this user's, said of it ("is no regular file");
// "" when nothing is there or it is this user's regular file of a lock's size.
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
    const qint64 size = info.st_size;
#else
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return QStringLiteral("is no regular file");
    const qint64 size = info.size();
#endif
    // Taking a lock over reads it whole, twice: a file of the user's at a lock's name could hold a start for minutes.
    if (size > UInstanceFolder::kMaxLockSize)
        return QStringLiteral("is larger than any lock (%1 bytes)").arg(size);
    return QString();
}

// What UInstanceFolder::lockFolder does; held, when given, is set when a running process holds the lock, and only
// then.
std::unique_ptr<QLockFile> takeLock(const QString& folder, QString* why, bool* held)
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
        const QString reason = lock->error() == QLockFile::PermissionError
                                   ? QStringLiteral("the folder cannot be written")
                                   : QStringLiteral("the lock cannot be made there");
        if (why)
            *why = reason;
        else
            qWarning().noquote() << QStringLiteral("Could not take the lock %1: %2").arg(path, reason);
        return nullptr;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock->getLockInfo(&pid, &host, &application)) {
        reportHeld(path, QStringLiteral("what it holds does not read as a lock"));
    } else if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        reportHeld(path, QStringLiteral("it was taken on another host, %1").arg(host));
    } else {
        qDebug().noquote()
            << QStringLiteral("The lock %1 is held by process %2 (%3)").arg(path).arg(pid).arg(application);
        if (held)
            *held = true;
    }
    return nullptr;
}

// The first of the lines emptyFolder gave about what stays, and how many more there are: the reason in the one line
// a folder that cannot be emptied gets.
QString firstOfWhatStays(const QStringList& left)
{
    const QString more = left.size() > 1 ? QStringLiteral(" (and %1 more)").arg(left.size() - 1) : QString();
    return left.value(0, QStringLiteral("not all of it could be removed")) + more;
}

// Removes a private folder whose lock (inside it) this process holds, through one handle of the folder, as every
// folder of the program is emptied: all in it but the lock while the lock keeps other instances away, then the lock
// and the folder. A folder that keeps anything, or that is no longer the folder that was emptied, keeps its lock
// until the process ends, so that a later start tries again. Either says one line, with why: this runs at the end
// and again at every later start and check.
void removePrivateFolder(const QString& folder, const Identity& identity, std::unique_ptr<QLockFile> lock)
{
    QStringList left;
    const bool emptied = UFolderRemoval::emptyFolder(folder, kArchiveName + kLockSuffix, &left);
    Identity now;
    if (!ownFolderAt(folder, now) || !(now == identity)) {
        // The walk held the folder open from its start: what it emptied is wherever the folder went. What is at its
        // name now is not this instance's, nor is a lock in it.
        qWarning().noquote() << QStringLiteral("The private folder %1 was moved away or replaced while it was being "
                                               "emptied; what is at its name now is left as it is%2")
                                    .arg(folder, emptied ? QString()
                                                         : QStringLiteral(" (in what was emptied: %1)")
                                                               .arg(firstOfWhatStays(left)));
        keepUntilTheEnd(std::move(lock));
        return;
    }
    if (!emptied) {
        qWarning().noquote() << QStringLiteral("The private folder %1 stays, with its lock, for a later start to "
                                               "remove: %2")
                                    .arg(folder, firstOfWhatStays(left));
        keepUntilTheEnd(std::move(lock));
        return;
    }
    lock.reset();
    if (unlockedHook())
        unlockedHook()(folder);
    if (QDir().rmdir(folder) || !ownFolderAt(folder, now) || !(now == identity))
        return;
    // Something was put in it between its lock's going and its own: the lock goes back in, so that a later start
    // removes it.
    keepUntilTheEnd(UInstanceFolder::lockFolder(folder + QLatin1Char('/') + kArchiveName));
    qWarning().noquote() << QStringLiteral("The private folder %1 stays, with its lock, for a later start to remove: "
                                           "something was put in it while it was removed")
                                .arg(folder);
}

// Lets go of this instance's private folder, if it has one: it goes, with everything in it.
void releasePrivateFolder()
{
    InstanceFolder& chosen = instanceFolder();
    if (!chosen.privateFolder.isEmpty())
        removePrivateFolder(std::exchange(chosen.privateFolder, QString()), chosen.privateIdentity,
                            std::move(chosen.lock));
}

// Takes folder as this instance's extraction folder when its lock is free and the folder can be emptied. why gets
// the reason when the lock cannot be made at all (the folder above cannot be written); held is set when a running
// process holds the lock.
bool takeFolder(InstanceFolder& chosen, const QString& folder, QString* why = nullptr, bool* held = nullptr)
{
    std::unique_ptr<QLockFile> lock = takeLock(folder, why, held);
    if (!lock)
        return false;
    // Every open empties the folder first: one that cannot be emptied would refuse every design of this run.
    QStringList left;
    if (!UFolderRemoval::emptyFolder(folder, QString(), &left)) {
        qWarning().noquote()
            << QStringLiteral("The folder %1 cannot be emptied, so this instance unpacks elsewhere: %2")
                   .arg(folder, firstOfWhatStays(left));
        return false;
    }
    chosen.folder = folder;
    chosen.lock = std::move(lock);
    return true;
}

// What the names of private folders in the temporary folder begin with: the application's name and "-"; six
// characters follow.
QString privateFolderPrefix() { return QCoreApplication::applicationName() + QLatin1Char('-'); }

// Makes a private folder in the temporary folder, which only this user may enter; "" when none can be made, and why.
QString makePrivateFolder(Identity& identity, QString& why)
{
    QTemporaryDir made(QDir::tempPath() + QLatin1Char('/') + privateFolderPrefix() + QStringLiteral("XXXXXX"));
    // Removed by the program's own removal, never by Qt's (which makes entries writable and so follows links).
    made.setAutoRemove(false);
    if (!made.isValid()) {
        why = made.errorString();
        return QString();
    }
    const QString path = QDir::cleanPath(made.path());
    return ownFolderAt(path, identity) ? path : QString();
}

// True while this instance's private folder, if it has one, is still the folder it made. One that went (a cleaner
// of the temporary folder, the user) is never made again by its path: another user may have made a folder of that
// name meanwhile. Its lock is kept, never removed by the path.
bool privateFolderStays(InstanceFolder& chosen)
{
    Identity now;
    if (chosen.privateFolder.isEmpty() || (ownFolderAt(chosen.privateFolder, now) && now == chosen.privateIdentity))
        return true;
    qWarning().noquote() << QStringLiteral("The private folder %1 went while this instance ran; it takes another")
                                .arg(chosen.privateFolder);
    keepUntilTheEnd(std::move(chosen.lock));
    chosen = InstanceFolder();
    return false;
}

// Removes the private folders that ended instances of this user's left in the temporary folder: real folders of the
// user's, named as the program names them, whose lock inside is held by no running process.
void removePrivateLeftovers()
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
        Identity identity;
        // A link is never followed, another user's folder never touched.
        if (!pattern.match(entry).hasMatch() || folder == own || !ownFolderAt(folder, identity))
            continue;
        // An instance takes the lock right after it made its folder: one without its lock is not yet in use, or
        // not the program's.
        const QString extraction = folder + QLatin1Char('/') + kArchiveName;
        const QFileInfo lockEntry(extraction + kLockSuffix);
        if (!lockEntry.exists() && !lockEntry.isSymLink())
            continue;
        std::unique_ptr<QLockFile> lock = UInstanceFolder::lockFolder(extraction);
        if (!lock)
            continue;
        qDebug().noquote() << "Removing what an ended instance left: " + folder;
        removePrivateFolder(folder, identity, std::move(lock));
    }
}

// Removes the check folders beside the extraction folder whose process has ended, with their locks.
void removeCheckLeftovers()
{
    const QString prefix = UInstanceFolder::checkFolderPrefix();
    if (prefix.isEmpty())
        return;
    const QFileInfo prefixInfo(prefix);
    const QFileInfoList entries =
        prefixInfo.dir().entryInfoList({prefixInfo.fileName() + QLatin1Char('*')},
                                       QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot
                                           | QDir::CaseSensitive);
    QSet<QString> seen;
    for (const QFileInfo& entry : entries) {
        const QString name = QDir::cleanPath(entry.absoluteFilePath());
        // Qt's own short-lived file beside a lock it is removing.
        if (name.endsWith(QLatin1String(".rmlock")))
            continue;
        // A folder and its lock are one check.
        const QString folder = name.endsWith(kLockSuffix) ? name.chopped(kLockSuffix.size()) : name;
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        // Another instance (or this one) may be unpacking into it, or asking its user about it, right now: only a
        // check whose process has ended is a leftover. The lock says why it is left otherwise.
        const std::unique_ptr<QLockFile> lock = UInstanceFolder::lockFolder(folder);
        if (!lock)
            continue;
        const QFileInfo leftover(folder);
        if (leftover.exists() || leftover.isSymLink()) {
            qDebug().noquote() << "Removing what an ended check left: " + folder;
            UFolderRemoval::removeEntry(folder);
        }
    }
}

} // namespace

QString UInstanceFolder::extractionFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // The application's own data folder, never a folder of the user's documents: unpacking empties it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return QString();
    InstanceFolder& chosen = instanceFolder();
    if (chosen.data == data && chosen.chosen && privateFolderStays(chosen))
        return chosen.folder;
    if (chosen.data != data) {
        releasePrivateFolder();
        chosen = InstanceFolder();
    }
    chosen.data = data;
    chosen.chosen = true;
    // Every open empties the folder: one held by another running instance is that instance's open design.
    // The first keeps the name files and users know; a dead instance's folder is taken over, so that their
    // number stays bounded. A lock that cannot be made at all cannot be made beside it either.
    QString why;
    if (!QDir().mkpath(data))
        why = QStringLiteral("it cannot be made");
    int held = 0;
    for (int number = 1; number <= kMaxInstanceFolders && chosen.folder.isEmpty() && why.isEmpty(); ++number) {
        const QString suffix = number > 1 ? QLatin1Char('-') + QString::number(number) : QString();
        bool running = false;
        takeFolder(chosen, QDir::cleanPath(data + QLatin1Char('/') + kArchiveName + suffix), &why, &running);
        held += running ? 1 : 0;
    }
    if (!chosen.folder.isEmpty())
        return chosen.folder;
    // Every folder was tried. One passed over for a lock that cannot be judged, or because it cannot be emptied, is
    // not held by an instance: its own line said why.
    if (why.isEmpty()) {
        why = held == kMaxInstanceFolders
                  ? QStringLiteral("all %1 are held by running instances").arg(kMaxInstanceFolders)
                  : QStringLiteral("none of the %1 was free").arg(kMaxInstanceFolders);
    }

    // In the shared temporary folder, the extraction folder, its checks and every lock lie inside a folder only this
    // user may enter. Its lock tells a later start whether it is a leftover.
    Identity identity;
    QString unmade;
    const QString made = makePrivateFolder(identity, unmade);
    if (!made.isEmpty() && takeFolder(chosen, made + QLatin1Char('/') + kArchiveName)) {
        chosen.privateFolder = made;
        chosen.privateIdentity = identity;
        static const bool removedAtTheEnd = [] {
            qAddPostRoutine(releasePrivateFolder);
            return true;
        }();
        Q_UNUSED(removedAtTheEnd);
    } else if (!made.isEmpty()) {
        UFolderRemoval::removeEntry(made);
    }
    const QString reason = why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
    if (chosen.folder.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No extraction folder below %1 could be taken%2, nor a private folder "
                                               "in %3%4: there is nowhere to unpack designs")
                                    .arg(data, reason, QDir::tempPath(),
                                         unmade.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unmade));
    } else {
        qWarning().noquote() << QStringLiteral("No extraction folder below %1 could be taken%2; unpacking into %3")
                                    .arg(data, reason, chosen.folder);
    }
    return chosen.folder;
}

void UInstanceFolder::setExtractionFolder(const QString& folder)
{
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString UInstanceFolder::checkFolderPrefix()
{
    const QString extraction = extractionFolder();
    return extraction.isEmpty() ? QString() : extraction + QStringLiteral("-check-");
}

QString UInstanceFolder::makeCheckFolder(std::unique_ptr<QLockFile>& lock)
{
    const QString prefix = checkFolderPrefix();
    if (prefix.isEmpty() || !QDir().mkpath(QFileInfo(prefix).path()))
        return QString();
    static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The lock comes first: from before the folder exists, no other instance takes it for a leftover.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString folder = prefix;
        for (int i = 0; i < 6; ++i)
            folder += QLatin1Char(characters[QRandomGenerator::global()->bounded(int(sizeof(characters) - 1))]);
        std::unique_ptr<QLockFile> taken = lockFolder(folder);
        const QFileInfo existing(folder);
        if (!taken || existing.exists() || existing.isSymLink())
            continue;
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            qWarning() << "Could not make the check folder" << folder;
            return QString();
        }
        lock = std::move(taken);
        return folder;
    }
    qWarning() << "Found no free name for a check folder beside" << prefix;
    return QString();
}

void UInstanceFolder::removeLeftovers()
{
    removePrivateLeftovers();
    removeCheckLeftovers();
}

std::unique_ptr<QLockFile> UInstanceFolder::lockFolder(const QString& folder, QString* why)
{
    return takeLock(folder, why, nullptr);
}

void UInstanceFolder::setUnlockedHook(UnlockedHook hook) { unlockedHook() = std::move(hook); }
