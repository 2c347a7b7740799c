// The keyboard on an X server, as the user has it there, without a window manager and with one (openbox, fluxbox, icewm
// or xfwm4, started on the test's screen by the rows that need it, with only what the test writes in a home of its own):
// the program's real window, the user's keys and clicks sent through the server's test extension (xdotool), and
// another program's window beside it. Each row starts on a screen that holds only the test's windows, fails with the
// name and class of any other that shows, and leaves no process of the test's behind.
// - An entry of the window's menus chosen with the keys alone (Alt and the menu's letter, Down, Return), with and
//   without the setup menu, the dashboard or KVEX Proxy showing, leaves the next key to the panel: Escape closes
//   what shows. So does a key typed at the window itself, and keys typed ahead of a menu that opens go to the menu.
// - The Open dialog's own box for a file that is not there gives the keys back to the dialog as it closes.
// - A box the program shows by itself while the other program has the keyboard (the question for a design that
//   arrived, the box for a receive that failed, a second box while one waits) leaves the keyboard there, as does
//   the receive box that closes then; the box takes the keys when the user comes back to the program, and once the
//   boxes are answered they are the panel's, also when the window manager reads the answer late. A box that was
//   decided on while the user was at the program, and maps once the user has gone, leaves the keyboard there too.
// - A box that took the keys while the user was at the program, answered once the user came back to it from another
//   program, leaves the keys to the panel.
// - A pager's or task bar's switch to another program (through the window manager) gives that program the keyboard,
//   after a key, a menu or a dialog at the program; a click on the panel while the other program has the keyboard
//   gives it to the panel.
// - A row whose road a loaded desktop may not let happen (the user leaves before the box maps, and the window manager
//   switches late) sees whether it happened, and takes it again when it did not (takenUntilItHappens()).
// The keys are typed with the pointer on the bare screen, where X would give no window of the program's a key that
// the program itself does not take the keyboard for. Runs on the xcb platform, on a screen of its own
// (scripts/on-virtual-screen.sh).
#include "TestSupport.h"

#include "DesignWindow.h"
#include "DesignWriter.h"
#include "MModel.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "TextItem.h"
#include "TransferListener.h"
#include "UDialogs.h"
#include "UKeyboard.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "Vra60Simulator.h"
#include "WidgetHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QQuickItem>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace DesignWriter;

namespace {

constexpr int Patience = 20000;

// Where the pointer rests while keys are typed: the bare screen, beside every window.
const QPoint BareScreen(1250, 1000);

// Runs xdotool, the user's hands; why it failed, or "".
QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    const QString command = QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' '));
    if (!tool.waitForFinished(Patience)) {
        tool.kill();
        tool.waitForFinished(Patience);
        return command + QStringLiteral(" did not end: ") + tool.errorString();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return command + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll());
    return QString();
}

QString keys(const QStringList& names)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + names);
}

QString movePointer(QPoint global);

QString click(QPoint global)
{
    const QString moved = movePointer(global);
    return moved.isEmpty() ? xdotool({QStringLiteral("click"), QStringLiteral("1")}) : moved;
}

QString parkPointer() { return movePointer(BareScreen); }

// Keys the user typed at window before the program read any of them, delivered as the program reads them: each pressed
// and released, with Alt around it when it is held, and none of the program's other events read in between
// (QTest::keyClick reads them after every press and release, so that keys meant to reach the program at once would
// straddle what the program did meanwhile).
void typedAtOnce(QWindow* window, const QList<QKeyCombination>& typed)
{
    const QPointer<QWindow> alive(window);
    for (const QKeyCombination combination : typed) {
        const Qt::Key key = combination.key();
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        const char ascii = QTest::keyToAscii(key);
        const QString text = ascii ? QString(QChar::fromLatin1(ascii)) : QString();
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        if (alive && alt)
            qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (alive)
                qt_handleKeyEvent(window, type, key, modifiers, text);
        }
        if (alive && alt)
            qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    }
}

// The user types text wherever the keyboard is.
QString typeText(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// The keys of names, typed with the pointer on the bare screen first.
QString keysWithThePointerParked(const QStringList& names)
{
    const QString parked = parkPointer();
    return parked.isEmpty() ? keys(names) : parked;
}

// The visible message box whose text contains part; null when none shows.
QMessageBox* shownBox(const QString& part)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text().contains(part))
            return box;
    }
    return nullptr;
}

// The menu that shows with an entry highlighted, as Alt and a menu's letter open it; null while none does.
QMenu* highlightedMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->activeAction() ? menu : nullptr;
}

// The dialog or box in front, which takes the user's input: a box the program shows on X waits for the user (and takes
// the keyboard as it maps when the user is at the program) without being modal; a dialog is modal.
QWidget* frontDialog()
{
    QWidget* box = UDialogs::waitingBox();
    return box ? box : QApplication::activeModalWidget();
}

bool holdsTheKeyboard(QWidget* widget)
{
    return widget && widget->windowHandle() && QGuiApplication::focusWindow() == widget->windowHandle();
}

// --- the X server, as a window manager and the program's windows see it ---------------------------------------

xcb_connection_t* x11() { return UKeyboard::connection(); }

xcb_atom_t atom(const char* name) { return UKeyboard::atom(name); }

xcb_window_t rootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root; }

// Whether the X server answers the test (through connection) within half a second: not while another client holds
// it grabbed.
bool serverAnswers(xcb_connection_t* connection = x11())
{
    const unsigned int request = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
    QElapsedTimer clock;
    clock.start();
    do {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, request, &reply, &error)) {
            std::free(reply);
            std::free(error);
            return true;
        }
        QThread::msleep(5);
    } while (clock.elapsed() < 500);
    xcb_discard_reply(connection, request);
    return false;
}

// Stops process (a window manager) from reading anything until it is sent SIGCONT, as a loaded machine runs it late;
// whether it stopped. Stopped, it must not hold the X server to itself (a window manager grabs the server for a moment
// as it takes a window on, or changes its state): every other client, xdotool's keys and the program included, would
// wait for it. So it goes on for a moment and is stopped again until the server answers without it, three times
// apart: a grab it asked for just before it stopped may still wait in the server's queue at the first answer. Waits
// with the thread's sleep alone: it may run beside the program's thread, which is busy.
bool pauseProcess(pid_t process, xcb_connection_t* connection)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        ::kill(process, SIGSTOP);
        int answered = 0;
        while (answered < 3 && serverAnswers(connection)) {
            ++answered;
            QThread::msleep(10);
        }
        if (answered == 3)
            return true;
        ::kill(process, SIGCONT);
        QThread::msleep(20);
    }
    return false;
}

// Where the X server has the pointer, on the screen; (-1, -1) when it does not say.
QPoint pointerPosition()
{
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(x11(), xcb_query_pointer(x11(), rootWindow()), nullptr);
    const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

// Why the pointer may not come where it was sent, for a failure's message: another client holds the X server, or the
// pointer, to itself.
QString whyThePointerIsHeld()
{
    if (!serverAnswers())
        return QStringLiteral("another client holds the X server");
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        x11(), xcb_grab_pointer(x11(), false, rootWindow(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool grabbed = grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_pointer(x11(), XCB_CURRENT_TIME);
    xcb_flush(x11());
    std::free(grab);
    return grabbed ? QStringLiteral("another client holds the pointer") : QStringLiteral("nothing holds the pointer");
}

// Moves the pointer to global, as the user does, and waits until the X server has it there (at most Patience); why
// it did not come, or "". Not with xdotool's --sync, which waits until the pointer has left where it was, 500 times
// 30 ms: where the pointer already was at the point, that wait ran its whole course in vain, and on a loaded machine
// past the test's patience with xdotool. The program reads none of its events meanwhile, as while xdotool ran.
QString movePointer(QPoint global)
{
    const QRect screen(QPoint(0, 0), QSize(xcb_setup_roots_iterator(xcb_get_setup(x11())).data->width_in_pixels,
                                           xcb_setup_roots_iterator(xcb_get_setup(x11())).data->height_in_pixels));
    if (!screen.contains(global))
        return QStringLiteral("the pointer cannot reach (%1, %2), off the screen").arg(global.x()).arg(global.y());
    if (pointerPosition() == global)
        return QString();
    const QString moved = xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                                   QString::number(global.y())});
    if (!moved.isEmpty())
        return moved;
    QElapsedTimer clock;
    clock.start();
    QPoint at;
    while ((at = pointerPosition()) != global && clock.elapsed() < Patience)
        QThread::msleep(10);
    if (at == global)
        return QString();
    return QStringLiteral("the pointer did not reach (%1, %2) within %3 ms, it is at (%4, %5): %6")
        .arg(global.x())
        .arg(global.y())
        .arg(Patience)
        .arg(at.x())
        .arg(at.y())
        .arg(whyThePointerIsHeld());
}

// The point x, y of window (by xdotool's number) on the screen.
QPoint onScreen(const QString& window, int x, int y)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        x11(), xcb_translate_coordinates(x11(), xcb_window_t(window.toUInt()), rootWindow(), int16_t(x), int16_t(y)),
        nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

// Whether the X server has the keyboard at widget's window: where the user's keys go.
bool xHoldsTheKeyboard(QWidget* widget)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x11(), xcb_get_input_focus(x11()), nullptr);
    const bool here = widget && reply && reply->focus == xcb_window_t(widget->winId());
    std::free(reply);
    return here;
}

// The 32-bit values of the property name of window; none when it has none (or the window is gone).
QList<quint32> windowProperty(xcb_window_t window, const char* name)
{
    xcb_connection_t* connection = x11();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    QList<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The text of the property name of window ("" when it has none); a list of texts (WM_CLASS's) joined by '/'.
QString textProperty(xcb_window_t window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x11(), xcb_get_property(x11(), false, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray text;
    if (reply && reply->format == 8)
        text = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    std::free(reply);
    while (text.endsWith('\0'))
        text.chop(1);
    return QString::fromUtf8(text.replace('\0', '/'));
}

// The X client that made window: the part of a window's number that the server gives each client.
quint32 clientOf(xcb_window_t window) { return window & ~xcb_get_setup(x11())->resource_id_mask; }

// The X clients besides the test's own whose windows are the test's: the other program's and the window manager's
// of the row, while they run.
QList<quint32>& testClients()
{
    static QList<quint32> clients;
    return clients;
}

// A window for a failure's message: its name and class, and its number.
QString describeWindow(xcb_window_t window)
{
    QString name = textProperty(window, "_NET_WM_NAME");
    if (name.isEmpty())
        name = textProperty(window, "WM_NAME");
    const QString windowClass = textProperty(window, "WM_CLASS");
    return QStringLiteral("\"%1\" (class %2, window 0x%3)")
        .arg(name, windowClass.isEmpty() ? QStringLiteral("none") : windowClass)
        .arg(window, 0, 16);
}

// The windows that show on the screen which the test did not make (its own, the other program's, the window manager's
// frames and windows), each described: none on a screen of the test's own. They are the screen's top windows and the
// window manager's clients, which it keeps inside frames of its own.
QStringList strangers()
{
    QList<xcb_window_t> windows;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x11(), xcb_query_tree(x11(), rootWindow()), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    for (const quint32 client : windowProperty(rootWindow(), "_NET_CLIENT_LIST")) {
        if (!windows.contains(client))
            windows << client;
    }
    const quint32 own = xcb_get_setup(x11())->resource_id_base;
    QStringList found;
    for (const xcb_window_t window : windows) {
        const quint32 client = clientOf(window);
        if (client == own || testClients().contains(client))
            continue;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x11(), xcb_get_window_attributes(x11(), window), nullptr);
        const bool shows = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (shows)
            found << describeWindow(window);
    }
    return found;
}

// Why the screen is not the test's own, for a failure's message: the windows on it that the test did not make; ""
// when there are none.
QString strangersFault()
{
    const QStringList found = strangers();
    if (found.isEmpty())
        return QString();
    return QStringLiteral("a window the test did not make shows: ") + found.join(QStringLiteral(", "));
}

// Sends window a window manager's message of one of ICCCM's protocols (WM_PROTOCOLS): protocol, for the user's event
// at time.
void sendProtocol(xcb_window_t window, const char* protocol, quint32 time)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom(protocol);
    message.data.data32[1] = time;
    xcb_send_event(x11(), false, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(x11());
}

// Asks window to close, as a window manager does when the user presses the close button of its frame.
void closeAsTheWindowManagerDoes(QWindow* window)
{
    sendProtocol(xcb_window_t(window->winId()), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
}

// The window managers the boxes' rows run under, each as the user's desktop starts it.
const QStringList& windowManagers()
{
    static const QStringList names{QStringLiteral("openbox"), QStringLiteral("fluxbox"), QStringLiteral("icewm"),
                                   QStringLiteral("xfwm4")};
    return names;
}

// A row's "manager" column: a row for each of windowManagers(), and, with none, one without a window manager first.
void managerRows(bool none)
{
    QTest::addColumn<QString>("manager");
    if (none)
        QTest::newRow("no window manager") << QString();
    for (const QString& manager : windowManagers())
        QTest::newRow(qPrintable(manager)) << manager;
}

// The "manager" and "comeBack" columns: a row for each of windowManagers() and each of the roads back to the program
// (those of comeBackBy()).
void managerAndRoadRows(const QStringList& roads)
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("comeBack");
    for (const QString& manager : windowManagers()) {
        for (const QString& road : roads)
            QTest::addRow("%s, %s", qPrintable(manager), qPrintable(road)) << manager << road;
    }
}

// Whether the window manager marks window as asking for the user's attention.
bool marked(QWidget* window)
{
    return window && windowProperty(xcb_window_t(window->winId()), "_NET_WM_STATE")
                         .contains(atom("_NET_WM_STATE_DEMANDS_ATTENTION"));
}

// Which of box and the main window the window manager has not marked as asking for the user's attention, for a
// failure's message; "" when it marked both.
QString unmarked(QWidget* box, QWidget* main)
{
    QStringList missing;
    if (!marked(box))
        missing << QStringLiteral("the box");
    if (!marked(main))
        missing << QStringLiteral("the main window");
    return missing.isEmpty() ? QString() : missing.join(QStringLiteral(" and ")) + QStringLiteral(" not marked");
}

// Whether window tells a window manager not to give it the keyboard as it maps: its hints say it takes no input (which
// every window manager keeps to), and its user time is 0 (which some read as a wish), on the window itself or on the
// window it names for its user time.
bool asksToBeLeftUnfocused(QWidget* window)
{
    auto id = xcb_window_t(window->winId());
    // ICCCM's WM_HINTS: flags, then input; the input hint is flag 1.
    const QList<quint32> hints = windowProperty(id, "WM_HINTS");
    if (hints.size() < 2 || !(hints[0] & 1) || hints[1] != 0)
        return false;
    const QList<quint32> timeWindow = windowProperty(id, "_NET_WM_USER_TIME_WINDOW");
    if (!timeWindow.isEmpty())
        id = timeWindow.first();
    return windowProperty(id, "_NET_WM_USER_TIME") == QList<quint32>{0};
}

// Whether window tells a window manager to give it no task-bar entry of its own.
bool leftOutOfTheTaskBar(QWidget* window)
{
    return windowProperty(xcb_window_t(window->winId()), "_NET_WM_STATE").contains(atom("_NET_WM_STATE_SKIP_TASKBAR"));
}

// What is wrong with box, which waits for the user while another program has the keyboard; "" when nothing is.
QString waitingBoxFault(QWidget* box)
{
    if (!box->isVisible() || holdsTheKeyboard(box))
        return QStringLiteral("the box took the keyboard, or a key answered it");
    if (!asksToBeLeftUnfocused(box))
        return QStringLiteral("the box does not tell a window manager to leave the keyboard alone");
    if (!leftOutOfTheTaskBar(box))
        return QStringLiteral("the box asks for a task-bar entry of its own");
    return QString();
}

// Asks the window manager to give window the keyboard, as a task bar or a pager does when the user clicks the window's
// entry (a request from a pager or task bar): with the time of the click, or with none (0), as xdotool's
// windowactivate, wmctrl -a and many docks send it.
void activateAsTheTaskBarDoes(xcb_window_t window, quint32 time = XCB_CURRENT_TIME)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = time;
    xcb_send_event(x11(), false, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x11());
}

void activateAsTheTaskBarDoes(QWindow* window) { activateAsTheTaskBarDoes(xcb_window_t(window->winId())); }

// The X server's time of now, as a task bar learns it from the click on its entry: the time of a change the test
// makes to a window of its own, through a connection of its own; 0 when the server did not tell it within Patience.
quint32 serverTimeNow()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const QByteArray now("now");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(now.size()), now.constData());
    xcb_flush(connection);
    QElapsedTimer clock;
    clock.start();
    quint32 time = 0;
    while (!time && clock.elapsed() < Patience && !xcb_connection_has_error(connection)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            QThread::msleep(5);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
        std::free(event);
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    return time;
}

// Runs xdotool; what it printed, or "" when it failed.
QString xdotoolOutput(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(Patience)) {
        tool.kill();
        tool.waitForFinished(Patience);
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// How window shows on the screen, for a failure's message: "unmapped", "mapped", or "gone".
QString mapState(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(x11(), xcb_get_window_attributes(x11(), window), nullptr);
    const QString state = !reply                                        ? QStringLiteral("gone")
                          : reply->map_state == XCB_MAP_STATE_UNMAPPED ? QStringLiteral("unmapped")
                                                                        : QStringLiteral("mapped");
    std::free(reply);
    return state;
}

// What a process of the test's did, for a failure's message: whether it runs, and the last of what it wrote.
QString describeProcess(const QString& name, QProcess& process, const QByteArray& written)
{
    const QString state = process.state() != QProcess::NotRunning ? QStringLiteral("runs")
                          : process.exitStatus() == QProcess::CrashExit
                              ? QStringLiteral("crashed")
                              : QStringLiteral("ended with %1").arg(process.exitCode());
    return name + QLatin1Char(' ') + state + QStringLiteral(", having written \"")
           + QString::fromLocal8Bit(written.right(400)).trimmed() + QLatin1Char('"');
}

// The requests for the keyboard that the program's windows send a window manager (_NET_ACTIVE_WINDOW), seen through a
// connection of the test's own, as a window manager sees them.
class RequestWatch
{
public:
    RequestWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root,
                                     XCB_CW_EVENT_MASK, &mask);
        // Every request sent after this returns is seen.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~RequestWatch() { xcb_disconnect(m_connection); }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;
    // How many requests for window have been sent since the watch began.
    int requestsFor(xcb_window_t window)
    {
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == active)
                m_requested.push_back(message->window);
            std::free(event);
        }
        return int(std::count(m_requested.begin(), m_requested.end(), window));
    }

private:
    xcb_connection_t* m_connection;
    std::vector<xcb_window_t> m_requested;
};

// The files a window manager reads from the home the test gives it: what the test's user does with it (a click on a
// window or its title bar gives that window the keyboard, Alt+Tab switches windows, one desktop) and nothing of its
// own: no wallpaper (Debian's fluxbox style sets one with fbsetbg, which without a setter installed shows a window of
// its own through xmessage, at a moment of its own), no tool bar, no menu, nothing started. Each is a path below the
// home and what it holds.
struct ConfigurationFile
{
    const char* path;
    const char* text;
};

const ConfigurationFile FluxboxFiles[] = {
    {".fluxbox/init", "session.configVersion: 13\n"
                      "session.keyFile: ~/.fluxbox/keys\n"
                      "session.menuFile: ~/.fluxbox/menu\n"
                      "session.appsFile: ~/.fluxbox/apps\n"
                      "session.styleFile: ~/.fluxbox/style\n"
                      "session.screen0.rootCommand:\n"
                      "session.screen0.workspaces: 1\n"
                      "session.screen0.focusModel: ClickFocus\n"
                      "session.screen0.focusNewWindows: true\n"
                      "session.screen0.toolbar.visible: false\n"},
    {".fluxbox/keys", "OnDesktop Mouse1 :HideMenus\n"
                      "OnTitlebar Mouse1 :MacroCmd {Raise} {Focus} {ActivateTab}\n"
                      "Mod1 Tab :NextWindow {groups} (workspace=[current])\n"
                      "Mod1 Shift Tab :PrevWindow {groups} (workspace=[current])\n"},
    // "none" would still restore the wallpaper last set (fbsetbg -z) as fluxbox starts.
    {".fluxbox/style", "background: unset\n"},
    {".fluxbox/menu", "[begin] (fluxbox)\n[end]\n"},
    {".fluxbox/apps", ""},
};

const ConfigurationFile OpenboxFiles[] = {
    {".config/openbox/rc.xml", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <menu><file>menu.xml</file></menu>
  <keyboard>
    <keybind key="A-Tab">
      <action name="NextWindow">
        <finalactions><action name="Focus"/><action name="Raise"/><action name="Unshade"/></finalactions>
      </action>
    </keybind>
  </keyboard>
  <mouse>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/><action name="Unshade"/>
      </mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)xml"},
    {".config/openbox/menu.xml", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<openbox_menu xmlns="http://openbox.org/3.4/menu"><menu id="root-menu" label="Openbox"/></openbox_menu>
)xml"},
    {".config/openbox/autostart", ""},
};


// icewm's: its task bar with nothing on it but the windows' buttons, one workspace, a click gives the keyboard and a
// window that is raised does not take it by that alone, no wallpaper.
const ConfigurationFile IcewmFiles[] = {
    {".icewm/preferences", "ClickToFocus=1\n"
                           "FocusOnAppRaise=0\n"
                           "QuickSwitch=1\n"
                           "WorkspaceNames=\" 1 \"\n"
                           "TaskBarShowClock=0\n"
                           "TaskBarShowCPUStatus=0\n"
                           "TaskBarShowNetStatus=0\n"
                           "TaskBarShowMailboxStatus=0\n"
                           "TaskBarShowStartMenu=0\n"
                           "TaskBarShowWindowListMenu=0\n"
                           "TaskBarShowShowDesktopButton=0\n"
                           "TaskBarShowTray=0\n"
                           "TaskBarShowApm=0\n"
                           "TaskBarShowMEMStatus=0\n"
                           "ShowSettingsMenu=0\n"
                           "DesktopBackgroundColor=\"\"\n"
                           "DesktopBackgroundImage=\"\"\n"
                           "SupportSemitransparency=0\n"},
    {".icewm/startup", ""},
};

// xfwm4's: its settings come from xfconf, whose store in the home holds only what the test writes: a click gives the
// keyboard (and raises), a window that maps takes it unless it says otherwise, one workspace, no wallpaper to draw
// (xfwm4 draws none), and nothing of the machine's (the home's folders are the only ones it reads).
const ConfigurationFile Xfwm4Files[] = {
    {".config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="click_to_focus" type="bool" value="true"/>
    <property name="focus_new" type="bool" value="true"/>
    <property name="raise_on_click" type="bool" value="true"/>
    <property name="workspace_count" type="int" value="1"/>
    <property name="use_compositing" type="bool" value="false"/>
  </property>
</channel>
)xml"},
};

// Every process the test starts carries its lineage in its environment, and hands it on to whatever it starts in
// turn, which a window manager starts in a session of its own that outlives it: the test's process number, then who
// of the test's started it.
constexpr char Lineage[] = "VLR_KEYBOARD_TEST_LINEAGE";

QByteArray testLineage() { return QByteArray::number(qint64(::getpid())); }

// The processes but the test itself whose lineage is lineage or begins with it, each as "<number> <command line>".
QStringList processesOf(const QByteArray& lineage)
{
    const QByteArray wanted = QByteArray(Lineage) + '=' + lineage;
    QStringList found;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        if (process.toLongLong(&number) == qint64(::getpid()) || !number)
            continue;
        QFile environment(QStringLiteral("/proc/") + process + QStringLiteral("/environ"));
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environment.readAll().split('\0');
        const bool ours = std::any_of(variables.begin(), variables.end(), [&wanted](const QByteArray& variable) {
            return variable == wanted || variable.startsWith(wanted + ' ');
        });
        if (!ours)
            continue;
        QFile command(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
        const QByteArray arguments = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        // Enough of the command to know it by: QtTest cuts a long failure message short.
        const QString line = QString::fromLocal8Bit(arguments).replace(QChar(0), QChar(' ')).trimmed();
        found << process + QLatin1Char(' ') + (line.size() > 100 ? line.left(100) + QStringLiteral("...") : line);
    }
    return found;
}

// Whether process pid is still there with what it ran: not yet taken down by the kernel, and no zombie.
bool stillRuns(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 1).trimmed().left(1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

// Ends the processes found by processesOf(), each by its number, and waits until they have gone: a killed process
// keeps its environment, and shows as one of the test's, until the kernel has taken it down, which a busy machine
// puts off (more than 10 ms, at times). Found, for a failure's message.
QStringList endProcesses(const QStringList& found)
{
    std::vector<pid_t> ending;
    for (const QString& process : found) {
        const auto pid = pid_t(process.section(QLatin1Char(' '), 0, 0).toLongLong());
        if (::kill(pid, SIGKILL) == 0)
            ending.push_back(pid);
    }
    QElapsedTimer clock;
    clock.start();
    while (!ending.empty() && clock.elapsed() < Patience) {
        ending.erase(std::remove_if(ending.begin(), ending.end(), [](pid_t pid) { return !stillRuns(pid); }),
                     ending.end());
        if (!ending.empty())
            QThread::msleep(5);
    }
    return found;
}

// What the window managers of the rows started: a window manager runs with nothing started by it. The row's cleanup
// reports and clears it.
QStringList& startedByWindowManagers()
{
    static QStringList started;
    return started;
}

// Ends process (SIGTERM, then SIGKILL after Patience) and waits until it has ended.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(Patience)) {
        process.kill();
        process.waitForFinished(Patience);
    }
}

// A window manager on the test's screen, in a home of its own that holds only the files the test wrote (as a user's
// desktop without anything of its own): openbox, fluxbox, icewm or xfwm4. Each gives the keyboard to a window clicked
// and switches windows on Alt+Tab, and gives a window that maps the keyboard: openbox, icewm and xfwm4 unless the
// window says it does not want it, fluxbox whatever its user time says. What it started ends with it. xfwm4 keeps its
// settings behind a session bus (xfconf), which it will not start without: it gets a bus of its own, as a desktop
// session gives it one, which ends after it with what the bus started (xfconfd).
class WindowManager
{
public:
    ~WindowManager()
    {
        if (m_process.state() != QProcess::NotRunning) {
            const QString pid = QString::number(m_process.processId()) + QLatin1Char(' ');
            QStringList started = processesOf(lineage());
            started.removeIf([&pid](const QString& process) { return process.startsWith(pid); });
            for (const QString& process : endProcesses(started))
                startedByWindowManagers() << m_name + QStringLiteral(" started ") + process;
            endProcess(m_process);
        }
        if (m_bus.state() != QProcess::NotRunning) {
            // What the bus started for the window manager (xfconfd) is the bus's to end; the bus itself goes last.
            const QString pid = QString::number(m_bus.processId()) + QLatin1Char(' ');
            QStringList started = processesOf(busLineage());
            started.removeIf([&pid](const QString& process) { return process.startsWith(pid); });
            endProcesses(started);
            endProcess(m_bus);
            // A service the bus began to start after the ones above were found comes up without it.
            endProcesses(processesOf(busLineage()));
        }
        testClients().removeOne(m_client);
        // A window manager may leave what it supports named on the root window: the program would go on asking it
        // for the keyboard in the next row, which has none.
        if (!m_name.isEmpty()) {
            for (const char* name : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"})
                xcb_delete_property(x11(), rootWindow(), atom(name));
            xcb_flush(x11());
        }
    }
    // Starts name and waits until it manages a window that maps; why it did not, or "".
    QString start(const QString& name)
    {
        m_name = name;
        if (!m_home.isValid())
            return QStringLiteral("no home for ") + name;
        const bool openbox = name == QLatin1String("openbox");
        const bool icewm = name == QLatin1String("icewm");
        const bool xfwm4 = name == QLatin1String("xfwm4");
        const auto files = openbox ? std::make_pair(std::begin(OpenboxFiles), std::end(OpenboxFiles))
                           : icewm ? std::make_pair(std::begin(IcewmFiles), std::end(IcewmFiles))
                           : xfwm4 ? std::make_pair(std::begin(Xfwm4Files), std::end(Xfwm4Files))
                                   : std::make_pair(std::begin(FluxboxFiles), std::end(FluxboxFiles));
        for (const ConfigurationFile* file = files.first; file != files.second; ++file) {
            const QString path = m_home.filePath(QString::fromLatin1(file->path));
            if (!QDir().mkpath(QFileInfo(path).path()) || !writeFile(path, QByteArray(file->text)))
                return QStringLiteral("could not write ") + path;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        // The test's own XDG folders are the program's: the window manager reads its home's alone, and none of the
        // machine's (openbox would read /etc/xdg's).
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        // icewm reads its home's folder alone with this, and none of the machine's.
        environment.insert(QStringLiteral("ICEWM_PRIVCFG"), m_home.filePath(QStringLiteral(".icewm")));
        // Nothing a GTK program may call up on the bus besides its settings: no accessibility bus, no virtual
        // file systems, settings of GTK's own held in memory.
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        if (xfwm4) {
            const QString noBus = startBus(environment);
            if (!noBus.isEmpty())
                return noBus;
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        }
        environment.insert(QString::fromLatin1(Lineage), QString::fromLatin1(lineage()));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // xfwm4 as the desktop starts it, but without the compositor, which the test's screen has no use for, and
        // without a session manager, which the test's desktop has none of.
        m_process.start(name, openbox ? QStringList{QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                                                    m_home.filePath(QStringLiteral(".config/openbox/rc.xml"))}
                              : icewm ? QStringList()
                              : xfwm4 ? QStringList{QStringLiteral("--compositor=off"),
                                                    QStringLiteral("--sm-client-disable")}
                                      : QStringList{QStringLiteral("-rc"),
                                                    m_home.filePath(QStringLiteral(".fluxbox/init"))});
        if (!m_process.waitForStarted(Patience))
            return name + QStringLiteral(" did not start: ") + m_process.errorString();
        const QString unmanaged = manageAWindow();
        if (!unmanaged.isEmpty())
            return unmanaged + QStringLiteral(" (") + seen() + QLatin1Char(')');
        // Its frames and windows of its own are made by the client that made the window it names as its check.
        const QList<quint32> check = windowProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK");
        if (check.isEmpty())
            return name + QStringLiteral(" names no check window");
        m_client = clientOf(check.first());
        testClients() << m_client;
        return QString();
    }
    // Stops it reading anything until it goes on (a window manager that a loaded machine runs late), or lets it go on;
    // see pauseProcess().
    void stop(bool stopped)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const auto process = pid_t(m_process.processId());
        if (!stopped) {
            ::kill(process, SIGCONT);
            return;
        }
        pauseProcess(process, x11());
    }
    // Its process's number, while it runs; 0 without one.
    pid_t pid() const { return m_process.state() == QProcess::NotRunning ? 0 : pid_t(m_process.processId()); }
    // What it is doing, for a failure's message: whether it runs, what it wrote, how many windows it manages.
    QString seen()
    {
        if (m_name.isEmpty())
            return QStringLiteral("no window manager");
        m_written += m_process.readAll();
        m_busWritten += m_bus.readAllStandardError();
        const QString bus = m_busAddress.isEmpty() ? QString()
                                                   : QStringLiteral(", ") + describeProcess(QStringLiteral("its bus"),
                                                                                            m_bus, m_busWritten);
        return describeProcess(m_name, m_process, m_written) + bus
               + QStringLiteral(", managing %1 windows").arg(windowProperty(rootWindow(), "_NET_CLIENT_LIST").size());
    }

private:
    QByteArray lineage() const { return testLineage() + ' ' + m_name.toLatin1(); }
    // The bus's lineage, which is not the window manager's: what the bus starts is the desktop's, not the window
    // manager's own doing.
    QByteArray busLineage() const { return testLineage() + ' ' + m_name.toLatin1() + "-bus"; }
    // Starts a session bus of the window manager's own, in environment, and learns its address; why it could not, or
    // "". It listens in the home's folder, and leaves nothing in the user's home (no ~/.dbus).
    QString startBus(QProcessEnvironment environment)
    {
        environment.insert(QString::fromLatin1(Lineage), QString::fromLatin1(busLineage()));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_bus.setProcessEnvironment(environment);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                     QStringLiteral("--address=unix:dir=") + m_home.path(), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(Patience))
            return QStringLiteral("no session bus for ") + m_name + QStringLiteral(": dbus-daemon did not start: ")
                   + m_bus.errorString();
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains('\n') && clock.elapsed() < Patience && m_bus.state() == QProcess::Running) {
            m_bus.waitForReadyRead(100);
            said += m_bus.readAllStandardOutput();
        }
        m_busAddress = QString::fromLocal8Bit(said.left(said.indexOf('\n'))).trimmed();
        if (m_busAddress.isEmpty())
            return QStringLiteral("the session bus for ") + m_name + QStringLiteral(" said no address within %1 ms")
                                                                          .arg(Patience);
        return QString();
    }
    // Maps a window of the test's own, through a connection of its own, until the window manager has taken it into a
    // frame of its own: a window manager names its check window on the root window before it has finished taking over
    // the screen, and a window mapped before then may never be managed. Why it was not, or "".
    QString manageAWindow()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
        if (xcb_connection_has_error(connection))
            return QStringLiteral("no connection to the screen for a window of the test's");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto parent = [&] {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
            const xcb_window_t found = tree ? tree->parent : xcb_window_t(XCB_NONE);
            std::free(tree);
            return found;
        };
        // A window manager's start on a loaded machine takes longer than a step of the user's: xfwm4 reads its
        // theme's two thousand files and sends their pictures to the X server before it takes on any window (beside
        // two whole suites, the builds of three machines and busy loops, more than 20 s).
        const int limit = 3 * Patience;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limit) {
            if (m_process.state() == QProcess::NotRunning)
                return m_name + QStringLiteral(" ended as it started");
            // Mapped anew while it is not managed: a request to map it that came too early may have gone unheard.
            xcb_map_window(connection, probe);
            xcb_flush(connection);
            if (QTest::qWaitFor([&] { return parent() != root; }, 500))
                return letGo(connection, probe);
        }
        return m_name + QStringLiteral(" did not manage a window within %1 ms").arg(limit);
    }
    // Ends the test's window once the window manager has taken it on wholly (it names it among its clients), and waits
    // until it has let it go: fluxbox keeps a window that goes while it is still taking it on as a client of its own,
    // and Alt+Tab then switches to nothing. Why it did not, or "".
    QString letGo(xcb_connection_t* connection, xcb_window_t probe)
    {
        const auto listed = [probe] { return windowProperty(rootWindow(), "_NET_CLIENT_LIST").contains(probe); };
        if (!QTest::qWaitFor(listed, Patience))
            return m_name + QStringLiteral(" did not name the test's window among its clients");
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
        if (!QTest::qWaitFor([&] { return !listed(); }, Patience))
            return m_name + QStringLiteral(" kept the test's window among its clients after it went");
        return QString();
    }

    QTemporaryDir m_home{VlrTest::testFolderTemplate()};
    QString m_name;
    QProcess m_bus;
    QString m_busAddress;
    QByteArray m_busWritten;
    QProcess m_process;
    quint32 m_client = 0;
    QByteArray m_written;
};

// What reaches the program's windows from the user, seen before a box that waits decides what the program takes:
// wheel turns over any window of the program's, and the window manager's requests to close the main window.
class Witness : public QObject
{
public:
    explicit Witness(QWindow* main)
        : m_main(main)
    {
        qApp->installEventFilter(this);
    }
    ~Witness() override { qApp->removeEventFilter(this); }
    int wheels() const { return m_wheels; }
    int closes() const { return m_closes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->spontaneous() && event->type() == QEvent::Wheel && qobject_cast<QWindow*>(watched))
            ++m_wheels;
        if (event->spontaneous() && event->type() == QEvent::Close && watched == m_main)
            ++m_closes;
        return false;
    }

private:
    QPointer<QWindow> m_main;
    int m_wheels = 0;
    int m_closes = 0;
};

// A listener at 127.0.0.2 whose queue of connections is full: a connection to it is neither taken nor refused, as
// with an installation that does not answer.
class Silent
{
public:
    ~Silent()
    {
        for (int fd : {m_listener, m_queued})
            if (fd >= 0)
                ::close(fd);
    }
    bool listen(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(0x7f000002);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0)
            return false;
        // The one connection the queue holds.
        m_queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return m_queued >= 0 && ::connect(m_queued, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int m_listener = -1;
    int m_queued = -1;
};

// The user's steps, each taken once what it waits for holds (at most Patience). A timer takes them, so that they go
// on while a dialog of the program's runs an event loop of its own.
class User : public QObject
{
public:
    using Ready = std::function<bool()>;
    // What the step does; why it could not, or "".
    using Act = std::function<QString()>;

    void then(const QString& what, Ready ready, Act act) { m_steps.push_back({what, std::move(ready), std::move(act)}); }
    void then(const QString& what, Ready ready) { then(what, std::move(ready), [] { return QString(); }); }
    // What a failure's message says besides, of the moment a step acted (where the keyboard was as a key was typed).
    void note(const QString& seen) { m_notes << seen; }

    // Takes every step; what went wrong, or "" once all were taken. A step that fails closes what the program
    // shows modal, so that the dialog's event loop ends and the test goes on to report.
    QString go()
    {
        m_clock.start();
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { step(); });
        timer.start();
        const int total = Patience * int(m_steps.size() + 1);
        if (!QTest::qWaitFor([this] { return m_next == m_steps.size() || !m_fault.isEmpty(); }, total)
            && m_fault.isEmpty())
            m_fault = QStringLiteral("the steps took longer than %1 ms").arg(total);
        timer.stop();
        endDialogs();
        return m_fault;
    }

private:
    struct Step
    {
        QString what;
        Ready ready;
        Act act;
    };

    void step()
    {
        if (m_busy || !m_fault.isEmpty() || m_next == m_steps.size())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (m_clock.elapsed() > Patience)
                fail(QStringLiteral("waited in vain: ") + step.what);
            return;
        }
        // The row's screen holds only the test's windows: one that came from elsewhere would take the user's keys.
        if (const QString stranger = strangersFault(); !stranger.isEmpty()) {
            fail(stranger + QStringLiteral(", before: ") + step.what);
            return;
        }
        m_busy = true;
        const QString fault = step.act();
        m_busy = false;
        if (!fault.isEmpty()) {
            fail(step.what + QStringLiteral(": ") + fault);
            return;
        }
        ++m_next;
        m_clock.restart();
    }
    void fail(const QString& fault)
    {
        // A window that came from elsewhere is named first: the keyboard's whereabouts follow from it.
        const QString stranger = strangersFault();
        m_fault = (stranger.isEmpty() || fault.startsWith(stranger) ? fault : stranger + QStringLiteral(": ") + fault)
                  + QStringLiteral(" (the keyboard: %1, at X: %2; open: %3%4)")
                        .arg(describe(QGuiApplication::focusWindow()), xFocus(),
                             describe(frontDialog()),
                             m_notes.isEmpty() ? QString() : QStringLiteral("; ") + m_notes.join(QStringLiteral("; ")));
        endDialogs();
    }

public:
    // Where the X server has the keyboard, for a failure's message: the program learns it late, or not at all when the
    // window system never tells it.
    static QString xFocus()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x11(), xcb_get_input_focus(x11()), nullptr);
        const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_NONE);
        std::free(reply);
        switch (UKeyboard::holder()) {
        case UKeyboard::Holder::Program: {
            // Which of the program's: the program may not have learnt it yet.
            const QWindowList windows = QGuiApplication::allWindows();
            const auto found = std::find_if(windows.begin(), windows.end(), [window](QWindow* candidate) {
                return candidate->handle() && candidate->winId() == window;
            });
            return QStringLiteral("the program's ") + (found == windows.end() ? QStringLiteral("window")
                                                                               : describe(*found));
        }
        case UKeyboard::Holder::Nobody:
            return QStringLiteral("no window");
        case UKeyboard::Holder::Elsewhere:
            break;
        }
        // The window manager's own window: the one it gives the keyboard when it gives it to no window.
        const QList<quint32> manager = windowProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK");
        if (!manager.isEmpty() && clientOf(window) == clientOf(manager.first()))
            return QStringLiteral("the window manager's own window ") + describeWindow(window);
        if (testClients().contains(clientOf(window)))
            return QStringLiteral("the other program's window ") + describeWindow(window);
        return QStringLiteral("a window the test did not make ") + describeWindow(window);
    }
    // A window for a failure's message: its class and title.
    static QString describe(const QObject* window, const QString& title)
    {
        if (!window)
            return QStringLiteral("nothing");
        return QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"") + title + QLatin1Char('"');
    }
    static QString describe(QWindow* window) { return describe(window, window ? window->title() : QString()); }
    static QString describe(QWidget* window) { return describe(window, window ? window->windowTitle() : QString()); }

private:
    static void endDialogs()
    {
        for (int i = 0; i < 10; ++i) {
            auto* dialog = qobject_cast<QDialog*>(frontDialog());
            if (!dialog)
                break;
            dialog->reject();
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->reject();
        }
    }

    std::vector<Step> m_steps;
    QStringList m_notes;
    size_t m_next = 0;
    bool m_busy = false;
    QString m_fault;
    QElapsedTimer m_clock;
};

// Whether holds has held at the user's last looks looks in a row (a look each of the user's turns, as User takes its
// steps): what the user sees hold for a moment.
User::Ready steadily(int looks, User::Ready holds)
{
    auto held = std::make_shared<int>(0);
    return [looks, holds = std::move(holds), held] {
        *held = holds() ? *held + 1 : 0;
        return *held >= looks;
    };
}

// The keys and presses the panel's scene receives, as it receives them.
class SceneInput : public QObject
{
public:
    explicit SceneInput(QWindow* scene) { scene->installEventFilter(this); }
    int keys(int key) const { return int(std::count(m_keys.begin(), m_keys.end(), key)); }
    int presses() const { return m_presses; }
    int wheels() const { return m_wheels; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_keys.push_back(static_cast<QKeyEvent*>(event)->key());
        if (event->type() == QEvent::MouseButtonPress)
            ++m_presses;
        if (event->type() == QEvent::Wheel)
            ++m_wheels;
        return false;
    }

private:
    std::vector<int> m_keys;
    int m_presses = 0;
    int m_wheels = 0;
};

// Another program on the same screen, with a window of its own; the keys it receives.
class AnotherProgram
{
public:
    ~AnotherProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(Patience)) {
            m_process.kill();
            m_process.waitForFinished(Patience);
        }
        if (!m_window.isEmpty())
            testClients().removeOne(clientOf(m_window.toUInt()));
    }
    // Starts it and waits until its window shows; false when it does not.
    bool start()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(ANOTHER_PROGRAM), QStringList());
        static const QRegularExpression shown(QStringLiteral("WINDOW (\\d+)"));
        // A program's first start on a loaded machine takes longer than a step of the user's.
        if (!m_process.waitForStarted(3 * Patience)
            || !QTest::qWaitFor([this] { return shown.match(m_output).hasMatch(); }, 3 * Patience))
            return false;
        m_window = shown.match(m_output).captured(1);
        testClients() << clientOf(m_window.toUInt());
        return true;
    }
    // What it did, for a failure's message: whether it runs, what it wrote on its error output, and its windows.
    QString seen()
    {
        m_errors += m_process.readAllStandardError();
        QStringList windows;
        const QString found = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--class"),
                                             QStringLiteral("another_program")});
        for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            windows << window + QLatin1Char(' ') + mapState(window.toUInt());
        return describeProcess(QStringLiteral("the other program"), m_process, m_errors)
               + QStringLiteral(", its windows: ") + (windows.isEmpty() ? QStringLiteral("none") : windows.join(", "));
    }
    // The user gives it the keyboard: with a click on its window under a window manager, which gives the keyboard to a
    // window clicked; without one, as xdotool's windowfocus does. A window manager handles the click after what the
    // program asked of it before, as it does for a person: a modal dialog asks it for the keyboard as it maps, after it
    // was given the keyboard already, and a window manager that reads that request late would hand the keyboard back to
    // the dialog after a move that passed it by.
    QString takeKeyboard() const
    {
        if (windowProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK").isEmpty())
            return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
        // The middle of its window, which is 300 by 200.
        const QString clicked = xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                         QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("click"),
                                         QStringLiteral("1")});
        if (!clicked.isEmpty())
            return clicked;
        return QTest::qWaitFor([this] { return hasTheKeyboard(); }, Patience) ? QString()
                                                  : QStringLiteral("the window manager did not give the window clicked "
                                                                   "the keyboard within %1 ms")
                                                        .arg(Patience);
    }
    // The user goes to it through the window manager (its switch, its task bar), which raises it and gives it the
    // keyboard: a window manager that knows where the user went gives the keyboard to none of the program's windows
    // that close afterwards.
    QString activate() const
    {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    }
    // Its window's number, as xdotool names windows.
    QString window() const { return m_window; }
    // Whether the X server has the keyboard at its window: where the user's keys go.
    bool hasTheKeyboard() const
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x11(), xcb_get_input_focus(x11()), nullptr);
        const bool here = reply && QString::number(reply->focus) == m_window;
        std::free(reply);
        return here;
    }
    // The keys it received but modifiers alone: Alt, which its window receives as the user presses Alt+Tab for the
    // window manager, is not a key typed into it.
    int keysReceived() const
    {
        static const QRegularExpression key(QStringLiteral("KEY (\\d+)"));
        int received = 0;
        for (auto match = key.globalMatch(m_output); match.hasNext();) {
            const int code = match.next().captured(1).toInt();
            received += code < Qt::Key_Shift || code > Qt::Key_Alt ? 1 : 0;
        }
        return received;
    }

private:
    QProcess m_process;
    QString m_output;
    QByteArray m_errors;
    QString m_window;
};

// A design with a loudspeaker array (at a simulator on loopback), whose dashboard the panel header's icon opens.
const QByteArray ArrayPanels = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1"><Controls>
<Control name="Title" type="Label"><id>301</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><text>Hall</text></label></Property></Control>
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml";

QByteArray arrayProject(quint16 port)
{
    return QStringLiteral(R"xml(<ProjectInfo><Facility name="Hall"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60"/><Property name="label" value="Stage"/><Property name="nodeID" value="2"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%1"/>
</Node>
</Nodes>)xml")
        .arg(port)
        .toUtf8();
}

// The program's window on the screen, with a design open.
struct Desk
{
    MainWindow window;
    std::unique_ptr<SceneInput> sceneInput;

    bool open(const QString& path)
    {
        if (!DesignWindow::showAndOpen(window, path))
            return false;
        sceneInput = std::make_unique<SceneInput>(window.getFrame());
        return QTest::qWaitFor([this] { return named(QStringLiteral("setupButton")); }, Patience);
    }
    VQmlFrame* scene() { return window.getFrame(); }
    // The item of that name, while it shows.
    QQuickItem* named(const QString& name)
    {
        QQuickItem* item = WidgetTest::findItem(scene()->contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    }
    // Where the item's middle is on the screen.
    QPoint onScreen(QQuickItem* item)
    {
        return scene()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QString clickItem(QQuickItem* item) { return item ? click(onScreen(item)) : QStringLiteral("no item"); }
    // Where item lies on the screen.
    QRect onScreenRect(QQuickItem* item)
    {
        const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(scene()->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize());
    }
    // The text of the entry of menu (an item whose child shows a text) that lies at global; "" when none.
    QString entryAt(QQuickItem* menu, QPoint global)
    {
        QString found;
        std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
            if (!item || !item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->parentItem() && onScreenRect(item->parentItem()).contains(global))
                found = item->property("text").toString();
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                look(child);
        };
        look(menu);
        return found;
    }
    // The entry the user's last click on a menu of the panel hit.
    QString clickedEntry;
    // A click on the tool bar right of its last button, where nothing takes it: the window itself then has the
    // keyboard.
    QString clickBareToolBar()
    {
        auto* toolBar = window.findChild<QToolBar*>();
        if (!toolBar)
            return QStringLiteral("no tool bar");
        const QRect last = toolBar->actionGeometry(toolBar->actions().constLast());
        return click(toolBar->mapToGlobal(QPoint((last.right() + toolBar->width()) / 2, toolBar->height() / 2)));
    }
    // A click on the page where nothing takes it, as the user's click that gives the panel the keyboard.
    QString clickPage() { return click(scene()->mapToGlobal(QPoint(scene()->width() / 2, scene()->height() / 2))); }
    // A click on the panel's Receive... button (ReceiveDemo's).
    QString clickReceive()
    {
        QQuickItem* receive = textItem(scene()->contentItem(), QStringLiteral("Receive..."));
        return clickItem(receive ? receive->parentItem() : nullptr);
    }
    bool panelHoldsTheKeyboard() { return QGuiApplication::focusWindow() == scene(); }
    // What the panel shows over its page.
    QString overlay()
    {
        if (named(QStringLiteral("deviceStatusRoot")))
            return QStringLiteral("the dashboard");
        if (named(QStringLiteral("setupMenu")))
            return QStringLiteral("the setup menu");
        if (QQuickItem* proxy = named(QStringLiteral("proxyBox"));
            proxy && proxy->property("item").value<QQuickItem*>())
            return QStringLiteral("KVEX Proxy");
        return VModeManager::instance()->getObject() ? QStringLiteral("another overlay") : QStringLiteral("nothing");
    }
};

// The user's first steps at the program: a click on the panel, and once the panel holds the keyboard, act.
void toThePanel(User& user, Desk& desk, User::Act act = [] { return QString(); })
{
    user.then("the panel shows", [] { return true; }, [&desk] { return desk.clickPage(); });
    user.then("the panel holds the keyboard", [&desk] { return desk.panelHoldsTheKeyboard(); }, std::move(act));
}

// The user's last steps: once ready holds (what the program showed has closed), Escape, which the panel must take.
// The user types at the panel once it is on the screen: a loaded window manager brings back a main window that was
// minimised only when it reads the program's request, and gives the keyboard to none of the program's windows until
// then (openbox gave it to its own).
void thenEscapeForThePanel(User& user, Desk& desk, const QString& what, User::Ready ready)
{
    auto escapes = std::make_shared<int>(0);
    const auto shown = [&desk, ready = std::move(ready)] {
        return ready() && desk.window.windowHandle() && desk.window.windowHandle()->isExposed();
    };
    user.then(what, shown, [&user, &desk, escapes] {
        *escapes = desk.sceneInput->keys(Qt::Key_Escape);
        // A failure says where the keyboard was as the user typed: the program's belief, and the X server's.
        user.note(QStringLiteral("Escape typed with the keyboard at %1, at X: %2")
                      .arg(User::describe(QGuiApplication::focusWindow()), User::xFocus()));
        return keys({QStringLiteral("Escape")});
    });
    user.then("the panel took Escape", [&desk, escapes] { return desk.sceneInput->keys(Qt::Key_Escape) > *escapes; });
}

// The user's last steps once the box whose text holds text was answered: Escape, which the panel must take.
void thenEscapeOnceAnswered(User& user, Desk& desk, const QString& text)
{
    thenEscapeForThePanel(user, desk, QStringLiteral("the box was answered"), [text] { return !shownBox(text); });
}

// The user's steps that open overlay ("nothing", "the setup menu", "KVEX Proxy", "the dashboard") with clicks.
void openOverlay(User& user, Desk& desk, const QString& overlay)
{
    if (overlay == QLatin1String("the dashboard")) {
        user.then(
            "the dashboard icon shows", [&] { return desk.named(QStringLiteral("dashboardIcon")); },
            [&] { return desk.clickItem(desk.named(QStringLiteral("dashboardIcon"))); });
    } else if (overlay != QLatin1String("nothing")) {
        user.then("the setup button shows", [] { return true; },
                  [&] { return desk.clickItem(desk.named(QStringLiteral("setupButton"))); });
    }
    if (overlay == QLatin1String("KVEX Proxy")) {
        // The entry is clicked once it has come to rest where the user sees it: the menu is laid out and placed
        // after its texts exist, and a click computed before then may hit the entry beside it.
        auto resting = std::make_shared<std::pair<QRect, int>>();
        const auto entry = [&desk] {
            QQuickItem* text = textItem(desk.named(QStringLiteral("setupMenu")), QStringLiteral("KVEX Proxy..."));
            return text ? text->parentItem() : nullptr;
        };
        user.then(
            "the setup menu offers KVEX Proxy... at rest",
            [&desk, entry, resting] {
                QQuickItem* item = entry();
                const QRect now = item ? desk.onScreenRect(item) : QRect();
                resting->second = now.isValid() && now == resting->first ? resting->second + 1 : 0;
                resting->first = now;
                return resting->second >= 5;
            },
            [&desk, entry] {
                const QPoint at = desk.onScreen(entry());
                desk.clickedEntry = desk.entryAt(desk.named(QStringLiteral("setupMenu")), at);
                return click(at);
            });
    }
    user.then(overlay + " shows", [&desk, overlay] { return desk.overlay() == overlay; });
}

// The user's desktop for the boxes the program shows by itself: a window manager (openbox, fluxbox, icewm) or none,
// another program with a window of its own, and the program's window with ReceiveDemo open, its transfers on the port
// given.
struct Desktop
{
    WindowManager manager;
    AnotherProgram other;
    Desk desk;
    // The main window's title with ReceiveDemo open: a design that arrived and was opened changes it.
    QString title;
    // Why it could not be set up; "" once it is.
    QString unready;

    // Sets it up with the window manager named ("" for none); whether it could (else unready says why).
    bool setUp(const QString& managerName, quint16 transferPort = unusedLoopbackPort())
    {
        unready = managerName.isEmpty() ? QString() : manager.start(managerName);
        if (!unready.isEmpty())
            return false;
        PFileProtocol::setTransferPort(transferPort);
        if (!other.start()) {
            unready = QStringLiteral("the other program did not show its window: ") + other.seen() + QStringLiteral("; ")
                      + manager.seen();
            return false;
        }
        if (!desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/ReceiveDemo.cpz"))) {
            unready = QStringLiteral("ReceiveDemo.cpz did not open");
            return false;
        }
        title = desk.window.windowTitle();
        return true;
    }
    // Takes the user's every step, and lets a window manager the row held go on; the failure with report(), or "".
    QString go(User& user, const QString& attention = QString())
    {
        const QString fault = user.go();
        manager.stop(false);
        return fault.isEmpty() ? fault : report(fault, attention);
    }
    // A row's failure, and what the desktop did meanwhile: the keys the other program received, what it and the
    // window manager did, and what of the attention marks was missing ("" when none was looked for, or all were there).
    QString report(const QString& fault, const QString& attention = QString())
    {
        return fault + QStringLiteral(" (the other program received %1 keys; %2; %3%4)")
                           .arg(other.keysReceived())
                           .arg(other.seen(), manager.seen(),
                                attention.isEmpty() ? QString() : QStringLiteral("; ") + attention);
    }
};

// What a row finds of the main window's title at its end: the design that was open stays, the design that arrived
// opened in its place, or either, where the row does not look.
enum class Design
{
    Either,
    Stays,
    Arrived
};

// A row on the user's desktop (Desktop, under the window manager its "manager" column names, "" for none), and the
// user who takes the row's road there. The row sets it up (setUp()), states its road with the user's steps, and ends
// with end(): the steps taken, then what every such row checks at its end.
class DesktopRow
{
    // The desktop itself, first: the row's parts below are its own.
    Desktop m_desktop;

public:
    DesktopRow()
        : manager(*static_cast<const QString*>(QTest::qData("manager", qMetaTypeId<QString>())))
    {
    }
    // The row's "manager" column.
    const QString manager;
    WindowManager& windowManager = m_desktop.manager;
    AnotherProgram& other = m_desktop.other;
    Desk& desk = m_desktop.desk;
    // The main window's title once the desktop was set up.
    const QString& title = m_desktop.title;
    User user;

    // Sets the desktop up, its transfers on transferPort; whether it could (else unready() says why).
    bool setUp(quint16 transferPort = unusedLoopbackPort()) { return m_desktop.setUp(manager, transferPort); }
    QString unready() const { return m_desktop.unready; }
    bool managed() const { return !manager.isEmpty(); }
    // Whether a window manager (if managed) marks box, which waits while another program has the keyboard, as asking
    // for the user's attention, and the main window it belongs to, whose task-bar entry the user sees: what it has not
    // marked goes to the failure's message at the end.
    User::Ready marksAttention(const QPointer<QMessageBox>& box)
    {
        return [this, &box] {
            m_attention = managed() ? unmarked(box, &desk.window) : QString();
            return m_attention.isEmpty();
        };
    }
    // Takes the user's every step (Desktop::go()), then finds, where the row says, the main window's title as design
    // would have it, and keysElsewhere keys received by the other program. The first failure, or "".
    QString end(Design design = Design::Either, std::optional<int> keysElsewhere = std::nullopt)
    {
        const QString fault = m_desktop.go(user, m_attention);
        if (!fault.isEmpty())
            return fault;
        const QString now = desk.window.windowTitle();
        if (design == Design::Stays && now != title)
            return QStringLiteral("the design that was open did not stay: the main window's title is \"%1\", "
                                  "was \"%2\"")
                .arg(now, title);
        if (design == Design::Arrived && now == title)
            return QStringLiteral("the design that arrived did not open: the main window's title is still \"%1\"")
                .arg(now);
        if (keysElsewhere && other.keysReceived() != *keysElsewhere)
            return QStringLiteral("the other program received %1 keys of %2")
                .arg(other.keysReceived())
                .arg(*keysElsewhere);
        return QString();
    }

private:
    QString m_attention;
};

// A design to send: the Demo example's bytes.
QByteArray demoDesign()
{
    QFile demo(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"));
    return demo.open(QIODevice::ReadOnly) ? demo.readAll() : QByteArray();
}

// A click on the top of a box, where its text begins and no button lies.
QString clickTitle(QWidget* box)
{
    return box ? click(box->mapToGlobal(QPoint(box->width() / 2, 12))) : QStringLiteral("no box");
}

// The user comes back to the program while box waits, by road: a click on the box, on the program's window, on the
// main window's title bar, the window manager's Alt+Tab, or the main window's task-bar entry. Why it could not, or "".
QString comeBackBy(const QString& road, Desk& desk, QWidget* box)
{
    if (road == QLatin1String("Alt+Tab"))
        return keys({QStringLiteral("alt+Tab")});
    if (road == QLatin1String("a click on the box"))
        return clickTitle(box);
    if (road == QLatin1String("the task bar")) {
        activateAsTheTaskBarDoes(desk.window.windowHandle());
        return QString();
    }
    if (road == QLatin1String("a click on the title bar")) {
        const QRect frame = desk.window.frameGeometry();
        const QRect inside = desk.window.geometry();
        if (frame.top() >= inside.top())
            return QStringLiteral("the main window has no title bar");
        return click(QPoint(inside.left() + inside.width() / 3, (frame.top() + inside.top()) / 2));
    }
    return desk.clickReceive();
}

// The keyboard's first coming back to a window of the program's once box shows: whether it came, and whether to the
// box. Keys the user types as it comes (typed, typedAtOnce()) reach the window it came to first, when that is not the
// box, once the program has read that the keyboard came and before it reads anything else.
class ComingBack : public QObject
{
public:
    ComingBack(const QPointer<QMessageBox>& box, const QList<QKeyCombination>& typed)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this, &box, typed](QWindow* holder) {
            if (m_came || !holder || !box)
                return;
            m_came = true;
            m_toTheBox = holder == box->windowHandle();
            if (m_toTheBox)
                return;
            QTimer::singleShot(0, this, [typed, window = QPointer<QWindow>(holder)] {
                if (window)
                    typedAtOnce(window, typed);
            });
        });
    }
    bool came() const { return m_came; }
    bool toTheBox() const { return m_toTheBox; }

private:
    bool m_came = false;
    bool m_toTheBox = false;
};

// A device's error that arrives while a box waits, shown as the program shows it when a processor reports one: a
// second box, over the first.
class DeviceError : public QObject
{
public:
    // The text of its box.
    const QString text = QStringLiteral("Rooms 1 and 2 could not be combined.");
    // The error arrives, as a step's act: the program shows its box at its next turn, and waits until it is answered.
    QString arrives()
    {
        QTimer::singleShot(0, this, [this] {
            UDialogs::warning(nullptr, QStringLiteral("Room Combine Failure"), text);
            m_answered = true;
        });
        return QString();
    }
    bool answered() const { return m_answered; }

private:
    bool m_answered = false;
};

// The user's first steps at the program: a click on the panel, and on its Receive... button.
void toTheReceiveBox(User& user, Desk& desk)
{
    toThePanel(user, desk, [&desk] { return desk.clickReceive(); });
}

// The user's first steps towards a box that arrives while another program has the keyboard: a click on the panel,
// Receive..., the main window minimised if so, and another program given the keyboard. The pointer then crosses the
// program's window: X's events tell the program the time of now, which a request for the keyboard names.
void leaveForAnotherProgram(User& user, Desk& desk, AnotherProgram& other, bool minimised)
{
    toTheReceiveBox(user, desk);
    user.then(
        "the receive box holds the keyboard",
        [] { return holdsTheKeyboard(shownBox(QStringLiteral("Mobile IP Address"))); },
        [&desk, &other, minimised] {
            return minimised ? xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"),
                                        QString::number(desk.window.winId())})
                             : other.takeKeyboard();
        });
    if (minimised) {
        user.then("the main window is minimised", [&desk] { return desk.window.isMinimized(); },
                  [&other] { return other.takeKeyboard(); });
    }
    user.then(
        "the program knows the keyboard is elsewhere", [] { return !QGuiApplication::focusWindow(); },
        [] { return movePointer(QPoint(100, 300)); });
}

// The user's steps once another program has the keyboard: the program shows its scene anew, and bytes arrive from
// sender at its receive.
void thenBytesArrive(User& user, Desk& desk, QTcpSocket& sender, const QByteArray& bytes)
{
    user.then(
        "the pointer crossed the program's window", [] { return true; },
        [&desk, &sender] {
            desk.window.getModel()->selectScene(0);
            sender.connectToHost(QHostAddress::LocalHost, PFileProtocol::transferPort());
            return parkPointer();
        });
    user.then(
        "the bytes are sent", [&sender] { return sender.state() == QAbstractSocket::ConnectedState; },
        [&sender, bytes] {
            sender.write(bytes);
            sender.disconnectFromHost();
            return QString();
        });
}

// The user's last steps: once ready holds, the user types typed, which other must receive whole.
void thenTypedElsewhere(User& user, AnotherProgram& other, const QString& typed, const QString& what,
                        User::Ready ready)
{
    user.then(what, std::move(ready), [typed] { return typeText(typed); });
    user.then("the other program received every key", [&other, typed] { return other.keysReceived() >= typed.size(); });
}

// A road on the desktop to a box the program shows by itself while the user is in another program: the user's first
// steps away (leaveForAnotherProgram()), then the scene shown anew and the bytes that arrive (thenBytesArrive()).
class Road
{
public:
    explicit Road(DesktopRow& row, bool minimised = false, const QByteArray& bytes = demoDesign())
        : m_user(row.user)
    {
        leaveForAnotherProgram(row.user, row.desk, row.other, minimised);
        thenBytesArrive(row.user, row.desk, m_sender, bytes);
    }
    // Once the box whose text holds text shows (box names it), the user's act.
    void thenTheBoxShows(QPointer<QMessageBox>& box, const QString& text, User::Act act)
    {
        m_user.then(
            "the box shows", [&box, text] { return (box = shownBox(text)) != nullptr; }, std::move(act));
    }

private:
    User& m_user;
    QTcpSocket m_sender;
};

// The keyboard's arrival at some windows, as the X server reports it to a connection of the test's own (the program
// reads its own reports late, or not at all while it is busy): whether it came, and whether it is theirs alone, no
// window manager holding it still (fluxbox's switch moves it while it holds it, until Alt is let go, and takes the
// keys typed meanwhile); and, for a client named, whether a window of that client's came on the screen (in a frame of
// the window manager's, or without one) before the keyboard came.
class KeyboardWatch
{
public:
    KeyboardWatch(const QList<xcb_window_t>& windows, quint32 mapping = 0)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_windows(windows)
        , m_mapping(mapping)
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_clientMask = ~xcb_get_setup(m_connection)->resource_id_mask;
        const uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (const xcb_window_t window : windows)
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &focus);
        const uint32_t children = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (mapping)
            xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &children);
        // Every event after this returns is seen.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~KeyboardWatch() { xcb_disconnect(m_connection); }
    KeyboardWatch(const KeyboardWatch&) = delete;
    KeyboardWatch& operator=(const KeyboardWatch&) = delete;
    bool watching() const { return !xcb_connection_has_error(m_connection); }
    // Reads what the server reported since the last look; whether the keyboard is at the windows, theirs alone.
    bool alone()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            read(event);
            std::free(event);
        }
        return m_alone;
    }
    // Whether the keyboard came to the windows since the watch began.
    bool came() const { return m_came; }
    // Whether a window of the client named came on the screen before the keyboard came.
    bool mappedFirst() const { return m_mappedFirst; }

private:
    void read(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if ((reparent->window & m_clientMask) == m_mapping && reparent->parent != m_root)
                m_frames.push_back(reparent->parent);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const xcb_window_t mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            m_mapped |= (mapped & m_clientMask) == m_mapping
                        || std::find(m_frames.begin(), m_frames.end(), mapped) != m_frames.end();
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto* report = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (!m_windows.contains(report->event) || report->detail == XCB_NOTIFY_DETAIL_POINTER)
                break;
            if ((event->response_type & 0x7f) == XCB_FOCUS_OUT) {
                // Into a window inside it, the keyboard stays.
                if (report->detail != XCB_NOTIFY_DETAIL_INFERIOR)
                    m_alone = false;
                break;
            }
            if (!m_came)
                m_mappedFirst = m_mapped;
            m_came = true;
            m_alone = report->mode != XCB_NOTIFY_MODE_WHILE_GRABBED;
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t* m_connection;
    QList<xcb_window_t> m_windows;
    quint32 m_mapping;
    xcb_window_t m_root = XCB_NONE;
    quint32 m_clientMask = 0;
    // The frames the window manager made for windows of the client named since the watch began.
    std::vector<xcb_window_t> m_frames;
    bool m_mapped = false;
    bool m_mappedFirst = false;
    bool m_came = false;
    bool m_alone = false;
};

// The user's going to the other program while the program is busy: a thread of the test's (the program's own reads
// nothing meanwhile) watches for the keyboard's arrival at the other program's window and for a window of the
// program's to come on the screen (the box), and types typed at the other program once the keyboard is its alone, as a
// user who sees the switch does. The road of a row that leaves before the box happened only when the keyboard reached
// the other program before the box mapped: a loaded window manager may switch late, or never.
class Leaving
{
public:
    Leaving(xcb_window_t other, quint32 program, const QString& typed)
        : m_watch({other}, program)
    {
        if (!m_watch.watching()) {
            m_seen = Seen::NoConnection;
            return;
        }
        m_thread = std::thread([this, typed] { watch(typed); });
    }
    ~Leaving()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    Leaving(const Leaving&) = delete;
    Leaving& operator=(const Leaving&) = delete;
    // Why the road did not happen, or "" when the user left before the box mapped; waits until the watch has seen the
    // switch or given up, not until the user has typed.
    QString whyTheRoadDidNotHappen()
    {
        while (m_seen == Seen::Watching)
            QThread::msleep(2);
        switch (m_seen.load()) {
        case Seen::LeftFirst:
            return QString();
        case Seen::BoxFirst:
            return QStringLiteral("the box mapped before the window manager gave the other program the keyboard");
        case Seen::NeverLeft:
            return QStringLiteral("the window manager did not give the other program the keyboard within %1 ms")
                .arg(Patience);
        case Seen::Watching:
        case Seen::NoConnection:
            break;
        }
        return QStringLiteral("the test could not watch the X server");
    }

private:
    enum class Seen
    {
        Watching,
        NeverLeft,
        LeftFirst,
        BoxFirst,
        NoConnection
    };
    void watch(const QString& typed)
    {
        QElapsedTimer clock;
        clock.start();
        bool alone = false;
        while (!(alone = m_watch.alone()) && clock.elapsed() < Patience && m_watch.watching()) {
            if (m_watch.came() && m_seen == Seen::Watching)
                m_seen = m_watch.mappedFirst() ? Seen::BoxFirst : Seen::LeftFirst;
            QThread::msleep(2);
        }
        if (m_seen == Seen::Watching)
            m_seen = !m_watch.came() ? Seen::NeverLeft : m_watch.mappedFirst() ? Seen::BoxFirst : Seen::LeftFirst;
        if (!alone)
            return;
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
    }

    KeyboardWatch m_watch;
    std::thread m_thread;
    std::atomic<Seen> m_seen{Seen::Watching};
};

// Takes a road that a loaded desktop may not let happen (road: its failure, or "" once it passed; notTaken: why it did
// not happen, when it did not) until it happens, three times at most, saying each time why it is taken again: what a
// road that did not happen saw is no verdict on the program, and a road that happened and failed is never taken again.
// The failure, or "".
QString takenUntilItHappens(const std::function<QString(QString& notTaken)>& road)
{
    QStringList notTakenAt;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QString notTaken;
        const QString fault = road(notTaken);
        if (notTaken.isEmpty())
            return fault;
        notTakenAt << notTaken;
        qInfo().noquote() << QStringLiteral("The road did not happen (%1): taking it again").arg(notTaken);
    }
    return QStringLiteral("the road did not happen in three attempts: ") + notTakenAt.join(QStringLiteral("; "));
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Runs on an X server: through scripts/on-virtual-screen.sh, with QT_QPA_PLATFORM=xcb");
        QVERIFY(m_dir.isValid());
        const QString absent = xdotool({QStringLiteral("version")});
        QVERIFY2(absent.isEmpty(), qPrintable(absent));
        PFileProtocol::setListenAddress(QHostAddress::LocalHost);
        qputenv(Lineage, testLineage());
        // No session bus on the test's screen: a program of the test's that looked for one (Qt does, for a global
        // menu or accessibility) would start one for the screen through dbus-launch, which outlives the row.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }

    // Each row starts on a screen that holds only the test's windows, and ends with nothing left of what its window
    // manager started, nor a window that came from elsewhere meanwhile.
    void init()
    {
        // A run in parts (VLR_KEYBOARD_PART "k/n", as CTest runs the test, two X servers at once) takes every n-th
        // row from the k-th on, in the rows' order, which is the same in every part.
        static int row = 0;
        const QStringList part = qEnvironmentVariable("VLR_KEYBOARD_PART").split(QLatin1Char('/'));
        const int parts = part.value(1).toInt();
        if (parts > 1 && row++ % parts != part.value(0).toInt() - 1)
            QSKIP("another part of the run takes this row");
        const QString stranger = strangersFault();
        QVERIFY2(stranger.isEmpty(), qPrintable(stranger));
    }
    void cleanup()
    {
        const QStringList started = std::exchange(startedByWindowManagers(), QStringList());
        QVERIFY2(started.isEmpty(), qPrintable(started.join(QStringLiteral("; "))));
        const QStringList outlived = endProcesses(processesOf(testLineage()));
        QVERIFY2(outlived.isEmpty(),
                 qPrintable(QStringLiteral("outlived the row: ") + outlived.join(QStringLiteral("; "))));
        const QString stranger = strangersFault();
        QVERIFY2(stranger.isEmpty(), qPrintable(stranger));
    }

    // An entry of the window's menus chosen with the keys alone, while an overlay shows or none: the entry runs, the
    // dialog it opens closes with Escape, and the next key (Escape) reaches the panel, which closes what shows. The
    // panel still shows on the screen: a click on its setup button opens the setup menu.
    void keysAloneLeaveTheNextKeyToThePanel_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("online");   // the design's state before the entry
        QTest::addColumn<QString>("menu");  // the letter that opens it with Alt
        QTest::addColumn<int>("downs");     // Down presses from the menu's first entry; -1: Escape closes the menu
        QTest::addColumn<bool>("dialog");   // whether the entry opens a dialog
        const struct
        {
            const char* entry;
            const char* menu;
            int downs;
            bool dialog;
        } entries[] = {{"the File menu closed with Escape", "f", -1, false},
                       {"File > Open Remote app File...", "f", 0, true},
                       {"Tools > Go Online...", "t", 0, false},
                       {"Tools > Send to Mobile Device...", "t", 1, true},
                       {"Help > Help Topics...", "h", 0, true},
                       {"Help > About Veltrane Remote admin...", "h", 1, true}};
        // The dashboard shows the arrays of a design that is online.
        for (const char* overlay : {"nothing", "the setup menu", "KVEX Proxy", "the dashboard"}) {
            const bool dashboard = QByteArray(overlay) == "the dashboard";
            for (const auto& entry : entries) {
                QTest::addRow("%s, over %s, %s", entry.entry, overlay, dashboard ? "online" : "offline")
                    << overlay << dashboard << entry.menu << entry.downs << entry.dialog;
                if (!dashboard && entry.downs >= 0 && !entry.dialog) {
                    QTest::addRow("%s, over %s, online", entry.entry, overlay)
                        << overlay << true << entry.menu << entry.downs << entry.dialog;
                }
            }
        }
    }
    void keysAloneLeaveTheNextKeyToThePanel()
    {
        QFETCH(QString, overlay);
        QFETCH(bool, online);
        QFETCH(QString, menu);
        QFETCH(int, downs);
        QFETCH(bool, dialog);
        Vra60Simulator array;
        QVERIFY(array.listen());
        const QString path = m_dir.filePath(QStringLiteral("Hall.cpz"));
        QVERIFY(writeFile(path, archive({member(QStringLiteral("/Hall.vlp"), projectFile(arrayProject(array.port()))),
                                         member(QStringLiteral("/Hall.cpf"), ArrayPanels)})));
        Desk desk;
        QVERIFY(desk.open(path));
        if (online) {
            desk.window.toggleConnection();
            QVERIFY(desk.window.getModel()->getOnline());
        }
        // The help file is the test's, missing: Help Topics answers with its box on every machine.
        MainWindow::setHelpFilePath(m_dir.filePath(QStringLiteral("missing.pdf")));
        QMenu* opened = nullptr;
        for (QAction* title : desk.window.menuBar()->actions()) {
            if (title->text().remove(QLatin1Char('&')).startsWith(menu.toUpper()))
                opened = title->menu();
        }
        QVERIFY(opened);

        User user;
        toThePanel(user, desk);
        openOverlay(user, desk, overlay);
        user.then("the pointer on the bare screen", [] { return true; }, [] { return parkPointer(); });
        user.then("Alt+" + menu, [] { return true; }, [&] { return keys({"alt+" + menu}); });
        user.then(
            "the menu opened with its first entry highlighted", [&] { return highlightedMenu() == opened; },
            [&] {
                return downs < 0 ? keys({QStringLiteral("Escape")})
                                 : keys(QStringList(downs, QStringLiteral("Down")) << QStringLiteral("Return"));
            });
        if (dialog) {
            user.then(
                "the entry's dialog holds the keyboard",
                [] { return holdsTheKeyboard(frontDialog()); },
                [] { return keys({QStringLiteral("Escape")}); });
        }
        thenEscapeForThePanel(user, desk, QStringLiteral("every menu and dialog closed"),
                              [] { return !QApplication::activePopupWidget() && !frontDialog(); });
        user.then("the panel closed what it showed", [&] { return desk.overlay() == QLatin1String("nothing"); });
        // What the entry showed has left the panel where the user sees it: a click on it still reaches it.
        openOverlay(user, desk, QStringLiteral("the setup menu"));
        const QString fault = user.go();
        const QString hit =
            desk.clickedEntry.isNull() ? QString() : ", the click on its menu hit \"" + desk.clickedEntry + '"';
        QVERIFY2(fault.isEmpty(), qPrintable(fault + " (the panel shows " + desk.overlay() + hit + ")"));
        MainWindow::setHelpFilePath(QString());
    }

    // On the window itself (after a click on the bare tool bar), Alt alone starts the menu bar's navigation, as in any
    // desktop program: Down opens the File menu, Return chooses Open..., Escape closes the dialog, and the next key is
    // the panel's.
    void altAloneNavigatesTheMenuBar()
    {
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        User user;
        toThePanel(user, desk, [&] { return desk.clickBareToolBar(); });
        user.then(
            "the window itself holds the keyboard",
            [&] { return QGuiApplication::focusWindow() == desk.window.windowHandle(); },
            [] { return keysWithThePointerParked({QStringLiteral("alt")}); });
        user.then(
            "the menu bar navigates with the keys", [&] { return desk.window.menuBar()->activeAction(); },
            [] { return keys({QStringLiteral("Down")}); });
        user.then(
            "the File menu opened",
            [&] {
                QMenu* file = desk.window.menuBar()->actions().value(0)->menu();
                return file && QApplication::activePopupWidget() == file;
            },
            [] { return keys({QStringLiteral("Return")}); });
        user.then(
            "the Open dialog holds the keyboard",
            [] { return holdsTheKeyboard(qobject_cast<QFileDialog*>(frontDialog())); },
            [] { return keys({QStringLiteral("Escape")}); });
        thenEscapeForThePanel(user, desk, "the Open dialog closed", [] { return !frontDialog(); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A key the user types at the window itself, after a click on the bare tool bar, is the panel's: Escape closes the
    // setup menu that shows.
    void aKeyAtTheWindowItselfIsThePanels()
    {
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        User user;
        toThePanel(user, desk);
        openOverlay(user, desk, QStringLiteral("the setup menu"));
        user.then("the pointer on the bare tool bar", [] { return true; }, [&] { return desk.clickBareToolBar(); });
        thenEscapeForThePanel(user, desk, QStringLiteral("the window itself holds the keyboard"),
                              [&] { return QGuiApplication::focusWindow() == desk.window.windowHandle(); });
        user.then("the panel closed the setup menu", [&] { return desk.overlay() == QLatin1String("nothing"); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault + " (the panel shows " + desk.overlay() + ")"));
    }

    // The program's own moves of the keyboard carry the time of the user's latest press, read from the X server: a
    // click (the input extension's event, where Qt reads the pointer) and a key (the core event) each give the time
    // Qt gives the event itself.
    void theProgramReadsTheUsersPressTimes()
    {
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        class Presses : public QObject
        {
        public:
            ulong last = 0;

        protected:
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->spontaneous()
                    && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
                    last = static_cast<QInputEvent*>(event)->timestamp();
                return false;
            }
        } presses;
        qApp->installEventFilter(&presses);
        User user;
        user.then("the panel shows", [] { return true; }, [&] { return desk.clickPage(); });
        user.then(
            "the click's time read", [&] { return presses.last != 0 && UKeyboard::pressTime() == presses.last; },
            [&] {
                presses.last = 0;
                return keys({QStringLiteral("x")});
            });
        user.then("the key's time read", [&] { return presses.last != 0 && UKeyboard::pressTime() == presses.last; });
        const QString fault = user.go();
        qApp->removeEventFilter(&presses);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (the program read %1, Qt gave %2)")
                                                         .arg(UKeyboard::pressTime())
                                                         .arg(presses.last)));
    }

    // Keys the user typed at the window itself while the program was busy all reach the panel, and the program hands
    // the keyboard on once for them all: it sends the X server fewer requests than the key events it reads (the
    // platform's own are one for each press), where a hand-on for each would send four for each event.
    void keysTypedWhileBusyHandTheKeyboardOnOnce()
    {
        constexpr int Presses = 100;
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        // The program's next request's sequence number, counted from a request of no effect.
        const auto nextRequest = [] {
            const quint32 sequence = xcb_no_operation(x11()).sequence;
            xcb_flush(x11());
            return sequence + 1;
        };
        quint32 first = 0;
        int requests = -1;
        User user;
        user.then("the window shows", [] { return true; }, [&] { return desk.clickBareToolBar(); });
        user.then("the window itself holds the keyboard",
                  [&] { return QGuiApplication::focusWindow() == desk.window.windowHandle(); }, [&] {
                      if (const QString parked = parkPointer(); !parked.isEmpty())
                          return parked;
                      // Typed while the program waits for xdotool, without a turn of its event loop.
                      QStringList typed{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
                      for (int i = 0; i < Presses; ++i)
                          typed << QStringLiteral("a");
                      const QString fault = xdotool(typed);
                      first = nextRequest();
                      return fault;
                  });
        user.then("the panel took every key", [&] {
            if (desk.sceneInput->keys(Qt::Key_A) < Presses)
                return false;
            requests = int(nextRequest() - first - 1);
            return true;
        });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (the panel took %1 keys)")
                                                         .arg(desk.sceneInput->keys(Qt::Key_A))));
        QVERIFY2(requests < 2 * Presses,
                 qPrintable(QStringLiteral("%1 X requests for %2 key events").arg(requests).arg(2 * Presses)));
    }

    // Alt+F and Return typed at once, faster than the File menu shows (as a fast typist or a script types them):
    // Return chooses the menu's first entry, Open..., every time; the panel takes none of them.
    void keysTypedAheadGoToTheMenu()
    {
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        User user;
        toThePanel(user, desk, [] { return parkPointer(); });
        for (int attempt = 1; attempt <= 25; ++attempt) {
            user.then(
                QStringLiteral("try %1: the panel holds the keyboard, nothing open").arg(attempt),
                [&] {
                    return desk.panelHoldsTheKeyboard() && !frontDialog()
                           && !QApplication::activePopupWidget();
                },
                [] {
                    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
                                    QStringLiteral("alt+f"), QStringLiteral("Return")});
                });
            user.then(
                QStringLiteral("try %1: Return chose Open..., whose dialog holds the keyboard").arg(attempt),
                [] { return holdsTheKeyboard(qobject_cast<QFileDialog*>(frontDialog())); },
                [] { return keys({QStringLiteral("Escape")}); });
        }
        user.then("the last Open dialog closed", [] { return !frontDialog(); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (the panel took %1 Returns)")
                                                         .arg(desk.sceneInput->keys(Qt::Key_Return))));
        QCOMPARE(desk.sceneInput->keys(Qt::Key_Return), 0);
    }

    // The Open dialog's box for a file that is not there takes the keyboard, and gives it back to the dialog as it
    // closes: the user types on in the file name, and Escape then closes the dialog and the keys are the panel's.
    // A dialog may also close before the keyboard it was given has arrived (the user's Escape, handled in the same
    // turn as the Return that closed the box): the keyboard then goes on to the panel.
    void fileNotFoundGivesTheKeysBackToTheDialog_data()
    {
        QTest::addColumn<bool>("closesAtOnce");
        QTest::newRow("the user types on in the dialog") << false;
        QTest::newRow("the dialog closes as the box does") << true;
    }
    void fileNotFoundGivesTheKeysBackToTheDialog()
    {
        QFETCH(bool, closesAtOnce);
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        QPointer<QFileDialog> files;
        User user;
        toThePanel(user, desk, [] { return parkPointer(); });
        user.then("Alt+F", [] { return true; }, [] { return keys({QStringLiteral("alt+f")}); });
        user.then(
            "the File menu opened with its first entry highlighted", [] { return highlightedMenu(); },
            [] { return keys({QStringLiteral("Return")}); });
        user.then(
            "the Open dialog holds the keyboard",
            [&] {
                files = qobject_cast<QFileDialog*>(frontDialog());
                return holdsTheKeyboard(files);
            },
            [&] {
                const QString typed = typeText(m_dir.filePath(QStringLiteral("missing.cpz")));
                return typed.isEmpty() ? keys({QStringLiteral("Return")}) : typed;
            });
        user.then(
            "the box for the missing file holds the keyboard",
            [&] {
                QWidget* box = frontDialog();
                return qobject_cast<QMessageBox*>(box) && box->parentWidget() == files && holdsTheKeyboard(box);
            },
            [&] {
                if (closesAtOnce) {
                    connect(qobject_cast<QDialog*>(frontDialog()), &QDialog::finished, files.data(),
                            &QDialog::reject);
                }
                return keys({QStringLiteral("Return")});
            });
        if (!closesAtOnce) {
            user.then(
                "the box closed", [&] { return frontDialog() == files; },
                [] { return keys({QStringLiteral("x")}); });
            user.then(
                "the file name took the key typed after the box",
                [&] {
                    auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                    return name && name->text().endsWith(QLatin1String("missing.cpzx"));
                },
                [] { return keys({QStringLiteral("Escape")}); });
        }
        thenEscapeForThePanel(user, desk, "the Open dialog closed", [] { return !frontDialog(); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The user presses Receive..., then gives another program the keyboard and types there. Meanwhile the program
    // shows its scene anew, and a design (or something that is none) arrives: the receive box closes, and the
    // question for the design (or the box that says the receive failed) shows over the main window, without a task-bar
    // entry of its own, asks for the user's attention, and takes no key from the other program, with a window manager
    // (openbox, fluxbox, which gives every window it maps the keyboard unless the window takes none) and without, the
    // main window showing or minimised. A wheel turned over the panel and the window manager's close button of the
    // main window do nothing while it waits. The user comes back: by a click on the box, or on the program's window
    // (which the box keeps from the user), or by the window manager's own roads, which never pass through the
    // program's input (Alt+Tab, a click on the main window's title bar, its task-bar entry; all but Alt+Tab give a
    // window of the program's the keyboard before the box). Keys typed at that window as the keyboard comes back (a
    // letter, and Alt+F, the main window's shortcut for its File menu) do nothing, and the user's first key once the
    // keyboard is back with the program (Return) answers the box: No, for the question, so the design that was open
    // stays. Having come by a click on the box, the user waits, leaves again and the keys stay with the other program;
    // a click on the box brings them back, and the box is answered (Return, or the window manager's close button for
    // the failure's box). The next key is the panel's.
    void boxArrivingLeavesTheKeyboardElsewhere_data()
    {
        QTest::addColumn<QString>("manager"); // the window manager on the screen, "" for none
        QTest::addColumn<bool>("question");   // or the box for a receive that failed
        QTest::addColumn<bool>("minimised");  // the user minimised the main window before leaving
        QTest::addColumn<QString>("comeBack");
        const QString box = QStringLiteral("a click on the box");
        const QString window = QStringLiteral("a click on the window");
        const QString altTab = QStringLiteral("Alt+Tab");
        const QString titleBar = QStringLiteral("a click on the title bar");
        const QString taskBar = QStringLiteral("the task bar");
        const auto add = [](const QString& manager, bool question, bool minimised, const QString& road) {
            QTest::addRow("%s, %s, the window %s, %s", manager.isEmpty() ? "no window manager" : qPrintable(manager),
                          question ? "the question" : "the failure box", minimised ? "minimised" : "showing",
                          qPrintable(road))
                << manager << question << minimised << road;
        };
        for (const bool question : {true, false}) {
            add(QString(), question, false, box);
            add(QString(), question, false, window);
        }
        for (const QString& manager : windowManagers()) {
            for (const QString& road : {box, window, altTab, titleBar, taskBar})
                add(manager, true, false, road);
            add(manager, true, true, altTab);
            add(manager, true, true, taskBar);
            for (const QString& road : {box, titleBar})
                add(manager, false, false, road);
            add(manager, false, true, taskBar);
        }
    }
    void boxArrivingLeavesTheKeyboardElsewhere()
    {
        QFETCH(bool, question);
        QFETCH(bool, minimised);
        QFETCH(QString, comeBack);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QByteArray sent = question ? demoDesign() : QByteArray(270, 'x');
        QVERIFY(!sent.isEmpty());
        const QString boxText = question ? QStringLiteral("arrived from") : QStringLiteral("Receive Mode Failure");
        const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        const QString typedLater = QStringLiteral("45678");
        // The roads of a window manager that give the main window the keyboard before the box.
        const bool byTheWindow =
            row.managed() && comeBack != QLatin1String("a click on the box") && comeBack != QLatin1String("Alt+Tab");
        QPointer<QMessageBox> box;
        std::unique_ptr<Witness> witness;
        int presses = 0;

        Road road(row, minimised, sent);
        // Keys the user types as the keyboard comes back reach the window that has it before the box does, once the
        // program has read that the keyboard came (X delivers a key after the keyboard's arrival), and before the
        // program's request for the box's keyboard can have been answered. They are typed once, at the first window
        // of the program's other than the box that gets the keyboard: the user's first key (Return) when the window
        // manager's own road brought the keyboard back, or a letter and Alt+F (the main window's shortcut for its File
        // menu) after a click on the window.
        const bool firstKeyAtTheGap = byTheWindow && comeBack != QLatin1String("a click on the window");
        // The wheel turns over the panel while the box waits, which must do nothing; not over a minimised window, and
        // not under xfwm4, which gives a window the keyboard for a wheel turn over it as for a click: that is the user
        // coming back, by a road of the window manager's own.
        const bool turnsTheWheel = !minimised && row.manager != QLatin1String("xfwm4");
        const ComingBack gap(box, firstKeyAtTheGap ? QList<QKeyCombination>{Qt::Key_Return}
                                                   : QList<QKeyCombination>{Qt::Key_X, Qt::AltModifier | Qt::Key_F});
        road.thenTheBoxShows(box, boxText, [&] {
            witness = std::make_unique<Witness>(row.desk.window.windowHandle());
            presses = row.desk.sceneInput->presses();
            return typeText(typed);
        });
        row.user.then(
            "the other program received every key", [&] { return row.other.keysReceived() >= typed.size(); },
            [&] {
                const QString fault = waitingBoxFault(box);
                if (!fault.isEmpty())
                    return fault;
                if (row.other.keysReceived() != typed.size())
                    return QStringLiteral("the other program received %1 keys").arg(row.other.keysReceived());
                if (box->windowHandle()->transientParent() != row.desk.window.windowHandle())
                    return QStringLiteral("the box does not belong to the main window");
                return QString();
            });
        row.user.then("the window manager marks the box and the main window", row.marksAttention(box), [&] {
            closeAsTheWindowManagerDoes(row.desk.window.windowHandle());
            if (!turnsTheWheel)
                return QString();
            const QPoint panel = row.desk.scene()->mapToGlobal(QPoint(row.desk.scene()->width() / 2, 40));
            QString turned = movePointer(panel);
            if (turned.isEmpty())
                turned = xdotool({QStringLiteral("click"), QStringLiteral("4")});
            return turned.isEmpty() ? parkPointer() : turned;
        });
        row.user.then(
            "the wheel and the close request reached the program",
            [&] { return witness->closes() > 0 && (!turnsTheWheel || witness->wheels() > 0); },
            [&] {
                // What the platform delivered is past the box's decision once the next turn of the loop has run.
                QTest::qWait(100);
                if (row.desk.sceneInput->wheels() != 0)
                    return QStringLiteral("the panel took the wheel");
                if (!row.desk.window.isVisible() || !shownBox(boxText))
                    return QStringLiteral("the window manager's close button closed the window behind the box");
                return comeBackBy(comeBack, row.desk, box);
            });
        // The File menu, which Alt+F would open behind the box.
        int fileMenuShown = 0;
        QMenu* fileMenu = row.desk.window.menuBar()->actions().value(0)->menu();
        QVERIFY(fileMenu);
        connect(fileMenu, &QMenu::aboutToShow, this, [&] { ++fileMenuShown; });
        // What the keys typed as the keyboard came back did: nothing, behind the box either.
        const auto gapFault = [&]() -> QString {
            if (row.desk.sceneInput->presses() != presses)
                return QStringLiteral("the click reached the panel behind the box");
            if (byTheWindow && (!gap.came() || gap.toTheBox()))
                return QStringLiteral("the box had the keyboard before the window it came by");
            if (row.desk.sceneInput->keys(Qt::Key_X) != 0 || fileMenuShown != 0 || QApplication::activePopupWidget())
                return QStringLiteral("a key typed as the keyboard came back reached the window behind the box");
            return QString();
        };
        if (comeBack != QLatin1String("a click on the box")) {
            // The user's first key, typed as soon as the keyboard is back with the program, answers the box.
            if (!firstKeyAtTheGap) {
                row.user.then(
                    "a window of the program's holds the keyboard",
                    [] { return QGuiApplication::focusWindow() != nullptr; },
                    [] { return keys({QStringLiteral("Return")}); });
            }
            row.user.then(
                "the first key answered the box", [&] { return !shownBox(boxText); },
                [&] {
                    if (row.desk.window.isMinimized())
                        return QStringLiteral("the main window did not come back with the box");
                    return gapFault();
                });
        } else {
            // The user goes on once the box has kept the keyboard for a moment: the window manager's answers to the
            // program's requests have arrived by then, as they have for a user. The user leaves again, and the keys
            // typed then stay with the other program; a click on the box brings them back.
            row.user.then("the box holds the keyboard", steadily(25, [&] { return holdsTheKeyboard(box); }), [&] {
                const QString fault = gapFault();
                return fault.isEmpty() ? row.other.takeKeyboard() : fault;
            });
            row.user.then(
                "the user went back to the other program", [] { return !QGuiApplication::focusWindow(); },
                [&] { return typeText(typedLater); });
            row.user.then(
                "the other program received the keys typed since",
                [&] { return row.other.keysReceived() >= typed.size() + typedLater.size(); },
                [&] {
                    if (!box->isVisible() || QGuiApplication::focusWindow())
                        return QStringLiteral("the box took the keyboard back, or a key answered it");
                    return clickTitle(box);
                });
            row.user.then(
                "the box holds the keyboard again", [&] { return holdsTheKeyboard(box); },
                [&] {
                    // The failure's box is closed by the window manager's close button, the question answered with
                    // Return.
                    if (question)
                        return keysWithThePointerParked({QStringLiteral("Return")});
                    closeAsTheWindowManagerDoes(box->windowHandle());
                    return parkPointer();
                });
        }
        thenEscapeOnceAnswered(row.user, row.desk, boxText);
        // Return answered No, or the failure's box was closed: the design that was open stays.
        const QString fault = row.end(
            Design::Stays, typed.size() + (comeBack == QLatin1String("a click on the box") ? typedLater.size() : 0));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The user clicks the panel just as the window shows, and a window manager gives the main window the keyboard
    // only afterwards (a loaded window manager handles the window's mapping, or the click, late, and names no time of
    // the user's): the panel the user clicked keeps the keys, whether the window manager's answer comes after the panel
    // had the keyboard, or before the program has read the click (X then refuses the panel's request, made with the
    // click's time). The late answer is played here by the test, which sets the X server's keyboard on the main window
    // as a window manager does; without a window manager and with one.
    void aClickOnThePanelOutlastsTheWindowManagersLateFocus_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("beforeTheClickIsRead");
        for (const QString manager : {QString(), QStringLiteral("openbox"), QStringLiteral("fluxbox")}) {
            const QByteArray name = manager.isEmpty() ? QByteArray("no window manager") : manager.toUtf8();
            QTest::addRow("%s, the answer after the panel had the keyboard", name.constData()) << manager << false;
            QTest::addRow("%s, the answer before the program read the click", name.constData()) << manager << true;
        }
    }
    void aClickOnThePanelOutlastsTheWindowManagersLateFocus()
    {
        QFETCH(bool, beforeTheClickIsRead);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        bool cameToTheWindow = false;
        const QMetaObject::Connection following =
            connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                    [&](QWindow* holder) { cameToTheWindow |= holder == row.desk.window.windowHandle(); });
        const auto stopFollowing = qScopeGuard([&] { QObject::disconnect(following); });
        // The window manager's answer: the main window's keyboard, at the X server's time of now.
        const auto focusTheWindow = [&] {
            xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(row.desk.window.winId()),
                                XCB_CURRENT_TIME);
            xcb_flush(x11());
        };
        if (beforeTheClickIsRead) {
            row.user.then("the window holds the keyboard", [&] { return !row.desk.panelHoldsTheKeyboard(); }, [&] {
                focusTheWindow();
                return QString();
            });
            row.user.then(
                "the window itself holds the keyboard",
                [&] { return cameToTheWindow = QGuiApplication::focusWindow() == row.desk.window.windowHandle(); },
                [&] {
                    // All of it before the program reads a thing: this step holds the program's only thread. The
                    // answer comes a moment after the click, at a later time of the server's.
                    const QString clicked = row.desk.clickPage();
                    QThread::msleep(50);
                    focusTheWindow();
                    return clicked;
                });
        } else {
            toThePanel(row.user, row.desk, [&] {
                cameToTheWindow = false;
                focusTheWindow();
                return QString();
            });
        }
        thenEscapeForThePanel(row.user, row.desk,
                              QStringLiteral("the main window had the keyboard, the panel holds it again"),
                              steadily(10, [&] { return cameToTheWindow && row.desk.panelHoldsTheKeyboard(); }));
        const QString fault = row.end();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The user sends the design (Tools > Send to Mobile Device..., an address where nothing answers) and goes to
    // another program while the program tries to reach it: "Could not connect to: ..." arrives after a second, takes no
    // key from the other program and asks for the user's attention, with a window manager and without; a click on the
    // box gives it the keys. A pop-up the box opens takes the user's clicks as the box does.
    // The user leaves with the Return, or half a second later, while the program waits for the connection without
    // reading its events: a window manager gave the main window the keyboard as the dialog closed, and the program
    // reads that only once the box shows, when the keyboard is long with the other program; by Alt+Tab, it also reads
    // the Alt typed at the main window then. The user types there from before the box shows until after.
    // Or the user leaves after the program gave up and showed its box, before the window manager mapped it (the test
    // holds the window manager from the user's return to the main window until the user has gone, which makes the
    // moment of a loaded one last): the box, decided on while the user was at the program, maps once the user has
    // gone, and leaves the keys with the other program.
    void sendFailureLeavesTheKeyboardElsewhere_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("leaving"); // "" with the Return, else how the user leaves during the wait
        QTest::addColumn<bool>("backByAltTab"); // else by a click on the box
        QTest::newRow("no window manager") << QString() << QString() << false;
        QTest::newRow("no window manager, leaving during the wait")
            << QString() << QStringLiteral("windowfocus") << false;
        for (const QString& manager : windowManagers()) {
            QTest::addRow("%s", qPrintable(manager)) << manager << QString() << false;
            QTest::addRow("%s, leaving during the wait by the window manager's switch", qPrintable(manager))
                << manager << QStringLiteral("windowactivate") << false;
            QTest::addRow("%s, leaving during the wait by a click", qPrintable(manager))
                << manager << QStringLiteral("click") << false;
            QTest::addRow("%s, leaving during the wait by Alt+Tab", qPrintable(manager))
                << manager << QStringLiteral("alt+Tab") << false;
            QTest::addRow("%s, leaving during the wait by Alt+Tab, back by Alt+Tab", qPrintable(manager))
                << manager << QStringLiteral("alt+Tab") << true;
            QTest::addRow("%s, leaving as the box maps", qPrintable(manager))
                << manager << QStringLiteral("as the box maps") << false;
        }
    }
    void sendFailureLeavesTheKeyboardElsewhere()
    {
        QFETCH(QString, leaving);
        QFETCH(bool, backByAltTab);
        const QString fault = takenUntilItHappens(
            [&](QString& notTaken) { return sendFailureRoad(leaving, backByAltTab, notTaken); });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The user closes the File menu with Escape and goes to another program before the program has read the key
    // (it was busy). Meanwhile a window manager writes the program's window's properties, as it does when the
    // keyboard leaves, so the latest event the program reads is later than the user's going. The keyboard the
    // program then hands to the panel for the Escape must stay where the user went: the letters typed next are the
    // other program's.
    // A window manager that switches may leave the keyboard with no window for a moment (the window under the
    // pointer then has the keys): the keyboard is on its way elsewhere, and the program leaves it to go.
    void aKeyReadLateLeavesTheKeyboardWhereTheUserWent_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("onItsWay"); // the keyboard left with no window, the pointer over the other program
        QTest::newRow("no window manager") << QString() << false;
        QTest::newRow("openbox") << QStringLiteral("openbox") << false;
        QTest::newRow("fluxbox") << QStringLiteral("fluxbox") << false;
        QTest::newRow("fluxbox, the keyboard on its way") << QStringLiteral("fluxbox") << true;
    }
    void aKeyReadLateLeavesTheKeyboardWhereTheUserWent()
    {
        QFETCH(bool, onItsWay);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString typed = QStringLiteral("abcdef");
        toThePanel(row.user, row.desk, [] { return keysWithThePointerParked({QStringLiteral("alt+f")}); });
        row.user.then(
            "the File menu opened", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
            [&] {
                // All of it before the program reads a thing: this step holds the program's only thread.
                QString fault = keys({QStringLiteral("Escape")});
                if (fault.isEmpty() && onItsWay) {
                    fault = movePointer(onScreen(row.other.window(), 20, 20));
                    xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_NONE, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
                } else if (fault.isEmpty()) {
                    fault = row.manager.isEmpty() ? row.other.takeKeyboard() : row.other.activate();
                }
                const QByteArray state("gone elsewhere");
                xcb_change_property(x11(), XCB_PROP_MODE_REPLACE, xcb_window_t(row.desk.window.winId()),
                                    atom("_VLR_TEST_STATE"), XCB_ATOM_STRING, 8, uint32_t(state.size()), state.data());
                xcb_flush(x11());
                return fault;
            });
        thenTypedElsewhere(row.user, row.other, typed, "the menu closed",
                           [] { return !QApplication::activePopupWidget(); });
        const QString fault = row.end(Design::Either, typed.size());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(row.desk.sceneInput->keys(Qt::Key_A), 0);
    }

    // A box waits while the keyboard comes to the panel as the answer to the program's own request for it (made
    // before the box showed, answered late, as a window manager may answer): that is not the user coming back, and the
    // box does not take it. A key typed there is the user's, at the program: the box asks for the keyboard, once
    // however many keys follow before it has it, and the keys typed meanwhile reach nothing, the main window's
    // shortcuts included. Return then answers it.
    void aKeyAtTheProgramAsksForTheBoxOnce_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("shortcut"); // Alt+F, the main window's shortcut for its File menu, or three letters
        for (const QString manager : {QString(), QStringLiteral("openbox")}) {
            const QByteArray name = manager.isEmpty() ? QByteArray("no window manager") : manager.toUtf8();
            QTest::addRow("%s, three letters", name.constData()) << manager << false;
            QTest::addRow("%s, Alt+F", name.constData()) << manager << true;
        }
    }
    void aKeyAtTheProgramAsksForTheBoxOnce()
    {
        QFETCH(bool, shortcut);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        QPointer<QMessageBox> box;
        std::unique_ptr<RequestWatch> watch;
        // The keyboard's moves to windows of the program's other than the box while the box has not had it yet.
        int movedMeanwhile = 0;
        QMetaObject::Connection following;
        const auto stopFollowing = qScopeGuard([&] { QObject::disconnect(following); });
        int fileMenuShown = 0;
        QMenu* fileMenu = row.desk.window.menuBar()->actions().value(0)->menu();
        QVERIFY(fileMenu);
        connect(fileMenu, &QMenu::aboutToShow, this, [&] { ++fileMenuShown; });
        Road road(row);
        road.thenTheBoxShows(box, QStringLiteral("arrived from"), [&] {
            UKeyboard::ask(row.desk.scene());
            return QString();
        });
        row.user.then(
            "the panel holds the keyboard, the box waiting",
            steadily(10, [&] { return row.desk.panelHoldsTheKeyboard(); }),
            [&] {
                watch = std::make_unique<RequestWatch>();
                following = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [&](QWindow* holder) {
                    movedMeanwhile += holder != box->windowHandle() ? 1 : 0;
                });
                // The main window's shortcut for its File menu, typed at the panel's scene before anything could
                // answer the request it makes.
                if (shortcut) {
                    typedAtOnce(row.desk.scene(), {Qt::AltModifier | Qt::Key_F});
                    return QString();
                }
                return keysWithThePointerParked({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
            });
        row.user.then(
            "the box holds the keyboard", [&] { return holdsTheKeyboard(box); },
            [&] {
                for (const int key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z}) {
                    if (row.desk.sceneInput->keys(key) != 0)
                        return QStringLiteral("the panel took a key typed while the box waited");
                }
                // Once for the keys, and once more for each time the keyboard moved elsewhere meanwhile.
                const int requests = watch->requestsFor(xcb_window_t(box->winId()));
                QObject::disconnect(following);
                if (!row.manager.isEmpty() && !shortcut && requests != 1 + movedMeanwhile)
                    return QStringLiteral("the box asked for the keyboard %1 times, the keyboard having moved %2 times "
                                          "meanwhile")
                        .arg(requests)
                        .arg(movedMeanwhile);
                if (fileMenuShown != 0 || QApplication::activePopupWidget())
                    return QStringLiteral("Alt+F at the window behind the box opened the File menu");
                return keysWithThePointerParked({QStringLiteral("Return")});
            });
        thenEscapeOnceAnswered(row.user, row.desk, QStringLiteral("arrived from"));
        const QString fault = row.end(Design::Stays);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Two boxes the program shows by itself wait at once: the question for a design that arrived while the user was
    // in another program, and a device's error that arrives while the question waits, unvisited or after the user
    // clicked it. The second lies on top and takes the keys the user gives the program (at once when the user was at
    // the question); the user answers it, then the question, and the keys are then the panel's.
    void twoBoxesWaitTheirTurn_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("visitFirst");
        QTest::addColumn<bool>("managerLate");
        for (const QString& manager : QStringList{QString()} + windowManagers()) {
            const QByteArray name = manager.isEmpty() ? QByteArray("no window manager") : manager.toUtf8();
            QTest::addRow("%s, the second box arrives while the question waits unvisited", name.constData())
                << manager << false << false;
            QTest::addRow("%s, the second box arrives after the user clicked the question", name.constData())
                << manager << true << false;
            if (manager.isEmpty())
                continue;
            QTest::addRow("%s, unvisited, the window manager reads nothing from the second box's answer on",
                          name.constData())
                << manager << false << true;
            QTest::addRow("%s, clicked, the window manager reads nothing from the second box's answer on",
                          name.constData())
                << manager << true << true;
        }
    }
    void twoBoxesWaitTheirTurn()
    {
        QFETCH(bool, visitFirst);
        QFETCH(bool, managerLate);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QByteArray design = demoDesign();
        QVERIFY(!design.isEmpty());
        const QString typed = QStringLiteral("abcdefghij");
        QPointer<QMessageBox> question;
        QPointer<QMessageBox> second;
        DeviceError error;
        Road road(row, false, design);
        if (visitFirst) {
            // The user clicks the question once it is on the screen: a window manager has taken it on, and marked it.
            row.user.then("the question shows",
                          [&] { return (question = shownBox(QStringLiteral("arrived from"))) != nullptr; });
            row.user.then("the window manager marks the question and the main window", row.marksAttention(question),
                          [&] { return clickTitle(question); });
            row.user.then(
                "the question holds the keyboard", [&] { return holdsTheKeyboard(question); },
                [&] { return error.arrives(); });
            row.user.then("the second box holds the keyboard",
                          [&] { return (second = shownBox(error.text)) != nullptr && holdsTheKeyboard(second); });
        } else {
            row.user.then(
                "the question shows", [&] { return (question = shownBox(QStringLiteral("arrived from"))) != nullptr; },
                [&] { return error.arrives(); });
            row.user.then(
                "the second box shows", [&] { return (second = shownBox(error.text)) != nullptr; },
                [&] { return typeText(typed); });
            row.user.then(
                "the other program received every key", [&] { return row.other.keysReceived() >= typed.size(); },
                [&] {
                    if (QGuiApplication::focusWindow() || !question->isVisible() || !second->isVisible())
                        return QStringLiteral("a box took the keyboard, or a key answered one");
                    return row.desk.clickReceive();
                });
            row.user.then("the second box holds the keyboard", [&] { return holdsTheKeyboard(second); });
        }
        // Where the keyboard goes once the second box is answered: straight to the question.
        // The keyboard goes to the question as the second box goes, not once the window manager has read the
        // program's request: the user's next key is the question's even while the window manager reads nothing.
        QList<QPointer<QWindow>> holders;
        QMetaObject::Connection following;
        const auto stopFollowing = qScopeGuard([&] {
            QObject::disconnect(following);
            row.windowManager.stop(false);
        });
        row.user.then(
            "the boxes are answered in their turn", [] { return true; },
            [&] {
                if (!question->isVisible())
                    return QStringLiteral("the question was answered before the box on top of it");
                following = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                                    [&](QWindow* holder) { holders << holder; });
                const QString parked = parkPointer();
                if (!parked.isEmpty())
                    return parked;
                row.windowManager.stop(managerLate);
                return keys({QStringLiteral("Return")});
            });
        // Qt names the question as the keyboard's holder as the box on top of it hides, before X has moved the
        // keyboard: the user's keys go where X has it.
        row.user.then(
            "the second box was answered and the question holds the keyboard",
            [&] { return error.answered() && holdsTheKeyboard(question) && xHoldsTheKeyboard(question); },
            [&] {
                QObject::disconnect(following);
                // Fluxbox gives the keyboard to the window behind a box that goes, once it has gone, whatever the
                // program asked for as it went: the keyboard then goes on to the question at once.
                const bool byTheWindow =
                    holders.contains(row.desk.scene()) || holders.contains(row.desk.window.windowHandle());
                if (byTheWindow && row.manager != QLatin1String("fluxbox"))
                    return QStringLiteral("the keyboard went by the window behind the boxes");
                return keys({QStringLiteral("Return")});
            });
        thenEscapeForThePanel(row.user, row.desk, "the question was answered",
                              [] { return !shownBox(QStringLiteral("arrived from")); });
        const QString fault = row.end(Design::Stays, visitFirst ? 0 : typed.size());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Without a window manager the X server's keyboard may rest with no window: at the server's own default, where
    // the window under the pointer takes the keys (as when the server has just started, or a program left it so), or
    // at the root window, where the window under the pointer takes them too. Neither is another program's: a key the
    // user types with the pointer on the main window's bare tool bar reaches the panel, and the keyboard goes with it.
    void aKeyUnderThePointerReachesThePanel_data()
    {
        QTest::addColumn<bool>("pointerRoot"); // X's own default, or the root window
        QTest::newRow("X's own default, the window under the pointer") << true;
        QTest::newRow("the root window") << false;
    }
    void aKeyUnderThePointerReachesThePanel()
    {
        QFETCH(bool, pointerRoot);
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        auto* toolBar = desk.window.findChild<QToolBar*>();
        QVERIFY(toolBar);
        User user;
        toThePanel(user, desk, [pointerRoot] {
            xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_NONE,
                                pointerRoot ? xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT) : rootWindow(),
                                XCB_CURRENT_TIME);
            xcb_flush(x11());
            return QString();
        });
        user.then(
            "no window of the program's holds the keyboard", [] { return !QGuiApplication::focusWindow(); },
            [toolBar] {
                // Right of the tool bar's last button, where the main window itself lies under the pointer.
                const QRect last = toolBar->actionGeometry(toolBar->actions().constLast());
                const QPoint bare = toolBar->mapToGlobal(QPoint((last.right() + toolBar->width()) / 2,
                                                                toolBar->height() / 2));
                const QString moved = movePointer(bare);
                return moved.isEmpty() ? keys({QStringLiteral("a")}) : moved;
            });
        user.then("the panel took the key and holds the keyboard",
                  [&] { return desk.sceneInput->keys(Qt::Key_A) > 0 && desk.panelHoldsTheKeyboard(); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(desk.sceneInput->keys(Qt::Key_A), 1);
    }

    // A window manager offers a waiting box the keyboard (ICCCM's WM_TAKE_FOCUS) for an event of the user's after it
    // took the box on, but the program reads the offer only after the user has gone on to another window, at a later
    // time of the server's (a loaded window manager, or a program that was busy): the box takes it with the time of
    // the event, X refuses, and the keys the user types next stay where the user went. The offer for the user's next
    // event, later than the going on, gives the box the keyboard, and Return answers it.
    void aLateOfferLeavesTheKeyboardWhereTheUserWent_data()
    {
        managerRows(false);
    }
    void aLateOfferLeavesTheKeyboardWhereTheUserWent()
    {
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString typed = QStringLiteral("abc");
        ServerEvents server;
        QPointer<QMessageBox> box;
        quint32 userEvent = 0;
        Road road(row);
        row.user.then(
            "the box shows, taken on by the window manager",
            [&] {
                box = shownBox(QStringLiteral("arrived from"));
                return box && server.changedAt(box, "WM_STATE") != 0;
            },
            [&] {
                // The user's event comes a moment after the window manager took the box on.
                QThread::msleep(20);
                server.stamp(&row.desk.window);
                return QString();
            });
        row.user.then(
            "the user's event", [&] { return server.stamped(&row.desk.window) != 0; },
            [&] {
                userEvent = server.stamped(&row.desk.window);
                // The other program takes the keyboard itself a moment later, at a later time of the server's.
                QThread::msleep(20);
                return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), row.other.window()});
            });
        row.user.then(
            "the other program took the keyboard", [] { return true; },
            [&] {
                offerTheKeyboard(box, userEvent);
                return QString();
            });
        row.user.then(
            "the program read the window manager's offer", steadily(10, [&] { return server.offers(box) > 0; }),
            [&] {
                if (holdsTheKeyboard(box) || xHoldsTheKeyboard(box))
                    return QStringLiteral("the box took the keyboard offered for an event before the user went on");
                return typeText(typed);
            });
        row.user.then(
            "the other program received the keys typed since", [&] { return row.other.keysReceived() >= typed.size(); },
            [&] {
                server.stamp(&row.desk.window);
                return QString();
            });
        row.user.then(
            "the user's next event", [&] { return server.stamped(&row.desk.window) != 0; },
            [&] {
                offerTheKeyboard(box, server.stamped(&row.desk.window));
                return QString();
            });
        row.user.then(
            "the box took the keyboard offered for it", [&] { return holdsTheKeyboard(box); },
            [] { return keysWithThePointerParked({QStringLiteral("Return")}); });
        thenEscapeOnceAnswered(row.user, row.desk, QStringLiteral("arrived from"));
        const QString fault = row.end(Design::Stays, typed.size());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A box that answers the user's own doing at the program (Help > Help Topics without the help file) is modal and
    // takes the keyboard, and has no task-bar entry of its own either: it belongs to the main window, whose entry the
    // user sees. Without a window manager and with one.
    void aBoxAtTheProgramHasNoTaskBarEntry_data()
    {
        managerRows(true);
    }
    void aBoxAtTheProgramHasNoTaskBarEntry()
    {
        QFETCH(QString, manager);
        WindowManager windowManager;
        if (!manager.isEmpty()) {
            const QString unready = windowManager.start(manager);
            QVERIFY2(unready.isEmpty(), qPrintable(unready));
        }
        Desk desk;
        QVERIFY(desk.open(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        MainWindow::setHelpFilePath(m_dir.filePath(QStringLiteral("missing.pdf")));
        const auto noHelpFile = qScopeGuard([] { MainWindow::setHelpFilePath(QString()); });
        QPointer<QMessageBox> box;
        User user;
        toThePanel(user, desk, [] { return keysWithThePointerParked({QStringLiteral("alt+h")}); });
        user.then(
            "the Help menu opened with its first entry highlighted", [] { return highlightedMenu(); },
            [] { return keys({QStringLiteral("Return")}); });
        user.then(
            "the box for the missing help file holds the keyboard, on the screen",
            [&] {
                box = qobject_cast<QMessageBox*>(frontDialog());
                return holdsTheKeyboard(box) && mapState(xcb_window_t(box->winId())) == QLatin1String("mapped");
            },
            [&] {
                if (!leftOutOfTheTaskBar(box))
                    return QStringLiteral("the box asks for a task-bar entry of its own");
                return keys({QStringLiteral("Escape")});
            });
        thenEscapeForThePanel(user, desk, "the box closed", [] { return !frontDialog(); });
        const QString fault = user.go();
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (%1)").arg(windowManager.seen())));
    }

    // While the question for a design that arrived waits (the user is in another program), a device's error arrives
    // and its box lies on top of the question: the window manager marks it as asking for the user's attention too, as
    // it marks the main window. The user comes back by a click on the program's window and answers both.
    void aBoxOverAWaitingBoxAsksForAttention_data()
    {
        managerRows(false);
    }
    void aBoxOverAWaitingBoxAsksForAttention()
    {
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        QPointer<QMessageBox> question;
        QPointer<QMessageBox> second;
        DeviceError error;
        Road road(row);
        row.user.then(
            "the question shows", [&] { return (question = shownBox(QStringLiteral("arrived from"))) != nullptr; },
            [&] { return error.arrives(); });
        row.user.then("the second box shows", [&] { return (second = shownBox(error.text)) != nullptr; });
        row.user.then("the window manager marks the second box and the main window", row.marksAttention(second), [&] {
            if (QGuiApplication::focusWindow())
                return QStringLiteral("a box took the keyboard");
            return row.desk.clickReceive();
        });
        row.user.then(
            "the second box holds the keyboard", [&] { return holdsTheKeyboard(second); },
            [] { return keysWithThePointerParked({QStringLiteral("Return")}); });
        row.user.then(
            "the second box was answered and the question holds the keyboard",
            [&] { return error.answered() && holdsTheKeyboard(question) && xHoldsTheKeyboard(question); },
            [] { return keys({QStringLiteral("Return")}); });
        thenEscapeForThePanel(row.user, row.desk, "the question was answered",
                              [] { return !shownBox(QStringLiteral("arrived from")); });
        const QString fault = row.end(Design::Stays);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The user comes back to a waiting question by a window manager's road that gives the main window the keyboard
    // before the box (its task-bar entry, a click on its title bar), and types Tab and Space at once, before the box
    // has the keyboard: they are the box's, in their order, at its focused button. Tab moves on from No, the default,
    // to Yes, and Space presses it: the design that arrived opens.
    void keysTypedAsTheBoxComesReachItsFocusedButton_data()
    {
        managerAndRoadRows({QStringLiteral("the task bar"), QStringLiteral("a click on the title bar")});
    }
    void keysTypedAsTheBoxComesReachItsFocusedButton()
    {
        QFETCH(QString, comeBack);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        QPointer<QMessageBox> box;
        const ComingBack gap(box, {Qt::Key_Tab, Qt::Key_Space});
        Road road(row);
        row.user.then(
            "the box shows",
            [&] {
                box = shownBox(QStringLiteral("arrived from"));
                return box && box->windowHandle()->isExposed();
            },
            [&] {
                if (QGuiApplication::focusWindow())
                    return QStringLiteral("the box took the keyboard");
                return comeBackBy(comeBack, row.desk, box);
            });
        thenEscapeForThePanel(row.user, row.desk, "the keys answered the box, and the design that arrived opened", [&] {
            return gap.came() && !gap.toTheBox() && !shownBox(QStringLiteral("arrived from"))
                   && row.desk.window.windowTitle() != row.title;
        });
        // A failure says where the keyboard came back to; the desktop's report, what the other program did.
        const QString fault = row.end(Design::Arrived);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(fault
                            + QStringLiteral(" (the keyboard came back to %1)")
                                  .arg(!gap.came()      ? QStringLiteral("no window")
                                       : gap.toTheBox() ? QStringLiteral("the box")
                                                        : QStringLiteral("another window of the program's"))));
    }

    // The user comes back from another program to a box that waited (a click on the box, the window manager's switch)
    // and answers it while the window manager reads nothing (a loaded one), then reads all at once: the keyboard's
    // move to the main window and the box's going. The keyboard stays with the program, and the panel takes the next
    // key. icewm, told of the move by the X server's report alone, took the box's going as that of the window holding
    // the keyboard, and gave it to the other program, the one it had before the box.
    void anAnswerReadLateLeavesTheKeyboardWithTheProgram_data()
    {
        managerAndRoadRows({QStringLiteral("a click on the box"), QStringLiteral("Alt+Tab")});
    }
    void anAnswerReadLateLeavesTheKeyboardWithTheProgram()
    {
        QFETCH(QString, comeBack);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString boxText = QStringLiteral("arrived from");
        QPointer<QMessageBox> box;
        int settled = 0;
        Road road(row);
        road.thenTheBoxShows(box, boxText, [] { return QString(); });
        // The user comes back to the box once it is on the screen, as a user who sees it does. A switch pressed before
        // the window manager took the box on (a loaded one reads it afterwards) offers the box the keyboard with the
        // time of its keys, older than the taking on: the box cannot tell that from the offer a window manager makes
        // to every window it maps (fluxbox, with a time after the box's mapping), and leaves the keyboard where it is.
        row.user.then("the window manager marks the box and the main window", row.marksAttention(box),
                      [&] { return comeBackBy(comeBack, row.desk, box); });
        row.user.then("the box holds the keyboard", steadily(25, [&] { return holdsTheKeyboard(box); }), [&] {
            row.windowManager.stop(true);
            return keysWithThePointerParked({QStringLiteral("Return")});
        });
        row.user.then(
            "the box was answered", [&] { return !shownBox(boxText); },
            [&] {
                row.windowManager.stop(false);
                return QString();
            });
        thenEscapeForThePanel(row.user, row.desk, "the window manager read what it missed",
                              [&] { return ++settled >= 25; });
        // Return answered No: the design that was open stays.
        const QString fault = row.end(Design::Stays, 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The program asks the window manager for the main window's keyboard while the receive box holds it, and the user
    // goes to another program before the window manager has read the request (a loaded one reads nothing for a while).
    // A design arrives meanwhile, and its question waits. The window manager's answer then gives the main window the
    // keyboard: that is the program's own request answered late, not the user coming back, and the box does not ask
    // for the keyboard nor take it. A click on the box gives it the keyboard, and Return answers it.
    void aLateAnswerIsNotTheUserComingBack_data()
    {
        managerRows(false);
    }
    void aLateAnswerIsNotTheUserComingBack()
    {
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        QTcpSocket sender;
        QPointer<QMessageBox> box;
        std::unique_ptr<RequestWatch> watch;
        int steady = 0;
        const auto goOn = qScopeGuard([&] { row.windowManager.stop(false); });
        toTheReceiveBox(row.user, row.desk);
        row.user.then(
            "the receive box holds the keyboard",
            [] { return holdsTheKeyboard(shownBox(QStringLiteral("Mobile IP Address"))); },
            [&] {
                row.windowManager.stop(true);
                UKeyboard::ask(row.desk.window.windowHandle());
                // The window manager takes no click now: the other program takes the keyboard itself.
                return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), row.other.window()});
            });
        row.user.then(
            "the program knows the keyboard is elsewhere", [] { return !QGuiApplication::focusWindow(); },
            [] { return movePointer(QPoint(100, 300)); });
        thenBytesArrive(row.user, row.desk, sender, demoDesign());
        row.user.then(
            "the box shows", [&] { return (box = shownBox(QStringLiteral("arrived from"))) != nullptr; },
            [&] {
                watch = std::make_unique<RequestWatch>();
                // The window manager's answer, as it gives a window the keyboard.
                xcb_set_input_focus(x11(), XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(row.desk.window.winId()),
                                    XCB_CURRENT_TIME);
                xcb_flush(x11());
                return QString();
            });
        row.user.then(
            "the main window holds the keyboard",
            [&] { return QGuiApplication::focusWindow() == row.desk.window.windowHandle(); },
            [&] {
                row.windowManager.stop(false);
                return QString();
            });
        row.user.then(
            "the window manager went on", [&] { return ++steady >= 25; },
            [&] {
                if (watch->requestsFor(xcb_window_t(box->winId())) != 0)
                    return QStringLiteral("the box asked for the keyboard");
                if (holdsTheKeyboard(box) || !box->isVisible())
                    return QStringLiteral("the box took the keyboard, or a key answered it");
                return clickTitle(box);
            });
        row.user.then(
            "the box holds the keyboard", [&] { return holdsTheKeyboard(box); },
            [] { return keysWithThePointerParked({QStringLiteral("Return")}); });
        thenEscapeOnceAnswered(row.user, row.desk, QStringLiteral("arrived from"));
        const QString fault = row.end(Design::Stays, 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Another program holds the keyboard, and the user clicks the program's panel: the panel takes the keyboard, and the
    // letters typed next are its own, none the other program's. Without a window manager nobody but the program moves
    // the keyboard for a click; with one, the window manager gives the window the keyboard, and the program the panel.
    void aClickOnThePanelTakesTheKeyboard_data()
    {
        managerRows(true);
    }
    void aClickOnThePanelTakesTheKeyboard()
    {
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString typed = QStringLiteral("xyz");
        row.user.then("the panel shows", [] { return true; }, [&] { return row.other.takeKeyboard(); });
        row.user.then("the program knows the keyboard is elsewhere", [] { return !QGuiApplication::focusWindow(); },
                      [&] { return row.desk.clickPage(); });
        row.user.then("the panel holds the keyboard", [&] { return row.desk.panelHoldsTheKeyboard(); },
                      [&] { return typeText(typed); });
        row.user.then("the panel took the letters", [&] { return row.desk.sceneInput->keys(Qt::Key_Z) > 0; });
        const QString fault = row.end(Design::Either, 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(row.desk.sceneInput->keys(Qt::Key_X), 1);
    }

    // The user, at the program, typed a key at the panel, or opened a menu and closed it, or opened the Send dialog and
    // cancelled it, and then switches to another program by a pager, a task bar or a script (wmctrl -a, xdotool
    // windowactivate), which ask the window manager for the switch (_NET_ACTIVE_WINDOW, from a pager): with no time of
    // their own (0), or with the time of the click on their entry (the X server's time of now). The window manager
    // gives the other program the keyboard, and the letters the user types then are its, none the panel's.
    void aPagersSwitchTakesTheKeyboardElsewhere_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("timeNow"); // the switch names the server's time of now, else 0
        for (const QString& manager : windowManagers()) {
            for (const char* before : {"a key at the panel", "a menu opened and closed", "the Send dialog cancelled"}) {
                for (const bool timeNow : {false, true}) {
                    QTest::addRow("%s, after %s, %s", qPrintable(manager), before,
                                  timeNow ? "the time of now" : "time 0")
                        << manager << QString::fromLatin1(before) << timeNow;
                }
            }
        }
    }
    void aPagersSwitchTakesTheKeyboardElsewhere()
    {
        QFETCH(QString, before);
        QFETCH(bool, timeNow);
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString typed = QStringLiteral("bcdefg");
        const bool key = before == QLatin1String("a key at the panel");
        const bool send = before == QLatin1String("the Send dialog cancelled");
        toThePanel(row.user, row.desk, [&] {
            return keysWithThePointerParked({key    ? QStringLiteral("a")
                                             : send ? QStringLiteral("alt+t")
                                                    : QStringLiteral("alt+f")});
        });
        if (key) {
            row.user.then("the panel took the key", [&] { return row.desk.sceneInput->keys(Qt::Key_A) > 0; });
        } else {
            row.user.then(
                "the menu opened", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                [send] {
                    return send ? keys({QStringLiteral("Down"), QStringLiteral("Return")})
                                : keys({QStringLiteral("Escape")});
                });
            if (send) {
                row.user.then(
                    "the Send dialog holds the keyboard", [] { return holdsTheKeyboard(frontDialog()); },
                    [] { return keys({QStringLiteral("Escape")}); });
            }
            row.user.then("everything closed, the panel holds the keyboard", [&] {
                return !QApplication::activePopupWidget() && !frontDialog() && row.desk.panelHoldsTheKeyboard();
            });
        }
        row.user.then(
            "the user at the program", [] { return true; },
            [&] {
                const quint32 time = timeNow ? serverTimeNow() : quint32(XCB_CURRENT_TIME);
                if (timeNow && !time)
                    return QStringLiteral("the X server did not tell its time");
                activateAsTheTaskBarDoes(row.other.window().toUInt(), time);
                return QString();
            });
        thenTypedElsewhere(row.user, row.other, typed, "the window manager gave the other program the keyboard",
                           [&] { return row.other.hasTheKeyboard(); });
        const QString fault = row.end(Design::Either, typed.size());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(row.desk.sceneInput->keys(Qt::Key_B), 0);
    }

    // A box the program shows by itself while the user is at the program (the question for a design that arrived
    // while the receive box waited) takes the keys. The user goes to another program, comes back by a click on the box
    // and answers it with Return: the keys are then the panel's, as when the user had never left (Escape, and the
    // letters typed next), and the other program receives none.
    void aBoxAnsweredOnComingBackLeavesTheKeysToThePanel_data()
    {
        managerRows(false);
    }
    void aBoxAnsweredOnComingBackLeavesTheKeysToThePanel()
    {
        DesktopRow row;
        QVERIFY2(row.setUp(), qPrintable(row.unready()));
        const QString typed = QStringLiteral("abc");
        QTcpSocket sender;
        QPointer<QMessageBox> box;
        toTheReceiveBox(row.user, row.desk);
        row.user.then("the receive box holds the keyboard",
                      [] { return holdsTheKeyboard(shownBox(QStringLiteral("Mobile IP Address"))); });
        thenBytesArrive(row.user, row.desk, sender, demoDesign());
        row.user.then(
            "the question holds the keyboard, the user at the program",
            [&] {
                box = shownBox(QStringLiteral("arrived from"));
                return holdsTheKeyboard(box) && xHoldsTheKeyboard(box);
            },
            [&] { return row.other.takeKeyboard(); });
        row.user.then(
            "the program knows the keyboard is elsewhere", [] { return !QGuiApplication::focusWindow(); },
            [&] { return clickTitle(box); });
        row.user.then(
            "the box holds the keyboard again", [&] { return holdsTheKeyboard(box); },
            [] { return keysWithThePointerParked({QStringLiteral("Return")}); });
        thenEscapeOnceAnswered(row.user, row.desk, QStringLiteral("arrived from"));
        row.user.then(
            "the panel holds the keyboard after the answer", [] { return true; }, [&] { return typeText(typed); });
        row.user.then("the panel took the letters", [&] { return row.desk.sceneInput->keys(Qt::Key_C) > 0; });
        // Return answered No: the design that was open stays.
        const QString fault = row.end(Design::Stays, 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    // One road of sendFailureLeavesTheKeyboardElsewhere(): its failure, or "". notTaken says why the road did not
    // happen, when it did not.
    QString sendFailureRoad(const QString& leaving, bool backByAltTab, QString& notTaken)
    {
        // The user leaves after the program gave up and showed its box, before the window manager has mapped it: the
        // window manager is held from the moment the user is back at the main window after the dialog (the program
        // is still waiting for its connection, and reads nothing) until the user has gone.
        const bool asTheBoxMaps = leaving == QLatin1String("as the box maps");
        // An installation at 127.0.0.2 that never answers: its queue of connections is full, so a new one is
        // neither taken nor refused.
        const quint16 port = unusedLoopbackPort();
        Silent silent;
        if (!silent.listen(port))
            return QStringLiteral("no full listener at 127.0.0.2");
        DesktopRow row;
        if (!row.setUp(port))
            return row.unready();
        const QString typed = leaving.isEmpty() ? QStringLiteral("abcdefghij")
                                                : QStringLiteral("abcdefghijklmnopqrstuvwxyzabcd");
        QPointer<QMessageBox> box;
        QPointer<QMenu> popup;
        bool chosen = false;
        const auto closePopup = qScopeGuard([&] { delete popup.data(); });
        // The user's Return and going during the wait, in one run of xdotool.
        QProcess during;
        const auto ending = qScopeGuard([&] {
            if (!during.waitForFinished(Patience))
                during.kill();
            during.waitForFinished(Patience);
        });
        // The user's going during the wait, as the X server ordered it.
        std::unique_ptr<Leaving> going;
        // What holds the window manager while the program's own thread waits for its connection; whether it did.
        std::thread holding;
        std::atomic<bool> held{false};
        const auto letGo = qScopeGuard([&] {
            if (holding.joinable())
                holding.join();
            row.windowManager.stop(false);
        });
        toThePanel(row.user, row.desk, [] { return parkPointer(); });
        row.user.then("Alt+T", [] { return true; }, [] { return keys({QStringLiteral("alt+t")}); });
        row.user.then(
            "the Tools menu opened", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
            [] { return keys({QStringLiteral("Down"), QStringLiteral("Return")}); });
        row.user.then(
            "the Send dialog holds the keyboard", [] { return holdsTheKeyboard(frontDialog()); },
            [&] {
                auto fields = frontDialog()->findChildren<QSpinBox*>();
                if (fields.size() != 4)
                    return QStringLiteral("the dialog has %1 fields for the address").arg(fields.size());
                std::sort(fields.begin(), fields.end(), [](QSpinBox* a, QSpinBox* b) { return a->x() < b->x(); });
                const int octets[] = {127, 0, 0, 2};
                for (int i = 0; i < 4; ++i)
                    fields[i]->setValue(octets[i]);
                if (asTheBoxMaps) {
                    const xcb_window_t dialog = xcb_window_t(frontDialog()->winId());
                    const quint32 program = clientOf(xcb_window_t(row.desk.window.winId()));
                    holding = std::thread([&held, dialog, program, manager = row.windowManager.pid()] {
                        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
                        QElapsedTimer clock;
                        clock.start();
                        bool back = false;
                        while (!back && clock.elapsed() < Patience && !xcb_connection_has_error(connection)) {
                            xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(
                                connection, xcb_get_input_focus(connection), nullptr);
                            back = reply && reply->focus != dialog
                                   && (reply->focus & ~xcb_get_setup(connection)->resource_id_mask) == program;
                            std::free(reply);
                            QThread::msleep(2);
                        }
                        held = back && pauseProcess(manager, connection);
                        xcb_disconnect(connection);
                    });
                    return keys({QStringLiteral("Return")});
                }
                if (!leaving.isEmpty()) {
                    // The user's Return and going in one run of xdotool: the program reads no event until the box
                    // shows, and the test's own steps run only then. The user types once the keyboard is there.
                    going = std::make_unique<Leaving>(xcb_window_t(row.other.window().toUInt()),
                                                      clientOf(xcb_window_t(row.desk.window.winId())), typed);
                    const QStringList way =
                        leaving == QLatin1String("click")
                            ? QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), row.other.window(),
                                          QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("click"),
                                          QStringLiteral("1")}
                        : leaving == QLatin1String("alt+Tab") ? QStringList{QStringLiteral("key"), leaving}
                                                              : QStringList{leaving, row.other.window()};
                    during.setProcessChannelMode(QProcess::MergedChannels);
                    during.start(QStringLiteral("xdotool"),
                                 QStringList{QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("sleep"),
                                             QStringLiteral("0.5")}
                                     + way);
                    return during.waitForStarted(Patience) ? QString() : QStringLiteral("xdotool did not start");
                }
                const QString sent = keys({QStringLiteral("Return")});
                if (!sent.isEmpty())
                    return sent;
                return row.manager.isEmpty() ? row.other.takeKeyboard() : row.other.activate();
            });
        row.user.then(
            "the box shows", [&] { return (box = shownBox(QStringLiteral("Could not connect to"))) != nullptr; },
            [&] {
                if (asTheBoxMaps) {
                    if (holding.joinable())
                        holding.join();
                    if (!held)
                        notTaken = QStringLiteral("the test could not hold the window manager once the dialog closed");
                    else if (mapState(xcb_window_t(box->winId())) != QLatin1String("unmapped"))
                        notTaken = QStringLiteral("the window manager mapped the box before the test held it");
                    if (!notTaken.isEmpty())
                        return notTaken;
                    // The window manager takes no click now: the other program takes the keyboard itself.
                    const QString gone =
                        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), row.other.window()});
                    row.windowManager.stop(false);
                    return gone;
                }
                return leaving.isEmpty() ? typeText(typed) : QString();
            });
        if (asTheBoxMaps) {
            row.user.then("the window manager mapped the box",
                          steadily(10, [&] { return mapState(xcb_window_t(box->winId())) == QLatin1String("mapped"); }),
                          [&] { return typeText(typed); });
        }
        row.user.then(
            "the other program received every key", [&] { return row.other.keysReceived() >= typed.size(); },
            [&] { return waitingBoxFault(box); });
        // The user comes back by the window manager's switch, and types the first key once the keyboard is the
        // program's alone, as a user who sees the switch over does: Return answers the box.
        std::unique_ptr<KeyboardWatch> coming;
        row.user.then("the window manager marks the box and the main window", row.marksAttention(box), [&] {
            if (!backByAltTab)
                return clickTitle(box);
            coming = std::make_unique<KeyboardWatch>(
                QList<xcb_window_t>{xcb_window_t(row.desk.window.winId()), xcb_window_t(box->winId())});
            return keys({QStringLiteral("alt+Tab")});
        });
        if (backByAltTab) {
            row.user.then("the keyboard is the program's alone", [&] { return coming->alone(); },
                          [] { return keys({QStringLiteral("Return")}); });
        } else {
            row.user.then(
                "the box holds the keyboard", [&] { return holdsTheKeyboard(box); },
                [&] {
                    popup = new QMenu(box);
                    connect(popup->addAction(QStringLiteral("Select the address")), &QAction::triggered, this,
                            [&] { chosen = true; });
                    popup->popup(box->mapToGlobal(QPoint(20, 20)));
                    return QString();
                });
            row.user.then(
                "the box's pop-up shows",
                [&] { return popup->isVisible() && popup->windowHandle() && popup->windowHandle()->isExposed(); },
                [&] {
                    const QRect entry = popup->actionGeometry(popup->actions().constFirst());
                    return click(popup->mapToGlobal(entry.center()));
                });
            row.user.then(
                "the pop-up's entry was chosen",
                [&] { return chosen && !popup->isVisible() && holdsTheKeyboard(box); },
                [] { return keysWithThePointerParked({QStringLiteral("Return")}); });
        }
        thenEscapeOnceAnswered(row.user, row.desk, QStringLiteral("Could not connect to"));
        const QString fault = row.end(Design::Either, typed.size());
        // Whether the user left before the box mapped is asked once the steps are over: the program reads its events
        // meanwhile, as it does while a user leaves. A road that did not happen is taken again whatever it found.
        if (going && notTaken.isEmpty())
            notTaken = going->whyTheRoadDidNotHappen();
        return fault;
    }


    // What the X server tells the program, seen as the program reads it: when a property of one of its windows
    // changed, by the server's clock, and a window manager's offers of the keyboard (ICCCM's WM_TAKE_FOCUS).
    class ServerEvents : public QAbstractNativeEventFilter
    {
    public:
        ServerEvents()
            : m_clock(atom("_VLR_TEST_CLOCK"))
            , m_protocols(atom("WM_PROTOCOLS"))
            , m_takeFocus(atom("WM_TAKE_FOCUS"))
        {
            qApp->installNativeEventFilter(this);
        }
        ~ServerEvents() override { qApp->removeNativeEventFilter(this); }
        ServerEvents(const ServerEvents&) = delete;
        ServerEvents& operator=(const ServerEvents&) = delete;
        // Changes a property of the test's own on window: stamped() then tells the server's time of now, once the
        // program has read the change.
        void stamp(QWidget* window)
        {
            const auto id = xcb_window_t(window->winId());
            m_changes.remove({id, m_clock});
            const QByteArray now("now");
            xcb_change_property(x11(), XCB_PROP_MODE_REPLACE, id, m_clock, XCB_ATOM_STRING, 8, uint32_t(now.size()),
                                now.constData());
            xcb_flush(x11());
        }
        quint32 stamped(QWidget* window) const { return m_changes.value({xcb_window_t(window->winId()), m_clock}); }
        // When the program read the last change of the property name of window; 0 when it read none.
        quint32 changedAt(QWidget* window, const char* name) const
        {
            return m_changes.value({xcb_window_t(window->winId()), atom(name)});
        }
        // How many offers of the keyboard for window the program has read.
        int offers(QWidget* window) const { return int(m_offers.count(xcb_window_t(window->winId()))); }

    protected:
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            if (type != "xcb_generic_event_t")
                return false;
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                m_changes.insert({change->window, change->atom}, change->time);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* offer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (offer->type == m_protocols && offer->format == 32 && offer->data.data32[0] == m_takeFocus)
                    m_offers << offer->window;
                break;
            }
            default:
                break;
            }
            return false;
        }

    private:
        xcb_atom_t m_clock;
        xcb_atom_t m_protocols;
        xcb_atom_t m_takeFocus;
        QMap<std::pair<xcb_window_t, xcb_atom_t>, quint32> m_changes;
        QList<xcb_window_t> m_offers;
    };

    // Offers window the keyboard as a window manager does, for the user's event at time.
    static void offerTheKeyboard(QWidget* window, quint32 time)
    {
        sendProtocol(xcb_window_t(window->winId()), "WM_TAKE_FOCUS", time);
    }

};

VLR_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
