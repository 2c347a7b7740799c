#include "UKeyboardRules.h"

#include <QtCore/qnamespace.h>

bool UKeyboardRules::later(Time a, Time b) { return std::int32_t(a - b) > 0; }

bool UKeyboardRules::isModifierAlone(int key)
{
    switch (key) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Shift:
    case Qt::Key_Control:
        return true;
    default:
        return false;
    }
}

bool UKeyboardRules::handOnMoves(Holder now, bool managerActivates, bool clicked)
{
    if (managerActivates)
        return now == Holder::Program;
    return now != Holder::Elsewhere || clicked;
}

std::vector<UKeyboardRules::Time> UKeyboardRules::moveTimes(bool managerActivates, Time managerSaw, Time lastPress,
                                                            Time latestRead)
{
    std::vector<Time> times;
    if (!managerActivates) {
        if (latestRead != 0)
            times.push_back(latestRead);
        times.push_back(0);
        return times;
    }
    if (managerSaw != 0)
        times.push_back(managerSaw);
    if (lastPress != 0 && (times.empty() || later(lastPress, managerSaw)))
        times.push_back(lastPress);
    return times;
}

// --- another program holding the keyboard ---------------------------------------------------------------------------

bool UKeyboardRules::HeldElsewhere::reported(bool in, Report mode)
{
    bool letGoHere = false;
    switch (mode) {
    case Report::Grab:
        // Out of the program's window: someone took the keyboard to itself. Into one of the program's: the program
        // did, and the report out of its window that came first was its own.
        m_hold = in ? Hold::Own : Hold::Another;
        m_broughtHere = false;
        break;
    case Report::WhileGrabbed:
        if (in && m_hold == Hold::None)
            m_hold = Hold::Another;
        m_broughtHere = in;
        break;
    case Report::Ungrab:
        letGoHere = in && m_hold == Hold::Another && m_broughtHere;
        m_hold = Hold::None;
        m_broughtHere = false;
        break;
    case Report::Normal:
        m_hold = Hold::None;
        m_broughtHere = false;
        break;
    }
    return letGoHere;
}

UKeyboardRules::Holder UKeyboardRules::HeldElsewhere::holder(Holder focus) const
{
    return focus == Holder::Program && m_hold == Hold::Another ? Holder::Elsewhere : focus;
}

// --- the boxes that wait for the user -------------------------------------------------------------------------------

void UKeyboardRules::Boxes::shown(std::uint32_t box, Holder now)
{
    m_managedAt.erase(box);
    m_userAtTheProgram = now == Holder::Program;
}

bool UKeyboardRules::Boxes::managed(std::uint32_t box, Time time, bool boxHolds, const std::function<Holder()>& now)
{
    m_managedAt.emplace(box, time);
    const bool again = m_takingAsItMapped && !boxHolds && now() == Holder::Program;
    m_takingAsItMapped = false;
    return again;
}

bool UKeyboardRules::Boxes::takesTheKeyboardAsItMaps(Holder now)
{
    // Where the keyboard is counts as the box maps, not as the program began to build it (the first box of a run
    // takes a moment): a user who left meanwhile finds the box waiting, marked, and keeps the keys.
    // The keyboard at the program as the box maps is the user's only when the user was there as the box was shown, or
    // came back since: a window manager's late answer to a request of the program's brings it back without the user.
    if (now != Holder::Program || !(m_userAtTheProgram || m_userCame)) {
        m_userCame = false;
        m_takingAsItMapped = false;
        return false;
    }
    m_userCame = true;
    m_askedSinceTheKeyboardMoved = true;
    m_takingAsItMapped = true;
    return true;
}

bool UKeyboardRules::Boxes::cameBack()
{
    m_userCame = true;
    if (m_askedSinceTheKeyboardMoved)
        return false;
    m_askedSinceTheKeyboardMoved = true;
    return true;
}

UKeyboardRules::Then UKeyboardRules::Boxes::input(Input input, At at, bool boxHolds,
                                                  const std::function<Holder()>& now)
{
    if (at == At::TheBox) {
        // A box that waits without the keyboard takes it on no click of its own: it asks for it.
        return input == Input::Press && !boxHolds && cameBack() ? Then::DeliverAndAsk : Then::Deliver;
    }
    // What the user does to another window of the program's is dropped, as under a modal box.
    switch (input) {
    case Input::Press:
        return cameBack() ? Then::DropAndAsk : Then::Drop;
    case Input::Key:
    case Input::Modifier:
    case Input::Release:
        // Typed after the user came back, before the box had the keyboard: the box's, in their order.
        if (m_userCame)
            return Then::ToTheBox;
        // Keys typed on ask once until the keyboard has moved: a window manager may answer a request late, after the
        // user has gone on to another program. A key the program reads late, typed before the user went, is not the
        // user at the program: the keyboard is elsewhere now. Nor is a modifier alone, which begins the window
        // manager's switch (Alt+Tab) as often as anything of the program's.
        if (input == Input::Key && !m_askedSinceTheKeyboardMoved && now() != Holder::Elsewhere) {
            m_askedSinceTheKeyboardMoved = true;
            return Then::DropAndAsk;
        }
        return Then::Drop;
    case Input::Other:
        break;
    }
    return Then::Drop;
}

bool UKeyboardRules::Boxes::takesOffer(std::uint32_t box, Time time, bool boxHolds)
{
    if (boxHolds)
        return false;
    // The box asked for the keyboard, and the keyboard has not moved since: the user is at the program. The X server
    // refuses the offer's time should the user have gone on meanwhile.
    if (m_askedSinceTheKeyboardMoved)
        return true;
    // An offer for the user's event comes after the window manager took the box on.
    const auto managed = m_managedAt.find(box);
    if (managed == m_managedAt.end() || !later(time, managed->second))
        return false;
    m_userCame = true;
    m_askedSinceTheKeyboardMoved = true;
    return true;
}

UKeyboardRules::Arrival UKeyboardRules::Boxes::moved(MovedTo to, bool asked, const std::function<Holder()>& now)
{
    // Every move ends the request made for the box: a key typed afterwards may ask again.
    m_askedSinceTheKeyboardMoved = false;
    m_takingAsItMapped = false;
    switch (to) {
    case MovedTo::NoWindow:
        m_userCame = false;
        return Arrival::Nothing;
    case MovedTo::TheBox:
        // The user came to the box itself (a window manager's switch shows a box whose window is minimised): the
        // window it belongs to comes back with it, as it does for a modal box.
        return Arrival::BringBackItsWindow;
    case MovedTo::AnotherWindow:
        break;
    }
    // The window system gave a window of the program's the keyboard by itself: the user's coming, when the keyboard
    // is still there. The program reads a move late when it was busy: a keyboard that a window manager gave the main
    // window as a dialog closed, and that the user took on to another program before the program read it, came and
    // went without the user coming back.
    if (!asked && now() == Holder::Program && cameBack())
        return Arrival::AskForTheBox;
    return Arrival::Nothing;
}

// --- the main window ------------------------------------------------------------------------------------------------

bool UKeyboardRules::MainWindow::pressHandsOnToThePanel(bool onThePanel, bool panelHolds, const Window& window)
{
    return onThePanel && !panelHolds && window.onX;
}

bool UKeyboardRules::MainWindow::keyIsThePanels(bool modifierAlone, const Window& window)
{
    return !modifierAlone && window.hasPanel && !window.popupOpen && !window.menuBarNavigates;
}

UKeyboardRules::LeavesTo UKeyboardRules::MainWindow::went(bool held, const Window& window,
                                                          const std::function<Holder()>& now)
{
    // A window that did not hold the keyboard as it went leaves it where it is: with another program, perhaps.
    if (!held || !window.panelShown)
        return LeavesTo::WhereItIs;
    // The program learns late where the keyboard went: a dialog closed by a key the program handles only after the
    // user has gone on to another program (the program was busy) seems to hold the keyboard still.
    if (now() == Holder::Elsewhere)
        return LeavesTo::WhereItIs;
    // A box that waits for the user lies over every dialog; the keyboard goes to the first that is still open.
    if (window.boxWaits)
        return LeavesTo::TheBox;
    return window.dialogOpen ? LeavesTo::TheDialog : LeavesTo::ThePanel;
}

bool UKeyboardRules::MainWindow::arrivalGoesToThePanel(const Window& window, bool keysWaiting) const
{
    // Not while a dialog, a box or a menu of the program's takes the keys. On X only, where a click reaches the
    // window before the keyboard its window manager gives for it; elsewhere no window manager stands between the
    // click and the panel. Keys that reached the window itself wait for the panel: the keyboard goes on with them.
    return (m_panelClickedLast || keysWaiting) && window.onX && !window.dialogOpen && !window.boxWaits
           && !window.popupOpen;
}
