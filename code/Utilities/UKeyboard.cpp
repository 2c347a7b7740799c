#include "UKeyboard.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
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
    // None, the root window, or the root window under the pointer.
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return Holder::Nobody;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen)) {
        if (screen.data->root == focus)
            return Holder::Nobody;
    }
    const QWindowList windows = QGuiApplication::allWindows();
    const bool ours = std::any_of(windows.begin(), windows.end(), [focus](QWindow* window) {
        return window->handle() && window->winId() == focus;
    });
    return ours ? Holder::Program : Holder::Elsewhere;
}

void UKeyboard::ask(QWindow* window)
{
    if (!window)
        return;
    instance()->m_asked = window;
    // A window that waited without taking the keyboard (a box shown while the user was elsewhere) takes it now.
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    window->requestActivate();
}

void UKeyboard::handOn(QWindow* window)
{
    xcb_connection_t* connection = UKeyboard::connection();
    // A window manager's activation (a window of its own, under one) takes the platform's request: the window manager
    // weighs it against where the user went. So does a window not on the screen (a minimised one), and anything
    // without X.
    if (!window || !connection || !window->isExposed() || (window->isTopLevel() && managerActivates())) {
        ask(window);
        return;
    }
    // The platform sets the X server's keyboard itself here, at the time of the latest event the program read. That
    // may be later than the user's going elsewhere, when the program reads the user's key only afterwards (it was
    // busy) and a window manager wrote the program's windows' properties meanwhile: the request would take the
    // keyboard back from where the user went. So the keyboard moves on only while a window of the program's still
    // holds it, or, without a window manager, no window does: a window of the program's that went with it left it to
    // none, and nobody else passes it on. Under a window manager the keyboard with no window is on its way (a window
    // manager that switches leaves it there for a moment), and the window manager places it. Whether the program
    // holds it, and the move, are one step of the server's, which serves no other program in between.
    xcb_grab_server(connection);
    const Holder now = holder();
    const bool stays = now == Holder::Program || (now == Holder::Nobody && !managerActivates());
    if (stays)
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    if (stays)
        instance()->m_asked = window;
}

bool UKeyboard::managerActivates()
{
    // A window manager that runs names what it supports on the root window; _NET_ACTIVE_WINDOW there means it takes
    // requests for the keyboard, and gives it itself.
    xcb_connection_t* connection = UKeyboard::connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool supported = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        supported = std::find(atoms, atoms + count, active) != atoms + count;
    }
    std::free(reply);
    return supported;
}

void UKeyboard::takeOffer(QWindow* window, quint32 time)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!window || !connection)
        return;
    instance()->m_asked = window;
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    // A window manager that offers the keyboard leaves it to the window to take: with the time of the offer, so that
    // the X server refuses it once the user has gone on since.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), time);
    xcb_flush(connection);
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
}

void UKeyboard::arrived(QWindow* holder)
{
    // The keyboard asked for a window inside another (the panel's scene in the main window) comes to the outer one
    // first.
    const bool onTheWay = holder && m_asked && holder != m_asked && holder->isAncestorOf(m_asked);
    const bool asked = holder && (holder == m_asked || onTheWay);
    // A request that the window system refused, or answered with another window, is over once the keyboard has come
    // to the program: what arrives afterwards is not its answer.
    if (holder && !onTheWay)
        m_asked = nullptr;
    emit moved(holder, asked);
}
