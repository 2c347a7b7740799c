#include "UArchive.h"

#include "UDialogs.h"
#include "UFolderRemoval.h"
#include "UInstanceFolder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

UArchive* UArchive::instance()
{
    // Deliberately never destroyed: image widgets may resolve paths until the very end of the process.
    static UArchive* archive = new UArchive();
    return archive;
}

namespace {

// The first (up to) four bytes of path; false when it cannot be read.
bool readHead(const QString& path, QByteArray& head)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    head = file.read(4);
    return true;
}

// True when the bytes can only begin an XML file, that is a control-panel file.
bool beginsLikeXml(const QByteArray& head)
{
    if (head.isEmpty())
        return false;
    const auto byte = [&head](int i) { return uchar(head.at(i)); };
    // An archive starts with 10 00; "<", both UTF-16 byte-order marks and "<" after the UTF-8 mark all hold
    // the bits 0x3C in the first or fourth byte.
    if ((byte(0) & 0x3C) == 0x3C || (head.size() > 3 && (byte(3) & 0x3C) == 0x3C))
        return true;
    // A control-panel file that begins with white space (before "<") is XML too.
    const int first = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (first >= head.size())
        return false;
    const char c = head.at(first);
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool UArchive::isArchive(const QString& path) const
{
    QByteArray head;
    if (!readHead(path, head) || head.size() < 4)
        return false;
    return !beginsLikeXml(head);
}

bool UArchive::extract(const QString& path)
{
    m_error.clear();
    if (!isArchive(path))
        return false;
    QFile file(path);
    m_path = path;
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(path, tr("The file cannot be read."));
        return false;
    }
    const bool extracted = m_header.extract(&file);
    file.close();
    if (!extracted)
        refuse(path, m_header.getError());
    return extracted;
}

void UArchive::refuse(const QString& path, const QString& reason)
{
    m_error = reason;
    UDialogs::warning(nullptr, tr("Warning"),
                      tr("The design file %1 cannot be opened.").arg(path) + QLatin1String("\n\n") + reason);
}

UArchive::DesignFile UArchive::openDesign(QString& path)
{
    const QString chosen = path;
    m_error.clear();
    // A design checked when it arrived is already unpacked: its members move into place.
    if (adoptChecked(path)) {
        m_path = chosen;
        return DesignFile::Unpacked;
    }
    QString reason;
    const DesignFile found = unpackDesign(path, m_header, UInstanceFolder::extractionFolder(), reason);
    if (found != DesignFile::Plain)
        m_path = chosen;
    if (found == DesignFile::Refused) {
        // A refused archive leaves no members behind, so no project file of it (or of an earlier one) is found.
        clear();
        refuse(chosen, reason);
    }
    return found;
}

UArchive::DesignFile UArchive::unpackDesign(QString& path, UArchiveHeader& header, const QString& folder,
                                            QString& reason)
{
    QByteArray head;
    // A file that cannot be read is the control-panel reader's to report, and XML is its to read.
    if (!readHead(path, head) || beginsLikeXml(head))
        return DesignFile::Plain;
    // Too short for an archive's first word and no XML either (an empty file, say): nothing can read it.
    if (head.size() < 4) {
        header.clear();
        reason = UArchiveHeader::notADesign();
        return DesignFile::Refused;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        header.clear();
        reason = tr("The file cannot be read.");
        return DesignFile::Refused;
    }
    const bool extracted = header.extract(&file, folder);
    file.close();
    if (!extracted) {
        reason = header.getError();
        return DesignFile::Refused;
    }
    const QString panel = header.findFile(QStringLiteral(".cpf"));
    if (panel.isEmpty()) {
        header.clear();
        reason = tr("It holds no control-panel file.");
        return DesignFile::Refused;
    }
    path = panel;
    return DesignFile::Unpacked;
}

// --- checking ---------------------------------------------------------------------------------------------

UArchive::DesignFile UArchive::checkDesign(QString& path, QString& reason)
{
    const QString chosen = path;
    // One check at a time: a new one replaces the unpacking kept from the one before.
    dropChecked();
    UInstanceFolder::removeLeftovers();
    auto checked = std::make_unique<Checked>();
    const QString folder = UInstanceFolder::makeCheckFolder(checked->lock);
    const DesignFile found = unpackDesign(path, checked->members, folder, reason);
    if (found != DesignFile::Unpacked) {
        // The folder goes before its lock (with checked), so no other instance ever finds it unlocked.
        if (!folder.isEmpty())
            UFolderRemoval::removeEntry(folder);
        return found;
    }
    checked->digest = digestOf(chosen);
    m_checked = std::move(checked);
    return found;
}

QString UArchive::findCheckedFile(const QString& text) const
{
    return m_checked ? m_checked->members.findFile(text) : QString();
}

void UArchive::dropChecked()
{
    if (!m_checked)
        return;
    // The folder goes before its lock, which goes with checked.
    const std::unique_ptr<Checked> checked = std::move(m_checked);
    const QString folder = checked->members.getArchivePath();
    if (!folder.isEmpty())
        UFolderRemoval::removeEntry(folder);
}

bool UArchive::adoptChecked(QString& path)
{
    if (!m_checked)
        return false;
    // Taken either way: an open of other bytes (another design, or the received file changed since) ends the
    // check's unpacking too, at once. Its lock goes last, with checked.
    const std::unique_ptr<Checked> checked = std::move(m_checked);
    const QByteArray digest = digestOf(path);
    if (!digest.isEmpty() && digest == checked->digest
        && checked->members.moveTo(UInstanceFolder::extractionFolder())) {
        m_header.takeOver(checked->members);
        path = m_header.findFile(QStringLiteral(".cpf"));
        return true;
    }
    UFolderRemoval::removeEntry(checked->members.getArchivePath());
    return false;
}

QByteArray UArchive::digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

void UArchive::trace() const
{
    qDebug() << "Archive:" << m_path;
    m_header.trace();
}

// --- writing ----------------------------------------------------------------------------------------------

void UArchive::setPath(const QString& path)
{
    // Only a dot in the file name starts an extension, never one in a folder name.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    m_path = (dot > slash ? path.left(dot) : path) + QStringLiteral(".cpz");
}

bool UArchive::write()
{
    // Every member is read first, so that a missing file leaves no half-written archive behind.
    QList<QByteArray> members;
    if (!m_header.readSources(members))
        return false;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot write the archive" << m_path << file.errorString();
        return false;
    }
    const bool written = m_header.writeFiles(&file, members) && m_header.writeHeader(&file);
    file.close();
    if (!written)
        QFile::remove(m_path);
    return written;
}

bool UArchive::cleanup()
{
    const int at = m_path.lastIndexOf(QStringLiteral(".cpz"));
    if (at < 0)
        return false;
    return QFile::remove(m_path.left(at) + QStringLiteral(".cpf"));
}
