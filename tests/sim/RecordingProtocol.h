#pragma once

#include "PProtocol.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// A protocol that only records what its transport hands it: every reply line,
// every reply time-out, and the link and subscription calls. Tests attach it
// to a transport to see exactly what reaches the protocol layer.
class RecordingProtocol : public PProtocol
{
    Q_OBJECT

public:
    RecordingProtocol() = default;

    bool readData(const QByteArray& reply, QString tag) override;
    void checkForSubscriptionResponseTimeout(QString expected) override;
    void clearSubscriptions() override;
    bool onOnlineStateChanged(bool online) override;

    /// Each reply line, in order.
    QList<QByteArray> lines;
    /// The tag of each reply line.
    QStringList tags;
    /// Expected texts of the messages whose reply wait ran out.
    QStringList timeouts;
    int clearSubscriptionsCalls = 0;
    QList<bool> onlineChanges;
    /// Called with each line after it is recorded (e.g. to answer a probe).
    std::function<void(const QByteArray&)> onLine;
};
