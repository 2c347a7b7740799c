#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// The folders this instance of the program owns, and who removes them.
//
// Each running instance unpacks into a folder of its own, held under a lock from its first use until the instance
// ends, so that no instance empties the design another one has open. The first instance of the user's takes
// "Archive" below the application's data folder; one that finds it held takes the first free of "Archive-2" to
// "Archive-16". With none of them to take, the instance makes a private folder in the temporary folder (the
// application's name, "-" and six characters; only its user may enter it) and unpacks into "Archive" inside it;
// its checks and every lock lie there too. A received design's check folder lies beside the extraction folder
// ("Archive-check-" and six characters), with its lock beside it.
//
// What an instance leaves (a check folder, a private folder) when it is killed, crashes or ends through exit(), as
// Qt ends it when the display goes away, goes at a later start or check, once its lock shows its process has ended.
// Every removal is UFolderRemoval's: no link followed, no permission changed, nothing mounted entered.
class UInstanceFolder
{
public:
    static constexpr int kMaxInstanceFolders = 16;
    // No lock the program writes comes near this: an entry larger is no lock of the program's and is not read.
    static constexpr qint64 kMaxLockSize = 4096;

    // Folder archives are unpacked into, unless set: this instance's own, chosen at the first call for the data
    // folder of that moment and held until the process ends. "" when there is nowhere to unpack (said once in the
    // log; each open then refuses).
    static QString extractionFolder();
    // Points extraction somewhere else, taken as it is, with no lock; "" restores this instance's own folder.
    static void setExtractionFolder(const QString& folder);
    // The extraction folder's name followed by "-check-": what every check folder's name begins with; "" when
    // there is no extraction folder.
    static QString checkFolderPrefix();
    // Makes a new check folder, only its user may enter, beside the extraction folder under a lock taken first
    // (lockFolder), which lock then holds; "" when none can be made.
    static QString makeCheckFolder(std::unique_ptr<QLockFile>& lock);

    // Removes what ended instances of this user's left: the check folders beside the extraction folder whose lock
    // is held by no running process (with their locks), and the private folders in the temporary folder whose lock
    // inside is held by none. A folder in use, one whose lock the program cannot judge, a link and another user's
    // folder stay. Runs at start and at every check.
    static void removeLeftovers();

    // Takes the lock of one of the application's own folders (the folder's path followed by ".lock"); null
    // while a running process holds it. A lock whose process has ended is taken over; one held by a running
    // process never goes stale with age. A lock the program cannot judge is left as held, never read or taken
    // over, with a line in the log: an entry that is no regular file (a pipe or a link, also at the ".rmlock"
    // beside it that the taking over uses), another user's, one larger than any lock, one taken on another host,
    // one that does not read as a lock. why, when given, gets the reason a lock that is not held by another
    // process could not be made (the folder cannot be written), instead of the log.
    static std::unique_ptr<QLockFile> lockFolder(const QString& folder, QString* why = nullptr);

    // Called with a private folder's path once all in it went, its lock too, and before the folder itself goes: the
    // gap in which anything the user runs could put something in it.
    using UnlockedHook = std::function<void(const QString& folder)>;
    // Seam: tests act in that gap; null restores the default, which does nothing.
    static void setUnlockedHook(UnlockedHook hook);

    UInstanceFolder() = delete;
};
