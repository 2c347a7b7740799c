#include "PFileProtocol.h"

#include "IInterface.h"
#include "ITcpServer.h"
#include "MModel.h"
#include "UArchive.h"
#include "UArchiveHeader.h"
#include "UDialogs.h"
#include "USettings.h"
#include "XControlHandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QWidget>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Pieces of the file written at once; of no meaning to the receiver (TCP joins and splits them).
constexpr qint64 ChunkBytes = 4096;
// How long one piece may take to leave the socket, and the last bytes after the loop.
constexpr int ChunkWriteWaitMs = 30000;
constexpr int FinalWriteWaitMs = 1000;

quint16 s_transferPort = PFileProtocol::DefaultTransferPort;
QHostAddress& listenOverride()
{
    static QHostAddress address;
    return address;
}

QString failurePrefix() { return PFileProtocol::tr("Receive Mode Failure: "); }

PFileProtocol::TemporaryCreateHook& temporaryCreateHook()
{
    static PFileProtocol::TemporaryCreateHook hook;
    return hook;
}

// The temporary file is always a new file of its own: whatever stands at its name (a stale file, or a link
// someone planted in the designs folder) is removed without being followed, and the creation fails rather
// than open anything that appears there in between. Unbuffered, so that a full disk shows at the write that
// meets it.
bool openNewFile(QFile* file)
{
    QFile::remove(file->fileName());
    if (temporaryCreateHook())
        temporaryCreateHook()(file->fileName());
    return file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
}

// A file's identity: its device and its number there. A file put in its place under the same name (by another
// instance's receive) is another file, even with the same bytes. "" where the system cannot tell.
#ifdef Q_OS_UNIX
QByteArray identityOf(const struct stat& info)
{
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}
#endif

QByteArray identityOfOpenFile(int handle)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (handle >= 0 && ::fstat(handle, &info) == 0)
        return identityOf(info);
#else
    Q_UNUSED(handle);
#endif
    return QByteArray();
}

// A descriptor of its own for the open file, or -1. While it is open the file keeps its number on its device, also
// once another receive removed it: a file made in its place then cannot have the same identity (the system gives a
// freed number to the next file made).
int holdOpenFile(int handle)
{
#ifdef Q_OS_UNIX
    return handle >= 0 ? ::fcntl(handle, F_DUPFD_CLOEXEC, 0) : -1;
#else
    Q_UNUSED(handle);
    return -1;
#endif
}

void releaseHeldFile(int& held)
{
#ifdef Q_OS_UNIX
    if (held >= 0)
        ::close(held);
#endif
    held = -1;
}

// The identity of the file at path itself: a link there is not the file it points to.
QByteArray identityAt(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return identityOf(info);
#else
    Q_UNUSED(path);
#endif
    return QByteArray();
}

PFileProtocol::TemporaryFileOpener& temporaryFileOpener()
{
    static PFileProtocol::TemporaryFileOpener opener;
    return opener;
}

// What each receive in progress does with its temporary file should the process end through exit(): Qt calls exit()
// when the display goes away ("The X11 connection broke"), in the middle of a receive's wait, check or question, and
// that unwinds no receive, so none comes to its own removal. Never destroyed, so that a receive that ends while the
// static objects go still finds it.
using Removals = std::map<const PFileProtocol*, std::function<void()>>;
Removals& removalsAtExit()
{
    static Removals* const pending = new Removals();
    return *pending;
}

// Run by exit(), as the static objects go: each receive's file goes while it is still that receive's own.
void removeAtExit()
{
    for (const auto& removal : std::exchange(removalsAtExit(), Removals()))
        removal.second();
}

// Sets what goes for receive should the process end through exit(), until forgetRemovalAtExit.
void removeAtExitFor(const PFileProtocol* receive, std::function<void()> removal)
{
    static const bool registered = std::atexit(removeAtExit) == 0;
    if (!registered)
        qWarning() << "A received design's temporary file cannot be removed should the program end through exit()";
    removalsAtExit()[receive] = std::move(removal);
}

void forgetRemovalAtExit(const PFileProtocol* receive) { removalsAtExit().erase(receive); }

} // namespace

PFileProtocol::PFileProtocol() = default;

PFileProtocol::~PFileProtocol()
{
    forgetRemovalAtExit(this);
    releaseHeldFile(m_held);
    delete m_file;
}

QString PFileProtocol::getProtocolName() { return QStringLiteral("File"); }

void PFileProtocol::setDialogParent(QWidget* parent) { m_dialogParent = parent; }

// --- settings and seams -------------------------------------------------------------------------------------

quint16 PFileProtocol::transferPort() { return s_transferPort; }

void PFileProtocol::setTransferPort(quint16 port) { s_transferPort = port ? port : DefaultTransferPort; }

QHostAddress PFileProtocol::listenAddress()
{
    // Only IPv4 is offered: the sender's dialog takes four octets and the receive box lists IPv4 addresses.
    return listenOverride().isNull() ? QHostAddress(QHostAddress::AnyIPv4) : listenOverride();
}

void PFileProtocol::setListenAddress(const QHostAddress& address) { listenOverride() = address; }

void PFileProtocol::setTemporaryFileOpener(TemporaryFileOpener opener) { temporaryFileOpener() = std::move(opener); }

void PFileProtocol::setTemporaryCreateHook(TemporaryCreateHook hook) { temporaryCreateHook() = std::move(hook); }

qint64 PFileProtocol::maxDesignBytes()
{
    bool ok = false;
    const qint64 limit = USettings::settingsFile()->value("Transfer/MaxDesignBytes").toLongLong(&ok);
    return ok && limit > 0 ? limit : DefaultMaxDesignBytes;
}

// --- sending ------------------------------------------------------------------------------------------------

bool PFileProtocol::send(const QString& path)
{
    if (!m_interface)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    const qint64 size = file.size();
    const int maximum = int(qMin<qint64>(size, std::numeric_limits<int>::max()));
    QProgressDialog progress(tr("Sending to Mobile Device..."), tr("Abort"), 0, maximum, m_dialogParent);
    // Events run between the pieces; the window that started the send must not start anything else meanwhile.
    progress.setWindowModality(m_dialogParent ? Qt::WindowModal : Qt::ApplicationModal);
    progress.setWindowFlags(progress.windowFlags() | Qt::WindowStaysOnTopHint);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.show();

    // Success means every byte was read, accepted by the socket and has left it.
    bool complete = true;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkBytes);
        if (chunk.isEmpty()) {
            qWarning().noquote() << "Reading " + path + " failed: " + file.errorString();
            complete = false;
            break;
        }
        progress.setValue(int(qMin<qint64>(file.pos(), maximum)));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (progress.wasCanceled()) {
            complete = false;
            break;
        }
        const int written = m_interface->writeData(chunk.constData(), uint(chunk.size()), SendImmediate, "", 0);
        if (written != chunk.size() || !m_interface->waitOnWrite(ChunkWriteWaitMs)) {
            qWarning() << "Sending stopped: the connection took" << written << "of" << chunk.size() << "bytes";
            complete = false;
            break;
        }
    }
    if (complete && !m_interface->waitOnWrite(FinalWriteWaitMs))
        complete = false;
    file.close();
    progress.close();
    return complete;
}

// --- receiving ----------------------------------------------------------------------------------------------

bool PFileProtocol::receive(const QString& path)
{
    if (!m_interface || !m_model) {
        showErrorPopup(failurePrefix() + tr("Interface or Model is null."));
        return false;
    }
    const QString temporary = path + "t";
    delete m_file;
    m_file = new QFile(temporary);
    const bool opened = temporaryFileOpener() ? temporaryFileOpener()(m_file) : openNewFile(m_file);
    if (!opened) {
        showErrorPopup(failurePrefix() + tr("Cannot open file at ") + "`" + QFileInfo(temporary).absolutePath() + "`"
                       + tr(" because ") + m_file->errorString());
        delete m_file;
        m_file = nullptr;
        return false;
    }
    m_identity = identityOfOpenFile(m_file->handle());
    releaseHeldFile(m_held);
    m_held = holdOpenFile(m_file->handle());
    m_hash.reset();
    m_digest.clear();
    m_received = 0;
    m_limit = maxDesignBytes();
    m_outcome = Outcome::Waiting;
    m_failure.clear();
    // Until this receive takes its file, removes it or leaves it to another. The file is held open meanwhile, so
    // its identity stays its own; the digest is of the bytes taken so far while the wait still runs.
    removeAtExitFor(this, [this, temporary] {
        if (m_digest.isEmpty())
            m_digest = m_hash.result();
        removeOwnFile(temporary);
    });

    const QMetaObject::Connection closed =
        connect(m_interface, &IInterface::connectionClose, this, &PFileProtocol::onPeerClosed);
    QMetaObject::Connection broken;
    if (auto* server = qobject_cast<ITcpServer*>(m_interface))
        broken = connect(server, &ITcpServer::transferFailed, this, &PFileProtocol::fail);

    m_model->doDownloadDialog(this, m_interface);

    disconnect(closed);
    disconnect(broken);
    // The sender is let go as soon as the wait is over, however it ended: a box that waits for the user must
    // not hold its connection open (a silent or refused sender would otherwise stay connected until OK).
    m_interface->close();
    // The wait can also end without either side saying so (the application is leaving): nothing is kept.
    if (m_outcome == Outcome::Waiting)
        m_outcome = Outcome::Cancelled;
    m_file->close();
    m_digest = m_hash.result();

    // Said whenever the received file is no longer what arrived: before it is checked, and after Yes.
    const auto changed = [&] {
        showErrorPopup(failurePrefix()
                       + tr("The design of %1 bytes received from %2 changed or went from %3 since it arrived "
                            "(another window of this program may have received a design into the same file); "
                            "nothing was changed.")
                             .arg(m_received)
                             .arg(peerText(), temporary));
    };
    bool result = false;
    if (m_outcome == Outcome::Failed) {
        removeOwnFile(temporary);
        showErrorPopup(failurePrefix() + m_failure);
    } else if (m_outcome != Outcome::PeerClosed || m_received == 0) {
        // Cancelled, or the peer sent nothing: the earlier design stays.
        removeOwnFile(temporary);
    } else if (!holdsReceivedBytes(temporary)) {
        changed();
    } else if (!isDesignContent(temporary)) {
        removeOwnFile(temporary);
        showErrorPopup(failurePrefix()
                       + tr("The %1 bytes received from %2 are not a complete control-panel design.")
                             .arg(m_received)
                             .arg(peerText()));
    } else if (const QString refusal = MModel::checkDesign(temporary); !refusal.isEmpty()) {
        // Refused here as opening it would refuse it, so that neither the stored design nor the open one
        // gives way to a design that cannot be shown.
        removeOwnFile(temporary);
        showErrorPopup(failurePrefix()
                       + tr("The design of %1 bytes received from %2 cannot be opened; nothing was changed.")
                             .arg(m_received)
                             .arg(peerText())
                       + QLatin1String("\n\n") + refusal);
    } else if (!confirmReceived()) {
        removeOwnFile(temporary);
    } else if (!holdsReceivedBytes(temporary)) {
        // The user was asked about the bytes checked: other bytes (another receive's) are never opened in
        // their place, and the design stored before stays.
        changed();
    } else {
        result = swapFile(path, temporary);
    }
    // The check's unpacking serves only the open of a design taken; one declined leaves nothing behind.
    if (!result)
        UArchive::instance()->dropChecked();
    forgetRemovalAtExit(this);
    releaseHeldFile(m_held);
    delete m_file;
    m_file = nullptr;
    return result;
}

bool PFileProtocol::readData(const QByteArray& reply, QString)
{
    if (!m_file || !m_file->isOpen() || m_outcome != Outcome::Waiting)
        return false;
    if (m_received + reply.size() > m_limit) {
        fail(tr("The design is larger than %1 bytes.").arg(m_limit));
        return false;
    }
    const qint64 written = m_file->write(reply);
    // The digest follows what the file holds, a write cut short included, so that the file can be told to be
    // this receive's own when it goes.
    if (written > 0)
        m_hash.addData(QByteArrayView(reply).first(qMin<qint64>(written, reply.size())));
    if (written != reply.size()) {
        fail(tr("Writing %1 failed: %2").arg(m_file->fileName(), m_file->errorString()));
        return false;
    }
    m_received += reply.size();
    return true;
}

void PFileProtocol::connectionClose()
{
    if (m_outcome == Outcome::Waiting)
        m_outcome = Outcome::Cancelled;
    if (m_file)
        m_file->close();
}

void PFileProtocol::onPeerClosed()
{
    if (m_outcome == Outcome::Waiting)
        m_outcome = Outcome::PeerClosed;
}

void PFileProtocol::fail(const QString& reason)
{
    if (m_outcome != Outcome::Waiting)
        return;
    m_outcome = Outcome::Failed;
    m_failure = reason;
    qWarning().noquote() << "Receive mode: " + reason;
    emit receiveFailed();
}

QString PFileProtocol::peerText() const
{
    auto* server = qobject_cast<ITcpServer*>(m_interface);
    const QHostAddress peer = server ? server->getPeerAddress() : QHostAddress();
    return peer.isNull() ? tr("an unknown sender") : peer.toString();
}

bool PFileProtocol::confirmReceived() const
{
    // The question names what the design would replace: the open design by its file name, or plainly nothing.
    const QString open = m_model ? m_model->getPanelPath() : QString();
    QString replaced;
    if (open.isEmpty())
        replaced = tr("No design is open now. Open the design that arrived?");
    else if (open == m_model->getPanelPath(false))
        replaced = tr("Open it in place of the open design, %1, which was received before?")
                       .arg(MModel::getFileName(open, true));
    else
        replaced = tr("Open it in place of the open design, %1?").arg(MModel::getFileName(open, true));
    // The sender is anyone who reached the port first: the user decides whether this design replaces theirs,
    // and a Return typed for something else declines.
    return UDialogs::question(nullptr, tr("Receive Control Panel..."),
                              tr("A control panel of %1 bytes arrived from %2.").arg(m_received).arg(peerText())
                                  + QLatin1String("\n\n") + replaced,
                              UDialogs::Answer::No);
}

bool PFileProtocol::holdsReceivedBytes(const QString& path) const
{
    if (!m_identity.isEmpty() && identityAt(path) != m_identity)
        return false;
    return UArchive::digestOf(path) == m_digest;
}

void PFileProtocol::removeOwnFile(const QString& path) const
{
    // A file put in its place, or written over, is someone else's (another receive's) to take or delete.
    if (holdsReceivedBytes(path))
        QFile::remove(path);
    else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        qDebug() << "Leaving" << path << "as it is: it no longer holds what this receive wrote.";
}

bool PFileProtocol::swapFile(const QString& target, const QString& temporary)
{
    qDebug() << "RM: PFileProtocol::swapFile()";
    if (!m_file)
        return false;
    if (QFileInfo(temporary).size() < 1) {
        QFile::remove(temporary);
        return false;
    }
    // rename() replaces the target in one step: there is never a moment without a stored design.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        showErrorPopup(failurePrefix() + tr("The received design could not be stored as %1.").arg(target));
        return false;
    }
    return true;
}

void PFileProtocol::showErrorPopup(const QString& text)
{
    // The message box seam also writes the text to the warning log. The title is that of the receive's wait
    // and question: without one the window would be named after the program's file.
    UDialogs::warning(nullptr, tr("Receive Control Panel..."), text);
}

// --- content check ------------------------------------------------------------------------------------------

bool PFileProtocol::isDesignContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (UArchive::instance()->isArchive(path)) {
        // The same checks an archive passes before it is unpacked, against the size that arrived.
        UArchiveHeader header;
        return header.readHeader(&file);
    }
    // A control-panel file: well-formed XML whose root element holds the scenes. The reader does not look at
    // the root's name, so neither does this check; any other XML (a template, an unrelated document) is not
    // a design.
    QXmlStreamReader xml(&file);
    int depth = 0;
    bool hasScenes = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String(XControlHandler::ElementScenes))
                hasScenes = true;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return hasScenes && !xml.hasError();
}
