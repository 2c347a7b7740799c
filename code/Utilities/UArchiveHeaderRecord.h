#pragma once

#include <QString>

class QFile;
class UArchiveHeader;

// One member of a design archive: its name as the archive gives it ("/Panel.cpf", "/images/logo.png"), where
// its stored bytes lie in the archive, and the path of the file it was unpacked to.
class UArchiveHeaderRecord
{
public:
    explicit UArchiveHeaderRecord(UArchiveHeader* owner) : m_owner(owner) {}
    virtual ~UArchiveHeaderRecord() = default;

    // Reads name length, name (UTF-16, least significant byte first), offset and size at the file's
    // position. False, with the reason in the owner's error text, when the entry runs past the end of the
    // file, the name is not allowed, or the stored bytes lie outside the file.
    bool readHeader(QFile* file);
    // Unpacks the stored bytes into getPath(); false with the reason in the owner's error text. A member
    // whose folder lies more than one missing level deep is not unpacked: the folder warning is logged,
    // isSkipped() turns true and the result is true, so extraction goes on.
    bool readFile(QFile* file);
    bool isSkipped() const { return m_skipped; }
    // The on-disk path: the owner's extraction folder followed by the name.
    void makePath();
    // Another header takes this member over (its unpacking moved with it).
    void setOwner(UArchiveHeader* owner) { m_owner = owner; }

    // A member name must begin with "/" and name only folders and files below the extraction folder.
    static bool isSafeName(const QString& name);

    QString getPath() const { return m_path; }
    QString getName() const { return m_name; }
    // The name's last component ("logo.png" of "/images/logo.png").
    QString getFileName() const;
    quint32 getOffset() const { return m_offset; }
    quint32 getSize() const { return m_size; }
    // Bytes this entry takes in the archive's table of contents.
    quint64 getLength() const { return 12 + 2 * quint64(m_nameLength); }

    // The name contains text.
    bool findFile(const QString& text) const { return m_name.contains(text); }
    // Both path and name contain "/" and end in the same file name (case-sensitive).
    bool fixPath(const QString& path) const;

    void trace() const;

    // --- writing ----------------------------------------------------------------------------------------
    // A member to be packed: the file it is read from and its name in the archive.
    void addFile(const QString& path, const QString& name);
    // Name length, name (UTF-16, least significant byte first), offset and size at the file's position.
    bool writeHeader(QFile* file);
    // The packed data at the file's position; notes offset and size. False past the format's 4 GiB.
    bool writeFile(QFile* file, const QByteArray& data);

private:
    QString m_path;
    QString m_name;
    quint32 m_offset = 0;
    quint32 m_size = 0;
    quint32 m_nameLength = 0;
    UArchiveHeader* m_owner = nullptr; // not owned
    bool m_skipped = false;
};
