#pragma once

#include "UArchiveHeader.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

#include <memory>

// The process-wide archive service: unpacks a ".cpz" design (the project file, the control-panel file and any
// images) into the application's extraction folder and finds the unpacked members by name.
//
// Made on first use and never destroyed; all calls come from the main thread.
class UArchive
{
    Q_DECLARE_TR_FUNCTIONS(UArchive)

public:
    // What opening a design file found.
    enum class DesignFile {
        Plain,    // not an archive: read the file itself as the control-panel file
        Unpacked, // an archive, unpacked; the path now names its control-panel file
        Refused   // a damaged or hostile archive, or a file that is neither an archive nor XML: the user was
                  // warned and nothing of it may be opened
    };

    static UArchive* instance();
    virtual ~UArchive() = default;

    // --- opening a design ---------------------------------------------------------------------------------
    // Unpacks path when it is an archive and points it at the unpacked control-panel file (".cpf").
    // A refused archive leaves no members behind, so no project file of it (or of an earlier one) is found.
    DesignFile openDesign(QString& path);
    // openDesign's road without its box and without this service's members: an archive is unpacked by header
    // into folder, and path then names its control-panel file. Refused gives the reason, as a sentence.
    static DesignFile unpackDesign(QString& path, UArchiveHeader& header, const QString& folder, QString& reason);

    // --- checking a design before it is opened -------------------------------------------------------------
    // openDesign's road for a design that may never be opened (one received, before the user agreed), without
    // its box: an archive is unpacked into a folder of its own beside the extraction folder ("Archive-check-"
    // and six characters), so the members of the open design stay as they are, and path then names its
    // control-panel file there. The unpacking is kept for the open of the same bytes, which then moves it
    // into place instead of unpacking again, until that open, dropChecked() or the next check. Refused gives
    // the reason, as a sentence, and keeps nothing.
    // The folder is this process's from before it exists to after it is gone: a lock file beside it (its
    // name followed by ".lock") tells every other instance of the program that it is in use.
    DesignFile checkDesign(QString& path, QString& reason);
    // On-disk path of the first member of the checked design whose name contains text; "" when none does.
    QString findCheckedFile(const QString& text) const;
    // Lets go of the checked design's unpacking, folder and all.
    void dropChecked();
    // False for a file that cannot be read and for an XML file: one that begins with "<", with white space,
    // or with a byte-order mark. A file shorter than four bytes is not an archive either.
    bool isArchive(const QString& path) const;
    // Unpacks the archive. False when it is not an archive or cannot be read, and for a damaged archive, whose
    // reason getError() gives and which is shown to the user in a "Warning" box.
    bool extract(const QString& path);

    // --- unpacked members ---------------------------------------------------------------------------------
    // On-disk path of the first member, in archive order, whose name contains text; "" when none does.
    QString findFile(const QString& text) const { return m_header.findFile(text); }
    // Turns an image path written in the design into the file URL of the unpacked member of the same file
    // name; false (path unchanged) when no member matches.
    bool fixPath(QString& path) const { return m_header.fixPath(path); }
    // Forgets the members of the last archive (the unpacked files stay until the next extraction).
    void clear() { m_header.clear(); }
    int getCount() const { return m_header.getCount(); }

    QString getPath() const { return m_path; }
    QString getArchivePath() const { return m_header.getArchivePath(); }
    QString getError() const { return m_error; }

    void trace() const;

    // --- writing an archive -------------------------------------------------------------------------------
    // Where write() puts the archive: path with its extension (after the last "/") replaced by ".cpz".
    void setPath(const QString& path);
    // Adds a file to be packed, under folder when one is given ("/folder/name"); returns path.
    QString addFile(const QString& path, const QString& folder) { m_header.addFile(path, folder); return path; }
    // Packs every added file into the archive at getPath(). False, and no archive written, when the archive
    // cannot be created or a member's file cannot be read.
    bool write();
    // Deletes the control-panel file (".cpf") of the same name beside the archive; false when there is none.
    bool cleanup();

    // The file's SHA-256; empty when it cannot be read.
    static QByteArray digestOf(const QString& path);

private:
    // A checked design's unpacking, kept for its open: the digest of the file checked, its members, and the
    // lock that keeps other instances away from its folder (let go only once the folder is gone or moved).
    struct Checked
    {
        std::unique_ptr<QLockFile> lock;
        QByteArray digest;
        UArchiveHeader members;
    };

    UArchive() = default;
    // Moves the checked design's unpacking into the extraction folder when path holds the bytes checked, and
    // points path at its control-panel file. Lets go of the unpacking either way.
    bool adoptChecked(QString& path);
    // Remembers the reason and warns the user (UDialogs also logs the warning).
    void refuse(const QString& path, const QString& reason);

    QString m_path; // the archive last given to extract
    UArchiveHeader m_header;
    std::unique_ptr<Checked> m_checked;
    QString m_error;
};
