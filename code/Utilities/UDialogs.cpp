#include "UDialogs.h"

#include "UBusyCursor.h"

#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>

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
// Texts may carry what a file or a device said; they are always shown as plain text.
void showPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
               return QVariant(box.exec() == QMessageBox::Yes);
           }).toBool();
}

QString UDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter)
{
    return dispatch({Kind::OpenFile, caption, {}, directory, filter}, [&] {
               return QVariant(QFileDialog::getOpenFileName(parent, caption, directory, filter));
           }).toString();
}
