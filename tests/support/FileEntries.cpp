/*
 * Inspects test files and changes their owner through Qt's directory iterator and direct POSIX
 * calls. The calls differ on links: modeOf() follows them with stat(), while entryExists() and
 * giveAway() act on the link itself.
 */
#include "FileEntries.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace FileEntries {

QString modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    // The mask drops the file type and keeps the permission, set-id and sticky bits, padded to
    // four octal digits: 0100644 gives "0644".
    return QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QChar('0'));
}

bool entryExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A file that cannot be opened still gets an entry, with the hash of no bytes, as an empty
        // file has.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        files.insert(QDir(folder).relativeFilePath(path), hash.result().toHex());
    }
    return files;
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so sorting is what makes two listings comparable.
    entries.sort();
    return entries;
}

bool giveAway(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    bool given = ::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The lchown() call stands before "&& given" so that it still runs for the remaining entries
    // after one has failed.
    while (it.hasNext())
        given = ::lchown(QFile::encodeName(it.next()).constData(), kOrdinaryUser, kOrdinaryUser) == 0 && given;
    return given;
}

} // namespace FileEntries
