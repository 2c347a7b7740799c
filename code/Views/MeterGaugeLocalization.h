/*
 * Supplies four constant floats to QML bindings; VQmlFrame owns an instance and publishes it as
 * "MeterGaugeLocalValue". The properties are CONSTANT and have no notify signal, so a value that
 * changed at run time would not reach the bindings.
 */
#pragma once

#include <QObject>

// Fixed measures of the meter gauge, read by its QML.
class MeterGaugeLocalization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float barWidth READ barWidth CONSTANT)
    Q_PROPERTY(float barHeightDif READ barHeightDif CONSTANT)
    Q_PROPERTY(float alignerWidth READ alignerWidth CONSTANT)
    Q_PROPERTY(float digitOffset READ digitOffset CONSTANT)
public:
    explicit MeterGaugeLocalization(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    float barWidth() const { return 16.0f; }
    float barHeightDif() const { return 14.0f; }
    float alignerWidth() const { return 42.0f; }
    float digitOffset() const { return -8.0f; }
};
