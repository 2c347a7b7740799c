#include "UKeyboard.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

xcb_connection_t* UKeyboard::connection()
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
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
