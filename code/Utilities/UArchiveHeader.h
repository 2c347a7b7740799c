#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class QFile;
class UArchiveHeaderRecord;

// The table of contents of a design archive and the folder it was unpacked into.
//
// File layout (all integers unsigned 32-bit, most significant byte first):
//   marker word (0x10000000; another word is read too), member count N, N entries of
//   { name length L in UTF-16 units, L units least significant byte first, offset, size },
//   then the members, each in Qt's compressed format (qCompress) at its offset.
//
// Everything the file claims is checked against the file and the limits below before the extraction folder
// is touched, and the folder is the application's own: unpacking never deletes or overwrites a user's file.
class UArchiveHeader
{
    Q_DECLARE_TR_FUNCTIONS(UArchiveHeader)

public:
    // Limits well above any design the design tool writes; they bound what a damaged or hostile file can
    // make the program allocate or write.
    static constexpr quint32 kMaxMembers = 4096;
    static constexpr quint32 kMaxNameLength = 1024;
    static constexpr qint64 kMaxMemberSize = 64 * 1024 * 1024;
    static constexpr qint64 kMaxTotalSize = 256 * 1024 * 1024;
    // The first word of every archive this program writes. Another word is read past (a writer may put one
    // there), but a file that begins with one and does not read as an archive is refused as no archive at all
    // (text renamed, say), not for what its other words would claim.
    static constexpr quint32 kMarker = 0x10000000;

    UArchiveHeader() = default;
    virtual ~UArchiveHeader();
    UArchiveHeader(const UArchiveHeader&) = delete;
    UArchiveHeader& operator=(const UArchiveHeader&) = delete;

    // Reads and checks the whole table, empties this instance's extraction folder (UInstanceFolder) and unpacks
    // every member. On failure the records are gone, the folder holds none of this archive's members and
    // getError() says why.
    bool extract(QFile* file);
    // The same into folder (made when missing, emptied when not), which then serves as the extraction folder
    // of these records; a design is checked there without touching the members of the open one.
    bool extract(QFile* file, const QString& folder);
    bool readHeader(QFile* file);
    bool readFiles(QFile* file);
    // Reads one integer; false when the file ends first.
    static bool readUint(QFile* file, quint32& value);

    // Size of the table of contents: 8 + the entries.
    quint64 getLength() const;
    int getCount() const { return m_records.size(); }
    const QList<UArchiveHeaderRecord*>& getRecords() const { return m_records; }
    // Deletes every record.
    void clear();

    // On-disk path of the first member whose name contains text; "" when none does.
    QString findFile(const QString& text) const;
    // Turns path into the file URL of the unpacked member of the same file name; false when none matches.
    bool fixPath(QString& path) const;

    // Folder the last archive was unpacked into ("" before the first extraction).
    QString getArchivePath() const { return m_archivePath; }
    // Moves the folder the members were unpacked into to folder, which then serves as their extraction folder:
    // what was at folder goes first (a link there is removed, never followed). False, with the members where
    // they were, when the folder cannot be moved.
    bool moveTo(const QString& folder);
    // Takes over other's members and extraction folder, in place of its own records; other is left empty.
    void takeOver(UArchiveHeader& other);
    // The reason given for a file that is neither an archive nor a control-panel file.
    static QString notADesign();
    // Why the last extraction failed, as a sentence for the user.
    QString getError() const { return m_error; }
    void setError(const QString& error) { m_error = error; }

    void trace() const;

    // --- writing ----------------------------------------------------------------------------------------
    // A member to be packed: refused when empty, holding "../", or added before; named "/" + file name, or
    // "/" + folder + "/" + file name.
    bool addFile(const QString& path, const QString& folder);
    // Reads every member's file (a file URL is taken as its local path); false when one cannot be read.
    bool readSources(QList<QByteArray>& members) const;
    // The members' packed data, one after the other from the end of the table; offsets and sizes are noted.
    bool writeFiles(QFile* file, const QList<QByteArray>& members);
    // The table at the start of the file.
    bool writeHeader(QFile* file);
    static bool writeUint(QFile* file, quint32 value);

    // A folder below the application's data folder (data folder + "/" + path, joined as text), made one
    // level at a time, and emptied in place with wipe set; a failed step is logged and the folder where it
    // stopped returned.
    static QString makeSaferDirectory(const QString& path, bool wipe);
    static void displayExtractionWarning(const QString& text, const QString& path);

private:
    // The member count and the entries after the marker, with every range and size checked.
    bool readTable(QFile* file);
    // False (with the reason) when two members' stored ranges overlap or all of them add up to more than
    // the file.
    bool checkRanges(qint64 fileSize);
    // Empties the extraction folder in place, or makes it (with any missing folder above it); its path, "" when
    // something in it cannot be removed or it cannot be made.
    QString makeArchive();
    // Removes what a failed extraction left in the extraction folder.
    void discardMembers();

    QList<UArchiveHeaderRecord*> m_records; // owned
    QString m_archivePath;
    QString m_error;
};
