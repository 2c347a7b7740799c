#pragma once

#include <QObject>
#include <QString>

// One row of a dashboard card: an indicator (a coloured LED), a text, a fault
// or warning with its code and text, or a header. Plain fields that the row
// producers of DeviceStatusInterfaceObject fill; the card's device is its parent.
class DeviceStatusInterfaceFeatureDisplayObject : public QObject
{
    Q_OBJECT

public:
    enum ItemDisplayType
    {
        typeIndicator = 0,
        typeText = 1,
        typeError = 2,
        typeWarning = 3,
        typeHeader = 4
    };

    enum IndicatorDisplayColor
    {
        red = 0,
        orange = 1,
        yellow = 2,
        gray = 3,
        green = 4
    };

    // Where a row stands on an array's card (rows are shown in ascending order).
    enum FeatureSequenceNumbers
    {
        FirmwareVersion = 0,
        StandbyStatus = 1,
        AutoStandby = 2,
        ActivePreset = 3,
        BackupStrategy = 4,
        ActiveInputPriority = 5,
        SignalPresence = 6,
        AmplifierClipLimit = 8,
        Module1Temperature = 9,
        Module2Temperature = 10,
        Module3Temperature = 11,
        ModuleFault = 13,
        TemperatureFault = 14,
        ModuleWarning = 15,
        TemperatureWarning = 16,
        DriverFault = 17
    };

    explicit DeviceStatusInterfaceFeatureDisplayObject(QObject* parent = nullptr);

    /// The kind as the views name it ("typeIndicator", ...); empty for an unknown kind.
    QString getItemDisplayType() const;
    /// The LED colour as a colour name ("red", ...); "black" for an unknown colour.
    QString getIndicatorColorValue() const;

    int itemDisplayType = typeIndicator;
    QString displayName;
    QString displayValue;
    int indicatorColor = gray;
    QString errorCode;
    int sequenceNumber = 0;
    QString errorDisplayValue;
};
