#include "MModel.h"

#include "CCanvas.h"
#include "CComposite.h"
#include "HChassis.h"
#include "HRoot.h"
#include "IComposite.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PProtocol.h"
#include "SSkin.h"
#include "UDialogs.h"
#include "UArchive.h"
#include "UBusyCursor.h"
#include "UInstanceFolder.h"
#include "UTesselator.h"
#include "USettings.h"
#include "VModeManager.h"
#include "WDelegate.h"
#include "WWidgetFactory.h"
#include "XControlCounter.h"
#include "XVLPHandler.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <memory>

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
    // Controls release their widgets through the delegate's factory, so the panel tree goes first.
    delete m_scenes;
    m_scenes = nullptr;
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
    // What instances that ended without letting go left behind (a check's folder, a private folder) goes at start.
    UInstanceFolder::removeLeftovers();
    createModel();
    createTimers();
    createSingletons();
    createTools();
    emit selectState(false);
    emit ccpState(false);
    // Nothing is open yet: no page dots or titles, and nothing to take online or to send. The window's title
    // is its own until the application is set.
    showNoDesign(false);
}

void MModel::createModel()
{
    if (!m_root)
        m_root = new HRoot();
    if (!m_scenes) {
        m_scenes = new CComposite();
        m_scenes->setType("Scenes");
    }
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
        sizeControls();
    }
    m_modeManager = VModeManager::instance();
    m_tesselator = UTesselator::instance();
}

bool MModel::openPanel(const QString& path)
{
    if (!m_root || !m_userInterface || !m_scenes)
        return false;
    const UBusyCursor busy;
    closeDeviceStatusDashboard();
    m_root->releaseInPanel();
    clearScenes();
    // The design before is gone; a box that refuses this one is shown over no design, not over its remains.
    // A refusal before the project file is read finds it so; later ones write it again, as reading may have
    // filled the header and the project record.
    showNoDesign();
    // The path names the open design, the one Send sends: until this one has opened, none is open.
    m_panelPath.clear();
    QString panelFile = path;
    // A damaged archive has already been reported; nothing of it, or of the design before it, is shown.
    switch (UArchive::instance()->openDesign(panelFile)) {
    case UArchive::DesignFile::Refused:
        closeModel();
        return false;
    case UArchive::DesignFile::Plain:
        // A bare control-panel file never borrows the project file of an archive opened earlier.
        UArchive::instance()->clear();
        break;
    case UArchive::DesignFile::Unpacked:
        break;
    }
    // Counted and read through before anything is built, so a design too large to show costs only the count
    // and a control-panel file that cannot be read is refused before its project file is loaded. The box
    // names the file the user chose, not the copy unpacked from it.
    const QString refusal = panelFileRefusal(panelFile, path);
    if (!refusal.isEmpty()) {
        UDialogs::warning(nullptr, tr("Warning"), refusal);
        closeModel();
        return false;
    }
    if (!loadVLP(path)) {
        showNoDesign();
        return false;
    }
    if (!m_scenes->open(panelFile, m_root, nullptr, this)) {
        // A design that could not be read is closed, not shown half-built.
        UDialogs::warning(nullptr, tr("Warning"), tr("The control-panel file could not be read.") + "\n\n" + path);
        clearScenes();
        closeModel();
        showNoDesign();
        return false;
    }
    m_scenes->setTitle(getFileName(panelFile, true));
    setControlVisible(true);
    refreshPanel();
    m_modified = false;
    m_panelPath = path;
    // The KVEX Proxy dialog describes this design, also after the proxy settings were cleared.
    m_proxyCleared = false;
    updateViews();
    emit enableConnection(true);
    return true;
}

QString MModel::panelFileRefusal(const QString& panelFile, const QString& chosen)
{
    QString reason;
    const int controls = XControlCounter::count(panelFile, XControlCounter::kMaxControls, &reason);
    QString text;
    if (controls > XControlCounter::kMaxControls)
        text = tr("This design holds more than %1 controls, more than a design may hold; it was not opened.")
                   .arg(XControlCounter::kMaxControls);
    else if (controls < 0)
        text = tr("The control-panel file could not be read (%1).").arg(reason);
    if (!text.isEmpty() && !chosen.isEmpty())
        text += QLatin1String("\n\n") + chosen;
    return text;
}

QString MModel::checkDesign(const QString& path)
{
    const UBusyCursor busy;
    // An archive is unpacked into a folder of its own beside the one the open design's members are in (which
    // stay as they are). The unpacking serves the open should the user take the design; otherwise it goes.
    UArchive* archive = UArchive::instance();
    QString panelFile = path;
    QString reason;
    if (archive->checkDesign(panelFile, reason) == UArchive::DesignFile::Refused)
        return reason;
    QString refusal = panelFileRefusal(panelFile, QString());
    // A bare control-panel file opens without a project file.
    const QString project = archive->findCheckedFile(QStringLiteral(".vlp"));
    if (refusal.isEmpty() && !project.isEmpty() && !XVLPHandler::check(project, &reason))
        refusal = reason;
    if (!refusal.isEmpty())
        archive->dropChecked();
    return refusal;
}

void MModel::showNoDesign(bool retitle)
{
    // The header comes from the project record and the page dots from a panel, and neither is rewritten
    // when there is no design: every piece of the screen is written empty here.
    m_currentPanel = nullptr;
    if (m_userInterface)
        m_userInterface->loadSceneMenu(nullptr);
    setInterfaceProperty("sceneTitle", QString());
    setInterfaceProperty("headerTitle", QString());
    setInterfaceProperty("pageCount", 0);
    setInterfaceProperty("pageIndex", 0);
    // Project Information stays in the header's setup menu: it shows the record of no project, as in a fresh
    // window, never that of a design whose devices are gone. A design that opens fills it from its own file.
    if (m_project)
        m_project->reset();
    auto* window = qobject_cast<MainWindow*>(m_mainView);
    if (retitle && window)
        window->setWindowTitle(QString());
    // With nothing open there is nothing to take online or to send.
    emit enableConnection(false);
}

bool MModel::loadVLP(const QString& chosenFile)
{
    const QString vlp = UArchive::instance()->findFile(".vlp");
    if (vlp.isEmpty()) {
        closeModel();
        // None of the earlier design's devices is kept, and neither is its record with its exit PIN (reset as
        // the design went): a design without a project file shows what it shows in a fresh window (the
        // control-panel file may still fill the record).
        return true;
    }
    // A project file that fails to read has been reported and leaves nothing behind.
    return loadModel(vlp, chosenFile);
}

void MModel::closePanel()
{
    closeDeviceStatusDashboard();
    // The transports are about to go with their chassis; nothing may walk them afterwards.
    if (m_interfaces)
        m_interfaces->clearInterfaces(false);
    if (m_scenes)
        clearScenes();
    if (m_root)
        m_root->clear();
    m_currentPanel = nullptr;
    emit selectState(false);
    emit ccpState(false);
    showNoDesign();
    if (m_canvas)
        m_canvas->reset();
}

void MModel::clearScenes()
{
    // The design's items are deleted here, not at the next turn of the event loop: a design that replaces
    // another (opened or received) is built beside none of the old one's items, and a caller that runs
    // several commands before the loop turns keeps none of them. A design is ended by a window command or a
    // receive, never from inside a handler of one of its items (a design's setup menu runs its command once
    // the click is over), so none of them is running one.
    m_scenes->deleteWidgetItems();
    m_scenes->clearControls();
    // The next tree is measured afresh before it is first sized.
    m_designHeight = 0.0f;
}

bool MModel::loadModel(const QString& path, const QString& chosenFile)
{
    if (!m_root) {
        m_modelPath.clear();
        return false;
    }
    if (m_modelPath.isEmpty())
        m_root->removeInPanel(false);
    if (!m_root->loadModel(path, this, chosenFile)) {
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
    closeDeviceStatusDashboard();
    m_root->removeInPanel(false);
    m_modelPath.clear();
}

HNode* MModel::findNode(const QString& name) { return m_root ? m_root->findNode(name) : nullptr; }

void MModel::refreshPanel()
{
    sizeControls();
    centerControls();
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

void MModel::setControlVisible(bool visible)
{
    if (!m_scenes)
        return;
    CControl* target = m_scenes->getActiveControl("Panels");
    if (!target)
        target = m_scenes->getActiveControl("Controls");
    if (target)
        target->setVisible(visible);
}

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

QString MModel::getDesignsFolder(bool create)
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
    return folder.path();
}

QString MModel::getPanelPath(bool create) { return getDesignsFolder(create) + "/download.cpn"; }

bool MModel::isSettingsButtonAvailable()
{
    if (!m_canvas || !m_scenes)
        return false;
    if (m_canvas->getInterfaceProperty("topRow").contains("ToolBar")
        || m_canvas->getInterfaceProperty("bottomRow").contains("ToolBar"))
        return true;
    return m_scenes->findControl(QString("SettingsButton")) != nullptr;
}

// --- navigation ----------------------------------------------------------------------------------------------

bool MModel::selectScene(int index)
{
    if (!m_scenes)
        return false;
    CControl* scene = m_scenes->getControl(index);
    return scene ? selectScene(scene->getTitle()) : false;
}

bool MModel::selectScene(QString title)
{
    if (!m_scenes)
        return false;
    CControl* activeScene = m_scenes->getActiveControl("Scenes");
    if (activeScene && activeScene->getTitle() == title)
        return true;
    if (CControl* panel = m_scenes->getActiveControl("Panels"))
        panel->setVisible(false);
    if (!m_scenes->setActiveControl("Scenes", title))
        return false;
    bool result = false;
    if (CControl* panel = m_scenes->getActiveControl("Panels")) {
        panel->setVisible(true);
        setPageState();
        loadControlState();
        result = true;
    } else {
        m_currentPanel = nullptr;
    }
    setSceneState();
    emit resetQMLFocus();
    return result;
}

bool MModel::selectPanel(int index)
{
    CControl* active = m_scenes ? m_scenes->getActiveControl("Panels") : nullptr;
    auto* parent = active ? qobject_cast<CComposite*>(active->getParent()) : nullptr;
    if (!parent) {
        m_currentPanel = nullptr;
        return false;
    }
    active->setVisible(false);
    parent->setActiveIndex(index);
    m_currentPanel = m_scenes->getActiveControl("Panels");
    if (m_currentPanel) {
        m_currentPanel->setVisible(true);
        if (m_currentPanel->getTitle().contains("ToneEQ"))
            centerControls();
    }
    setInterfaceProperty("pageIndex", index);
    loadControlState();
    return true;
}

bool MModel::selectPanel(const QString& path)
{
    bool result = true;
    if (m_scenes) {
        m_scenes->setVisible(false);
        QString target = path;
        if (m_scenes->setActiveControl(target)) {
            m_currentPanel = m_scenes->getActiveControl("Panels");
            if (m_currentPanel) {
                m_currentPanel->setVisible(true);
                if (auto* parent = qobject_cast<CComposite*>(m_currentPanel->getParent()))
                    setInterfaceProperty("pageIndex", parent->getActiveIndex());
            }
            setPageState();
            loadControlState();
            setSceneState();
            emit resetQMLFocus();
        } else {
            if (m_currentPanel)
                m_currentPanel->setVisible(true);
            UDialogs::warning(nullptr, tr("Warning"),
                              tr("Error - No link has been defined for this region.\n\n"
                                 "Please set a link using the properties panel.")
                                  + path);
            result = false;
        }
    }
    emit reloadCanvas();
    return result;
}

bool MModel::selectPanel(CControl* panel)
{
    if (!panel || !m_scenes)
        return false;
    CControl* active = m_scenes->getActiveControl("Panels");
    if (panel == active)
        return true;
    auto* parent = active ? qobject_cast<CComposite*>(active->getParent()) : nullptr;
    const int index = parent ? parent->controlIndex(panel) : -1;
    if (index < 0) {
        m_currentPanel = nullptr;
        return false;
    }
    active->setVisible(false);
    parent->setActiveIndex(index);
    m_currentPanel = panel;
    panel->setVisible(true);
    setInterfaceProperty("pageIndex", index);
    loadControlState();
    emit resetQMLFocus();
    return true;
}

bool MModel::changePanel(int step)
{
    CControl* active = m_scenes ? m_scenes->getActiveControl("Panels") : nullptr;
    auto* parent = active ? qobject_cast<CComposite*>(active->getParent()) : nullptr;
    if (!parent)
        return false;
    int index = parent->getActiveIndex() + step;
    if (index >= parent->getCount())
        index = 0;
    else if (index < 0)
        index = parent->getCount() - 1;
    return selectPanel(index);
}

bool MModel::doEvent(QString event)
{
    if (event == QLatin1String("leftarrow"))
        return changePanel(-1);
    if (event == QLatin1String("rightarrow"))
        return changePanel(1);
    return false;
}

void MModel::setPageState()
{
    if (!m_scenes)
        return;
    m_currentPanel = m_scenes->getActiveControl("Panels");
    if (!m_currentPanel)
        return;
    if (auto* parent = qobject_cast<CComposite*>(m_currentPanel->getParent())) {
        setInterfaceProperty("pageCount", parent->getCount());
        setInterfaceProperty("pageIndex", parent->getActiveIndex());
    }
}

void MModel::setSceneState()
{
    if (!m_scenes)
        return;
    CControl* scene = m_scenes->getActiveControl("Scenes");
    setInterfaceProperty("sceneTitle", scene ? scene->getTitle() : QString());
}

void MModel::loadSceneMenu()
{
    if (m_userInterface)
        m_userInterface->loadSceneMenu(m_scenes && m_scenes->getType() == QLatin1String("Scenes") ? m_scenes : nullptr);
}

void MModel::setProjectTitle()
{
    if (m_project)
        setInterfaceProperty("headerTitle", m_project->getFacilityName());
}

// --- editing -------------------------------------------------------------------------------------------------

void MModel::removeControl(CControl* control, bool destroy)
{
    if (m_currentPanel) {
        m_currentPanel->removeControl(control, destroy);
        m_modified = true;
        if (m_scenes && m_scenes->getActiveCount() == 0)
            emit enableConnection(false);
    }
    updateViews();
}

void MModel::addControl(CControl* control)
{
    if (m_currentPanel) {
        m_currentPanel->addControl(control);
        m_modified = true;
    }
    updateViews();
}

void MModel::updateEnableConnection()
{
    if (m_scenes && m_scenes->getActiveCount() == 0)
        emit enableConnection(false);
}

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
        // The indicator counts the links that can come up: not the loudspeaker arrays' UDP transports, which
        // never report a link, and not the transport of a chassis that no control uses, which is never opened.
        if (chassis && chassis->getInterface() && chassis->getFlag(HNode::NodeConnect)
            && !isUdpTransport(chassis->getInterface()))
            m_interfaces->addInterface(chassis->getInterface());
    }
    m_interfaces->sendStatus();
}

bool MModel::isUdpTransport(IInterface* transport)
{
    return transport && transport->getInterfaceName().startsWith("UDP", Qt::CaseInsensitive);
}

void MModel::loadControlState()
{
    if (m_currentPanel)
        m_currentPanel->getState();
}

void MModel::setPolling(bool on)
{
    if (on)
        m_pollingTimer.start(250);
    else
        m_pollingTimer.stop();
    setIsPollingEnabled(on);
}

void MModel::setIsPollingEnabled(bool enabled)
{
    m_pollingEnabled = enabled;
    if (m_currentPanel)
        m_currentPanel->setIsPollingEnabled(enabled);
}

void MModel::setPollingEnable(bool enable)
{
    setIsPollingEnabled(enable);
    // A send pushes the next poll a full interval away.
    if (!enable && m_pollingTimer.isActive())
        m_pollingTimer.start();
}

void MModel::clearSubscriptions()
{
    if (m_interfaces)
        m_interfaces->clearSubscriptions();
}

void MModel::doPolling()
{
    if (m_currentPanel)
        m_currentPanel->getState();
    setIsPollingEnabled(true);
}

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

void MModel::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_interfaces || !m_currentPanel)
        return;
    if (state == Qt::ApplicationActive) {
        m_interfaces->attach();
        m_currentPanel->getState();
    } else {
        m_interfaces->release();
    }
}

void MModel::aboutToQuit()
{
    // Never connected: the main window owns and deletes the model.
}

void MModel::onExtraRefreshTimerTimeout() { refreshPanel(); }

bool MModel::getIsScaleMultiply() { return m_canvas ? m_canvas->getMultiplyorDivide() : true; }

// --- layout and scaling --------------------------------------------------------------------------------------

bool MModel::getVerticalScale()
{
    if (!m_userInterface)
        return false;
    float contentHeight = getInterfaceProperty("maxControlHeight").toFloat();
    // The scale refers the view to the design's own height, which is measured once, from the tree as the
    // design built it. A tree once sized is no measure of it: each panel is fitted to the view's height on its
    // own (CComposite::scalePanel), so its bounds are not the design's times the scale, and a height taken
    // back from them by the scale would carry over from the design before (a tree just built was never
    // scaled by it) and drift at every sizing of the same tree.
    if (m_scenes && !(m_designHeight > 0)) {
        const QRectF bounds = m_scenes->getBounds();
        if (bounds.height() > 0)
            m_designHeight = float(bounds.height() + 2 * bounds.top());
    }
    if (m_designHeight > 0)
        contentHeight = m_designHeight;
    if (QObject* view = m_userInterface->getQMLView()) {
        m_viewHeight = view->property("height").toFloat();
        m_viewWidth = view->property("width").toFloat();
    }
    // Nothing to compute from an empty view or empty content.
    if (m_viewHeight <= 0 || contentHeight <= 0)
        return false;
    m_scale = m_viewHeight / contentHeight;
    setInterfaceProperty("viewScale", m_scale);
    return true;
}

bool MModel::sizeControls()
{
    if (!m_root || !m_userInterface)
        return false;
    if (!getVerticalScale())
        return false;
    if (m_delegate) {
        if (m_canvas)
            m_delegate->setAspect(m_canvas->getAspect());
        m_delegate->setScale(m_scale);
    }
    if (m_scenes) {
        const bool multiply = m_canvas ? m_canvas->getMultiplyorDivide() : false;
        float factor = m_viewHeight;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect geometry = screen->geometry();
            if (geometry.width() > 0 && float(geometry.height()) / float(geometry.width()) >= 2.0f)
                factor = m_viewWidth;
        }
        m_scenes->scaleControl(1.0f, factor, multiply);
        setInterfaceProperty("textSize", int(m_scale * 12.0f));
        setInterfaceProperty("pixelScale", m_scale);
    }
    return true;
}

bool MModel::centerControls()
{
    bool centred = m_canvas ? m_canvas->getCentered() : false;
    if (!centred)
        centred = m_currentPanel && m_currentPanel->getTitle().contains("ToneEQ");
    if (!centred || !m_scenes || !m_userInterface || !m_userInterface->getQMLView())
        return false;
    m_scenes->centerHorizontal("Controls", m_userInterface->getQMLView()->property("width").toFloat());
    return true;
}

QPointF MModel::getOffset()
{
    QPointF offset(0, 0);
    if (!m_userInterface)
        return offset;
    QObject* view = m_userInterface->getQMLView();
    const int width = view ? view->property("width").toInt() : 0;
    if (m_scenes) {
        const QRectF bounds = m_scenes->getBounds();
        offset.setX((width - bounds.right() - bounds.left()) / 2.0);
    }
    return offset;
}

void MModel::orientationChanged(float width, float height, QObject* item)
{
    if (!m_canvas || !item)
        return;
    const int orientation = width > height ? 2 : 1;
    if (item->property("orientation").toInt() == orientation)
        return;
    item->setProperty("orientation", orientation);
    if (m_userInterface) {
        m_canvas->setMultiplyorDivide(false);
        m_userInterface->canvasResize();
    }
}
