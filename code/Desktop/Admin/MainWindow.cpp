#include "MainWindow.h"

#include "MModel.h"
#include "UDialogs.h"
#include "UKeyboard.h"
#include "USettings.h"
#include "UUrlOpener.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "WDelegate.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace {

QString& helpFileOverride()
{
    static QString path;
    return path;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui_MainWindow())
{
    m_ui->setupUi(this);
    // Nothing writes to the status bar; hidden, it cannot cover the scene's bottom row.
    m_ui->statusBar->hide();
    loadTranslation();
    createSettings();
    createActions();
    createMenus();
    createToolbars();
    createAppearance();
    createModel();
    shrinkWrapWindow();
    // Every key and every window of the program's passes the keyboard's rules (see "the keyboard" below).
    qApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::keyboardMoved);
    // The keyboard's times are read from the window's first event on: the program's first move carries them.
    UKeyboard::instance();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    teardown();
    delete m_fileMenu;
    delete m_toolsMenu;
    delete m_helpMenu;
    delete m_settings;
    delete m_splitter;
    delete m_ui;
}

void MainWindow::teardown()
{
    // The design's widgets hold QML items of the frame, so the design goes first, then the scene, then the
    // model that the scene's bridge still points to.
    if (m_model) {
        // An open dashboard is a view of the frame's scene over the design's records: it closes first.
        m_model->closeDeviceStatusDashboard();
        resetConnection();
        m_model->closePanel();
    }
    // Widget items released by the design go now, while the bridge their bindings read still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_frame;
    m_frame = nullptr;
    delete m_model;
    m_model = nullptr;
}

void MainWindow::setApplication(QApplication* application)
{
    m_application = application;
    setWindowTitle(QString());
}

void MainWindow::setWindowTitle(const QString& path)
{
    QString title = "Veltrane Remote admin";
    if (m_model)
        title += " - " + MModel::getFileName(path, true);
    QMainWindow::setWindowTitle(title);
}

bool MainWindow::openDesign(const QString& path)
{
    if (!m_model)
        return false;
    resetVC();
    const bool opened = m_model->openPanel(path);
    m_model->selectScene(0);
    // A refused design has closed the one before it: nothing is open, and the title must not say otherwise.
    setWindowTitle(opened ? path : QString());
    return opened;
}

void MainWindow::updateViews()
{
    if (!m_frame)
        return;
    shrinkWrapWindow();
    m_frame->updateView();
}

void MainWindow::resetQMLFocus() { m_canvas.forceUpdate(); }

void MainWindow::cancelModalObjects() { VModeManager::instance()->cancelObject(); }

void MainWindow::resetConnection()
{
    if (m_model && m_model->getOnline())
        m_model->setOnline(false);
    if (m_goOnlineAction)
        m_goOnlineAction->setChecked(false);
}

void MainWindow::resetVC()
{
    resetConnection();
    if (m_model)
        m_model->closePanel();
    if (m_goOnlineAction)
        m_goOnlineAction->setChecked(false);
}

// --- construction ---------------------------------------------------------------------------------------------

void MainWindow::loadTranslation()
{
    // A missing translation leaves the source texts; the translator is installed either way.
    if (!m_translator.load(":/Desktop/Admin/translators/translate_en.qm"))
        qDebug() << "No translation loaded";
    QCoreApplication::installTranslator(&m_translator);
}

void MainWindow::createSettings()
{
    m_settings = new QSettings(USettings::settingsFilePath(), QSettings::NativeFormat);
}

void MainWindow::createActions()
{
    m_openAction = new QAction(QIcon(":/images/OpenRemoteAppFile.png"), tr("&Open Remote app File..."), this);
    connect(m_openAction, SIGNAL(triggered()), this, SLOT(openVC()));

    m_exitAction = new QAction(tr("E&xit"), this);
    connect(m_exitAction, SIGNAL(triggered()), this, SLOT(exit()));

    m_goOnlineAction = new QAction(QIcon(":/images/GoOnline.png"), tr("&Go Online..."), this);
    m_goOnlineAction->setCheckable(true);
    connect(m_goOnlineAction, SIGNAL(triggered()), this, SLOT(toggleConnection()));
    connect(m_goOnlineAction, SIGNAL(toggled(bool)), this, SLOT(connectionToggled(bool)));

    m_sendAction = new QAction(QIcon(":/images/SendToDevice.png"), tr("&Send to Mobile Device..."), this);
    connect(m_sendAction, SIGNAL(triggered()), this, SLOT(sendVC()));

    m_aboutAction = new QAction(tr("&About Veltrane Remote admin..."), this);
    connect(m_aboutAction, SIGNAL(triggered()), this, SLOT(aboutVC()));

    m_helpAction = new QAction(tr("&Help Topics..."), this);
    connect(m_helpAction, SIGNAL(triggered()), this, SLOT(helpTopics()));
}

void MainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->addAction(m_openAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    m_toolsMenu = menuBar()->addMenu(tr("&Tools"));
    m_toolsMenu->addAction(m_goOnlineAction);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_sendAction);

    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    m_helpMenu->addAction(m_helpAction);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_aboutAction);
}

void MainWindow::createToolbars()
{
    auto* toolBar = findChild<QToolBar*>("mainToolBar");
    if (!toolBar)
        return;
    toolBar->addAction(m_openAction);
    toolBar->addSeparator();
    toolBar->addAction(m_goOnlineAction);
    toolBar->addSeparator();
    toolBar->addAction(m_sendAction);
}

void MainWindow::createAppearance()
{
    m_frame = new VQmlFrame(nullptr);
    m_splitter = new QSplitter(m_ui->centralWidget);
    QWidget* container = QWidget::createWindowContainer(m_frame, this);
    if (!container)
        return;
    container->setMinimumSize(200, 200);
    // The panel takes the keyboard on a click from the program, not from Qt (see UKeyboardRules::MainWindow): where
    // the program cannot move it (without X), Qt does.
    if (UKeyboard::connection())
        m_frame->setFlag(Qt::WindowDoesNotAcceptFocus);
    container->setFocusPolicy(Qt::TabFocus);
    m_frame->initialize(true);
    m_frame->loadSetupMenu(tr("About Veltrane Remote...,Project Information...,Network Status..."));
    m_canvas.load(m_frame);
    m_splitter->addWidget(container);
}

void MainWindow::createModel()
{
    m_model = new MModel();
    connect(m_model, SIGNAL(resetQMLFocus()), this, SLOT(resetQMLFocus()));
    connect(m_model, SIGNAL(enableConnection(bool)), m_goOnlineAction, SLOT(setEnabled(bool)));
    connect(m_model, SIGNAL(enableConnection(bool)), m_sendAction, SLOT(setEnabled(bool)));
    m_model->setMainView(this);
    m_model->setCanvas(&m_canvas);
    if (m_frame) {
        m_model->setFrameView(m_frame);
        m_frame->setModel(m_model);
    }
    m_model->initModel();
    m_model->setInterfaceProperty("rightClickEnable", false);
    WDelegate::instance()->setMainWindow(this);
}

void MainWindow::shrinkWrapWindow()
{
    auto* bar = findChild<QMenuBar*>("menuBar");
    auto* toolBar = findChild<QToolBar*>("mainToolBar");
    if (!bar || !toolBar)
        return;
    // The bars have their real heights only once the window's layout has placed them. A window not yet laid out
    // (the fresh one, measured while it is built) still gives them the smaller heights they were made with, and
    // sized from those it would cut off the canvas' bottom row: the window is laid out first.
    if (QLayout* bars = layout())
        bars->activate();
    const QSize size(m_canvas.getWidth() + 2, m_canvas.getHeight() + bar->height() + toolBar->height() + 4);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
}

// --- commands -------------------------------------------------------------------------------------------------

void MainWindow::openVC()
{
    if (m_model && m_settings) {
        cancelModalObjects();
        const QString start = m_settings->value("Path/Panels").toString();
        const QString path = UDialogs::getOpenFileName(this, tr("Open Control Panel File"), start,
                                                       tr("Control Panel Files (*.cpz *.cpf )"));
        if (!path.isEmpty()) {
            openDesign(path);
            // The next dialog starts in this folder, also after a refused file: the user looks there again.
            m_settings->setValue("Path/Panels", path.left(path.lastIndexOf('/') + 1));
        }
    }
}

void MainWindow::exit()
{
    cancelModalObjects();
    resetConnection();
    QCoreApplication::exit(0);
}

void MainWindow::toggleConnection()
{
    bool online = false;
    if (m_model) {
        online = !m_model->getOnline();
        m_model->setOnline(online);
        m_model->loadInterfaces();
        if (online)
            m_model->loadControlState();
    }
    m_goOnlineAction->setChecked(online);
}

void MainWindow::connectionToggled(bool checked)
{
    Q_UNUSED(checked)
    if (m_goOnlineAction && m_model)
        m_goOnlineAction->setChecked(m_model->getOnline());
}

void MainWindow::sendVC()
{
    if (!m_model)
        return;
    cancelModalObjects();
    resetConnection();
    m_model->downLoadPanel();
}

void MainWindow::aboutVC()
{
    if (!m_model)
        return;
    cancelModalObjects();
    UDialogs::about(this, tr("About"), MModel::getVersionString());
}

QString MainWindow::helpFilePath()
{
    if (!helpFileOverride().isEmpty())
        return helpFileOverride();
    return QCoreApplication::applicationDirPath() + "/../Resources/Help/" + "VLRAdmin_Help" + ".pdf";
}

void MainWindow::setHelpFilePath(const QString& path) { helpFileOverride() = path; }

void MainWindow::helpTopics()
{
    cancelModalObjects();
    const QString path = helpFilePath();
    qDebug().noquote() << "Help File Name: " + path;
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A desktop with no program for PDF files opens nothing and says so only in the log: the user is told
    // here, with the file to open by other means.
    if (!QFileInfo(file).isFile()) {
        UDialogs::information(this, tr("Help"), tr("The help file is missing:\n%1").arg(file));
    } else if (!UUrlOpener::open(QUrl::fromLocalFile(file))) {
        UDialogs::information(this, tr("Help"),
                              tr("The help could not be opened: no program was found to show it.\n\n"
                                 "Open this file with a PDF viewer:\n%1")
                                  .arg(file));
    }
}

// --- events ---------------------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    resetConnection();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
    if (!m_splitter)
        return;
    m_splitter->move(0, 2);
    m_splitter->resize(m_canvas.getWidth(), m_canvas.getHeight());
}

// --- the keyboard ---------------------------------------------------------------------------------------------
//
// The panel is the only part of the window that takes keys. These rules (decided by UKeyboardRules::MainWindow, and
// carried out here) keep them there, and none of them can take the keyboard from another program: each acts only on
// a key that reached a window of the program's, or on a window of the program's that held the keyboard as it went.
// - A key typed ahead of a menu that opens goes to the menu.
// - A key that reaches the window itself (after a click on a bar, a menu closed, an entry chosen with the keys) or
//   its menu bar outside the menu bar's own navigation goes on to the panel, and the keyboard with it. Left alone,
//   the menu bar would take it: Escape would be lost, a letter would open a menu.
// - Escape in one of the window's menus closes it and gives the panel the keys.
// - A dialog or message box of the program's that goes while it holds the keyboard hands it to the box that waits
//   below it, or the dialog still open below it, or else to the panel. Without a window manager X gives it to no
//   window, and the user's keys would be lost until a click.

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The user's last click in the window says where its keys go: the panel, or the window itself (a bar).
        if (!event->spontaneous() || (watched != m_frame && watched != windowHandle()))
            break;
        m_keyboardRules.pressed(watched == m_frame);
        if (UKeyboardRules::MainWindow::pressHandsOnToThePanel(
                watched == m_frame, QGuiApplication::focusWindow() == m_frame, keyboardState())) {
            m_keyboardHandedTo = m_frame;
            UKeyboard::handOn(m_frame, true);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // Keys typed ahead of a menu that opens (Alt+F and Return at once) reach the panel's scene, which held the
        // keyboard, until X gives the menu the keyboard as it shows: they are the menu's, as Qt makes those that
        // reach the window itself.
        if (QWidget* popup = QApplication::activePopupWidget(); popup && watched == m_frame) {
            QCoreApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, event);
            return true;
        }
        if (watched == windowHandle() && keyIsThePanels(key)) {
            passToThePanel(key);
            return true;
        }
        // Escape in one of the window's menus would leave the menu bar navigating, its title highlighted in a way
        // this style does not draw: the user would see nothing, and the next Escape would be lost to the bar. The
        // menu closes, and the panel has the keys.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && event->type() == QEvent::KeyPress && key.key() == Qt::Key_Escape
            && menuBar()->actions().contains(menu->menuAction())) {
            menu->hide();
            handKeyboardTo(m_frame);
            return true;
        }
        break;
    }
    case QEvent::Hide:
        if (auto* window = qobject_cast<QWindow*>(watched))
            keyboardWentWith(window);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::keyIsThePanels(const QKeyEvent& key) const
{
    return UKeyboardRules::MainWindow::keyIsThePanels(UKeyboardRules::isModifierAlone(key.key()), keyboardState());
}

UKeyboardRules::Window MainWindow::keyboardState() const
{
    UKeyboardRules::Window state;
    state.hasPanel = m_frame;
    state.panelShown = m_frame && m_frame->isVisible();
    state.popupOpen = QApplication::activePopupWidget();
    // The menu bar navigated with the keys (from Alt alone) keeps them; outside that it takes no key of the user's.
    state.menuBarNavigates = QApplication::focusWidget() == menuBar() && menuBar()->activeAction();
    state.dialogOpen = QGuiApplication::modalWindow();
    state.boxWaits = UDialogs::waitingBox();
    state.onX = UKeyboard::connection();
    return state;
}

void MainWindow::passToThePanel(const QKeyEvent& key)
{
    // A scene without the keyboard has no item to give a key to: the key waits until the scene holds it.
    m_keysForThePanel.emplace_back(key.clone());
    if (QGuiApplication::focusWindow() == m_frame)
        keyboardMoved(m_frame);
    else
        handKeyboardTo(m_frame);
}

void MainWindow::handKeyboardTo(QWindow* window)
{
    if (!window)
        return;
    m_keyboardHandedTo = window;
    UKeyboard::handOn(window);
}

void MainWindow::keyboardWentWith(QWindow* gone)
{
    // One the keyboard was just handed to may go before the platform says it arrived.
    const bool held = gone == QGuiApplication::focusWindow() || gone == m_keyboardHandedTo;
    switch (UKeyboardRules::MainWindow::went(held, keyboardState(), &UKeyboard::holder)) {
    case UKeyboardRules::LeavesTo::TheBox:
        handKeyboardTo(UDialogs::waitingBox()->windowHandle());
        break;
    case UKeyboardRules::LeavesTo::TheDialog:
        handKeyboardTo(QGuiApplication::modalWindow());
        break;
    case UKeyboardRules::LeavesTo::ThePanel:
        handKeyboardTo(m_frame);
        break;
    case UKeyboardRules::LeavesTo::WhereItIs:
        break;
    }
}

void MainWindow::keyboardMoved(QWindow* holder)
{
    m_keyboardHandedTo = nullptr;
    // A window manager that gives the window itself the keyboard after the user clicked the panel (a loaded one answers
    // the window's mapping, or the click, only then, with no time of the user's, and X lets that overtake the panel's
    // own request) hands it past the panel the user chose: it goes on there. Not while a dialog, a box or a menu of the
    // program's takes the keys. On X only, where a click reaches the window before the keyboard its window manager
    // gives for it; elsewhere no window manager stands between the click and the panel.
    if (holder && holder == windowHandle()
        && m_keyboardRules.arrivalGoesToThePanel(keyboardState(), !m_keysForThePanel.empty())) {
        handKeyboardTo(m_frame);
        return;
    }
    // The keys that waited go to the panel once it holds the keyboard. Had the keyboard gone anywhere else first, they
    // were the user's last keys for this program.
    const auto keys = std::exchange(m_keysForThePanel, {});
    if (holder != m_frame)
        return;
    for (const auto& key : keys)
        QCoreApplication::sendEvent(m_frame, key.get());
}
