#pragma once

#include <QList>
#include <QObject>
#include <QString>

class PProtocol;
class TText;

// One module (1 to 3) of a loudspeaker array during one dashboard cycle: it
// sends the module's status queries as one batch and reports once all of them
// have an answer (reply, refusal or time-out). The array's record reads the
// answers from its query list.
class DeviceStatusInterfaceVRA60ModuleObject : public QObject
{
    Q_OBJECT

public:
    explicit DeviceStatusInterfaceVRA60ModuleObject(QObject* parent = nullptr);
    ~DeviceStatusInterfaceVRA60ModuleObject() override;

    void setModuleIndex(int index) { m_moduleIndex = index; }
    int getModuleIndex() const { return m_moduleIndex; }
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    void setIpAddress(const QString& address) { m_ipAddress = address; }
    void setDisplayTitle(const QString& title) { m_displayTitle = title; }

    /// Builds the module's queries and sends them as one batch.
    void refreshModuleData();
    /// Drops the queries (their late answers find nothing) and every connection of this object.
    void resetAndCleanModuleObject();
    QList<TText*> getTransformList() const { return m_transforms; }
    /// Appends the module's queries for its index (none for an index outside 1 to 3).
    void populateTransformListForVRA60ForCurrentVRA60ModuleIndex();

signals:
    void moduleObjectDataReady();

public slots:
    void responseReceivedForTransform();

private:
    int m_moduleIndex = 0;
    PProtocol* m_protocol = nullptr; // not owned
    int m_replies = 0;
    QList<TText*> m_transforms; // owned
    QString m_ipAddress;
    QString m_displayTitle;
};
