#pragma once

#include "HComposite.h"
#include "HRCGroupInfo.h"
#include "IWebSocketClient.h"
#include "KvexModelRepository.h"
#include "KvexRestApiRepository.h"

#include <QTimer>

class IInterface;
class PKVEXProtocol;
class QSettings;
class QTimer;

// One device the application talks to: a processor, an amplifier or a
// loudspeaker array. Its children are the device's cards, blocks, groups and
// parameter sets. It takes its protocol when it is made (by the platform it
// has then) and its transport, by platform, when it first goes online; it
// owns both.
class HChassis : public HComposite
{
    Q_OBJECT

public:
    // Node type name of the loudspeaker array, which has its own port and platform.
    static constexpr const char* LoudspeakerType = "Ostra";
    static constexpr const char* DefaultControlPort = "10055";
    static constexpr const char* LoudspeakerControlPort = "49494";
    static constexpr const char* ChassisTable = "Chassis.dict";

    HChassis();
    explicit HChassis(const QString& type);
    ~HChassis() override;

    using HComposite::findNode;

    // --- device identity ---------------------------------------------------------
    /// Constant type text "HCHASSIS".
    QString getTypeName() const { return m_typeName; }
    QString getIPAddress() const { return m_ipAddress; }
    QString getIPPort() const { return m_ipPort; }
    QString getMonitorPort() const { return m_monitorPort; }
    /// The control port the transport connects to (text as the design gives it).
    QString getSerialPort() const { return m_controlPort; }
    /// Device family: "QDX", "TRV", "KVE", "VRA60" or empty; names the resource folder.
    QString getPlatform() override;
    bool isTarsel() const { return m_isTarsel; }
    bool isNodeForHealthDashboard() const { return m_isNodeForHealthDashboard; }
    /// The title, lower-cased, contains "kvex".
    bool isKvexChassis() const;
    /// Sets the platform (and the Tarsel and dashboard flags) from a device type.
    void loadPlatform(const QString& deviceType);
    /// The model name of a title: cut before its last "(" (when not the first character) and trimmed.
    static QString modelFromTitle(const QString& title);
    /// Whether the model is a line of ":/data/<platform>/<dict>".
    bool findInDict(const QString& dict, const QString& model);

    // --- transport -------------------------------------------------------------------
    /// Creates and wires the transport (once; only with a protocol); decides the amplifier proxy.
    void configureInterface();
    /// Forgets the transport and configures a new one.
    void reconfigureInterface();
    /// Takes the device online or offline; the transport is opened only when a
    /// node of this chassis is used by a panel (NodeConnect).
    void setOnline(bool on);
    /// A transport exists and its link is up.
    bool getOnline() override;
    /// The transport; null before the first configureInterface.
    IInterface* getInterface() const { return m_transport; }
    /// Whether the amplifier reaches its device through the proxy on this computer.
    bool isUsingPcProxy() const { return m_usingPcProxy; }
    bool isProxyMonitorActive() const { return m_proxyMonitor.isActive(); }
    /// Whether the design under root (null: none open) has an amplifier of the JSON line.
    static bool designHasKvexChassis(HNode* root);
    /// What the KVEX Proxy dialog shows for the design under root (null: none open): the message and the
    /// kind ("none", "rtc", "vld") of its amplifier's proxy, or those of a design that does not use the line.
    static QString proxyInfo(HNode* root);
    static QString proxyType(HNode* root);
    /// Forgets this computer's proxy settings: the next design takes its address from its own file.
    static void clearProxySettings();
    /// What the KVEX Proxy dialog shows once the settings were cleared: the message and the kind ("rtc": no
    /// address to type).
    static QString clearedProxyInfo();
    static QString clearedProxyType();
    /// Whether the settings still hold what clearProxySettings left: no proxy decision has written them since.
    static bool proxySettingsCleared();
    /// Wires the transport's state to the model (once), then the children.
    void connect(MModel* model) override;

    // --- amplifier line ----------------------------------------------------------------
    // Every chassis embeds the JSON amplifier line's REST repository, meter
    // repository and WebSocket; only a KVEX chassis uses them, and only it
    // makes the dashboard protocol (when its node completes).
    KvexRestApiRepository* getKvexRestRepository() { return &m_kvexRestRepository; }
    KvexModelRepository* getKvexWebSocketRepository() { return &m_kvexModelRepository; }
    IWebSocketClient* getKvexWebSocketClient() { return &m_kvexWebSocket; }
    /// The amplifier's dashboard protocol; null until a KVEX chassis completed.
    PKVEXProtocol* getKVEXProtocol() const { return m_kvexProtocol; }
    /// A chassis read only to check a design, which may never be opened, starts no line to its device, neither
    /// when it reads its address nor when its node completes: the design names the address, and nothing may
    /// reach it before the user agreed. Set before the chassis reads its properties.
    void setCheckOnly(bool checkOnly) { m_checkOnly = checkOnly; }

    // --- room combining ------------------------------------------------------------------
    HRCGroupInfo* getRCGroupInfo() { return &m_rcGroupInfo; }
    void clearRCGroupInfo() { m_rcGroupInfo.clear(); }
    void gatherRCGroupInfo(HNode* node) override;
    void setRCGroupName(int group, const QString& name) override;
    void consolidateRCGroupInfo(HChassis* target, QString groupNumber) override;

    // --- tree ----------------------------------------------------------------------------
    void processProperty(const QXmlAttributes& attributes) override;
    void processAttributes(QString& name, const QString& value) override;
    void terminateAttributes(const QString& name) override;
    bool completeNode() override;
    void updateFromReload(HNode* parsed) override;
    HNode* findNode(QString category) override;
    HNode* findNode(const QString& category, int id) override;
    HNode* findNode(const QString& category, const QString& field, const QString& value) override;
    /// "Chassis" answers the chassis itself; any other category its children.
    bool getNodeList(QString category, QList<HNode*>* list) override;
    bool getNodeListForHealthDashBoard(QList<HNode*>* list) override;
    bool getExpandedNodeList(QString category, QList<HNode*>* list) override;
    void trace() override;
    void addNode(HNode* node) override;
    HNode* isNodeAlreadyPresent(HNode* root) override;
    QString getCategory() override;
    /// The chassis row, its category rows, then the rows of its nodes.
    void buildModel(QStandardItemModel* model) override;
    /// The "Connection" element of the chassis, once per address, and only for a chassis that must connect.
    bool write(XmlWriter* writer, QList<QString>& written) override;
    /// The model's transport timer ("interface") when owner is the central model; null otherwise.
    QTimer* getTimer(QObject* owner);

signals:
    /// The chassis goes online or offline (only a chassis that must connect).
    void onlineStateChanged(bool online);

public slots:
    /// Follows a changed PC-proxy address while the amplifier uses it.
    void onPcProxyIpMonitorTimeout();

protected:
    bool collectNodeList(const QString& category, QList<HNode*>* list) override;
    bool collectExpandedNodeList(const QString& category, QList<HNode*>* list) override;
    bool collectHealthDashboardNodes(QList<HNode*>* list) override;
    void detach() override;

private:
    void init(const QString& type);
    /// How an amplifier reaches its device, by its design and this computer's address for the proxy.
    struct KvexProxy
    {
        QString type; // "none", "rtc" or "vld": the proxy kind the settings store keeps
        QString info; // the message the KVEX Proxy dialog shows
        QString address;
        QString conditions; // the log line naming the conditions that held, for reading a log beside the design
    };
    /// The proxy, given this computer's address for it (getPcProxyIp).
    KvexProxy kvexProxy(const QString& pcProxyIp) const;
    static HChassis* firstKvexChassis(HNode* root);
    /// Decides this amplifier's proxy, stores it and readies the transport's stand-in or monitor; the address.
    QString decideKvexProxy(QSettings& store);
    /// Whether reading the design starts this chassis' amplifier line: an amplifier's, unless only checked.
    bool startsAmplifierLine() const;
    /// The proxy keys of a design without an amplifier.
    static void storeDesignWithoutKvex(QSettings& store);
    /// Opens the amplifier's WebSocket, makes its dashboard protocol and starts the REST poll.
    void startAmplifierLine();
    void startKvexServices();
    void stopKvexServices();
    void releaseTransport();

    IInterface* m_transport = nullptr; // owned
    QString m_typeName = QStringLiteral("HCHASSIS");
    QString m_ipAddress;
    QString m_ipPort;
    QString m_monitorPort;
    QString m_controlPort;
    QString m_platform;
    bool m_isTarsel = false;
    HRCGroupInfo m_rcGroupInfo;
    bool m_isNodeForHealthDashboard = false;
    bool m_usingPcProxy = false;
    bool m_portInvalid = false;
    bool m_checkOnly = false;
    QTimer m_proxyMonitor;
    QString m_lastProxyIp;
    // The WebSocket goes after the two repositories that listen to it.
    IWebSocketClient m_kvexWebSocket;
    KvexModelRepository m_kvexModelRepository;
    KvexRestApiRepository m_kvexRestRepository;
    PKVEXProtocol* m_kvexProtocol = nullptr; // owned; released with deleteLater
};
