/*
 * Sets up a Qt Quick window for the panels: initialize() registers the types, restricts the engine
 * to local resources, then creates the bridge object and publishes it with the gauge measures and
 * the message dialog as context properties. setModel() passes the model on to the bridge only when
 * the bridge already exists, so initialize() has to come first for the bridge to get it.
 * loadModel() in turn needs a model that was set before. The frame frees the bridge, its component
 * and the gauge itself.
 */
#include "VQmlFrame.h"

#include "MModel.h"
#include "MQmlInterface.h"
#include "MeterGaugeLocalization.h"
#include "VLocalResources.h"
#include "WActiveCombo.h"
#include "WButton.h"
#include "WCmdButton.h"
#include "WComboSelection.h"
#include "WDialer.h"
#include "WDropList.h"
#include "WDropSite.h"
#include "WFrame.h"
#include "WImage.h"
#include "WLabel.h"
#include "WLevelButtons.h"
#include "WMeter.h"
#include "WMeterImage.h"
#include "WPanelLink.h"
#include "WRegion.h"
#include "WRoomSelection.h"
#include "WSlider.h"
#include "WTextEdit.h"
#include "WTextLink.h"
#include "WWidget.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QResizeEvent>
#include <QScreen>

namespace {
// Each class is registered in a module named after it in lower case, version 1.0.
template <typename T> void registerType(const char* className)
{
    // "WButton" becomes module "wbutton", so QML reaches the type with "import wbutton 1.0".
    const QByteArray module = QByteArray(className).toLower();
    // The module name must outlive the registration.
    static QList<QByteArray> modules;
    // Growing the list may move the QByteArray objects but not their character data, so pointers
    // given to earlier registrations stay valid.
    modules.append(module);
    qmlRegisterType<T>(modules.last().constData(), 1, 0, className);
}
} // namespace

VQmlFrame::VQmlFrame(QWindow* parent)
    : QQuickView(parent)
    , m_parentWindow(parent)
    , m_gauge(new MeterGaugeLocalization())
{
}

VQmlFrame::~VQmlFrame()
{
    // The scene's bindings read the bridge, so the scene goes first; the frame made the bridge and frees it.
    setSource(QUrl());
    // The bridge was given C++ ownership in loadQmlInterface(), so the engine will not collect it
    // and it has to be deleted here.
    delete m_interface;
    m_interface = nullptr;
    delete m_component;
    delete m_gauge;
}

void VQmlFrame::registerTypes()
{
    // The flag is shared by all frames, so a second window does not register the types again.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerType<MQmlInterface>("MQmlInterface");
    registerType<WWidget>("WWidget");
    registerType<WButton>("WButton");
    registerType<WCmdButton>("WCmdButton");
    registerType<WDialer>("WDialer");
    registerType<WDropList>("WDropList");
    registerType<WDropSite>("WDropSite");
    registerType<WFrame>("WFrame");
    registerType<WImage>("WImage");
    registerType<WLabel>("WLabel");
    registerType<WPanelLink>("WPanelLink");
    registerType<WRegion>("WRegion");
    registerType<WSlider>("WSlider");
    registerType<WTextEdit>("WTextEdit");
    registerType<WTextLink>("WTextLink");
    registerType<WActiveCombo>("WActiveCombo");
    registerType<WComboSelection>("WComboSelection");
    registerType<WRoomSelection>("WRoomSelection");
    registerType<WLevelButtons>("WLevelButtons");
    registerType<WMeter>("WMeter");
    registerType<WMeterImage>("WMeterImage");
}

void VQmlFrame::initialize(bool loadModelNow)
{
    if (!engine())
        return;
    registerTypes();
    // The interceptor and network factory go in before the first QML is loaded, so that
    // QmlInterface.qml and whatever it pulls in already pass through them.
    VLocalResources::install(engine());
    loadQmlInterface(engine());
    if (loadModelNow)
        loadModel();
}

void VQmlFrame::loadQmlInterface(QQmlEngine* qmlEngine)
{
    if (!qmlEngine)
        return;
    delete m_component;
    m_component = new QQmlComponent(qmlEngine, QUrl("qrc:/qml/QmlInterface.qml"));
    dumpErrors(m_component);
    // create() gives null for a component with errors, and the cast gives null for a root object
    // of another type. m_interface is then null, "intrf" is published as null, and the methods
    // that use the bridge skip it.
    m_interface = qobject_cast<MQmlInterface*>(m_component->create());
    if (m_interface)
        QQmlEngine::setObjectOwnership(m_interface, QQmlEngine::CppOwnership);

    QQmlContext* root = qmlEngine->rootContext();
    root->setContextProperty("intrf", m_interface);
    root->setContextProperty("MeterGaugeLocalValue", m_gauge);
    root->setContextProperty("MsgBoxController", &m_messageDialog);
    if (m_interface)
        m_interface->setContext(root);
}

void VQmlFrame::dumpErrors(QQmlComponent* component)
{
    if (!component || !component->isError())
        return;
    const QList<QQmlError> errors = component->errors();
    for (int i = 0; i < errors.size(); ++i)
        qDebug() << i << errors.at(i);
    qDebug() << "------------------------";
}

void VQmlFrame::loadModel()
{
    if (m_model)
        m_model->initModel();
}

void VQmlFrame::setModel(MModel* model)
{
    m_model = model;
    if (m_interface) {
        // Without a bridge the model is still remembered in m_model for loadModel(), but it is not
        // handed over later when a bridge is created.
        m_interface->setModel(model);
        m_interface->setFrameView(this);
    }
}

void VQmlFrame::loadSetupMenu(const QString& text)
{
    if (m_interface)
        m_interface->loadSetupMenu(text);
}

float VQmlFrame::getScreenResolution() const
{
    // A set resolution wins over the screen; 0, the initial value, falls through to the screen's
    // own figure.
    if (s_screenResolution > 0)
        return s_screenResolution;
    QScreen* s = screen();
    return s ? float(s->physicalDotsPerInch()) : 72.0f;
}

void VQmlFrame::resizeEvent(QResizeEvent* event)
{
    // The root item follows the window only through these two properties.
    if (QQuickItem* root = rootObject()) {
        // The new size comes from the event, so the root item is given exactly the size being
        // reported.
        root->setProperty("width", event->size().width());
        root->setProperty("height", event->size().height());
    }
    // The window itself still learns its new size (content item and renderer); only the view's sizing of
    // the root item is left out.
    QQuickWindow::resizeEvent(event);
}
