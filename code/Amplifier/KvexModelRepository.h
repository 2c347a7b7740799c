#pragma once

#include "KvexWebSocketModel.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class IWebSocketClient;

// Turns the meter frames an amplifier streams over its WebSocket into a small table of input and output
// levels for the panel meters. It only listens; the chassis connects, starts and stops it.
class KvexModelRepository : public QObject
{
    Q_OBJECT

public:
    explicit KvexModelRepository(QObject* parent = nullptr);

    /// Takes the chassis' client (not owned): its frames reach this repository after the protocol.
    void connectWithWebsocketInstance(IWebSocketClient* client);
    /// Restarts the client unless it is running.
    void start();
    /// Closes the client.
    void stop();
    bool isRunning() const;
    void restartWebSocketClient();
    const KvexWebSocketModel& getModel() const { return m_model; }

    /// One text frame; a "42[" meters frame updates the record and emits audioModelUpdate.
    void onWebsocketMessage(const QString& message);

    static double _extractInputRms(const QJsonObject& entry, const QString& key);
    static double _extractDigitalInputRms(const QJsonObject& entry);
    static double _extractAnalogInputRms(const QJsonObject& entry);
    static double _rmsToDbfs(double rms);
    static double _normalizeDbfs(double dbfs);
    static double _rmsToNormalizedValue(double rms);

signals:
    void audioModelUpdate(const KvexWebSocketModel& model);
    /// The stream dropped and the record was emptied.
    void websocketDisconnect();

public slots:
    void onWebsocketDisconnect();

private:
    void _parseJson(const QString& text);

    KvexWebSocketModel m_model;
    QPointer<IWebSocketClient> m_client; // the chassis'; not owned
};
