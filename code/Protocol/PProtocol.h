#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class IInterface;
class MModel;
class TTransform;

// Base of the device protocols: turns a control's transform value into the
// device's text, hands it to the transport, and routes replies back. Every
// operation has a harmless default so a chassis may hold a plain PProtocol.
class PProtocol : public QObject
{
    Q_OBJECT

public:
    PProtocol();
    ~PProtocol() override;

    // --- sending and receiving -------------------------------------------
    /// Sends the transform's current value.
    virtual bool send(TTransform* transform);
    /// Queries the device for the transform's value.
    virtual bool receive(TTransform* transform);
    /// Sends several queries as one batch.
    virtual bool send(QList<TTransform*> transforms);
    /// Sends a file.
    virtual bool send(const QString& path);
    /// Receives into a file.
    virtual bool receive(const QString& path);
    /// One reply line from the transport's worker; tag is the expected text or a marker (UDP).
    virtual bool readData(const QByteArray& reply, QString tag);
    /// The worker's reply wait for the given expected text ran out.
    virtual void checkForSubscriptionResponseTimeout(QString expected);

    // --- identity and wiring ---------------------------------------------
    /// Type name, e.g. "VLD"; "----" here.
    virtual QString getProtocolName();
    /// The device's transport (not owned).
    virtual void setInterface(IInterface* transport);
    IInterface* getInterface() const { return m_interface; }
    /// The central model, used to suspend polling before a send (not owned).
    virtual void setModel(MModel* model);
    MModel* getModel() const { return m_model; }

    // --- subscriptions and meters ----------------------------------------
    virtual void clearSubscriptions();
    virtual bool isSubscriptionSupported();
    virtual void getMeterStatus(TTransform* transform);

    /// The transport's address text; empty without a transport.
    virtual QString getInterfaceAddress();

    /// Suspends the central model's polling (restarts its 250 ms wait); nothing without a model.
    void disablePolling();
    /// True when a transport is set and its link is up.
    bool getInterfaceStatus();
    void trace();

public slots:
    /// The owning chassis went online or offline.
    virtual bool onOnlineStateChanged(bool online);

signals:
    /// Emitted by the device protocols when their link goes up or down.
    void onlineStateChanged(bool online);

protected:
    IInterface* m_interface = nullptr; // not owned
    MModel* m_model = nullptr;         // not owned
};
