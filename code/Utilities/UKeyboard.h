#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include "UKeyboardRules.h"

#include <array>
#include <functional>

class QWindow;
struct xcb_connection_t;

// Where the keyboard is, in one place for the whole program. The program learns late where the X server's keyboard
// went (QGuiApplication::focusWindow() changes only once the server's events have been read, and not while the
// program is busy), so whoever must not take the keyboard from another program asks the server here. The program's
// own requests for the keyboard go through here too, so that a keyboard that arrives can be told apart: the late
// answer to a request of the program's, or the user's own coming back (a click on a title bar, a task bar's entry,
// the window manager's switch), which never passes through the program's input.
class UKeyboard : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    using Holder = UKeyboardRules::Holder;
    /// The program's connection to the X server; null without one (the offscreen platform offers the X interface
    /// without a connection).
    static xcb_connection_t* connection();

    /// The X server's atom of that name, asked of the server once; none without a connection.
    static quint32 atom(const char* name);

    /// Who holds the X server's keyboard now: a window of the program's only while no other program holds the keyboard
    /// to itself, as far as the program has read (UKeyboardRules::HeldElsewhere). Without X (the offscreen platform)
    /// the platform's focus window answers.
    static Holder holder();

    /// The X server's time of the user's latest press of a key or a button that the program has read; 0 before any.
    static quint32 pressTime();
    /// The X server's time of the latest change of the root window's properties that the program has read, which a
    /// window manager reads too; 0 before any. A move of the keyboard that the program makes carries it (see
    /// UKeyboardRules::moveTimes).
    static quint32 rootTime();

    /// Asks the window system to give window the keyboard; the request is remembered until the keyboard next arrives
    /// at a window of the program's.
    static void ask(QWindow* window);

    /// Moves the keyboard on from a window of the program's to window (a dialog the user closed, a key meant for
    /// another window) while the program still has it, however late the program gets to it: not once the user has
    /// gone on to another program, nor while a window manager is taking it there. Handed on to the same window again
    /// before the program has read the keyboard's next move, it is already on its way, or stays where it went.
    /// clicked: the user clicked window itself, which without a window manager takes the keyboard from wherever it is.
    static void handOn(QWindow* window, bool clicked = false);

    /// Moves the keyboard from a window of the program's that is about to go to window: at once while a window of the
    /// program's holds it, and, under a window manager, through the window manager's activation too.
    static void handOnAsItGoes(QWindow* window);

    /// Takes the keyboard a window manager offered window (ICCCM's WM_TAKE_FOCUS) for the user's event at time.
    static void takeOffer(QWindow* window, quint32 time);

    /// Sends the window manager a request of EWMH's about window: the message type's name and its five data words,
    /// sent to the root window as a window manager reads them. Nothing without X.
    static void askWindowManager(QWindow* window, const char* type, const std::array<quint32, 5>& data);

    /// The one object that reports where the keyboard moved.
    static UKeyboard* instance();

signals:
    /// The keyboard is now with holder (null: with no window of the program's). asked: a window of the program's took
    /// it in answer to the program's own request for it, rather than the window system giving it by itself.
    void moved(QWindow* holder, bool asked);

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    UKeyboard();
    void arrived(QWindow* holder);
    static bool managerActivates();
    /// What a step of the X server's did with the keyboard.
    enum class Step
    {
        WasThere, // it held it already, and was not moved again
        Moved,
        Left,     // it stays where it is: not to be moved
        Refused   // the X server refused every time the move tried: a later move of the window manager's stands
    };
    /// Moves the X server's keyboard to window when moves() says so of its holder, as one step of the server's, which
    /// serves no other program in between, stamped as UKeyboardRules::moveTimes says.
    static Step moveAsOneStep(xcb_connection_t* connection, QWindow* window, bool managerActivates,
                              const std::function<bool(Holder)>& moves);
    /// Moves the keyboard to window, inside another of the program's, as the program's own request: wherever it is.
    static void requestInside(QWindow* window);
    /// Who holds the X server's keyboard, held at focus.
    static Holder holderOf(xcb_connection_t* connection, quint32 focus);
    /// A hand-on to window (null: none) was refused, or not: tried again with a time the window manager sees too.
    void refused(QWindow* window, bool clicked);
    /// The X server's input extension's number, which its events carry; 0 when it has none.
    quint8 inputExtension();

    // The window the program last asked the keyboard for, until the keyboard arrives at a window of the program's:
    // the request not yet answered.
    QPointer<QWindow> m_unansweredRequest;
    // The window the keyboard was last handed on to, until the program reads a move of the X server's keyboard or
    // asks for it otherwise: the server's answer for it stands until then.
    QPointer<QWindow> m_handedOnTo;
    // The atoms asked of the X server so far, by name.
    QHash<QByteArray, quint32> m_atoms;
    // A hand-on the X server refused, tried again once the window manager's next word on the root window is read.
    QPointer<QWindow> m_refusedHandOn;
    bool m_refusedClicked = false;
    // The times of the user's latest press, and of the root window's latest change of properties, read from X.
    quint32 m_pressTime = 0;
    quint32 m_rootTime = 0;
    // The latest time of any event the program read from X, as Qt keeps it for its own requests.
    quint32 m_latestTime = 0;
    // How often the program marked the root window for a time since a hand-on last went through.
    int m_marksForTime = 0;
    // The input extension's number, asked once (-1: not yet).
    int m_inputExtension = -1;
    // Whether another program holds the keyboard to itself while a window of the program's has it, as read.
    UKeyboardRules::HeldElsewhere m_heldElsewhere;
};
