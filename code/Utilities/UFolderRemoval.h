#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Removal of the application's own folders: the extraction folder, a check's folder, what an interrupted check
// left behind.
//
// Whoever can write the data folder can leave links there, folders the program may not write into, or chains
// of folders deeper than any path the system takes, and may swap a folder for a link while it is being
// removed; root, or a user in a namespace of its own, can mount something inside one. So the walk goes from
// open folder to open folder, never by path: it never opens a link, never changes a permission (a permission
// change would follow a link), never enters anything mounted, the entry it was given included, holds one folder
// open at a time, and leaves what it cannot remove where it is. The log has one line for each folder with
// entries of its own left (how many, and the first with its reason) and one for each mount left.
class UFolderRemoval
{
public:
    // Removes the entry at path: a folder with everything in it, a file, or a link itself (never what it points
    // to). True when nothing is left there, also when nothing was.
    static bool removeEntry(const QString& path);
    // Removes everything inside the folder at path but the entry called except, and keeps the folder itself, with
    // its owner and mode (a check's folder stays private). Anything else at path (a link, a file) is removed. True
    // when path is then an empty folder (but for except) or nothing at all. With left given, the lines about what
    // stays go there instead of the log, for the caller's own line.
    static bool emptyFolder(const QString& path, const QString& except = QString(), QStringList* left = nullptr);

    // Called with an entry's path just before the walk opens it: the gap in which another program could swap
    // a folder for a link.
    using EntryHook = std::function<void(const QString& path)>;
    // Seam: tests act in that gap; null restores the default, which does nothing.
    static void setEntryHook(EntryHook hook);

    UFolderRemoval() = delete;
};
