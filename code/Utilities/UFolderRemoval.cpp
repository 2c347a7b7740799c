#include "UFolderRemoval.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace {

UFolderRemoval::EntryHook& entryHook()
{
    static UFolderRemoval::EntryHook hook;
    return hook;
}

void beforeOpening(const QString& path)
{
    if (entryHook())
        entryHook()(path);
}

// Where the lines about what stays go while a caller collects them; the log otherwise.
thread_local QStringList* t_collected = nullptr;

void say(const QString& line)
{
    if (t_collected)
        t_collected->append(line);
    else
        qWarning().noquote() << line;
}

void reportLeft(const QString& path, const QString& reason)
{
    say(QStringLiteral("Could not remove %1: %2").arg(path, reason));
}

#ifdef Q_OS_UNIX

void reportLeft(const QString& path, int error) { reportLeft(path, qt_error_string(error)); }

// A folder is opened only as itself: a link in its place, or a file, fails the open (ELOOP, ENOTDIR) instead
// of being followed, and the descriptor never outlives the process's next program.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Handle
{
public:
    explicit Handle(int fd = -1) : m_fd(fd) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The names in the open folder, without "." and ".."; 0, or the error that stopped the reading.
int listNames(int folder, std::vector<QByteArray>& names)
{
    // closedir closes the descriptor it was given: it gets its own.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return error;
}

// What the walk knows of a folder it holds: which it is, and on which mount.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    quint64 mount = 0;
    bool mountKnown = false;

    // True when the folder below is the root of another mount: a bind mount of this same file system has
    // this folder's device number, only the mount tells it apart.
    bool isMountedBelow(const Identity& below) const
    {
        return below.device != device || (mountKnown && below.mountKnown && below.mount != mount);
    }
};

// The identity of the open folder; 0, or the error.
int identify(int folder, Identity& identity)
{
#if defined(Q_OS_LINUX) && defined(STATX_MNT_ID)
    struct statx extended {};
    if (::statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &extended) == 0) {
        identity.device = makedev(extended.stx_dev_major, extended.stx_dev_minor);
        identity.inode = extended.stx_ino;
        identity.mount = extended.stx_mnt_id;
        identity.mountKnown = (extended.stx_mask & STATX_MNT_ID) != 0;
        return 0;
    }
    // A kernel without statx, or a sandbox refusing it: the device number is all there is.
#endif
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        return errno;
    identity = Identity{info.st_dev, info.st_ino, 0, false};
    return 0;
}

// One folder of the walk: those above it are not held open, only known again on the way up.
struct Level
{
    QByteArray name; // in the folder above
    Identity identity;
    qsizetype pathLength = 0; // of its path, for the log
    std::vector<QByteArray> pending;
    bool kept = false; // something inside it stays
    // Its own entries that stay, for its one line in the log: a planted folder of many files the program may
    // not remove would otherwise flood the log at every start and every check.
    int left = 0;
    QString firstLeft; // name
    QString firstReason;

    // Something inside stays, also after the entry called name and what is in it.
    void keepEntry(const QByteArray& name, const QString& reason)
    {
        kept = true;
        if (left++ == 0) {
            firstLeft = QFile::decodeName(name);
            firstReason = reason;
        }
    }
    // The folder's one line about its own entries that stay (path is its own): a folder kept only for what
    // stays deeper has none, the deeper folder's line says it.
    void report(const QString& path) const
    {
        if (left == 1) {
            reportLeft(path + QLatin1Char('/') + firstLeft, firstReason);
        } else if (left > 1) {
            say(QStringLiteral("Could not remove %1 entries in %2, the first %3: %4")
                    .arg(QString::number(left), path, firstLeft, firstReason));
        }
    }
};

// The entry called name in the open folder, which could not be opened as a folder (error): a file or a link
// goes itself, a folder that cannot be read only when it is empty anyway and keepFolder is not set. 0 when
// nothing is left there, else why it stays.
int removeUnopened(int folder, const QByteArray& name, int error, bool keepFolder)
{
    if (error == ENOENT)
        return 0;
    if (error == ENOTDIR || error == ELOOP)
        return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    if (!keepFolder && (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT))
        return 0;
    return error;
}

// Removes what is inside the folder called name in the open folder parent (path, as the log names it), but the
// entry called except, and the folder itself unless keep is set. Something other than a folder there is removed
// itself; a folder mounted there is left alone.
bool removeBelow(int parent, const Identity& parentIdentity, const QByteArray& name, const QString& path, bool keep,
                 const QByteArray& except)
{
    beforeOpening(path);
    Handle current(::openat(parent, name.constData(), kFolderFlags));
    if (!current.isValid()) {
        if (const int error = removeUnopened(parent, name, errno, keep)) {
            reportLeft(path, error);
            return false;
        }
        return true;
    }

    // Nothing mounted is entered, the entry itself included: a folder found by its name (what an ended instance
    // left) may be the root of a mount.
    Identity top;
    if (const int error = identify(current.get(), top)) {
        reportLeft(path, error);
        return false;
    }
    if (parentIdentity.isMountedBelow(top)) {
        reportLeft(path, QStringLiteral("something is mounted there"));
        return false;
    }
    std::vector<Level> levels;
    levels.push_back(Level{name, top, path.size(), {}, false});
    // The folders on the way down: one met again below itself (a folder mounted inside itself, where the mount
    // cannot be told) would never end.
    QSet<QPair<quint64, quint64>> onTheWay{{quint64(top.device), quint64(top.inode)}};
    QString currentPath = path;
    if (const int error = listNames(current.get(), levels.back().pending)) {
        reportLeft(path, error);
        return false;
    }
    std::vector<QByteArray>& names = levels.back().pending;
    names.erase(std::remove(names.begin(), names.end(), except), names.end());

    for (;;) {
        Level& level = levels.back();
        if (!level.pending.empty()) {
            const QByteArray entry = std::move(level.pending.back());
            level.pending.pop_back();
            const QString entryPath = currentPath + QLatin1Char('/') + QFile::decodeName(entry);
            beforeOpening(entryPath);
            Handle child(::openat(current.get(), entry.constData(), kFolderFlags));
            if (!child.isValid()) {
                if (const int error = removeUnopened(current.get(), entry, errno, false))
                    level.keepEntry(entry, qt_error_string(error));
                continue;
            }
            Identity childIdentity;
            if (const int error = identify(child.get(), childIdentity)) {
                level.keepEntry(entry, qt_error_string(error));
                continue;
            }
            // The application never mounts anything in its folders; what is mounted there is not its own,
            // whichever file system it comes from. It is left on purpose, with a line of its own.
            const QPair<quint64, quint64> identity{quint64(childIdentity.device), quint64(childIdentity.inode)};
            const bool mounted = level.identity.isMountedBelow(childIdentity);
            if (mounted || onTheWay.contains(identity)) {
                reportLeft(entryPath, mounted ? QStringLiteral("something is mounted there")
                                              : QStringLiteral("it is a folder above it, mounted again"));
                level.kept = true;
                continue;
            }
            Level below{entry, childIdentity, entryPath.size(), {}, false};
            if (const int error = listNames(child.get(), below.pending)) {
                level.keepEntry(entry, qt_error_string(error));
                continue;
            }
            current.reset(child.release());
            levels.push_back(std::move(below));
            onTheWay.insert(identity);
            currentPath = entryPath;
            continue;
        }

        // Everything inside was removed or reported: the folder itself goes from the folder above.
        const Level done = std::move(levels.back());
        levels.pop_back();
        onTheWay.remove({quint64(done.identity.device), quint64(done.identity.inode)});
        done.report(currentPath);
        if (levels.empty()) {
            current.reset();
            if (keep || done.kept)
                return !done.kept;
            if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                return true;
            reportLeft(path, errno);
            return false;
        }
        // The way up is ".." of the folder held, which must be the folder the walk came down from: one moved
        // elsewhere meanwhile would lead out of the application's folders.
        Handle up(::openat(current.get(), "..", kFolderFlags));
        Identity upIdentity;
        const Level& above = levels.back();
        if (!up.isValid() || identify(up.get(), upIdentity) != 0 || upIdentity.device != above.identity.device
            || upIdentity.inode != above.identity.inode) {
            reportLeft(currentPath, QStringLiteral("it was moved while it was being removed"));
            // The walk ends here: what stayed in the folders above is said now.
            for (auto level = levels.crbegin(); level != levels.crend(); ++level)
                level->report(currentPath.left(level->pathLength));
            return false;
        }
        current.reset(up.release());
        currentPath.truncate(above.pathLength);
        if (done.kept)
            levels.back().kept = true;
        else if (::unlinkat(current.get(), done.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            levels.back().keepEntry(done.name, qt_error_string(errno));
    }
}

bool removeAt(const QString& path, bool keep, const QString& except)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..") {
        reportLeft(path, QStringLiteral("it is no entry of a folder"));
        return false;
    }
    // The folders above are the application's choice and may be reached through links; the entry itself is not.
    const Handle parent(::open(QFile::encodeName(info.path()).constData(), kFolderFlags & ~O_NOFOLLOW));
    if (!parent.isValid()) {
        if (errno == ENOENT)
            return true;
        reportLeft(clean, errno);
        return false;
    }
    Identity parentIdentity;
    if (const int error = identify(parent.get(), parentIdentity)) {
        reportLeft(clean, error);
        return false;
    }
    return removeBelow(parent.get(), parentIdentity, name, clean, keep, QFile::encodeName(except));
}

#else

bool removeAt(const QString& path, bool keep, const QString& except)
{
    const QFileInfo info(path);
    beforeOpening(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (QFile::remove(path))
            return true;
        reportLeft(path, QStringLiteral("it cannot be deleted"));
        return false;
    }
    if (!info.exists())
        return true;
    if (!keep) {
        if (QDir(path).removeRecursively())
            return true;
        reportLeft(path, QStringLiteral("it cannot be deleted"));
        return false;
    }
    bool emptied = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() != except)
            emptied = removeAt(entry.filePath(), false, QString()) && emptied;
    }
    return emptied;
}

#endif

} // namespace

bool UFolderRemoval::removeEntry(const QString& path) { return !path.isEmpty() && removeAt(path, false, QString()); }

bool UFolderRemoval::emptyFolder(const QString& path, const QString& except, QStringList* left)
{
    if (path.isEmpty())
        return false;
    QStringList* const before = std::exchange(t_collected, left);
    const bool emptied = removeAt(path, true, except);
    t_collected = before;
    return emptied;
}

void UFolderRemoval::setEntryHook(EntryHook hook) { entryHook() = std::move(hook); }
