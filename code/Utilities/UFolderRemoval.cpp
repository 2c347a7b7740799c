#include "UFolderRemoval.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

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

void reportLeft(const QString& path, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("Could not remove %1: %2").arg(path, reason);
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

// One folder of the walk: those above it are not held open, only known again on the way up.
struct Level
{
    QByteArray name; // in the folder above
    dev_t device = 0;
    ino_t inode = 0;
    qsizetype pathLength = 0; // of its path, for the log
    std::vector<QByteArray> pending;
    bool kept = false; // something inside it stays
};

// The entry called name in the open folder, which could not be opened as a folder (error): a file or a link
// goes itself, a folder that cannot be read only when it is empty anyway and keepFolder is not set. True when
// nothing is left there.
bool removeUnopened(int folder, const QByteArray& name, const QString& path, int error, bool keepFolder)
{
    if (error == ENOENT)
        return true;
    if (error == ENOTDIR || error == ELOOP) {
        if (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT)
            return true;
        reportLeft(path, errno);
        return false;
    }
    if (!keepFolder && (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT))
        return true;
    reportLeft(path, error);
    return false;
}

// Removes what is inside the folder called name in the open folder parent (path, as the log names it), and
// the folder itself unless keep is set. Something other than a folder there is removed itself.
bool removeBelow(int parent, const QByteArray& name, const QString& path, bool keep)
{
    beforeOpening(path);
    Handle current(::openat(parent, name.constData(), kFolderFlags));
    if (!current.isValid())
        return removeUnopened(parent, name, path, errno, keep);

    struct stat info {};
    if (::fstat(current.get(), &info) != 0) {
        reportLeft(path, errno);
        return false;
    }
    std::vector<Level> levels;
    levels.push_back(Level{name, info.st_dev, info.st_ino, path.size(), {}, false});
    // The folders on the way down: one met again below itself (a folder mounted inside itself) would never end.
    QSet<QPair<quint64, quint64>> onTheWay{{quint64(info.st_dev), quint64(info.st_ino)}};
    QString currentPath = path;
    if (const int error = listNames(current.get(), levels.back().pending)) {
        reportLeft(path, error);
        return false;
    }

    for (;;) {
        Level& level = levels.back();
        if (!level.pending.empty()) {
            const QByteArray entry = std::move(level.pending.back());
            level.pending.pop_back();
            const QString entryPath = currentPath + QLatin1Char('/') + QFile::decodeName(entry);
            beforeOpening(entryPath);
            Handle child(::openat(current.get(), entry.constData(), kFolderFlags));
            if (!child.isValid()) {
                if (!removeUnopened(current.get(), entry, entryPath, errno, false))
                    level.kept = true;
                continue;
            }
            struct stat childInfo {};
            if (::fstat(child.get(), &childInfo) != 0) {
                reportLeft(entryPath, errno);
                level.kept = true;
                continue;
            }
            // The application never mounts anything in its folders; what is mounted there is not its own.
            const QPair<quint64, quint64> identity{quint64(childInfo.st_dev), quint64(childInfo.st_ino)};
            if (childInfo.st_dev != level.device || onTheWay.contains(identity)) {
                reportLeft(entryPath, childInfo.st_dev != level.device
                                          ? QStringLiteral("another file system is mounted there")
                                          : QStringLiteral("it is a folder above it, mounted again"));
                level.kept = true;
                continue;
            }
            Level below{entry, childInfo.st_dev, childInfo.st_ino, entryPath.size(), {}, false};
            if (const int error = listNames(child.get(), below.pending)) {
                reportLeft(entryPath, error);
                level.kept = true;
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
        onTheWay.remove({quint64(done.device), quint64(done.inode)});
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
        struct stat upInfo {};
        const Level& above = levels.back();
        if (!up.isValid() || ::fstat(up.get(), &upInfo) != 0 || upInfo.st_dev != above.device
            || upInfo.st_ino != above.inode) {
            reportLeft(currentPath, QStringLiteral("it was moved while it was being removed"));
            return false;
        }
        current.reset(up.release());
        currentPath.truncate(above.pathLength);
        if (done.kept) {
            levels.back().kept = true;
        } else if (::unlinkat(current.get(), done.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            reportLeft(currentPath + QLatin1Char('/') + QFile::decodeName(done.name), errno);
            levels.back().kept = true;
        }
    }
}

bool removeAt(const QString& path, bool keep)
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
    return removeBelow(parent.get(), name, clean, keep);
}

#else

bool removeAt(const QString& path, bool keep)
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
    for (const QFileInfo& entry : entries)
        emptied = removeAt(entry.filePath(), false) && emptied;
    return emptied;
}

#endif

} // namespace

bool UFolderRemoval::removeEntry(const QString& path) { return !path.isEmpty() && removeAt(path, false); }

bool UFolderRemoval::emptyFolder(const QString& path) { return !path.isEmpty() && removeAt(path, true); }

void UFolderRemoval::setEntryHook(EntryHook hook) { entryHook() = std::move(hook); }
