#include "UDialogs.h"

#include "UBusyCursor.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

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

// While a box that the program showed by itself waits modeless (see run()), the rest of the program is kept from the
// user as a modal box keeps it: what the user does to the program's other windows is dropped, and the keyboard, when
// it comes to one of them (a click, the window manager), goes on to the box.
class AsideFromTheKeyboard : public QObject
{
public:
    explicit AsideFromTheKeyboard(QDialog& box)
        : m_box(box)
    {
        qApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* holder) {
            if (holder && !isTheBoxs(holder))
                m_box.activateWindow();
        });
    }
    ~AsideFromTheKeyboard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The platform hands the user's input to a window first; a shortcut reaches its owner without one.
        if (event->type() == QEvent::Shortcut)
            return !isTheBoxs(watched);
        return event->spontaneous() && isUserInput(event->type()) && qobject_cast<QWindow*>(watched)
               && !isTheBoxs(watched);
    }

private:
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
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
    bool isTheBoxs(QObject* object) const
    {
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->window() == &m_box;
        auto* window = qobject_cast<QWindow*>(object);
        return window && m_box.windowHandle()
               && (window == m_box.windowHandle() || m_box.windowHandle()->isAncestorOf(window));
    }

    QDialog& m_box;
};

// Shows box modal until it is done; its result. A box shown while a window of the program's holds the keyboard
// answers the user's own key or click and takes the keyboard, as a dialog does. One the program shows by itself
// while another program holds the keyboard (a design that arrived, a receive that failed) must not take it from that
// program, and X11 gives the keyboard to every window it maps as modal: such a box is shown modeless, kept modal by
// AsideFromTheKeyboard, and takes the keys when the user clicks it or comes back to the program.
int run(QDialog& box)
{
    if (QGuiApplication::focusWindow())
        return box.exec();
    box.setWindowModality(Qt::NonModal);
    const AsideFromTheKeyboard aside(box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec(QEventLoop::DialogExec);
    return box.result();
}

// Texts may carry what a file or a device said; they are always shown as plain text.
void showPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    run(box);
}

} // namespace

void UDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Warning, title, text, {}, {}}, [&] {
        showPlain(parent, QMessageBox::Warning, title, text);
        return QVariant();
    });
}

void UDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Information, title, text, {}, {}}, [&] {
        showPlain(parent, QMessageBox::Information, title, text);
        return QVariant();
    });
}

void UDialogs::about(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::About, title, text, {}, {}}, [&] {
        QMessageBox::about(parent, title, text);
        return QVariant();
    });
}

bool UDialogs::question(QWidget* parent, const QString& title, const QString& text, Answer defaultAnswer)
{
    Request request{Kind::Question, title, text, {}, {}};
    request.defaultAnswer = defaultAnswer;
    return dispatch(request, [&] {
               QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
               box.setTextFormat(Qt::PlainText);
               // Return presses the default button; left unset, the box would make it Yes.
               box.setDefaultButton(defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
               return QVariant(run(box) == QMessageBox::Yes);
           }).toBool();
}

QString UDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter)
{
    return dispatch({Kind::OpenFile, caption, {}, directory, filter}, [&] {
               return QVariant(QFileDialog::getOpenFileName(parent, caption, directory, filter));
           }).toString();
}
