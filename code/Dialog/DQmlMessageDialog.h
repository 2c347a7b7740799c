#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QMessageBox;
class QQmlContext;

// Messages for the user: a modal message laid over the QML canvas (with a local event loop that returns when
// the item is gone), a plain modal box that QML calls as "MsgBoxController", and the non-blocking receive box.
class DQmlMessageDialog : public QObject
{
    Q_OBJECT
public:
    explicit DQmlMessageDialog(QObject* parent = nullptr);
    ~DQmlMessageDialog() override;

    void setPath(const QString& path) { m_path = path; }
    void setTitle(const QString& title) { m_title = title; }
    void setText(const QString& text) { m_text = text; }
    void setButton(const QString& button) { m_button = button; }
    void setContext(QQmlContext* context) { m_context = context; }

    void initialize();
    // Shows the QML dialog and waits until it is gone; true also when nothing could be shown.
    bool doModal();
    // The shown QML item, none when no dialog is shown.
    QObject* getItem() const { return m_item.data(); }

    Q_INVOKABLE void showMessageBox(const QString& title, const QString& text);
    Q_INVOKABLE QMessageBox* showReceiveBox(const QString& title, const QString& text);

signals:
    void closed();
    void receiveModeDialogClosed();

public slots:
    void quit();
    void close();
    void applicationStateChanged(Qt::ApplicationState state);
    void onReceiveModeDialogReject();
    void onReceiveModeDialogAccept();
    void onReceiveModeDialogFinished(int result);

private:
    QPointer<QObject> m_item;
    QString m_path;
    QString m_title;
    QString m_text;
    QString m_button;
    QQmlContext* m_context = nullptr;
    QPointer<QMessageBox> m_receiveBox;
    QEventLoop* m_loop = nullptr;
};
