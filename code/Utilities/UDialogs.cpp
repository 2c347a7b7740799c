#include "UDialogs.h"

#include "UBusyCursor.h"
#include "UKeyboard.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

UDialogs::Handler& UDialogs::handler()
{
    static Handler current;
    return current;
}

void UDialogs::setHandler(Handler h) { handler() = std::move(h); }
void UDialogs::clearHandler() { handler() = nullptr; }

QVariant UDialogs::dispatch(const Request& request, const std::function<QVariant()>& show)
{
    if (request.kind == Kind::Warning)
        qWarning().noquote() << request.title << ":" << request.text;
    const UBusyCursor::Paused answering;
    if (handler())
        return handler()(request);
    return show();
}

namespace {

// A message box that hands the keyboard on as it goes, however it goes: a button, a key, the window manager's close
// button. Under a window manager, a window that goes while it holds the keyboard leaves it to the window that had it
// before (another program, when the user came to the box from there), and the program's own request for it afterwards
// is refused as one that would steal it: so the keyboard is handed on while the box still holds it.
class Box : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    // Called as the box is about to hide.
    std::function<void()> going;

    // The box's X window, made now as showing the box would make it. QWidget::winId() would also mark the box as
    // a native child of the window it belongs to, and Qt then gives every widget of that window an X window of its
    // own: the main window's would lie over the panel's scene, which would show no more.
    xcb_window_t xWindow()
    {
        create();
        return xcb_window_t(internalWinId());
    }

    void setVisible(bool visible) override
    {
        if (!visible && isVisible() && going)
            going();
        QMessageBox::setVisible(visible);
    }
};

// The boxes that wait for the user: every box shown on X, and, without X, those the program showed while none of its
// windows held the keyboard (a design that arrived, a receive or a send that failed, a device's error) and those
// shown while another box waited; the last one shown lies on top. One mechanism serves all of them, so that two at
// once never work against each other, and UKeyboardRules::Boxes decides for it:
// - A box takes the keyboard as it maps when a window of the program's holds it then, and otherwise waits for the
//   user, marked.
// - Only the top box takes the user's input. What the user does to the program's other windows (the boxes below it
//   too) is dropped, as a modal box drops it.
// - The user comes back by a click on a window of the program's, or by the window manager's own roads (a title bar,
//   a task bar's entry, its switch), which give a window of the program's the keyboard without the program having
//   asked for it: the top box then takes the keyboard, and the keys typed at another window of the program's until
//   it has it are the box's. A keyboard that comes back as the late answer to a request of the program's is not the
//   user's coming: a key typed there asks for the box once, and is dropped.
// - A window manager's switch (or a click on its frame) that comes to a box itself offers the box the keyboard
//   (ICCCM's WM_TAKE_FOCUS) rather than giving it, since the box says it takes none: the box takes the offer when
//   the event that made it came after the window manager took the box on, or when it answers the box's own request.
// - When the user goes to another program, the boxes leave the keyboard there.
// - Nested event loops end in the reverse order of their start, so the top box is always the one whose answer the
//   program can act on first; once it is answered, the box below it is the top one.
class WaitingBoxes : public QObject, public QAbstractNativeEventFilter
{
public:
    // box, just shown, waits on top until it is done or destroyed.
    static void add(QDialog& box)
    {
        if (!s_current)
            s_current = new WaitingBoxes;
        s_current->m_boxes.emplace_back(&box);
        s_current->m_rules.shown(xcb_window_t(box.winId()), UKeyboard::holder());
    }
    static void remove(QDialog* box)
    {
        if (!s_current)
            return;
        auto& boxes = s_current->m_boxes;
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [box](const QPointer<QDialog>& waiting) { return !waiting || waiting == box; }),
                    boxes.end());
        if (boxes.empty()) {
            delete s_current;
            s_current = nullptr;
        }
    }
    // The top box that still shows: one that is closing (it hides before its loop ends) is no longer on top.
    static QDialog* top() { return s_current ? showingFrom(s_current->m_boxes.rbegin()) : nullptr; }
    // The box that still shows below box; null when none does.
    static QDialog* below(const QDialog* box)
    {
        if (!s_current)
            return nullptr;
        auto it = std::find(s_current->m_boxes.rbegin(), s_current->m_boxes.rend(), box);
        return it == s_current->m_boxes.rend() ? nullptr : showingFrom(std::next(it));
    }
    // box maps on the screen: whether it takes the keyboard, which it asks for then, or waits for the user. Without X
    // the box decided as it was shown (see run()).
    static bool mapped(QDialog& box)
    {
        if (!s_current || top() != &box || !UKeyboard::connection())
            return false;
        const bool takes = s_current->m_rules.takesTheKeyboardAsItMaps(UKeyboard::holder());
        if (takes)
            UKeyboard::ask(box.windowHandle());
        return takes;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The platform hands the user's input to a window first; a shortcut reaches its owner without one, as the key
        // it was typed with would have.
        const bool shortcut = event->type() == QEvent::Shortcut;
        if (shortcut && isTheTopBoxs(watched))
            return false;
        if (!shortcut && (!event->spontaneous() || !isUserInput(event->type()) || !qobject_cast<QWindow*>(watched)))
            return false;
        QDialog* box = top();
        if (!box)
            return shortcut;
        const bool holds = QGuiApplication::focusWindow() == box->windowHandle();
        const auto then = m_rules.input(shortcut ? Rules::Input::Key : inputOf(*event),
                                        isTheTopBoxs(watched) ? Rules::At::TheBox : Rules::At::AnotherWindow, holds,
                                        &UKeyboard::holder);
        if (shortcut && then == Rules::Then::ToTheBox)
            return true;
        switch (then) {
        case Rules::Then::Deliver:
            return false;
        case Rules::Then::DeliverAndAsk:
            UKeyboard::ask(box->windowHandle());
            return false;
        case Rules::Then::DropAndAsk:
            UKeyboard::ask(box->windowHandle());
            return true;
        case Rules::Then::ToTheBox:
            QCoreApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, event);
            return true;
        case Rules::Then::Drop:
            break;
        }
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        QDialog* box = top();
        if (type != "xcb_generic_event_t" || !box || !box->windowHandle())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto window = xcb_window_t(box->winId());
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            // The window manager marks a window it has taken on (WM_STATE) as it maps it.
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            const auto waits = [change](const QPointer<QDialog>& waiting) {
                return waiting && xcb_window_t(waiting->winId()) == change->window;
            };
            if (change->atom == m_wmState && std::any_of(m_boxes.begin(), m_boxes.end(), waits)
                && m_rules.managed(change->window, change->time,
                                   QGuiApplication::focusWindow() == box->windowHandle(), &UKeyboard::holder)
                && change->window == window)
                UKeyboard::ask(box->windowHandle());
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* offer = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (offer->window == window && offer->type == m_protocols && offer->format == 32
                && offer->data.data32[0] == m_takeFocus
                && m_rules.takesOffer(window, offer->data.data32[1],
                                      QGuiApplication::focusWindow() == box->windowHandle()))
                UKeyboard::takeOffer(box->windowHandle(), offer->data.data32[1]);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    using Rules = UKeyboardRules;

    WaitingBoxes()
    {
        // Without X they are none, and no event names them.
        m_protocols = UKeyboard::atom("WM_PROTOCOLS");
        m_takeFocus = UKeyboard::atom("WM_TAKE_FOCUS");
        m_wmState = UKeyboard::atom("WM_STATE");
        qApp->installNativeEventFilter(this);
        qApp->installEventFilter(this);
        connect(UKeyboard::instance(), &UKeyboard::moved, this, [this](QWindow* holder, bool asked) {
            QDialog* box = top();
            const auto to = !holder || !box       ? Rules::MovedTo::NoWindow
                            : isTheTopBoxs(holder) ? Rules::MovedTo::TheBox
                                                   : Rules::MovedTo::AnotherWindow;
            switch (m_rules.moved(to, asked, &UKeyboard::holder)) {
            case Rules::Arrival::BringBackItsWindow: {
                QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                if (owner && owner->isMinimized())
                    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
                break;
            }
            case Rules::Arrival::AskForTheBox:
                UKeyboard::ask(box->windowHandle());
                break;
            case Rules::Arrival::Nothing:
                break;
            }
        });
    }
    ~WaitingBoxes() override
    {
        qApp->removeEventFilter(this);
        qApp->removeNativeEventFilter(this);
    }

    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::Close: // the window manager's close button
            return true;
        default:
            return false;
        }
    }
    static Rules::Input inputOf(const QEvent& event)
    {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
            return Rules::Input::Press;
        case QEvent::KeyPress:
            return UKeyboardRules::isModifierAlone(static_cast<const QKeyEvent&>(event).key()) ? Rules::Input::Modifier
                                                                           : Rules::Input::Key;
        case QEvent::KeyRelease:
            return Rules::Input::Release;
        default:
            return Rules::Input::Other;
        }
    }
    // Whether object is the top box, one of its widgets, or a window it opened (a pop-up of its own).
    static bool isTheTopBoxs(QObject* object)
    {
        QDialog* box = top();
        if (!box)
            return false;
        auto* window = qobject_cast<QWindow*>(object);
        if (window && box->windowHandle())
            return window == box->windowHandle()
                   || box->windowHandle()->isAncestorOf(window, QWindow::IncludeTransients);
        for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
            if (widget == box)
                return true;
        }
        return false;
    }

    // The first box from it down that still shows; null when none does.
    static QDialog* showingFrom(std::vector<QPointer<QDialog>>::reverse_iterator it)
    {
        for (; it != s_current->m_boxes.rend(); ++it) {
            if (*it && !(*it)->isHidden())
                return *it;
        }
        return nullptr;
    }

    static WaitingBoxes* s_current;
    std::vector<QPointer<QDialog>> m_boxes;
    Rules::Boxes m_rules;
    // The X atoms of the window manager's offer of the keyboard, and of its mark on a window it has taken on.
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_takeFocus = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
};

WaitingBoxes* WaitingBoxes::s_current = nullptr;

// Asks a window manager to mark window as asking for the user's attention. Qt makes no such request for a window it
// takes for active, and it takes the window that it last read the keyboard's arrival at (and the boxes over it) for
// active until it reads the keyboard's leaving; it also lifts its mark as it reads an arrival. After the program was
// busy, both may be a keyboard that came and went meanwhile: a window manager gave the main window the keyboard as a
// dialog closed, and the user took it on to another program. So while the X server's keyboard is not the program's,
// the request is made here, as Qt makes it (EWMH's change of _NET_WM_STATE, sent to the root window); the window
// manager lifts the mark once the window has the keyboard. keyboardHere: the X server's keyboard is the program's.
void markForAttention(QWidget* window, bool keyboardHere)
{
    if (!UKeyboard::connection() || keyboardHere || !window->windowHandle()) {
        QApplication::alert(window);
        return;
    }
    // Add the state, asked by an application.
    UKeyboard::askWindowManager(window->windowHandle(), "_NET_WM_STATE",
                                {1, UKeyboard::atom("_NET_WM_STATE_DEMANDS_ATTENTION"), 0, 1, 0});
}

// As box maps on the screen: it takes the keyboard when a window of the program's holds it then, and otherwise asks
// for the user's attention, for itself and for the window it belongs to. Where the keyboard is counts then, not as
// the program began to build the box: a user who left meanwhile keeps the keys. A window manager takes the change of
// state of a window it manages as a request; one written before it manages the box would be overwritten as it does,
// and the box would never be marked.
void asItMaps(QDialog& box, QWidget* owner)
{
    class Mapping : public QObject
    {
    public:
        Mapping(QDialog& box, QWidget* owner)
            : QObject(&box)
            , m_box(box)
            , m_owner(owner)
        {
            box.windowHandle()->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && m_box.windowHandle()->isExposed()) {
                if (!WaitingBoxes::mapped(m_box)) {
                    const bool keyboardHere = UKeyboard::holder() == UKeyboard::Holder::Program;
                    markForAttention(&m_box, keyboardHere);
                    if (m_owner)
                        markForAttention(m_owner->window(), keyboardHere);
                }
                deleteLater();
            }
            return false;
        }

    private:
        QDialog& m_box;
        QPointer<QWidget> m_owner;
    };
    if (box.windowHandle())
        new Mapping(box, owner);
}

// Tells a window manager that box has no task-bar entry of its own: it belongs to the window it lies over. Written
// before the box maps, when a window manager reads it; Qt adds its own states to those the window has then.
void leaveOutOfTheTaskBar(Box& box)
{
    xcb_connection_t* connection = UKeyboard::connection();
    if (!connection)
        return;
    const xcb_atom_t skip = UKeyboard::atom("_NET_WM_STATE_SKIP_TASKBAR");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, box.xWindow(),
                        UKeyboard::atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &skip);
}

// The program's main window: the one its boxes belong to when nothing else is open.
QWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Shows box until it is done; its result. A box without a parent belongs to the dialog open in front or else
// to the main window: it is placed over it, has no task-bar entry of its own, and is not kept from the user by
// that dialog's modality.
// - On X a box is shown without the keyboard, and decides as it maps (asItMaps): while a window of the program's
//   holds the keyboard then, it takes it, as any dialog does, and it takes the user's input alone, as a modal box
//   does; otherwise it must not take the keyboard from where the user left it: it says that it takes none (a window
//   manager then gives it none as it maps, even one that ignores the window's wish to be left unfocused), and it
//   lifts that once the user comes. It asks for the user's attention instead (the window manager marks it and the
//   main window). WaitingBoxes keeps the rest of the program from the user meanwhile. A box shown while other boxes
//   wait lies on top of them.
// - Without X nothing maps late: a box shown while a window of the program's holds the keyboard and no box waits is
//   modal and takes it at once; one shown while none does waits, as on X.
int run(Box& box)
{
    QPointer<QWidget> owner = box.parentWidget();
    if (!owner) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = mainWindow();
        if (owner)
            box.setParent(owner, box.windowFlags());
    }
    const bool onX = UKeyboard::connection();
    const bool keyboardHere = !onX && UKeyboard::holder() == UKeyboard::Holder::Program;
    if (keyboardHere && !WaitingBoxes::top())
        return box.exec();
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating, !keyboardHere);
    box.setWindowFlag(Qt::WindowDoesNotAcceptFocus, !keyboardHere);
    leaveOutOfTheTaskBar(box);
    QPointer<QDialog> guard(&box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box.show();
    WaitingBoxes::add(box);
    // Qt asks for the keyboard only for a modal window: a box over one the user is at takes it as a modal would.
    if (keyboardHere)
        UKeyboard::ask(box.windowHandle());
    asItMaps(box, owner);
    box.going = [&box, owner] {
        if (QGuiApplication::focusWindow() != box.windowHandle())
            return;
        QWidget* next = WaitingBoxes::below(&box);
        if (!next && owner)
            next = owner->window();
        if (next)
            UKeyboard::handOnAsItGoes(next->windowHandle());
    };
    loop.exec(QEventLoop::DialogExec);
    if (guard)
        box.going = nullptr;
    WaitingBoxes::remove(guard);
    return guard ? box.result() : int(QDialog::Rejected);
}

// A message box with its buttons, shown through run(); the button pressed. Texts may carry what a file or a
// device said: they are shown as plain text unless adjust says otherwise.
int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, const std::function<void(QMessageBox&)>& adjust = {})
{
    // The box lives on the heap: a parent that goes while it waits takes it along.
    QPointer<Box> box = new Box(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (adjust)
        adjust(*box);
    const int result = run(*box);
    delete box.data();
    return result;
}

} // namespace

QWidget* UDialogs::waitingBox() { return WaitingBoxes::top(); }

void UDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Warning, title, text, {}, {}}, [&] {
        showBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
        return QVariant();
    });
}

void UDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Information, title, text, {}, {}}, [&] {
        showBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
        return QVariant();
    });
}

void UDialogs::about(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::About, title, text, {}, {}}, [&] {
        // As Qt's own about box: the text may be rich, the program's icon stands beside it.
        showBox(parent, QMessageBox::NoIcon, title, text, QMessageBox::Ok, [](QMessageBox& box) {
            box.setTextFormat(Qt::AutoText);
            const QIcon icon = box.windowIcon();
            box.setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
        });
        return QVariant();
    });
}

bool UDialogs::question(QWidget* parent, const QString& title, const QString& text, Answer defaultAnswer)
{
    Request request{Kind::Question, title, text, {}, {}};
    request.defaultAnswer = defaultAnswer;
    return dispatch(request, [&] {
               // Return presses the default button; left unset, the box would make it Yes.
               const auto button = defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No;
               return QVariant(showBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                       [button](QMessageBox& box) { box.setDefaultButton(button); })
                               == QMessageBox::Yes);
           }).toBool();
}

QString UDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter)
{
    return dispatch({Kind::OpenFile, caption, {}, directory, filter}, [&] {
               return QVariant(QFileDialog::getOpenFileName(parent, caption, directory, filter));
           }).toString();
}
