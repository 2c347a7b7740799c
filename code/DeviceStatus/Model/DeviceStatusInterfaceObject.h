#pragma once

#include <QObject>
#include <QString>

class PProtocol;

// One device on the status dashboard: what kind of device it is, the protocol that queries it, the title
// shown for it and its address. It is a Qt child of its chassis and goes with it.
class DeviceStatusInterfaceObject : public QObject
{
    Q_OBJECT
public:
    enum DeviceType { Unknown = 0, LoudspeakerArray = 1, KvexAmplifier = 2 };

    explicit DeviceStatusInterfaceObject(QObject* parent = nullptr);

    // "VRA60" is a loudspeaker array, "KVEX" an amplifier of the KVEX line, anything else unknown; returns
    // whether the last comparison matched.
    bool setDeviceType(const QString& type);
    int getDeviceType() const { return m_deviceType; }
    void setProtocol(PProtocol* protocol) { m_protocol = protocol; }
    PProtocol* getProtocol() const { return m_protocol; }
    void setDisplayTitle(const QString& title) { m_displayTitle = title; }
    QString getDisplayTitle() const { return m_displayTitle; }
    void setIpAddress(const QString& address) { m_ipAddress = address; }
    QString getIpAddress() const { return m_ipAddress; }

private:
    int m_deviceType = Unknown;
    PProtocol* m_protocol = nullptr; // not owned
    QString m_displayTitle;
    QString m_ipAddress;
};
