#include "UDialogs.h"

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
    if (handler())
        return handler()(request);
    return show();
}

void UDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Warning, title, text, {}, {}}, [&] {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
        return QVariant();
    });
}

void UDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    dispatch({Kind::Information, title, text, {}, {}}, [&] {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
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

bool UDialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    return dispatch({Kind::Question, title, text, {}, {}}, [&] {
               return QVariant(QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No)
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
