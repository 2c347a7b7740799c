#pragma once

#include "PProtocol.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <functional>

class QFile;
class QWidget;

// Carries a design file between installations over TCP: the raw bytes of the file, first to last, with no
// header, length or reply; the sender's close ends the file.
//
// Sending reads the file in pieces and writes each at once through the transport, with a progress dialog
// that can abort. Receiving writes what arrives into a temporary file beside the target and replaces the
// target only when the whole road went well: the peer closed the connection, the bytes stayed within the
// size limit and were all written, they form a design (an archive whose table fits what arrived, or
// well-formed XML) that opening would not refuse, and the user agreed to take the design from that peer.
// Anything else keeps the earlier file and deletes the temporary one, also an end of the program through exit()
// in the middle of the receive (as Qt ends it when the display goes away), which unwinds no receive. However the
// wait ends, the sender's connection is closed before any box is shown.
//
// Another instance of the program receives into the same temporary file (the names are fixed: other
// installations rely on them), and it removes what stands there when its receive begins. So the temporary
// file is this receive's only while it is the file this receive made and holds the bytes that arrived: only
// then is it checked, taken after Yes or deleted. A file that changed or went meanwhile is left as it is,
// and a box says that nothing was changed.
class PFileProtocol : public PProtocol
{
    Q_OBJECT

public:
    PFileProtocol();
    ~PFileProtocol() override;

    // --- PProtocol ----------------------------------------------------------
    /// Sends the file at path; true only when all of it was read, written and has left the socket.
    bool send(const QString& path) override;
    /// Receives into path (through path + "t"); true when path was replaced by a received design.
    bool receive(const QString& path) override;
    /// Appends arriving bytes to the open temporary file; false without one, or when the transfer failed.
    bool readData(const QByteArray& reply, QString tag) override;
    QString getProtocolName() override;

    /// Gives the target the temporary file's content in one step; the temporary file goes either way.
    bool swapFile(const QString& target, const QString& temporary);
    /// Logs the text and shows it in a modal message box.
    void showErrorPopup(const QString& text);
    /// The window the send progress dialog is modal to (none: modal to the whole application).
    void setDialogParent(QWidget* parent);
    /// Bytes taken into the temporary file during the current or last receive.
    qint64 getReceivedSize() const { return m_received; }

    /// True for a file that can be a design: an archive whose whole table of contents fits the file, or
    /// a control-panel file (well-formed XML whose root element holds the scenes).
    static bool isDesignContent(const QString& path);

    // --- transfer settings and seams ------------------------------------------------------------------
    /// The TCP port of design transfers (10056); tests use their own.
    static constexpr quint16 DefaultTransferPort = 10056;
    static quint16 transferPort();
    /// Seam: 0 restores the default port.
    static void setTransferPort(quint16 port);
    /// Where receive mode listens: every IPv4 address of the host unless a test set the loopback address.
    static QHostAddress listenAddress();
    /// Seam: the null address restores the default.
    static void setListenAddress(const QHostAddress& address);
    /// Largest design accepted: the settings file's "Transfer/MaxDesignBytes", 64 MiB when unset.
    static constexpr qint64 DefaultMaxDesignBytes = 64 * 1024 * 1024;
    static qint64 maxDesignBytes();
    /// Opens the temporary file for writing; false when it cannot be opened (the file says why).
    using TemporaryFileOpener = std::function<bool(QFile* file)>;
    /// Seam: tests open the temporary file on a device of their own; null restores the default, which
    /// creates it new, never through a link.
    static void setTemporaryFileOpener(TemporaryFileOpener opener);
    /// Called by the default opener after it removed what stood at the temporary name and before it creates
    /// the file there, with that name.
    using TemporaryCreateHook = std::function<void(const QString& path)>;
    /// Seam: tests act in that gap, as another program could; null restores the default, which does nothing.
    static void setTemporaryCreateHook(TemporaryCreateHook hook);

signals:
    /// A receive broke off (too large, not writable, cut, silent); the wait for the peer can end.
    void receiveFailed();

public slots:
    /// Ends the receive's use of the temporary file: the wait is over or the user cancelled.
    void connectionClose();
    /// The peer closed the connection: the file is complete as far as the wire can tell.
    void onPeerClosed();
    /// Ends the receive as failed with the reason (the first reason counts).
    void fail(const QString& reason);

private:
    enum class Outcome { Waiting, PeerClosed, Cancelled, Failed };

    bool confirmReceived() const;
    QString peerText() const;
    /// True while the file at path is the one this receive made (where the system can tell a file's identity)
    /// and holds exactly the bytes this receive wrote into it.
    bool holdsReceivedBytes(const QString& path) const;
    /// Deletes the temporary file at path while it is this receive's own (holdsReceivedBytes).
    void removeOwnFile(const QString& path) const;

    QFile* m_file = nullptr; // only during receive
    qint64 m_received = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256}; // of the bytes taken into the temporary file
    QByteArray m_digest;                                   // m_hash's result, once the wait is over
    QByteArray m_identity;                                 // of the temporary file made; "" when unknown
    int m_held = -1; // the temporary file made, held open until the receive ends, so that its identity stays its own
    qint64 m_limit = DefaultMaxDesignBytes;
    Outcome m_outcome = Outcome::Waiting;
    QString m_failure;
    QPointer<QWidget> m_dialogParent;
};
