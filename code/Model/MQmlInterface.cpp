/*
 * Passes calls from the QML scene on to the model and publishes menu data to QML as context
 * properties. Calls that need the model do nothing, or return false, an empty string or a static
 * HChassis answer, while no model is set. setContext() has to come before setModel(), which hands
 * the stored context on, and before the menu loaders, which give up without one. Resizing and
 * quitting go through single-shot timers, so that they run from the event loop and not inside the
 * call that asked for them.
 */
#include "MQmlInterface.h"

#include "CComposite.h"
#include "CParameter.h"
#include "HChassis.h"
#include "HRoot.h"
#include "WDropSite.h"
#include "MModel.h"
#include "MProject.h"
#include "MeterGaugeLocalization.h"
#include "USettings.h"
#include "VModeManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlContext>
#include <QSettings>

MQmlInterface::MQmlInterface(QObject* parent)
    : QObject(parent)
    , m_gauge(new MeterGaugeLocalization())
{
    // With a zero interval the timer fires once, as soon as the event loop gets back to it. It is
    // connected here, once, so that restarting it never adds a second connection.
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(0);
    connect(&m_resizeTimer, SIGNAL(timeout()), this, SLOT(onResizeTimerTimeout()));
}

MQmlInterface::~MQmlInterface() { delete m_gauge; }

void MQmlInterface::setContext(QQmlContext* context)
{
    // Stored before the menu is loaded, because loadSceneMenu() returns early while m_context is
    // null.
    m_context = context;
    // Publishes the dialog and gauge objects and an empty scene menu from the start.
    loadSceneMenu(nullptr);
}

// A null model is ignored, so a model that was set can be replaced but not taken away. The model
// gets this object as its interface first and the context second.
void MQmlInterface::setModel(MModel* model)
{
    if (!model)
        return;
    m_model = model;
    m_model->setUserInterface(this);
    m_model->setContext(m_context);
}

void MQmlInterface::loadSceneMenu(CComposite* scenes)
{
    if (!m_context) {
        qDebug() << "Context not set when loading scene menu.";
        return;
    }
    QStringList titles;
    for (int i = 0; scenes && i < scenes->getCount(); ++i) {
        // A missing control is skipped without a gap, so a position in the list can differ from
        // the scene's index: if scene 1 of three is null, the title of scene 2 stands at position
        // 1.
        if (CControl* scene = scenes->getControl(i))
            titles.append(scene->getTitle());
    }
    m_context->setContextProperty("MeterGaugeLocalValue", m_gauge);
    m_context->setContextProperty("sceneMenuData", QVariant::fromValue(titles));
    // The dialog is a member published by its address, so QML may use it only while this object
    // lives.
    m_context->setContextProperty("MsgBoxController", &m_messageDialog);
}

void MQmlInterface::loadSetupMenu(const QString& text)
{
    if (!m_context)
        return;
    // Cut at each "," from the left; an empty piece between two commas is kept, a trailing comma adds none.
    QStringList items;
    QString rest = text;
    // For "a,,b," the passes add "a", then "" for the comma at position 0, then "b"; the rest is
    // then empty and the loop ends. An empty text publishes an empty list.
    while (!rest.isEmpty()) {
        const int comma = rest.indexOf(',');
        if (comma < 0) {
            items.append(rest);
            break;
        }
        items.append(rest.left(comma));
        rest = rest.mid(comma + 1);
    }
    m_context->setContextProperty("setupMenuData", QVariant::fromValue(items));
}

// Shows the text by emitting the model's own signal. The result is true even when there is no
// model to emit it.
bool MQmlInterface::statusbar(const QString& text)
{
    if (m_model)
        emit m_model->displayMessage(text);
    return true;
}

void MQmlInterface::exitApplication()
{
    // Quit from the event loop a moment later, so the QML call that asked for it returns first.
    m_exitTimer.setInterval(10);
    m_exitTimer.setSingleShot(true);
    // The connection is made on each call, and UniqueConnection keeps a repeated exit request from
    // connecting the slot twice; such a request only starts the 10 ms again.
    connect(&m_exitTimer, SIGNAL(timeout()), this, SLOT(onExitTimerTimeout()), Qt::UniqueConnection);
    m_exitTimer.start();
}

// An empty string stands for no model, no project and a project without a PIN alike.
QString MQmlInterface::getExitPIN()
{
    const MProject* project = m_model ? m_model->getProject() : nullptr;
    return project ? project->getExitPIN() : QString();
}

void MQmlInterface::setObject(const QString& name, QObject* pObject)
{
    // Only the view is kept here; the canvas and the modal object go to VModeManager. Other names
    // are ignored.
    if (name == QLatin1String("QmlView"))
        m_qmlView = pObject;
    if (name == QLatin1String("QmlCanvas"))
        VModeManager::instance()->setQMLCanvas(pObject);
    if (name == QLatin1String("ModalObject"))
        VModeManager::instance()->setObject(pObject);
}

void MQmlInterface::canvasResize()
{
    if (!m_model)
        return;
    // The view reports width and height one at a time, and several times while the window fits itself to
    // the canvas; sizing a large design takes long, so all changes of one event-loop turn are sized once.
    if (!m_resizeTimer.isActive())
        m_resizeTimer.start();
}

// The single-shot timer is already inactive when this runs, so a resize reported while the
// controls are being sized starts another pass instead of being lost.
void MQmlInterface::onResizeTimerTimeout()
{
    if (!m_model)
        return;
    m_model->sizeControls();
    m_model->centerControls();
}

bool MQmlInterface::shouldDisplayDeviceStatusDashboardIcon()
{
    return m_model ? m_model->shouldDisplayDeviceStatusDashboard() : false;
}

void MQmlInterface::onDeviceStatusDashboardOpen()
{
    // Passes the translated title, not a fixed key, to the same systemSettings() that
    // postCommand() reaches with "system".
    if (m_model)
        m_model->systemSettings(tr("Device Status"));
}

QString MQmlInterface::getVersionText() { return MModel::getVersionString(); }

QString MQmlInterface::getFileVersionString() { return m_model ? m_model->getFileVersionString() : QString(); }

QString MQmlInterface::getProjectInfoString() { return m_model ? m_model->getProjectInfoString() : QString(); }

QString MQmlInterface::getNetworkStatusString() { return m_model ? m_model->getNetworkStatusString() : QString(); }

QString MQmlInterface::getMobileIPAddressString()
{
    return m_model ? m_model->getMobileIPAddressString() : QString();
}

QString MQmlInterface::getReceivePanelString() { return tr("Receive Control Panel..."); }

void MQmlInterface::saveFullScreenState(bool isFullscreen)
{
    USettings::fullScreenStore()->setValue("isFullscreen", isFullscreen);
}

// With nothing stored yet the answer is true, so a first start counts as full screen.
bool MQmlInterface::loadFullScreenState() { return USettings::fullScreenStore()->value("isFullscreen", true).toBool(); }

QString MQmlInterface::getKvexPcIp()
{
    auto store = USettings::proxyStore();
    // The address counts only while its flag is set; a stored address without the flag reads as
    // none.
    return store->value("isKvexIpSet", false).toBool() ? store->value("kvexIp").toString() : QString();
}

void MQmlInterface::setKvexPcIp(const QString& ipValue)
{
    auto store = USettings::proxyStore();
    store->setValue("kvexIp", ipValue);
    store->setValue("isKvexIpSet", true);
}

void MQmlInterface::clearKvexPcIp()
{
    if (m_model)
        m_model->clearProxySettings();
    else
        HChassis::clearProxySettings();
}

// Works without a model too: the static HChassis function is then asked with a null argument.
QString MQmlInterface::getProxyInfoMsg() { return m_model ? m_model->getProxyInfo() : HChassis::proxyInfo(nullptr); }

QString MQmlInterface::getProxyType() { return m_model ? m_model->getProxyType() : HChassis::proxyType(nullptr); }

// Commands are matched exactly, including case. False can mean no model, an unknown command or a
// command the model itself answered with false.
bool MQmlInterface::postCommand(const QString& command, const QString& text)
{
    if (!m_model)
        return false;
    if (command == QLatin1String("event"))
        return m_model->doEvent(text);
    if (command == QLatin1String("scene"))
        return m_model->selectScene(text);
    if (command == QLatin1String("statusbar"))
        return statusbar(text);
    if (command == QLatin1String("system"))
        return m_model->systemSettings(text);
    return false;
}

bool MQmlInterface::dragEvent(const QString& text, const QString& data, WWidget* pDropSite)
{
    // The data names a device node by its decimal node id.
    const int id = data.toInt();
    // toInt() gives 0 for text that is not a number, so "abc" is turned away just like "0", while
    // "17" goes on to look up node 17.
    if (id == 0 || !m_model || !m_model->getRoot())
        return false;
    HNode* node = m_model->getRoot()->findNode(id);
    CParameter* parameter = node ? node->findParameter(text) : nullptr;
    auto* dropSite = qobject_cast<WDropSite*>(pDropSite);
    // The drop is accepted only if the node has a parameter named by text and its type equals the
    // site's control type; a target that is no WDropSite fails the cast and is refused.
    return parameter && dropSite && parameter->getType() == dropSite->getControlType();
}

void MQmlInterface::dropSite(const QString& text, const QString& data, WWidget* pDropSite)
{
    Q_UNUSED(text)
    Q_UNUSED(data)
    Q_UNUSED(pDropSite)
}

void MQmlInterface::dropPanel(const QString& text, const QString& data)
{
    Q_UNUSED(text)
    Q_UNUSED(data)
}

void MQmlInterface::panelSetup()
{
    if (m_model)
        m_model->panelSetup();
}

void MQmlInterface::headerText()
{
    if (m_model)
        m_model->headerText();
}

void MQmlInterface::onExitTimerTimeout() { QCoreApplication::quit(); }

void MQmlInterface::onReceiveModeDialogClosed() { emit receiveDialogCanceled(); }
