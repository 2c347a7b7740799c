/*
 * Shows one modal QML message over the canvas and separately offers plain widget boxes. The
 * setters store what initialize() later copies onto the freshly created item, and doModal() then
 * waits in a local event loop. close() is the common way out: it gives up the item, clears the
 * mode manager's object and ends that loop, while quit() also emits closed(). The receive box runs
 * on its own without a loop and reports back through signals.
 */
#include "DQmlMessageDialog.h"

#include "UDialogs.h"
#include "VModeManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

DQmlMessageDialog::DQmlMessageDialog(QObject* parent)
    : QObject(parent)
{
}

DQmlMessageDialog::~DQmlMessageDialog()
{
    if (m_item)
        m_item->deleteLater();
    delete m_receiveBox.data();
}

void DQmlMessageDialog::initialize()
{
    // Without a context or its engine nothing is created, m_item stays null, and doModal() returns
    // instead of waiting for an item that can never close.
    if (!m_context || !m_context->engine())
        return;
    QQmlEngine* engine = m_context->engine();
    QQmlComponent component(engine, QUrl(m_path));
    QObject* item = component.create(m_context);
    if (!item) {
        for (const QQmlError& error : component.errors())
            qWarning() << error;
        return;
    }
    // C++ must own the item, otherwise the QML garbage collector could destroy it while m_item is
    // still shown.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    m_item = item;

    QObject* canvas = VModeManager::instance()->getQMLCanvas();
    item->setProperty("parent", QVariant::fromValue(canvas));
    item->setProperty("button", m_button);
    item->setProperty("title", m_title);
    item->setProperty("text", m_text);
    item->setProperty("visible", true);
    VModeManager::instance()->showModal(item);
    // A QML Qt.quit() ends the dialog, never the application.
    connect(engine, SIGNAL(quit()), this, SLOT(close()), Qt::UniqueConnection);
}

bool DQmlMessageDialog::doModal()
{
    qDebug() << "DoModal called.";
    initialize();
    connect(qApp, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(applicationStateChanged(Qt::ApplicationState)), Qt::UniqueConnection);
    if (!m_item)
        return true;
    // Wait in a local event loop (timers, sockets and QML keep running) until close() forgets the item, or
    // the item is destroyed by someone else.
    QEventLoop loop;
    m_loop = &loop;
    connect(m_item.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    m_loop = nullptr;
    return true;
}

void DQmlMessageDialog::quit()
{
    close();
    emit closed();
}

void DQmlMessageDialog::close()
{
    if (!m_item)
        return;
    // Deletion is deferred because close() can be reached from the item's own QML handler, which
    // must return before the object goes.
    m_item->deleteLater();
    m_item = nullptr;
    VModeManager::instance()->setObject(nullptr);
    // The item's destroyed signal comes later, so the loop is ended here directly.
    if (m_loop)
        m_loop->quit();
}

void DQmlMessageDialog::applicationStateChanged(Qt::ApplicationState state) { Q_UNUSED(state) }

void DQmlMessageDialog::onReceiveModeDialogReject() { emit receiveModeDialogClosed(); }

void DQmlMessageDialog::onReceiveModeDialogAccept() {}

void DQmlMessageDialog::onReceiveModeDialogFinished(int result)
{
    Q_UNUSED(result)
    emit receiveModeDialogClosed();
}

void DQmlMessageDialog::showMessageBox(const QString& title, const QString& text)
{
    UDialogs::information(nullptr, title, text);
}

QMessageBox* DQmlMessageDialog::showReceiveBox(const QString& title, const QString& text)
{
    delete m_receiveBox.data();
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Cancel, nullptr,
                                Qt::Dialog | Qt::CustomizeWindowHint);
    // Plain text shows any markup in the message literally.
    box->setTextFormat(Qt::PlainText);
    m_receiveBox = box;
    connect(box, SIGNAL(rejected()), this, SLOT(onReceiveModeDialogReject()));
    connect(box, SIGNAL(accepted()), this, SLOT(onReceiveModeDialogAccept()));
    connect(box, SIGNAL(finished(int)), this, SLOT(onReceiveModeDialogFinished(int)));
    box->open();
    return box;
}
