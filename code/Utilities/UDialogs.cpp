#include "UDialogs.h"

#include "UBusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

UDialogs::Handler& UDialogs::handler()
{
    static Handler current;
    return current;
}

void UDialogs::setHandler(Handler h) { handler() = std::move(h); }
void UDialogs::clearHandler() { handler() = nullptr; }
bool UDialogs::hasHandler() { return static_cast<bool>(handler()); }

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

// The boxes the program showed while none of its windows held the keyboard (a design that arrived, a receive or
// a send that failed, a device's error) and that still wait for the user; the last one shown lies on top. One
// mechanism serves all of them, so that two at once never work against each other:
// - Only the top box takes the user's input. What the user does to the program's other windows (the boxes below
//   it too) is dropped, as a modal box drops it, and a click or a key there gives the top box the keyboard. When
//   the user goes to another program, the boxes leave the keyboard there.
// - Nested event loops end in the order they started, so the top box is always the one whose answer the program
//   can act on first; once it is answered, the box below it is the top one.
class WaitingBoxes : public QObject
{
public:
    // box, just shown, waits on top until it is done or destroyed.
    static void add(QDialog& box)
    {
        if (!s_current)
            s_current = new WaitingBoxes;
        s_current->m_boxes.emplace_back(&box);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The platform hands the user's input to a window first; a shortcut reaches its owner without one.
        if (event->type() == QEvent::Shortcut)
            return !isTheTopBoxs(watched);
        if (!event->spontaneous() || !isUserInput(event->type()) || !qobject_cast<QWindow*>(watched)
            || isTheTopBoxs(watched))
            return false;
        // The user turned to the program (a click on its window, a key typed there): the box takes the keyboard, as
        // a modal box does. Only the user's own press counts: the keyboard that comes to a window of the program's by
        // itself may be the late answer to a request the program made before the box showed, while the user has
        // long gone to another program. Keys typed on ask once until the keyboard has moved: a window manager may
        // answer a request late, after the user has gone on to another program.
        const bool click = event->type() == QEvent::MouseButtonPress;
        if (click || (event->type() == QEvent::KeyPress && !m_asked)) {
            if (QDialog* box = top()) {
                m_asked = true;
                box->activateWindow();
            }
        }
        return true;
    }

private:
    WaitingBoxes()
    {
        qApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* holder) {
            QDialog* box = top();
            if (!holder || (box && isTheTopBoxs(holder)))
                m_asked = false;
            if (!holder || !box)
                return;
            QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            // The user came to the box (a window manager's switch shows a box whose window is minimised): the
            // window it belongs to comes back with it, as it does for a modal box.
            if (isTheTopBoxs(holder) && owner && owner->isMinimized()) {
                m_restored = owner;
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
                return;
            }
            // A window manager gives the window that came back the keyboard: the box, which the user came to,
            // takes it back, once.
            if (m_restored && holder == m_restored->windowHandle()) {
                m_restored = nullptr;
                m_asked = true;
                box->activateWindow();
            }
        });
    }
    ~WaitingBoxes() override { qApp->removeEventFilter(this); }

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
    // The window that came back with the box the user came to, until it gets the keyboard.
    QPointer<QWidget> m_restored;
    // Whether the top box has asked for the keyboard since it last went to the box or left the program.
    bool m_asked = false;
};

WaitingBoxes* WaitingBoxes::s_current = nullptr;

// Asks for the user's attention for box, and for the window it belongs to, once box shows on the screen. A window
// manager takes the change of state of a window it manages as a request; one written before it manages the box
// would be overwritten as it does, and the box would never be marked.
void askForAttention(QDialog& box, QWidget* owner)
{
    class Asking : public QObject
    {
    public:
        Asking(QDialog& box, QWidget* owner)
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
                QApplication::alert(&m_box);
                if (m_owner)
                    QApplication::alert(m_owner->window());
                deleteLater();
            }
            return false;
        }

    private:
        QDialog& m_box;
        QPointer<QWidget> m_owner;
    };
    if (box.windowHandle())
        new Asking(box, owner);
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
// - Shown while a window of the program's holds the keyboard and no box waits, the box answers the user's own key
//   or click: it is modal and takes the keyboard, as any dialog does.
// - Shown while none does (the user is in another program, or has none of the program's windows in front), it
//   must not take the keyboard from where the user left it. It is shown modeless, without asking for the
//   keyboard (under a window manager, a window announced so is not given the focus), and asks for the user's
//   attention instead (the window manager marks it and the main window). WaitingBoxes keeps the rest of the
//   program from the user meanwhile. The user comes back by a click on it or on a window of the program's, or by
//   the window manager's switch: it then has the keys.
// - Shown while other boxes wait, it waits on top of them, and takes the keyboard only when a window of the
//   program's holds it (the user is at the box below).
int run(QDialog& box)
{
    const bool keyboardHere = QGuiApplication::focusWindow() != nullptr;
    QPointer<QWidget> owner = box.parentWidget();
    if (!owner) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = mainWindow();
        if (owner)
            box.setParent(owner, box.windowFlags());
    }
    if (keyboardHere && !WaitingBoxes::top())
        return box.exec();
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating, !keyboardHere);
    QPointer<QDialog> guard(&box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box.show();
    WaitingBoxes::add(box);
    // Qt asks for the keyboard only for a modal window: a box over one the user is at takes it as a modal would.
    if (keyboardHere) {
        box.activateWindow();
    } else {
        askForAttention(box, owner);
    }
    // Under a window manager, a window that goes while it holds the keyboard leaves it to the window that had it
    // before: another program, when the user came to the box from there, and the program's own request for it
    // afterwards is refused as one that would steal it. So the keyboard is handed on as the user answers, while the
    // box still holds it: to the box below, or else to the window the box belongs to.
    if (auto* message = qobject_cast<QMessageBox*>(&box)) {
        QObject::connect(message, &QMessageBox::buttonClicked, &box, [&box, owner] {
            if (QGuiApplication::focusWindow() != box.windowHandle())
                return;
            QWidget* next = WaitingBoxes::below(&box);
            if (!next && owner)
                next = owner->window();
            if (next)
                next->activateWindow();
        });
    }
    loop.exec(QEventLoop::DialogExec);
    WaitingBoxes::remove(guard);
    return guard ? box.result() : int(QDialog::Rejected);
}

// A message box with its buttons, shown through run(); the button pressed. Texts may carry what a file or a
// device said: they are shown as plain text unless adjust says otherwise.
int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, const std::function<void(QMessageBox&)>& adjust = {})
{
    // The box lives on the heap: a parent that goes while it waits takes it along.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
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
