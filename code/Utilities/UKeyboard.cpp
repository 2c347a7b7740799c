#include "UKeyboard.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Whether window is one of the X server's root windows.
bool isRoot(xcb_connection_t* connection, xcb_window_t window)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen)) {
        if (screen.data->root == window)
            return true;
    }
    return false;
}

// The program's window whose X window is window; null when none is.
QWindow* programWindow(quint32 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), [window](QWindow* candidate) {
        return candidate->handle() && candidate->winId() == window;
    });
    return found == windows.end() ? nullptr : *found;
}

// The rules' name for the mode of an X server's report of the keyboard's move.
UKeyboardRules::Report reportOf(std::uint8_t mode)
{
    switch (mode) {
    case XCB_NOTIFY_MODE_GRAB:
        return UKeyboardRules::Report::Grab;
    case XCB_NOTIFY_MODE_UNGRAB:
        return UKeyboardRules::Report::Ungrab;
    case XCB_NOTIFY_MODE_WHILE_GRABBED:
        return UKeyboardRules::Report::WhileGrabbed;
    default:
        return UKeyboardRules::Report::Normal;
    }
}

// How often a hand-on the X server keeps refusing is tried again with a mark of the program's own on the root window.
constexpr int kMarksForTime = 4;

// Where the X server's time lies in an event of the input extension's (XIDeviceEvent): after the generic event's
// type, extension, sequence number and length (8 bytes), and the event's type and device (2 bytes each).
constexpr std::size_t kInputEventTime = 12;

// Whether a window manager runs that gives the keyboard itself, asked of the X server: the answer comes with those to
// the questions asked after it, and is read from there.
class ManagerQuestion
{
public:
    explicit ManagerQuestion(xcb_connection_t* connection)
        : m_connection(connection)
        , m_active(UKeyboard::atom("_NET_ACTIVE_WINDOW"))
        // A window manager that runs names what it supports on the root window.
        , m_supports(xcb_get_property(connection, false, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                                      UKeyboard::atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096))
    {
    }
    ~ManagerQuestion()
    {
        if (!m_read)
            xcb_discard_reply(m_connection, m_supports.sequence);
    }
    ManagerQuestion(const ManagerQuestion&) = delete;
    ManagerQuestion& operator=(const ManagerQuestion&) = delete;

    // _NET_ACTIVE_WINDOW among what it supports: it takes requests for the keyboard, and gives it itself.
    bool activates()
    {
        m_read = true;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, m_supports, nullptr);
        bool supported = false;
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            supported = std::find(atoms, atoms + count, m_active) != atoms + count;
        }
        std::free(reply);
        return supported;
    }

private:
    xcb_connection_t* m_connection;
    xcb_atom_t m_active;
    xcb_get_property_cookie_t m_supports;
    bool m_read = false;
};

} // namespace

xcb_connection_t* UKeyboard::connection()
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

quint32 UKeyboard::atom(const char* name)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!connection)
        return XCB_ATOM_NONE;
    // An atom names the same thing for as long as the X server runs, and the program keeps its one connection.
    QHash<QByteArray, quint32>& atoms = instance()->m_atoms;
    const QByteArray key(name);
    if (const auto known = atoms.constFind(key); known != atoms.constEnd())
        return *known;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(key.size()), key.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    atoms.insert(key, found);
    return found;
}

UKeyboard::Holder UKeyboard::holder()
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!connection)
        return QGuiApplication::focusWindow() ? Holder::Program : Holder::Nobody;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return holderOf(connection, focus);
}

UKeyboard::Holder UKeyboard::holderOf(xcb_connection_t* connection, quint32 focus)
{
    // None, the root window, or the root window under the pointer.
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || isRoot(connection, focus))
        return Holder::Nobody;
    return instance()->m_heldElsewhere.holder(programWindow(focus) ? Holder::Program : Holder::Elsewhere);
}

quint32 UKeyboard::pressTime() { return instance()->m_pressTime; }

quint32 UKeyboard::rootTime() { return instance()->m_rootTime; }

void UKeyboard::ask(QWindow* window)
{
    if (!window)
        return;
    // A window inside another (the panel's scene) says on X that it takes no keyboard, so that Qt does not move it
    // there with a time of its own: the program moves it.
    if (!window->isTopLevel() && connection() && window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        requestInside(window);
        return;
    }
    UKeyboard* keyboard = instance();
    keyboard->m_unansweredRequest = window;
    keyboard->m_handedOnTo = nullptr;
    keyboard->refused(nullptr, false);
    // A window that waited without taking the keyboard (a box shown while the user was elsewhere) takes it now.
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    window->requestActivate();
}

void UKeyboard::handOn(QWindow* window, bool clicked)
{
    xcb_connection_t* connection = UKeyboard::connection();
    // A window manager's activation (a window of its own, under one) takes the platform's request: the window manager
    // weighs it against where the user went. So does a window not on the screen (a minimised one), and anything
    // without X.
    if (!window || !connection || (window->isTopLevel() && (!window->isExposed() || managerActivates()))) {
        ask(window);
        return;
    }
    // A window inside another that is not on the screen takes no keyboard.
    if (!window->isExposed())
        return;
    // Every key that waited at one window while the program was busy hands the keyboard on as the program reads it
    // (those typed at the main window itself are the panel's): the X server's answer for the first holds for the
    // rest, since it reports a move of its keyboard to or from a window of the program's before any key typed after
    // the move, and the program reads each such report before it reaches such a key.
    UKeyboard* keyboard = instance();
    if (keyboard->m_handedOnTo == window)
        return;
    // The platform sets the X server's keyboard itself here, at the time of the latest event the program read. That
    // may be later than the user's going elsewhere, when the program reads the user's key only afterwards (it was
    // busy) and a window manager wrote the program's windows' properties meanwhile: the request would take the
    // keyboard back from where the user went. So the keyboard moves on only while a window of the program's still
    // holds it, or, without a window manager, no window does: a window of the program's that went with it left it to
    // none, and nobody else passes it on. Under a window manager the keyboard with no window is on its way (a window
    // manager that switches leaves it there for a moment), and the window manager places it. Whether the program
    // holds it, and the move, are one step of the server's, which serves no other program in between. The server is
    // held for that one question alone: whether a window manager runs is asked before, and answered with it.
    ManagerQuestion manager(connection);
    const bool managed = manager.activates();
    const Step step = moveAsOneStep(connection, window, managed,
                                    [&](Holder now) { return UKeyboardRules::handOnMoves(now, managed, clicked); });
    keyboard->m_handedOnTo = step == Step::Refused ? nullptr : window;
    keyboard->refused(step == Step::Refused ? window : nullptr, clicked);
    // A keyboard that was there already sends no word of its arrival: no request waits for one.
    if (step == Step::Moved)
        keyboard->m_unansweredRequest = window;
}

void UKeyboard::handOnAsItGoes(QWindow* window)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!window || !connection || !window->isExposed() || !(window->isTopLevel() && managerActivates())) {
        handOn(window);
        return;
    }
    // A window that goes while it holds the keyboard leaves it to none until the window manager has read the request
    // for the next one, and a key typed meanwhile reaches no window: a loaded window manager reads it late. So the
    // keyboard moves between the program's own windows at once (held against another program's taking it in
    // between), and the window manager is asked as well, so that it knows where the keyboard is.
    moveAsOneStep(connection, window, true, [](Holder now) { return now == Holder::Program; });
    ask(window);
    // Qt asks the window manager only for a window that is no ancestor of the one with the keyboard. The window that
    // goes (a box) belongs to the one it hands on to, so Qt sets the server's keyboard itself, and the window manager
    // learns of the move from the server's report alone. One that reads that report a moment late (icewm) reads the
    // going window's end with it, as that of the window holding the keyboard, and gives the keyboard to the window
    // it had before: another program's, when the user came to the box from there. So it is asked, before the window
    // goes: by an application (1), at the time of the user's answer, from the window that holds the keyboard.
    const QWindow* from = QGuiApplication::focusWindow();
    askWindowManager(window, "_NET_ACTIVE_WINDOW",
                     {1, pressTime(), from ? quint32(from->winId()) : quint32(XCB_NONE), 0, 0});
}

void UKeyboard::askWindowManager(QWindow* window, const char* type, const std::array<quint32, 5>& data)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!window || !connection)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->winId());
    request.type = atom(type);
    std::copy(data.begin(), data.end(), request.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

UKeyboard::Step UKeyboard::moveAsOneStep(xcb_connection_t* connection, QWindow* window, bool managerActivates,
                                         const std::function<bool(Holder)>& moves)
{
    const auto target = xcb_window_t(window->winId());
    const auto focus = [connection] {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t holder = reply ? reply->focus : xcb_window_t(XCB_NONE);
        std::free(reply);
        return holder;
    };
    xcb_grab_server(connection);
    const xcb_window_t before = focus();
    // A keyboard already there is not moved again: every move the program makes is one that a window manager's next
    // must not be older than.
    Step step = before == target ? Step::WasThere : Step::Left;
    if (step == Step::Left && moves(holderOf(connection, before))) {
        // X refuses a move older than the last one: the window manager's own, made after the program last read the
        // root window, may stand. Whether a move took is asked within the same step.
        step = Step::Refused;
        for (const quint32 time :
             UKeyboardRules::moveTimes(managerActivates, rootTime(), pressTime(), instance()->m_latestTime)) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, target, time);
            if (focus() == target) {
                step = Step::Moved;
                break;
            }
        }
    }
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return step;
}

bool UKeyboard::managerActivates()
{
    return ManagerQuestion(UKeyboard::connection()).activates();
}

void UKeyboard::takeOffer(QWindow* window, quint32 time)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!window || !connection)
        return;
    UKeyboard* keyboard = instance();
    keyboard->m_unansweredRequest = window;
    keyboard->m_handedOnTo = nullptr;
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    // A window manager that offers the keyboard leaves it to the window to take: with the time of the offer, so that
    // the X server refuses it once the user has gone on since.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), time);
    xcb_flush(connection);
}

void UKeyboard::requestInside(QWindow* window)
{
    xcb_connection_t* connection = UKeyboard::connection();
    UKeyboard* keyboard = instance();
    keyboard->m_unansweredRequest = window;
    keyboard->m_handedOnTo = nullptr;
    if (!window->isExposed())
        return;
    const Step step = moveAsOneStep(connection, window, managerActivates(), [](Holder) { return true; });
    keyboard->refused(step == Step::Refused ? window : nullptr, true);
}

void UKeyboard::refused(QWindow* window, bool clicked)
{
    m_refusedHandOn = window;
    m_refusedClicked = clicked;
    if (!window) {
        m_marksForTime = 0;
        return;
    }
    // A move refused again after the program's mark was overtaken once more (a loaded window manager answering its
    // own events late): marked again, a few times at most, should something keep moving the keyboard meanwhile.
    if (m_marksForTime >= kMarksForTime)
        return;
    // A time the window manager reads too: a change of the root window's properties (a property of the program's own,
    // appended nothing), which every client that watches the root window reads, the window manager first among them.
    // The hand-on is tried again as the program reads it.
    ++m_marksForTime;
    xcb_connection_t* connection = UKeyboard::connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, root, atom("_VLR_KEYBOARD_TIME"), XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    xcb_flush(connection);
}

quint8 UKeyboard::inputExtension()
{
    if (m_inputExtension < 0) {
        m_inputExtension = 0;
        xcb_connection_t* connection = UKeyboard::connection();
        static const char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            connection ? xcb_query_extension_reply(
                             connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr)
                       : nullptr;
        if (reply && reply->present)
            m_inputExtension = reply->major_opcode;
        std::free(reply);
    }
    return quint8(m_inputExtension);
}

UKeyboard* UKeyboard::instance()
{
    static UKeyboard* keyboard = new UKeyboard;
    return keyboard;
}

UKeyboard::UKeyboard()
    : QObject(qGuiApp)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &UKeyboard::arrived);
    qGuiApp->installNativeEventFilter(this);
}

bool UKeyboard::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    // The X server's keyboard moved to or from a window of the program's (the platform reports it to the program
    // later, and not every move): the next hand-on asks the server afresh.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto kind = event->response_type & 0x7f;
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
        m_handedOnTo = nullptr;
        // Whether another program holds the keyboard to itself: reports for the window under the pointer, while no
        // window has the keyboard, say nothing of it. One that brought the keyboard here and lets it go has brought
        // the user, which the platform reports no more (it reported the keyboard's arrival while the other program
        // held it): the keyboard arrives now, before any key typed after it is read.
        const auto* report = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (report->detail != XCB_NOTIFY_DETAIL_POINTER
            && m_heldElsewhere.reported(kind == XCB_FOCUS_IN, reportOf(report->mode))) {
            if (QWindow* here = programWindow(report->event))
                arrived(here);
        }
    }
    // The events that carry a time Qt keeps: the user's input, the pointer's crossings and moves, property changes.
    quint32 time = 0;
    if (kind >= XCB_KEY_PRESS && kind <= XCB_LEAVE_NOTIFY)
        time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
    else if (kind == XCB_PROPERTY_NOTIFY)
        time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
    if (time != 0 && (m_latestTime == 0 || UKeyboardRules::later(time, m_latestTime)))
        m_latestTime = time;
    // The user's presses of keys and buttons: the core events (keys), and those of the input extension (Qt reads the
    // pointer's there), each with the X server's time. Key and button events share one layout in both.
    if (kind == XCB_KEY_PRESS || kind == XCB_BUTTON_PRESS) {
        m_pressTime = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
    } else if (kind == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // XI_KeyPress (2) and XI_ButtonPress (4); the time follows the event's type and its device's number (two
        // bytes each), at the twelfth byte.
        if (generic->extension == inputExtension() && (generic->event_type == 2 || generic->event_type == 4)) {
            quint32 time = 0;
            std::memcpy(&time, reinterpret_cast<const char*>(event) + kInputEventTime, sizeof time);
            m_pressTime = time;
            if (m_latestTime == 0 || UKeyboardRules::later(time, m_latestTime))
                m_latestTime = time;
        }
    } else if (kind == XCB_PROPERTY_NOTIFY) {
        // The root window's properties change for every client that watches them, the window manager first among
        // them (it writes the window with the keyboard after each move).
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (isRoot(connection(), change->window)) {
            m_rootTime = change->time;
            // The window manager's word after a move of its own that overtook the program's: the program's is tried
            // again, once the program has done with this event, as it was asked.
            if (m_refusedHandOn) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (QPointer<QWindow> window = std::exchange(m_refusedHandOn, nullptr)) {
                            if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) && !window->isTopLevel()
                                && m_refusedClicked && m_unansweredRequest == window)
                                requestInside(window);
                            else
                                handOn(window, m_refusedClicked);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // The program's own request for the keyboard, sent to the window manager through the root window, comes back to the
    // program too, and Qt takes a request that names a window of the program's for the keyboard's arrival there: the
    // request would count as answered while the keyboard is still elsewhere, and the window manager's late answer as
    // the user's coming back. A request of an application's (source 1) is the window manager's to answer, never the
    // program's to read.
    if (kind == XCB_CLIENT_MESSAGE) {
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        return request->format == 32 && request->type == atom("_NET_ACTIVE_WINDOW") && request->data.data32[0] == 1;
    }
    return false;
}

void UKeyboard::arrived(QWindow* holder)
{
    // The keyboard asked for a window inside another (the panel's scene in the main window) comes to the outer one
    // first.
    const bool onTheWay = holder && m_unansweredRequest && holder != m_unansweredRequest
                          && holder->isAncestorOf(m_unansweredRequest);
    const bool asked = holder && (holder == m_unansweredRequest || onTheWay);
    // A request that the window system refused, or answered with another window, is over once the keyboard has come
    // to the program: what arrives afterwards is not its answer.
    if (holder && !onTheWay)
        m_unansweredRequest = nullptr;
    emit moved(holder, asked);
}
