/*
 * Declares the object through which QML and the C++ side reach each other: QML calls the
 * invokables, and the signals carry events outward. QML finds both by name at run time, so
 * renaming one or changing its parameters still compiles here and fails only when the scene uses
 * it.
 */
#pragma once

#include "DQmlMessageDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class CComposite;
class MModel;
class MeterGaugeLocalization;
class QQmlContext;
class WWidget;

// The bridge between the QML scene and the program, published as "intrf". Its property set (colours,
// images, sizes, the model's page state) is declared in QmlInterface.qml; QML calls its invokables and the
// model and the skin loader write its properties.
class MQmlInterface : public QObject
{
    Q_OBJECT
public:
    explicit MQmlInterface(QObject* parent = nullptr);
    ~MQmlInterface() override;

    // --- for the program's own callers -----------------------------------------------------------------
    void setContext(QQmlContext* context);
    void setModel(MModel* model);
    void setFrameView(QObject* frame) { m_frameView = frame; }
    // Null until QML has registered its "QmlView" object through setObject(), and null again once
    // that object is destroyed, so callers have to check it.
    QObject* getQMLView() const { return m_qmlView.data(); }
    void loadSceneMenu(CComposite* scenes);
    void loadSetupMenu(const QString& text);
    bool statusbar(const QString& text);

    // --- called from QML ---------------------------------------------------------------------------------
    Q_INVOKABLE void doubleClickControl() {}
    Q_INVOKABLE void exitApplication();
    Q_INVOKABLE QString getExitPIN();
    Q_INVOKABLE void setObject(const QString& name, QObject* pObject);
    Q_INVOKABLE void canvasResize();
    Q_INVOKABLE bool shouldDisplayDeviceStatusDashboardIcon();
    Q_INVOKABLE void onDeviceStatusDashboardOpen();
    Q_INVOKABLE QString getVersionText();
    Q_INVOKABLE QString getFileVersionString();
    Q_INVOKABLE QString getProjectInfoString();
    Q_INVOKABLE QString getNetworkStatusString();
    Q_INVOKABLE QString getMobileIPAddressString();
    Q_INVOKABLE QString getReceivePanelString();
    // A fixed answer, so QML that branches on it takes its desktop path here.
    Q_INVOKABLE QString getDesktopOrMobile() { return "desktop"; }
    Q_INVOKABLE void saveFullScreenState(bool isFullscreen);
    Q_INVOKABLE bool loadFullScreenState();
    Q_INVOKABLE QString getKvexPcIp();
    Q_INVOKABLE void setKvexPcIp(const QString& ipValue);
    Q_INVOKABLE void clearKvexPcIp();
    Q_INVOKABLE QString getProxyInfoMsg();
    Q_INVOKABLE QString getProxyType();
    Q_INVOKABLE bool isBuilder() { return false; }
    Q_INVOKABLE bool postCommand(const QString& command, const QString& text);
    Q_INVOKABLE bool dragEvent(const QString& text, const QString& data, WWidget* pDropSite);
    Q_INVOKABLE void dropSite(const QString& text, const QString& data, WWidget* pDropSite);
    Q_INVOKABLE void dropPanel(const QString& text, const QString& data);
    Q_INVOKABLE void panelSetup();
    Q_INVOKABLE void headerText();
    Q_INVOKABLE int getAppFunction() { return 3; }
    Q_INVOKABLE void cancelEdit() {}

signals:
    // Signals are public in Qt 5 and later, so other code holding this object can emit them; the
    // class's own methods emit only receiveDialogCanceled.
    void showReceiveDialog();
    void closeReceiveDialog();
    void receiveDialogCanceled();
    void showMessageDialog(QString title, QString text);
    void messageDialogClosed();
    void showRegionDialog(QString title, QString text);
    void regionDialogClosed();
    void showExitPasscodeDialog();
    void closeSignal();

public slots:
    // The timer slots are connected through SLOT() strings: a renamed slot still compiles, but the
    // connection then fails at run time.
    void onExitTimerTimeout();
    void onReceiveModeDialogClosed();
    void onResizeTimerTimeout();

private:
    // Not owned, and null until setContext() is called.
    QQmlContext* m_context = nullptr;
    QPointer<QObject> m_qmlView;
    // Not owned and never set back to null, so the model has to stay alive for as long as QML may
    // call in.
    MModel* m_model = nullptr;
    QObject* m_frameView = nullptr;
    QTimer m_exitTimer;
    // Its active state is the only record that a resize is waiting to be handled.
    QTimer m_resizeTimer;
    DQmlMessageDialog m_messageDialog;
    // Owned: made in the constructor without a parent, so the destructor has to delete it.
    MeterGaugeLocalization* m_gauge = nullptr;
};
