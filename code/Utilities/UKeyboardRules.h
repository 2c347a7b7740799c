#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The keyboard's rules, in one place and with no window system inside: what the program does with the keyboard
// follows from what happened (the user's clicks and keys, the keyboard's moves as the program reads them, the window
// manager's marks and offers, where the X server says the keyboard is now), and the answer is an action that
// UKeyboard, the boxes (UDialogs.cpp) and the main window carry out. Desktops differ in what they send and when; the
// rules hold for each because they act only on what the user did and where the keyboard is, never on a guess of
// what a window manager will do.
//
// Three rules hold throughout:
// - Nothing of the program takes the keyboard from another program: every move of its own is made only while a
//   window of the program's holds it (or, without a window manager, none does).
// - A move of the program's own carries a time the window manager has seen too, never "now": the X server refuses a
//   move older than the last one, and a window manager that stamps a switch it is asked for (a pager's, a task
//   bar's) with the last event it saw (xfwm4) would be refused after a move stamped later than that.
// - A box the program shows takes the keyboard only when, as it maps, a window of the program's holds it; otherwise
//   it waits, marked, until the user comes back.
class UKeyboardRules
{
public:
    /// Where the X server's keyboard is, as the program asks it.
    enum class Holder
    {
        Program,  // a window of the program's
        Nobody,   // no window: X's None or a root window, what a window that goes leaves it to without a manager
        Elsewhere // another program's window, or another program holds it to itself (see HeldElsewhere)
    };
    /// The X server's clock: milliseconds that wrap around; 0 is X's "now".
    using Time = std::uint32_t;
    /// Whether a is later than b: the later of two times lies less than half the clock's range ahead.
    static bool later(Time a, Time b);
    /// Whether key (a Qt::Key) is a modifier pressed alone: the start of a chord, the window manager's (Alt+Tab) as
    /// often as the program's, and never the user's answer.
    static bool isModifierAlone(int key);

    // --- another program holding the keyboard ------------------------------------------------------------------------
    /// The mode of the X server's report of a move of its keyboard to or from a window of the program's (FocusIn,
    /// FocusOut): a plain move, a program taking the keyboard to itself (a grab) or letting it go, or a move while a
    /// program holds it.
    enum class Report
    {
        Normal,
        Grab,
        Ungrab,
        WhileGrabbed
    };
    /// Whether another program holds the keyboard to itself while a window of the program's has it, as the program has
    /// read: a window manager's switch begun with Alt+Tab holds it until the user lets Alt go, and only then moves it
    /// (a loaded one, late). Meanwhile the X server still names the program's window as the keyboard's, but the keys
    /// go to the other program, and the user is on the way elsewhere. Some window managers move the keyboard while
    /// they hold it (fluxbox, as the user cycles with Alt held): one that brought it to the program's window and let
    /// it go there has brought the user back.
    class HeldElsewhere
    {
    public:
        /// The X server reported a move into (in) or out of a window of the program's, in mode. A hold begins with a
        /// report out of the program's window, and is the program's own (a menu's) when a report into a window of its
        /// own follows at once; a move into the program's window while held is made by a hold begun elsewhere, unless
        /// the program holds the keyboard itself. A report of a plain move or of a hold let go ends it. Whether this
        /// report lets go of another program's hold at the window of the program's it brought the keyboard to.
        bool reported(bool in, Report mode);
        /// Where the keyboard is for the rules, with the X server's keyboard at focus: held by another program, the
        /// keyboard is not the program's.
        Holder holder(Holder focus) const;

    private:
        enum class Hold
        {
            None,
            Own,
            Another
        };
        Hold m_hold = Hold::None;
        // Whether the holder's last move while it held the keyboard was into a window of the program's.
        bool m_broughtHere = false;
    };

    // --- the program's own moves ------------------------------------------------------------------------------------
    /// Whether the program moves the keyboard on between its own windows, now at now: while a window of the
    /// program's holds it, or, without a window manager that activates windows, while no window does (a window of the
    /// program's that went with it left it to none, and nobody else passes it on), or wherever it is when the user
    /// clicked the window it goes to (clicked). Under a window manager the keyboard with no window is on its way, and
    /// the window manager places it, as it does for a click.
    static bool handOnMoves(Holder now, bool managerActivates, bool clicked = false);
    /// The times a move of the program's own between its windows tries, in their order, until the X server takes one
    /// (0 is X's "now"). Under a window manager: first the latest change of the root window's properties that the
    /// program has read (managerSaw), which the window manager has read too (it writes one after each move of its
    /// own), so that a switch it makes later, stamped with the last event it saw (xfwm4), is not older than the
    /// program's move; then the user's latest press (lastPress), when that is later. When X refuses both, the window
    /// manager moved the keyboard after the program last read the root window (a loaded one answering a click late):
    /// the program marks the root window itself, and tries again with the time of that mark, which the window manager
    /// reads too. Without a window manager: the latest time the program read (as Qt stamps its own moves, which must
    /// not be refused after the program's), then X's "now" (a window that went left the keyboard to none at the
    /// server's time of then).
    static std::vector<Time> moveTimes(bool managerActivates, Time managerSaw, Time lastPress, Time latestRead);

    // --- the boxes that wait for the user ---------------------------------------------------------------------------
    /// What the user did to a window of the program's while a box waits.
    enum class Input
    {
        Press,    // a mouse button pressed
        Key,      // a key pressed, not a modifier alone
        Modifier, // a modifier pressed alone (the Alt of an Alt+Tab, a Shift)
        Release,  // a key released
        Other     // a move, a wheel, a release of a button, a close, ...
    };
    /// Where it happened.
    enum class At
    {
        TheBox,     // the box on top, one of its widgets, or a pop-up of its own
        AnotherWindow
    };
    /// What becomes of it.
    enum class Then
    {
        Deliver,       // it goes where it went
        DeliverAndAsk, // it goes where it went, and the box asks for the keyboard
        Drop,          // dropped, as a modal box drops it
        DropAndAsk,    // dropped, and the box asks for the keyboard
        ToTheBox       // it goes to the box's focused widget, in its order
    };
    /// What the program does as the keyboard arrives somewhere, as it reads the move.
    enum class Arrival
    {
        Nothing,
        BringBackItsWindow, // the box got it: the window it belongs to comes back with it (from minimised)
        AskForTheBox
    };
    /// Where the keyboard moved to, as the program reads it.
    enum class MovedTo
    {
        NoWindow,    // no window of the program's
        TheBox,      // the box on top
        AnotherWindow // another window of the program's
    };

    // The boxes' state: one set of rules for all the boxes that wait at once, the top one answering.
    class Boxes
    {
    public:
        /// A box was shown, with the keyboard at now; the boxes below it keep their marks.
        void shown(std::uint32_t box, Holder now);
        /// The window manager took box on (its WM_STATE written) at time: whether the box asks for the keyboard
        /// again. A box that took the keyboard as it mapped, and has not got it, asked before the window manager had
        /// taken it on (fluxbox then does not give it), and asks again while the keyboard is still the program's.
        bool managed(std::uint32_t box, Time time, bool boxHolds, const std::function<Holder()>& now);
        /// The top box mapped, with the keyboard now: whether it takes the keyboard (the user is at the program) or
        /// waits for the user without it.
        bool takesTheKeyboardAsItMaps(Holder now);
        /// The user's input at a window of the program's while the top box waits; boxHolds: it holds the keyboard.
        /// now is asked only when the answer depends on it (it is a question to the X server).
        Then input(Input input, At at, bool boxHolds, const std::function<Holder()>& now);
        /// A window manager offered the top box the keyboard (ICCCM's WM_TAKE_FOCUS) for its event at time: whether
        /// the box takes it. Some window managers offer it to every window they map, with the time of an event from
        /// before; that is not the user's coming. An offer while the box's own request waits is its answer, whatever
        /// its time (fluxbox answers a box it has just taken on with the time of its taking it on).
        bool takesOffer(std::uint32_t box, Time time, bool boxHolds);
        /// The keyboard moved, as the program reads it; asked: the answer to a request of the program's.
        Arrival moved(MovedTo to, bool asked, const std::function<Holder()>& now);

        /// Whether the user came back to the program since the keyboard last left it.
        bool userCame() const { return m_userCame; }

    private:
        // The user came to the program: the box takes the keyboard, which it waited without; whether it asks now.
        bool cameBack();

        // Whether the top box has asked for the keyboard since it last moved.
        bool m_askedSinceTheKeyboardMoved = false;
        // Whether the top box took the keyboard as it mapped and has not had word of it since.
        bool m_takingAsItMapped = false;
        bool m_userCame = false;
        // Whether the keyboard was the program's as the top box was shown.
        bool m_userAtTheProgram = false;
        // When the window manager took each box on, by the X server's clock.
        std::map<std::uint32_t, Time> m_managedAt;
    };

    // --- the main window --------------------------------------------------------------------------------------------
    /// What the main window knows as it applies its rules.
    struct Window
    {
        bool hasPanel = false;         // the panel's scene is made
        bool panelShown = false;       // and on the screen
        bool popupOpen = false;        // a menu or pop-up of the program's is open
        bool menuBarNavigates = false; // the menu bar is navigated with the keys
        bool dialogOpen = false;       // a modal dialog of the program's is open
        bool boxWaits = false;         // a box waits for the user
        bool onX = false;              // an X server stands behind the window (a window manager may too)
    };
    /// Where a window that went leaves the keyboard.
    enum class LeavesTo
    {
        WhereItIs,   // it did not hold it, or the user went elsewhere
        TheBox,      // the box that waits on top
        TheDialog,   // the dialog still open below it
        ThePanel
    };

    class MainWindow
    {
    public:
        /// The user pressed a button in the window: on the panel's scene, or on the window itself (a bar).
        void pressed(bool onThePanel) { m_panelClickedLast = onThePanel; }
        /// A click on the panel that does not hold the keyboard gives it the keyboard, moved by the program: on X the
        /// panel's scene says it takes none, since Qt would move it there itself with the time of the latest event
        /// the program read (a crossing of the pointer's that a window manager's click caused), which that window
        /// manager did not see, and a switch it stamps with its own last event would be refused. A window manager
        /// that gave the window itself the keyboard for the click does so first, and the keyboard goes on from there.
        static bool pressHandsOnToThePanel(bool onThePanel, bool panelHolds, const Window& window);
        /// Whether a key that reached the window itself is the panel's: not a modifier alone (Alt alone starts the
        /// menu bar's navigation), nor while a menu or pop-up is open or the menu bar navigates.
        static bool keyIsThePanels(bool modifierAlone, const Window& window);
        /// A window of the program's went; held: it held the keyboard (or was just handed it).
        static LeavesTo went(bool held, const Window& window, const std::function<Holder()>& now);
        /// The keyboard arrived at the window itself: whether it goes on to the panel, which the user clicked last (a
        /// window manager's late answer to that click, or its giving the window the keyboard as the user came back),
        /// or for which keys wait (keysWaiting: the window manager's own move overtook the program's).
        bool arrivalGoesToThePanel(const Window& window, bool keysWaiting = false) const;

    private:
        bool m_panelClickedLast = false;
    };
};
