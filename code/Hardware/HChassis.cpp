/*
 * Represents one device of the design and owns its connection: a protocol chosen at construction
 * and a transport made later by configureInterface(). Properties read from the design supply
 * address, port and platform, completeNode() checks the model, and setOnline() then opens or
 * closes the transport. An amplifier, recognised by "kvex" in its title, goes through a proxy
 * instead, and the choice is kept in a settings store shared by all chassis. It also has a REST
 * poll, a web socket and a model repository, which must be stopped before the object goes or
 * leaves the tree.
 */
#include "HChassis.h"

#include "IInterface.h"
#include "IInterfaceFactory.h"
#include "MModel.h"
#include "PKVEXProtocol.h"
#include "PProtocol.h"
#include "PProtocolFactory.h"
#include "USettings.h"

#include "XmlWriter.h"

#include <QDebug>
#include <QFile>
#include <QStandardItemModel>
#include <QSettings>
#include <QXmlAttributes>

#include <memory>
#include <utility>

namespace {
const QString KeyDesignHasKvex = QStringLiteral("isDesignHasKvex");
const QString KeyProxyInfo = QStringLiteral("proxyInfo");
const QString KeyProxyType = QStringLiteral("proxyType");
const QString KeyKvexIpSet = QStringLiteral("isKvexIpSet");
const QString KeyKvexIp = QStringLiteral("kvexIp");
// Set once a design with an amplifier has run and a design without one followed (see storeDesignWithoutKvex).
const QString KeyKvexIpKept = QStringLiteral("isKvexIpKept");
const QString NoKvexProxyInfo = QStringLiteral("This design does not use KVEX.");
// The kind that shows no address to type: nothing of the line runs.
const QString NoKvexProxyType = QStringLiteral("rtc");
const QString ClearedProxyInfo =
    QStringLiteral("Proxy Info has been cleared. Restart VLR to reload data from the VLD configuration.");
constexpr int ProxyMonitorIntervalMs = 1000;
// Largest value that fits the 16-bit port field of TCP and UDP.
constexpr uint HighestPort = 65535;
} // namespace

HChassis::HChassis()
{
    init(QString());
}

HChassis::HChassis(const QString& type)
{
    init(type);
}

// Shared by both constructors. The loudspeaker type gets its own control port and platform and is
// listed on the health dashboard; any other type, including an empty one, starts as "QDX" until
// the design's properties say more.
void HChassis::init(const QString& type)
{
    setFlag(NodeChassis);
    m_proxyMonitor.setInterval(ProxyMonitorIntervalMs);
    m_proxyMonitor.setSingleShot(false);
    QObject::connect(&m_proxyMonitor, &QTimer::timeout, this, &HChassis::onPcProxyIpMonitorTimeout);

    if (type == QLatin1String(LoudspeakerType)) {
        m_isNodeForHealthDashboard = true;
        m_controlPort = QLatin1String(LoudspeakerControlPort);
        m_platform = QStringLiteral("VRA60");
    } else {
        m_controlPort = QLatin1String(DefaultControlPort);
        m_platform = QStringLiteral("QDX");
    }
    // The protocol follows the platform of construction; a later device type
    // changes the platform (and so the transport) but never the protocol.
    m_protocol = PProtocolFactory().getProtocol(m_platform);
}

HChassis::~HChassis()
{
    // The order matters: timers and services stop first, then the transport is closed and detached
    // from the protocol, and only then is the protocol handed to the event loop for deletion.
    m_proxyMonitor.stop();
    stopKvexServices();
    releaseTransport();
    if (m_protocol)
        m_protocol->deleteLater();
    m_protocol = nullptr;
    // A status request may be waiting for telemetry: the protocol ends with its timers and callbacks.
    if (m_kvexProtocol)
        m_kvexProtocol->deleteLater();
    m_kvexProtocol = nullptr;
}

void HChassis::releaseTransport()
{
    if (!m_transport)
        return;
    // The protocol outlives the transport, so its pointer is cleared here to keep it from
    // dangling. If it already points to another transport, that link is left alone.
    if (m_protocol && m_protocol->getInterface() == m_transport)
        m_protocol->setInterface(nullptr);
    // A client runs a worker thread: close it now, so the thread has ended
    // before the transport goes (a deferred delete never runs once the event
    // loop is over).
    IInterface* transport = std::exchange(m_transport, nullptr);
    // The member is already null at this point, so anything that asks getOnline() while the
    // transport closes gets false instead of reaching a dying object.
    transport->close();
    delete transport;
}

// --- device identity ---------------------------------------------------------------

QString HChassis::getPlatform()
{
    return m_platform;
}

bool HChassis::isKvexChassis() const
{
    // Goes by the title and not by the platform: "KVE" is the platform of both KVEX and plain KVE
    // devices.
    return m_title.toLower().contains(QLatin1String("kvex"));
}

// Derives the platform from the start of the device type. "KVEX" has to be tested before "KVE",
// because a KVEX type matches both and only the first branch puts it on the health dashboard. An
// unknown type clears the platform. The two flags are only ever set here, so a later type does not
// take them back.
void HChassis::loadPlatform(const QString& deviceType)
{
    if (deviceType.startsWith(QLatin1String("QDX")) || deviceType.startsWith(QLatin1String("VLP"))) {
        m_platform = QStringLiteral("QDX");
    } else if (deviceType.startsWith(QLatin1String("LNK")) || deviceType.startsWith(QLatin1String("IN"))) {
        m_platform = QStringLiteral("QDX");
        m_isTarsel = true;
    } else if (deviceType.startsWith(QLatin1String("TRV"))) {
        m_platform = QStringLiteral("TRV");
    } else if (deviceType.startsWith(QLatin1String("KVEX"))) {
        m_platform = QStringLiteral("KVE");
        m_isNodeForHealthDashboard = true;
    } else if (deviceType.startsWith(QLatin1String("KVE"))) {
        m_platform = QStringLiteral("KVE");
    } else {
        m_platform.clear();
    }
}

QString HChassis::modelFromTitle(const QString& title)
{
    // "QDX-20 (Main)" and "QDX-20(Main)" are both the model "QDX-20".
    const int bracket = title.lastIndexOf(QLatin1Char('('));
    // The last bracket counts, so "A (B) (Main)" becomes "A (B)". A title that begins with its
    // only bracket is returned whole, since cutting there would leave an empty model.
    if (bracket > 0)
        return title.left(bracket).trimmed();
    return title;
}

bool HChassis::findInDict(const QString& dict, const QString& model)
{
    QFile file(QStringLiteral(":/data/") + getPlatform() + QLatin1Char('/') + dict);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        line.remove(QLatin1Char('\n'));
        // The whole line must equal the model, including upper and lower case; "QDX-2" does not
        // match a line "QDX-20".
        if (line == model)
            return true;
    }
    return false;
}

// --- transport -------------------------------------------------------------------------

bool HChassis::designHasKvexChassis(HNode* root)
{
    return firstKvexChassis(root) != nullptr;
}

// Null when there is no root or no amplifier. With several amplifiers the first in tree order
// speaks for the design.
HChassis* HChassis::firstKvexChassis(HNode* root)
{
    QList<HNode*> chassis;
    if (root)
        root->getNodeList(QStringLiteral("Chassis"), &chassis);
    for (HNode* node : std::as_const(chassis)) {
        auto* other = qobject_cast<HChassis*>(node);
        if (other && other->isKvexChassis())
            return other;
    }
    return nullptr;
}

QString HChassis::proxyInfo(HNode* root)
{
    // Worked out from the open design, not read back from the store: the store holds what the last design
    // taken online wrote, which may be another design's, or one of an earlier run of the program.
    const HChassis* amplifier = firstKvexChassis(root);
    return amplifier ? amplifier->kvexProxy(amplifier->getPcProxyIp()).info : NoKvexProxyInfo;
}

QString HChassis::proxyType(HNode* root)
{
    const HChassis* amplifier = firstKvexChassis(root);
    return amplifier ? amplifier->kvexProxy(amplifier->getPcProxyIp()).type : NoKvexProxyType;
}

// Chooses the route to the amplifier without changing anything, so proxyInfo() and proxyType() can
// ask at any time. The main chassis counts as an RTC when its title contains "(RTC)". With no RTC
// and no PC address there is no route; an RTC is used when the PC address is empty or the PC proxy
// is switched off.
HChassis::KvexProxy HChassis::kvexProxy(const QString& pcProxyIp) const
{
    const HChassis* mainChassis = getMainChassis();
    const bool rtcFound = mainChassis && mainChassis->getTitle().contains(QLatin1String("(RTC)"));
    if (!rtcFound && pcProxyIp.isEmpty())
        return {QStringLiteral("none"), QStringLiteral("There is no KVEX Proxy configured for VLD or RTC."), QString(),
                QStringLiteral("Condition B and Condition H")};
    if (rtcFound && (pcProxyIp.isEmpty() || !getIsKvexUsePcProxy())) {
        const QString address = mainChassis->getIPAddress();
        return {QStringLiteral("rtc"), QStringLiteral("Using RTC for KVEX Proxy.\n") + address, address,
                pcProxyIp.isEmpty() ? QStringLiteral("Condition D and Condition E") : QStringLiteral("Condition F")};
    }
    // The PC address is never empty here. Either there is no RTC, and the PC is used whatever the
    // switch says, or there is one and the switch prefers the PC.
    return {QStringLiteral("vld"), QStringLiteral("Using VLD for KVEX Proxy."), pcProxyIp,
            QStringLiteral("Condition A, Condition C, and Condition G")};
}

// Applies the choice of kvexProxy(): writes it to the store, starts the address monitor for a PC
// proxy, and returns the address to connect to. That address is empty when there is no route.
QString HChassis::decideKvexProxy(QSettings& store)
{
    store.setValue(KeyDesignHasKvex, true);

    // The conditions and the decision are logged, each line a text followed by its value: a design whose
    // amplifier stays silent is told apart by its log alone.
    HChassis* mainChassis = getMainChassis();
    if (!mainChassis)
        qWarning() << "Failed to obtain RTC for KVEX.";
    else if (!mainChassis->getTitle().contains(QLatin1String("(RTC)")))
        qDebug() << "This design does not have an RTC";
    else
        qDebug().nospace().noquote() << "Found main chassis IP for KVEX: " << mainChassis->getTitle();
    qDebug().nospace() << "Is this design configured to use a Proxy on PC: " << getIsKvexUsePcProxy();
    const QString pcProxyIp = getPcProxyIp();
    qDebug().nospace().noquote() << "The configured PC Proxy IP is: " << pcProxyIp;

    const KvexProxy proxy = kvexProxy(pcProxyIp);
    qDebug().noquote() << proxy.conditions;
    // Cleared first, so that a monitor still running from an earlier choice stops itself at its
    // next tick unless the PC is chosen again.
    m_usingPcProxy = false;
    if (proxy.type == QLatin1String("none")) {
        // No route to the amplifier: a null transport keeps every open failing.
        releaseTransport();
        m_transport = new IInterface;
        qWarning() << "Warning: There is no Proxy configured for the KVEX to communicate with.";
    } else if (proxy.type == QLatin1String("vld")) {
        m_usingPcProxy = true;
        // The starting value the monitor compares with, so the first tick reports a change only if
        // the stored address really differs.
        m_lastProxyIp = proxy.address;
        m_proxyMonitor.start();
    }
    store.setValue(KeyProxyInfo, proxy.info);
    store.setValue(KeyProxyType, proxy.type);
    qDebug().nospace().noquote() << "Decided on Proxy Address: " << proxy.address;
    return proxy.address;
}

void HChassis::storeDesignWithoutKvex(QSettings& store)
{
    qDebug() << "No KVEX Chassis, so no Condition set.";
    qDebug().nospace().noquote() << "Settings namespace: " << store.applicationName();
    // The address an amplifier's design used, or one typed for it, is this computer's: designs without an
    // amplifier leave it to the next design with one. Until such a design has run, the address is only what
    // this design's file seeded, and goes. Stores of earlier versions kept that mark in isDesignHasKvex.
    const bool addressKept =
        store.value(KeyKvexIpKept, false).toBool() || store.value(KeyDesignHasKvex, false).toBool();
    if (addressKept) {
        // The mark moves to its own key because isDesignHasKvex is set to false below. Without it,
        // a second design without an amplifier would find neither mark and erase the address.
        store.setValue(KeyKvexIpKept, true);
    } else {
        store.setValue(KeyKvexIpSet, false);
        store.setValue(KeyKvexIp, QString());
    }
    // What the open design has, whatever was opened before.
    store.setValue(KeyDesignHasKvex, false);
    store.setValue(KeyProxyType, NoKvexProxyType);
    store.setValue(KeyProxyInfo, NoKvexProxyInfo);
}

// Removes both marks that protect the address, so the next design without an amplifier will not
// treat it as one to keep. The special info text stays in the store until a design is configured
// again, and proxySettingsCleared() recognises the cleared state by it.
void HChassis::clearProxySettings()
{
    std::unique_ptr<QSettings> store = USettings::proxyStore();
    store->setValue(KeyDesignHasKvex, false);
    store->remove(KeyKvexIpKept);
    store->setValue(KeyKvexIpSet, false);
    store->setValue(KeyProxyInfo, ClearedProxyInfo);
    store->setValue(KeyProxyType, NoKvexProxyType);
    store->setValue(KeyKvexIp, QString());
}

QString HChassis::clearedProxyInfo()
{
    return ClearedProxyInfo;
}

QString HChassis::clearedProxyType()
{
    return NoKvexProxyType;
}

bool HChassis::proxySettingsCleared()
{
    return USettings::proxyStore()->value(KeyProxyInfo).toString() == ClearedProxyInfo;
}

void HChassis::configureInterface()
{
    // An existing transport is kept as it is, even if address or port have changed since;
    // reconfigureInterface() releases it first for that reason.
    if (!m_protocol || m_transport)
        return;

    m_transport = IInterfaceFactory().getInterface(isKvexChassis() ? QStringLiteral("KVEX") : m_platform);

    std::unique_ptr<QSettings> store = USettings::proxyStore();
    QString address = m_ipAddress;
    if (!isKvexChassis()) {
        // A processor configured before its design's amplifier leaves the keys to the amplifier.
        if (!designHasKvexChassis(getRoot()))
            storeDesignWithoutKvex(*store);
    } else {
        // May replace m_transport, so it has to run before the transport is given its protocol,
        // address and port below.
        address = decideKvexProxy(*store);
    }

    bool isNumber = false;
    uint port = m_controlPort.toUInt(&isNumber, 10);
    if (!isNumber)
        port = 0;
    // "70000" is a valid number but above 65535, so the flag is set and setOnline() will not open
    // the transport.
    m_portInvalid = port > HighestPort;
    if (m_portInvalid) {
        // Never let the port wrap round to another device's port.
        qWarning() << "Control port" << m_controlPort << "of" << m_label << "is out of range; not connecting.";
        port = 0;
    }

    m_transport->setProtocol(m_protocol);
    m_transport->setAddress(QHostAddress(address));
    m_transport->setPort(port);
    m_transport->setOwner(this);
    // Transport and protocol now point to each other; releaseTransport() undoes this side before
    // the transport is deleted.
    m_protocol->setInterface(m_transport);
}

void HChassis::reconfigureInterface()
{
    releaseTransport();
    configureInterface();
}

// Builds the transport on first use. An amplifier's services follow the switch even without the
// NodeConnect flag, whereas opening or closing the transport and the signal need it.
void HChassis::setOnline(bool on)
{
    if (!m_transport)
        configureInterface();

    if (isKvexChassis()) {
        if (on) {
            qDebug() << "Starting KVEX Rest Poll and Websocket Listener.";
            startKvexServices();
        } else {
            qDebug() << "Stopping KVEX Rest Poll and Websocket Listener.";
            stopKvexServices();
        }
        // Set again on each call, because the transport may have been replaced since the last one.
        if (m_transport)
            m_transport->meterRequestsBlocked = true;
    }

    if (getFlag(NodeConnect) && m_transport) {
        // Sent before the transport is touched, and also when the port is out of range: it tells
        // what was requested, not that a connection exists. getOnline() gives the actual state.
        emit onlineStateChanged(on);
        if (!on)
            m_transport->close();
        else if (m_portInvalid)
            qWarning() << "Not connecting" << m_label << ": its control port is out of range.";
        else
            m_transport->open();
    }
}

bool HChassis::getOnline()
{
    return m_transport && m_transport->getStatus();
}

void HChassis::connect(MModel* model)
{
    // The unique connection makes repeated calls harmless. It belongs to the current transport, so
    // one made later by reconfigureInterface() starts without it and needs another call.
    if (m_transport && model)
        QObject::connect(m_transport, &IInterface::interfaceStateChanged, model, &MModel::interfaceStatusChanged,
                         Qt::UniqueConnection);
    HComposite::connect(model);
}

// Runs once a second while the PC is the proxy and carries an address changed in the settings over
// to the transport, without rebuilding it.
void HChassis::onPcProxyIpMonitorTimeout()
{
    if (!m_usingPcProxy) {
        m_proxyMonitor.stop();
        qDebug() << "Not using the PC for Proxy. Ending the monitor.";
        return;
    }
    // The last address is the default, so a missing key reads as no change.
    const QString ip = USettings::fullScreenStore()->value(KeyKvexIp, m_lastProxyIp).toString();
    if (ip != m_lastProxyIp) {
        qDebug().noquote() << "Proxy IP Changed from " + m_lastProxyIp + " to " + ip;
        m_lastProxyIp = ip;
        if (m_transport)
            m_transport->setAddress(QHostAddress(ip));
    }
}

void HChassis::startKvexServices()
{
    // A poll still waiting for the amplifier's answer makes this one a no-op (the repository skips it).
    m_kvexRestRepository.startRestPoll();
    m_kvexModelRepository.start();
}

// Also called for devices that are not amplifiers, from the destructor and from detach(); for
// those the model repository is left alone.
void HChassis::stopKvexServices()
{
    m_kvexRestRepository.stopRestPoll();
    if (isKvexChassis())
        m_kvexModelRepository.stop();
}

bool HChassis::startsAmplifierLine() const
{
    // A checked design may never be opened: none of its amplifiers makes a request, starts a poll or opens a
    // socket, however the design orders its properties.
    return isKvexChassis() && !m_checkOnly;
}

// Uses the amplifier's own address, not the proxy's. It may run again: the protocol is created and
// wired to the web socket only once, and later calls just renew the addresses.
void HChassis::startAmplifierLine()
{
    m_kvexWebSocket.open(m_ipAddress);
    if (!m_kvexProtocol) {
        m_kvexProtocol = new PKVEXProtocol;
        m_kvexProtocol->connectWithWebsocketInstance(&m_kvexWebSocket);
        m_kvexModelRepository.connectWithWebsocketInstance(&m_kvexWebSocket);
    }
    m_kvexProtocol->setAddress(m_ipAddress);
    m_kvexRestRepository.setKvexIpAddress(m_ipAddress);
    // The poll may already be running, because processProperty() starts it when the address
    // arrives after the title.
    if (!m_kvexRestRepository.isPollRunning())
        m_kvexRestRepository.startRestPoll();
}

void HChassis::detach()
{
    // Out of the tree but kept alive: no more timers or device traffic.
    m_usingPcProxy = false;
    m_proxyMonitor.stop();
    stopKvexServices();
    if (m_transport)
        m_transport->close();
}

// --- room combining -----------------------------------------------------------------------

void HChassis::gatherRCGroupInfo(HNode* node)
{
    // The node enters itself in this chassis's table; a room router or combiner block, for
    // example, adds its room.
    if (node)
        node->setUpRCGroupInfo(m_rcGroupInfo);
}

void HChassis::setRCGroupName(int group, const QString& name)
{
    m_rcGroupInfo.setGroupName(group, name);
}

void HChassis::consolidateRCGroupInfo(HChassis* target, QString groupNumber)
{
    m_rcGroupInfo.consolidateRCGroupInfo(target, groupNumber);
}

// --- tree ----------------------------------------------------------------------------------

void HChassis::processProperty(const QXmlAttributes& attributes)
{
    HNode::processProperty(attributes);
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);
    if (name == QLatin1String("ipAddress")) {
        m_ipAddress = value;
        m_kvexRestRepository.setKvexIpAddress(value);
        // Takes effect only if the title already names an amplifier. If the title comes later,
        // completeNode() starts the poll instead.
        if (startsAmplifierLine() && !m_kvexRestRepository.isPollRunning())
            m_kvexRestRepository.startRestPoll();
    } else if (name == QLatin1String("ipPort"))
        m_ipPort = value;
    else if (name == QLatin1String("monitorPort"))
        m_monitorPort = value;
    else if (name == QLatin1String("serialPortNumber"))
        m_controlPort = value;
    else if (name == QLatin1String("deviceType"))
        loadPlatform(value);
    else if (name == QLatin1String("isMainQDX") && value == QLatin1String("True"))
        setFlag(NodeMain);
}

// The lower-case names are those that write() puts into a connection section, so a name changed in
// one must be changed in the other.
void HChassis::processAttributes(QString& name, const QString& value)
{
    if (name == QLatin1String("title"))
        m_title = value;
    if (name == QLatin1String("ipaddress"))
        m_ipAddress = value;
    if (name == QLatin1String("ipport"))
        m_ipPort = value;
    if (name == QLatin1String("monitorport"))
        m_monitorPort = value;
    if (name == QLatin1String("serialport"))
        m_controlPort = value;
    if (name == QLatin1String("platform"))
        m_platform = value;
}

void HChassis::terminateAttributes(const QString& name)
{
    if (!m_protocol && name == QLatin1String("platform"))
        configureInterface();
}

bool HChassis::completeNode()
{
    // "QDX-20 (Main)" is looked up as "QDX-20". "VRA60" is accepted without a table entry.
    const QString model = modelFromTitle(m_title);
    if (model == QLatin1String("VRA60"))
        return true;
    if (startsAmplifierLine())
        startAmplifierLine();
    if (!findInDict(QLatin1String(ChassisTable), model)) {
        qWarning().noquote() << "Failed to find the chassis title in resource file :data/Chassis.dict. This can happen "
                                "when a new device has been added to VLD but not VLR. Make sure the resurce file has "
                                "the string "
                             << model;
        return false;
    }
    return true;
}

void HChassis::updateFromReload(HNode*)
{
}

HNode* HChassis::findNode(QString category)
{
    return HNode::findNode(category);
}

HNode* HChassis::findNode(const QString& category, int id)
{
    // The chassis itself is tried before its children, so it wins when both would match.
    if (HNode* self = HNode::findNode(category, id))
        return self;
    return HComposite::findNode(category, id);
}

HNode* HChassis::findNode(const QString& category, const QString& field, const QString& value)
{
    if (HNode* self = HNode::findNode(category, field, value))
        return self;
    return HComposite::findNode(category, field, value);
}

bool HChassis::getNodeList(QString category, QList<HNode*>* list)
{
    // A query for the chassis category is answered by the chassis as a single node; other
    // categories go to the children. The three list methods below split the work the same way.
    if (category == getCategory())
        return HNode::getNodeList(category, list);
    return HComposite::getNodeList(category, list);
}

bool HChassis::collectNodeList(const QString& category, QList<HNode*>* list)
{
    if (category == getCategory())
        return HNode::collectNodeList(category, list);
    return HComposite::collectNodeList(category, list);
}

bool HChassis::getExpandedNodeList(QString category, QList<HNode*>* list)
{
    if (category == getCategory())
        return HNode::getNodeList(category, list);
    return HComposite::getExpandedNodeList(category, list);
}

bool HChassis::collectExpandedNodeList(const QString& category, QList<HNode*>* list)
{
    if (category == getCategory())
        return HNode::collectNodeList(category, list);
    return HComposite::collectExpandedNodeList(category, list);
}

bool HChassis::getNodeListForHealthDashBoard(QList<HNode*>* list)
{
    return list && collectHealthDashboardNodes(list);
}

bool HChassis::collectHealthDashboardNodes(QList<HNode*>* list)
{
    // Set for the loudspeaker type at construction and for KVEX types by loadPlatform().
    if (!m_isNodeForHealthDashboard)
        return false;
    list->append(this);
    return true;
}

void HChassis::trace()
{
    qDebug() << getCategory() << m_label << m_flags;
}

void HChassis::addNode(HNode* node)
{
    HComposite::addNode(node);
}

// Returns the chassis in the given tree that stands for the same device, or null. Node ID, type
// number, index and title must all agree.
HNode* HChassis::isNodeAlreadyPresent(HNode* root)
{
    if (!root)
        return nullptr;
    QList<HNode*> list;
    root->getExpandedNodeList(getCategory(), &list);
    for (HNode* node : std::as_const(list)) {
        if (!node)
            continue;
        // An existing "QDX-20" also matches when this one is titled "QDX-20 (Main)", but not the
        // other way round.
        const bool sameTitle =
            node->getTitle() == m_title || node->getTitle() + QStringLiteral(" (Main)") == m_title;
        if (node->getNodeID() == m_nodeID && sameTitle && node->getTypeNum() == m_typeNum
            && node->getIndex() == m_index)
            return node;
    }
    return nullptr;
}

QString HChassis::getCategory()
{
    return QStringLiteral("Chassis");
}

void HChassis::buildModel(QStandardItemModel* model)
{
    if (!model)
        return;
    setFlag(NodeInModel);
    auto* item = new QStandardItem(m_label);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    model->appendRow(item);

    const QString platform = getPlatform();
    // "TRV" and "KVE" devices get an amplifier heading in place of the analog and digital ones; a
    // KVEX gets the digital one back.
    if (platform != QLatin1String("TRV") && platform != QLatin1String("KVE")) {
        addModelItem(model, item, tr("Analog I/O"));
        addModelItem(model, item, tr("Digital I/O"));
    } else {
        addModelItem(model, item, QStringLiteral("Amp I/O"));
        if (m_title.contains(QLatin1String("kvex"), Qt::CaseInsensitive))
            addModelItem(model, item, tr("Digital I/O"));
    }
    if (platform == QLatin1String("QDX")) {
        // "QDC-50C" also begins with "QDC-50", so the USB heading covers the 50, 50C and 70C
        // models, while the PSTN and VoIP headings need a conferencing model and an LNK or IN
        // device type.
        const bool conferencing =
            m_title.startsWith(QLatin1String("QDC-50C")) || m_title.startsWith(QLatin1String("QDC-70C"));
        if (m_isTarsel && conferencing) {
            addModelItem(model, item, tr("PSTN I/O"));
            addModelItem(model, item, tr("VoIP I/O"));
        }
        if (conferencing || m_title.startsWith(QLatin1String("QDC-50")))
            addModelItem(model, item, tr("USB I/O"));
        addModelItem(model, item, QStringLiteral("Dante I/O"));
        addModelItem(model, item, tr("Blocks"));
    }
    HComposite::buildModel(model);
}

bool HChassis::write(XmlWriter* writer, QList<QString>& written)
{
    // Several chassis objects can stand for one device; its connection is written once.
    if (!writer || !getFlag(NodeConnect) || written.contains(m_ipAddress))
        return false;
    // The caller passes the same list for the whole document; the address entered here makes later
    // chassis of this device return false.
    written.append(m_ipAddress);
    writer->openSection(QStringLiteral("Connection"), QStringLiteral("Chassis"), m_label, m_nodeID);
    writer->openSection(QStringLiteral("Property"), QStringLiteral("attributes"));
    writer->writeValue(QStringLiteral("title"), m_title);
    writer->writeValue(QStringLiteral("ipaddress"), m_ipAddress);
    writer->writeValue(QStringLiteral("ipport"), m_ipPort);
    writer->writeValue(QStringLiteral("monitorport"), m_monitorPort);
    writer->writeValue(QStringLiteral("serialport"), m_controlPort);
    writer->writeValue(QStringLiteral("platform"), m_platform);
    writer->closeSection(QStringLiteral("Property"));
    writer->closeSection(QStringLiteral("Connection"));
    return true;
}

QTimer* HChassis::getTimer(QObject* owner)
{
    // The cast gives null for a null owner or one that is not a model, and the caller then gets no
    // timer.
    auto* model = qobject_cast<MModel*>(owner);
    return model ? model->getTimer(QStringLiteral("interface")) : nullptr;
}
