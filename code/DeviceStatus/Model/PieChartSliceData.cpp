/*
 * Keeps one slice's values without signalling changes, so they must be set before a view reads
 * them.
 */
#include "PieChartSliceData.h"

PieChartSliceData::PieChartSliceData(QObject* parent) : QObject(parent) {}

void PieChartSliceData::setLabel(const QString& label)
{
    if (m_label != label)
        m_label = label;
}

void PieChartSliceData::setValue(double value)
{
    if (m_value != value)
        m_value = value;
}

void PieChartSliceData::setColor(const QString& color)
{
    if (m_color != color)
        m_color = color;
}
