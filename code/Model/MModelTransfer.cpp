// Design transfer between installations: sending the open design, receive mode, and opening what arrived.
#include "MModel.h"

#include "DDownloadDialog.h"
#include "DQmlMessageDialog.h"
#include "ITcpClient.h"
#include "ITcpServer.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "PProtocolFactory.h"
#include "UDialogs.h"

#include <QAction>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace {
// What opens after a receive when no received design is stored (no resource provides it, so the open fails
// like any missing file).
const char FallbackDesign[] = ":/data/Veltrane/Demo.cpz";
} // namespace

// --- sending ------------------------------------------------------------------------------------------------

bool MModel::downLoadPanel()
{
    if (!m_scenes || !m_root)
        return false;
    if (!isSettingsButtonAvailable()) {
        UDialogs::warning(nullptr, tr("Error: "),
                          tr("The Canvas does not include a toolbar and a\nSetup Button was not found in any of the "
                             "panels.\nThe project must contain a Setup Button, or else\ndownloading a control "
                             "panel will not be possible."));
        return false;
    }
    if (m_panelPath.isEmpty() || m_modified) {
        UDialogs::warning(nullptr, tr("Warning"), tr("Please Save before Sending to Mobile Device"));
        return false;
    }

    DDownloadDialog dialog(nullptr);
    dialog.setAddress(m_mobileAddress);
    dialog.initialize();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_mobileAddress = dialog.getAddress();

    PProtocolFactory factory;
    std::unique_ptr<PProtocol> protocol(factory.getProtocol("File"));
    auto* fileProtocol = qobject_cast<PFileProtocol*>(protocol.get());
    auto transport = std::make_unique<ITcpClient>();
    if (!fileProtocol)
        return false;
    // The design's bytes are the whole stream: the processor link's "SUB" probe must never enter it.
    transport->setHostStatusWatchdogEnabled(false);
    transport->setProtocol(fileProtocol);
    transport->setAddress(m_mobileAddress);
    transport->setPort(PFileProtocol::transferPort());
    transport->setConnectTime(1000);
    if (!transport->open()) {
        UDialogs::warning(nullptr, tr("Connection"), tr("Could not connect to: ") + m_mobileAddress.toString());
        return false;
    }
    fileProtocol->setDialogParent(qobject_cast<QWidget*>(m_mainView));
    fileProtocol->setInterface(transport.get());
    const bool sent = fileProtocol->send(m_panelPath);
    transport->close();
    qDebug() << (sent ? "Design sent:" : "Design not sent completely:") << m_panelPath;
    return sent;
}

// --- receiving ----------------------------------------------------------------------------------------------

bool MModel::receivePanel()
{
    // One receive at a time: a second would delete the server the first one still waits on.
    if (m_receiving)
        return false;
    m_receiving = true;
    const bool wasOnline = m_online;
    const bool received = upLoadPanel();
    if (received) {
        // The open design's devices go offline before its tree goes; then the received design comes up.
        if (m_online)
            setOnline(false);
        closePanel();
        const QString path = getStartupPath();
        const bool opened = openPanel(path);
        selectScene(0);
        // Only a design that opened goes online: with nothing open there is nothing to take online.
        if (opened) {
            setOnline(true);
            loadInterfaces();
            loadControlState();
        }
        if (auto* window = qobject_cast<MainWindow*>(m_mainView)) {
            window->setWindowTitle(opened ? path : QString());
            if (QAction* goOnline = window->getGoOnlineAction())
                goOnline->setChecked(m_online);
        }
    } else if (wasOnline && m_online) {
        // Nothing arrived: the design that was online polls again. The window kept running during the wait, so
        // the user may have taken it offline, sent it or opened another design meanwhile; those are offline and
        // stay unpolled.
        setPolling(true);
    }
    m_receiving = false;
    emit changedStatusIndicator();
    return received;
}

bool MModel::upLoadPanel()
{
    PProtocolFactory factory;
    std::unique_ptr<PProtocol> protocol(factory.getProtocol("File"));
    if (m_receiveServer) {
        qDebug() << "Closing a pre-existing TCP server.";
        m_receiveServer->close();
        delete m_receiveServer;
        m_receiveServer = nullptr;
    }
    m_receiveServer = new ITcpServer();
    bool result = false;
    if (!protocol) {
        qWarning() << "Failed to get protocol for 'File'";
    } else {
        m_receiveServer->setProtocol(protocol.get());
        m_receiveServer->setPort(PFileProtocol::transferPort());
        m_receiveServer->setListenAddress(PFileProtocol::listenAddress());
        setPolling(false);
        if (!m_receiveServer->open()) {
            qWarning() << "Failed to open receive mode server.";
        } else {
            protocol->setInterface(m_receiveServer);
            protocol->setModel(this);
            result = protocol->receive(getPanelPath(true));
            qDebug() << (result ? "Received new design." : "Did not receive new design.");
            qDebug() << "Closing the server after receive process.";
            m_receiveServer->close();
        }
    }
    protocol.reset();
    qDebug() << "Deleting the server, received or not.";
    delete m_receiveServer;
    m_receiveServer = nullptr;
    return result;
}

void MModel::doDownloadDialog(PFileProtocol* protocol, IInterface* transport)
{
    if (!protocol || !transport)
        return;
    DQmlMessageDialog dialog;
    dialog.setContext(m_context);
    QEventLoop loop;
    // The wait ends when the sender closed, the receive failed, or the user cancelled the box.
    connect(transport, &IInterface::connectionClose, &loop, &QEventLoop::quit);
    connect(protocol, &PFileProtocol::receiveFailed, &loop, &QEventLoop::quit);
    if (m_userInterface) {
        connect(m_userInterface, SIGNAL(receiveDialogCanceled()), protocol, SLOT(connectionClose()),
                Qt::UniqueConnection);
        connect(&dialog, SIGNAL(receiveModeDialogClosed()), m_userInterface, SLOT(onReceiveModeDialogClosed()));
        connect(m_userInterface, &MQmlInterface::receiveDialogCanceled, &loop, &QEventLoop::quit);
    } else {
        connect(&dialog, &DQmlMessageDialog::receiveModeDialogClosed, protocol, &PFileProtocol::connectionClose);
        connect(&dialog, &DQmlMessageDialog::receiveModeDialogClosed, &loop, &QEventLoop::quit);
    }
    QPointer<QMessageBox> box = dialog.showReceiveBox(tr("Receive Control Panel..."), getMobileIPAddressString());
    loop.exec();
    if (box)
        box->reject();
    if (m_userInterface)
        disconnect(m_userInterface, SIGNAL(receiveDialogCanceled()), protocol, SLOT(connectionClose()));
}

QString MModel::getStartupPath()
{
    const QString folder = getDesignsFolder(false);
    for (const char* name : {"/download.cpn", "/download.cpf"}) {
        const QString path = folder + QLatin1String(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString::fromLatin1(FallbackDesign);
}

QString MModel::getMobileIPAddressString() const { return tr("Mobile IP Address:\n\n") + getNetworkAddressString(); }
