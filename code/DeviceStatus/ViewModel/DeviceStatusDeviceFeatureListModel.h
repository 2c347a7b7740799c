#pragma once

#include <QAbstractListModel>
#include <QPointer>

class DeviceStatusInterfaceObject;

// The rows of one dashboard device, for a card's row list. Each row is read
// afresh from the device on every call, so the model always shows its
// device's current rows; the dashboard resets it whenever a cycle starts or ends.
class DeviceStatusDeviceFeatureListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        DisplayTypeRole = Qt::UserRole + 1,
        DisplayNameRole,
        DisplayValueRole,
        IndicatorColorRole,
        ErrorCodeRole,
        ErrorDisplayValueRole
    };

    explicit DeviceStatusDeviceFeatureListModel(QObject* parent = nullptr);

    /// Shows the rows of this device (not owned), in a reset.
    void setDeviceStatusInterfaceObject(const DeviceStatusInterfaceObject* device);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<const DeviceStatusInterfaceObject> m_device;
};
