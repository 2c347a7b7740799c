#pragma once

#include <QObject>
#include <QString>

// One slice of a dashboard pie chart: a state's text, how many devices are in it, and its colour.
class PieChartSliceData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(double value READ value CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)

public:
    explicit PieChartSliceData(QObject* parent = nullptr);

    QString label() const { return m_label; }
    double value() const { return m_value; }
    QString color() const { return m_color; }
    void setLabel(const QString& label);
    void setValue(double value);
    void setColor(const QString& color);

private:
    QString m_label;
    double m_value = 0.0;
    QString m_color;
};
