#pragma once

#include "DQmlDeviceStatusDialog.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVariant>

class CCanvas;
class CComposite;
class CControl;
class DeviceStatusInterfaceObject;
class HNode;
class HRoot;
class IComposite;
class IInterface;
class ITcpServer;
class MProject;
class MQmlInterface;
class PFileProtocol;
class QQmlContext;
class QQuickItem;
class QUrl;
class UTesselator;
class VModeManager;
class WDelegate;

// The central model: owns the open design (device tree, panel tree, project information, the transports'
// composite), opens and closes designs, navigates scenes and panels, runs the polling while online, and
// publishes its state to the QML scene through the bridge's properties.
class MModel : public QObject
{
    Q_OBJECT
public:
    MModel();
    ~MModel() override;

    // --- set-up and access ------------------------------------------------------------------------------
    void setMainView(QObject* view) { m_mainView = view; }
    void setFrameView(QObject* view) { m_frameView = view; }
    void setContext(QQmlContext* context) { m_context = context; }
    void setCanvas(CCanvas* canvas);
    void setUserInterface(MQmlInterface* ui);
    MQmlInterface* getUserInterface() const { return m_userInterface; }
    QQmlContext* getContext() const { return m_context; }
    CCanvas* getCanvas() const { return m_canvas; }
    MProject* getProject() const { return m_project; }
    HRoot* getRoot() const { return m_root; }
    CComposite* getScenes() const { return m_scenes; }
    IComposite* getInterfaces() const { return m_interfaces; }
    QString getModelPath() const { return m_modelPath; }
    QString getPanelPath() const { return m_panelPath; }
    QString getFileVersionString() const { return m_fileVersion; }
    void setFileVersion(const QString& version) { m_fileVersion = version; }
    QString getProjectInfoString() const;
    QQuickItem* getQmlView() const;

    // Interface properties: the model's state as dynamic properties of the QML bridge ("intrf").
    bool setInterfaceProperty(const char* name, const QVariant& value);
    QVariant getInterfaceProperty(const char* name) const;
    bool setCanvasInterfaceProperty(const char* name, const QVariant& value);

    QString getSkin() const;
    QString getAccent() const;
    bool skinControls(QString name);
    void updateSkin() {}
    QObject* panelSetup() { return nullptr; }
    void headerText() {}
    void resetProject();
    /// A QML item made from url in the model's context (the component is parent's child); null without a
    /// parent, a context or its engine, or when url does not give an item.
    QQuickItem* loadQuickItem(const QUrl& url, QObject* parent);
    /// The active control of that type along the scenes' active children; null without scenes.
    CControl* getActiveControl(const QString& type);
    /// Wires the delegate's existing widget factory to the user interface again.
    void reInitModel();
    /// The device tree, as debug lines.
    void trace();

    // --- design lifecycle ---------------------------------------------------------------------------------
    void initModel();
    /// Opens the design at path in place of the open one; false when it was refused (and was reported).
    bool openPanel(const QString& path);
    /// Whether openPanel would refuse the design at path, and why ("" when it would open it): the archive
    /// unpacked within its limits, the control-panel file read and its controls counted, the project file read.
    /// Nothing is built or shown, no link to a device it names is started, and the open design and its unpacked
    /// members stay as they are; the archive's unpacking is kept for the open of the same file
    /// (UArchive::checkDesign), and goes when the design is refused.
    static QString checkDesign(const QString& path);
    void closePanel();
    /// Reads the project file at path into the device tree; a box that refuses it names chosenFile.
    bool loadModel(const QString& path, const QString& chosenFile = QString());
    void closeModel();
    void refreshPanel();
    void updateViews();
    void setControlVisible(bool visible);
    // The file name after the last "/" ("" without one); without the extension when withExtension is false.
    static QString getFileName(const QString& path, bool withExtension);
    // Path of a received design file: home folder + "Path/Designs" + "/download.cpn".
    QString getPanelPath(bool create);
    bool isSettingsButtonAvailable();
    bool isModified() const { return m_modified; }

    // --- navigation -------------------------------------------------------------------------------------
    bool selectScene(int index);
    bool selectScene(QString title);
    bool selectPanel(int index);
    bool selectPanel(const QString& path);
    bool selectPanel(CControl* panel);
    bool changePanel(int step);
    bool doEvent(QString event);
    void setPageState();
    void setSceneState();
    void loadSceneMenu();
    void setProjectTitle();
    CControl* getCurrentPanel() const { return m_currentPanel; }

    // --- editing (the drop site) ------------------------------------------------------------------------
    void removeControl(CControl* control, bool destroy);
    void addControl(CControl* control);
    void updateEnableConnection();

    // --- online and polling -----------------------------------------------------------------------------
    void setOnline(bool online);
    bool getOnline() const { return m_online; }
    void loadInterfaces();
    // Every chassis connects its transport's state signal to interfaceStatusChanged (once per transport).
    void connect(MModel* model);
    using QObject::connect;
    HNode* findNode(const QString& name);
    void loadControlState();
    void setPolling(bool on);
    void setIsPollingEnabled(bool enabled);
    void setPollingEnable(bool enabled);
    bool getIsPollingEnabled() const { return m_pollingEnabled; }
    void clearSubscriptions();
    static QString getLastConnectionIndicatorPath() { return s_lastConnectionIndicatorPath; }
    /// The model's timer of that object name ("polling"); null when there is none.
    QTimer* getTimer(const QString& name);
    /// Follows the application's state (connect once): devices are released while it is not active.
    void setupSlots(const QObject* application);

    // --- layout and scaling -----------------------------------------------------------------------------
    bool getVerticalScale();
    bool sizeControls();
    bool centerControls();
    QPointF getOffset();
    void orientationChanged(float width, float height, QObject* item);
    float getScale() const { return m_scale; }

    // --- system commands --------------------------------------------------------------------------------
    bool systemSettings(QString text);
    bool networkAddressDialog(QString text);
    bool networkStatusDialog(QString text);
    bool projectInfoDialog(QString text);
    bool systemAbout(QString text);
    bool systemSettingsExit();
    bool displayDeviceStatusDashboard(QString text);
    QString getNetworkAddressString() const;
    QString getNetworkStatusString() const;
    static QString getVersionString();
    /// Forgets this computer's amplifier-proxy settings (the setup menu's hidden hold); from then until a
    /// design is opened or goes online, the KVEX Proxy dialog says that they were cleared.
    void clearProxySettings();
    /// What the KVEX Proxy dialog shows: the message and the kind of the open design's amplifier proxy.
    QString getProxyInfo() const;
    QString getProxyType() const;
    void populateDeviceStatusArrayList();
    /// Closes an open dashboard and forgets the device list (before the design's chassis go).
    void closeDeviceStatusDashboard();
    bool shouldDisplayDeviceStatusDashboard();
    // Seam: the host's addresses as the platform lists them (tests replace it).
    static void setAddressListProvider(QList<QHostAddress> (*provider)());

    // --- transfer between installations -----------------------------------------------------------------
    // Sends the open design to the address the user enters; true when all of it left.
    bool downLoadPanel();
    // Receive mode, then the received design is opened and taken online; true when one was.
    bool receivePanel();
    // The receive itself: listens for one sender and stores what it sends; true when a design was stored.
    bool upLoadPanel();
    // The design to open after a receive: "download.cpn", else "download.cpf", in the designs folder.
    QString getStartupPath();
    // Shows the receive box and waits until the sender closed, the user cancelled or the receive failed.
    void doDownloadDialog(PFileProtocol* protocol, IInterface* transport);
    // tr("Mobile IP Address:\n\n") and this host's addresses, for the receive box.
    QString getMobileIPAddressString() const;
    // The address the last accepted send dialog was given (192.168.0.1 before any).
    QHostAddress getMobileAddress() const { return m_mobileAddress; }

signals:
    void resetQMLFocus();
    void enableConnection(bool enabled);
    void displayMessage(QString text);
    void selectState(bool selected);
    void ccpState(bool selected);
    void reloadCanvas();
    void resetCanvas();
    void changedStatusIndicator();

public slots:
    void doPolling();
    void interfaceStatusChanged(bool isConnected);
    void applicationStateChanged(Qt::ApplicationState state);
    void aboutToQuit();
    void onExtraRefreshTimerTimeout();
    Q_INVOKABLE bool getIsScaleMultiply();

private:
    // Why the control-panel file would be refused (too many controls, or not readable, with the reason),
    // followed by the file the user chose when one is given; "" when it can be read.
    static QString panelFileRefusal(const QString& panelFile, const QString& chosen);
    void createModel();
    void createTimers();
    void createSingletons();
    void createTools() {}
    // False when the design's project file could not be read (the reader has told the user, naming
    // chosenFile, the file the user chose).
    bool loadVLP(const QString& chosenFile);
    // Ends the whole panel tree, its widgets' items at once.
    void clearScenes();
    // Writes the screen of no design (no scene menu, scene title, header or page dots, the project record of
    // no project) and disables going online and sending: whenever a design is gone, before anything tells the
    // user why the next one is not. The window's title loses the design's name too, unless retitle is false.
    void showNoDesign(bool retitle = true);
    static bool isUdpTransport(IInterface* transport);
    bool runMessageDialog(const QString& path, const QString& title, const QString& text, const QString& button);
    // The folder of received designs: the home folder and the "Path/Designs" setting below it.
    static QString getDesignsFolder(bool create);

    MQmlInterface* m_userInterface = nullptr;
    QQmlContext* m_context = nullptr;
    HRoot* m_root = nullptr;
    IComposite* m_interfaces = nullptr;
    CComposite* m_scenes = nullptr;
    QTimer m_pollingTimer;
    MProject* m_project = nullptr;
    ITcpServer* m_receiveServer = nullptr;
    float m_viewHeight = 0.0f;
    float m_viewWidth = 0.0f;
    bool m_online = false;
    CControl* m_currentPanel = nullptr;
    bool m_pollingEnabled = false;
    UTesselator* m_tesselator = nullptr;
    WDelegate* m_delegate = nullptr;
    VModeManager* m_modeManager = nullptr;
    float m_scale = 1.0f;
    // The design's content height (bounds' height plus twice their top) before the tree was first sized;
    // 0 while no tree has been measured.
    float m_designHeight = 0.0f;
    QObject* m_frameView = nullptr;
    QObject* m_mainView = nullptr;
    QString m_panelPath;
    QString m_modelPath;
    bool m_modified = false;
    QHostAddress m_mobileAddress;
    CCanvas* m_canvas = nullptr;
    bool m_receiving = false;
    QString m_fileVersion = "3.1";
    DQmlDeviceStatusDialog m_deviceStatusDialog;
    QList<DeviceStatusInterfaceObject*> m_deviceStatusList;
    // The proxy settings were cleared and no design has been opened since (whether one went online since,
    // the settings tell).
    bool m_proxyCleared = false;

    static QString s_lastConnectionIndicatorPath;
};
