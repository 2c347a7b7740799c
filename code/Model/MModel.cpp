#include "MModel.h"

#include "CCanvas.h"
#include "HChassis.h"
#include "HRoot.h"
#include "IComposite.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PProtocol.h"
#include "SSkin.h"
#include "UArchive.h"
#include "UTesselator.h"
#include "USettings.h"
#include "VModeManager.h"
#include "WDelegate.h"
#include "WWidgetFactory.h"

#include <QDebug>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>

QString MModel::s_lastConnectionIndicatorPath;

MModel::MModel()
    : m_interfaces(new IComposite())
    , m_mobileAddress(QStringLiteral("192.168.0.1"))
    , m_deviceStatusDialog(nullptr)
{
    m_pollingTimer.setObjectName("polling");
    m_pollingTimer.setParent(this);
}

MModel::~MModel()
{
    m_pollingTimer.stop();
    delete m_modeManager;
    m_modeManager = nullptr;
    m_currentPanel = nullptr;
    delete m_delegate; // with its widget factory
    m_delegate = nullptr;
    // The transports belong to their chassis: the composite forgets them before the tree goes.
    if (m_interfaces)
        m_interfaces->clearInterfaces(false);
    delete m_root;
    m_root = nullptr;
    delete m_interfaces;
    m_interfaces = nullptr;
    delete m_project;
    m_project = nullptr;
    delete m_tesselator;
    m_tesselator = nullptr;
}

// --- set-up and access ---------------------------------------------------------------------------------------

void MModel::setCanvas(CCanvas* canvas)
{
    m_canvas = canvas;
    if (canvas)
        canvas->setModel(this);
}

void MModel::setUserInterface(MQmlInterface* ui)
{
    m_userInterface = ui;
    if (QObject* canvas = VModeManager::instance()->getQMLCanvas()) {
        connect(this, SIGNAL(reloadCanvas()), canvas, SLOT(reloadCanvas()), Qt::UniqueConnection);
        connect(this, SIGNAL(resetCanvas()), canvas, SLOT(resetCanvas()), Qt::UniqueConnection);
    }
}

QString MModel::getProjectInfoString() const { return m_project ? m_project->getDialogString() : QString(); }

QQuickItem* MModel::getQmlView() const
{
    return m_userInterface ? qobject_cast<QQuickItem*>(m_userInterface->getQMLView()) : nullptr;
}

bool MModel::setInterfaceProperty(const char* name, const QVariant& value)
{
    if (!m_userInterface)
        return false;
    return m_userInterface->setProperty(name, value);
}

QVariant MModel::getInterfaceProperty(const char* name) const
{
    return m_userInterface ? m_userInterface->property(name) : QVariant();
}

bool MModel::setCanvasInterfaceProperty(const char* name, const QVariant& value)
{
    return m_canvas ? m_canvas->setInterfaceProperty(name, value) : false;
}

QString MModel::getSkin() const { return m_canvas ? m_canvas->getSkin() : QString(); }

QString MModel::getAccent() const { return m_canvas ? m_canvas->getAccent() : QString(); }

bool MModel::skinControls(QString name)
{
    SSkin skin;
    skin.setInterface(m_userInterface);
    if (!skin.loadSkin(name))
        return false;
    if (m_canvas)
        m_canvas->forceUpdate();
    return true;
}

void MModel::resetProject()
{
    if (m_project)
        m_project->reset();
}

// --- design lifecycle ----------------------------------------------------------------------------------------

void MModel::initModel()
{
    createModel();
    createTimers();
    createSingletons();
    createTools();
    emit selectState(false);
    emit ccpState(false);
}

void MModel::createModel()
{
    if (!m_root)
        m_root = new HRoot();
    if (!m_project)
        m_project = new MProject();
}

void MModel::createTimers()
{
    connect(&m_pollingTimer, SIGNAL(timeout()), this, SLOT(doPolling()), Qt::UniqueConnection);
}

void MModel::createSingletons()
{
    m_delegate = WDelegate::instance();
    if (m_delegate) {
        auto* factory = new WWidgetFactory();
        if (m_userInterface) {
            factory->setParent(m_userInterface->getQMLView());
            factory->setContext(m_context);
            factory->setModel(this);
        }
        m_delegate->setFactory(factory);
    }
    m_modeManager = VModeManager::instance();
    m_tesselator = UTesselator::instance();
}

void MModel::openPanel(const QString& path)
{
    m_panelPath = path;
    m_modified = false;
    updateViews();
    emit enableConnection(true);
}

void MModel::extractPanel(QString& path)
{
    if (UArchive::instance()->extract(path))
        path = UArchive::instance()->findFile(".cpf");
}

void MModel::loadVLP()
{
    const QString vlp = UArchive::instance()->findFile(".vlp");
    if (vlp.isEmpty())
        closeModel();
    else
        loadModel(vlp);
}

void MModel::closePanel()
{
    // The transports are about to go with their chassis; nothing may walk them afterwards.
    if (m_interfaces)
        m_interfaces->clearInterfaces(false);
    if (m_root)
        m_root->clear();
    m_currentPanel = nullptr;
    emit selectState(false);
    emit ccpState(false);
    if (m_canvas)
        m_canvas->reset();
}

bool MModel::loadModel(const QString& path)
{
    if (!m_root) {
        m_modelPath.clear();
        return false;
    }
    if (m_modelPath.isEmpty())
        m_root->removeInPanel(false);
    if (!m_root->loadModel(path, this)) {
        m_modelPath.clear();
        return false;
    }
    m_root->removeEmptyNodes();
    m_modelPath = path;
    return true;
}

void MModel::closeModel()
{
    if (!m_root)
        return;
    m_root->removeInPanel(false);
    m_modelPath.clear();
}

HNode* MModel::findNode(const QString& name) { return m_root ? m_root->findNode(name) : nullptr; }

void MModel::refreshPanel()
{
    loadSceneMenu();
    setPageState();
    setSceneState();
    setProjectTitle();
}

void MModel::updateViews()
{
    if (auto* window = qobject_cast<MainWindow*>(m_mainView))
        window->updateViews();
}

void MModel::setControlVisible(bool visible) { Q_UNUSED(visible) }

QString MModel::getFileName(const QString& path, bool withExtension)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QString();
    QString name = path.mid(slash + 1);
    if (!withExtension) {
        const int dot = name.lastIndexOf('.');
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

QString MModel::getPanelPath(bool create)
{
    QString designs = USettings::settingsFile()->value("Path/Designs").toString();
    // A setting without a leading "/" still names a folder below the home folder.
    if (!designs.isEmpty() && !designs.startsWith('/'))
        designs.prepend('/');
    QDir folder(QDir::homePath() + designs);
    if (create && !folder.exists()) {
        const QString last = folder.dirName();
        if (folder.cdUp() && folder.mkdir(last))
            folder.cd(last);
    }
    return folder.path() + "/download.cpn";
}

bool MModel::isSettingsButtonAvailable() { return false; }

// --- navigation ----------------------------------------------------------------------------------------------

bool MModel::selectScene(int index)
{
    Q_UNUSED(index)
    return false;
}

bool MModel::selectScene(QString title)
{
    Q_UNUSED(title)
    return false;
}

bool MModel::selectPanel(int index)
{
    Q_UNUSED(index)
    m_currentPanel = nullptr;
    return false;
}

bool MModel::selectPanel(const QString& path)
{
    Q_UNUSED(path)
    emit reloadCanvas();
    return true;
}

bool MModel::selectPanel(CControl* panel)
{
    Q_UNUSED(panel)
    return false;
}

bool MModel::changePanel(int step)
{
    Q_UNUSED(step)
    return false;
}

bool MModel::doEvent(QString event)
{
    if (event == QLatin1String("leftarrow"))
        return changePanel(-1);
    if (event == QLatin1String("rightarrow"))
        return changePanel(1);
    return false;
}

void MModel::setPageState() {}

void MModel::setSceneState() {}

void MModel::loadSceneMenu()
{
    if (m_userInterface)
        m_userInterface->loadSceneMenu(nullptr);
}

void MModel::setProjectTitle()
{
    if (m_project)
        setInterfaceProperty("headerTitle", m_project->getFacilityName());
}

// --- editing -------------------------------------------------------------------------------------------------

void MModel::removeControl(CControl* control, bool destroy)
{
    Q_UNUSED(control)
    Q_UNUSED(destroy)
    updateViews();
}

void MModel::addControl(CControl* control)
{
    Q_UNUSED(control)
    updateViews();
}

void MModel::updateEnableConnection() {}

// --- online and polling --------------------------------------------------------------------------------------

void MModel::setOnline(bool online)
{
    if (!m_root)
        return;
    QList<HNode*> nodes;
    m_root->getNodeList("Chassis", &nodes);
    for (HNode* node : std::as_const(nodes)) {
        auto* chassis = qobject_cast<HChassis*>(node);
        if (!chassis)
            continue;
        chassis->setOnline(online);
        if (PProtocol* protocol = chassis->getProtocol()) {
            // Once per chassis and protocol, however often the user goes online.
            QObject::connect(chassis, &HChassis::onlineStateChanged, protocol, &PProtocol::onOnlineStateChanged,
                             Qt::UniqueConnection);
            protocol->onOnlineStateChanged(online);
            protocol->setModel(this);
        }
    }
    setPolling(online);
    m_online = online;
    connect(this);
}

void MModel::connect(MModel* model)
{
    if (m_root)
        m_root->connect(model);
}

void MModel::loadInterfaces()
{
    if (!m_root || !m_interfaces)
        return;
    m_interfaces->clearInterfaces(false);
    QList<HNode*> nodes;
    m_root->getNodeList("Chassis", &nodes);
    for (HNode* node : std::as_const(nodes)) {
        auto* chassis = qobject_cast<HChassis*>(node);
        // The loudspeaker arrays' UDP transports never report a link, so they would keep the indicator from
        // ever turning green; the indicator counts the transports that do.
        if (chassis && chassis->getInterface() && !isUdpTransport(chassis->getInterface()))
            m_interfaces->addInterface(chassis->getInterface());
    }
    m_interfaces->sendStatus();
}

bool MModel::isUdpTransport(IInterface* transport)
{
    return transport && transport->getInterfaceName().startsWith("UDP", Qt::CaseInsensitive);
}

void MModel::loadControlState() {}

void MModel::setPolling(bool on)
{
    if (on)
        m_pollingTimer.start(250);
    else
        m_pollingTimer.stop();
    if (!on)
        m_pollingEnabled = false;
}

void MModel::setPollingEnable(bool enabled)
{
    m_pollingEnabled = enabled;
    if (m_pollingTimer.isActive())
        m_pollingTimer.start();
}

void MModel::clearSubscriptions()
{
    if (m_interfaces)
        m_interfaces->clearSubscriptions();
}

void MModel::doPolling() { m_pollingEnabled = true; }

void MModel::interfaceStatusChanged(bool isConnected)
{
    if (!m_userInterface || !m_interfaces)
        return;
    const int active = m_interfaces->getActiveCount();
    const int count = m_interfaces->getCount();
    QString suffix = "/indicator_red.png";
    if (active != 0)
        suffix = active == count ? "/indicator_grn.png" : "/indicator_ylw.png";
    const QString path = "../../images/skins/" + getSkin() + suffix;
    setInterfaceProperty("connectInd", path);
    s_lastConnectionIndicatorPath = path;
    if (!m_receiving)
        emit changedStatusIndicator();
    if (!isConnected && !m_receiving)
        clearSubscriptions();
}

void MModel::applicationStateChanged(Qt::ApplicationState state) { Q_UNUSED(state) }

void MModel::aboutToQuit()
{
    // Never connected: the main window owns and deletes the model.
}

void MModel::onExtraRefreshTimerTimeout() { refreshPanel(); }

bool MModel::getIsScaleMultiply() { return false; }

// --- transfer ------------------------------------------------------------------------------------------------

bool MModel::downLoadPanel() { return false; }

bool MModel::receivePanel() { return false; }
