#pragma once

#include "WWidget.h"

#include <QTimer>

struct KvexWebSocketModel;

// A vertical level bar with three colour zones (green, yellow, orange on an unlit grey), a red peak line and
// an optional blue marker, drawn by "QmlMeter.qml". A processor meter polls its protocol and shows the dB
// level of each reply; an amplifier-line meter shows the levels its chassis' meter repository streams, and
// greys out when the stream drops.
class WMeter : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(float minimum READ getMinimum NOTIFY minimumChanged)
    Q_PROPERTY(float maximum READ getMaximum NOTIFY maximumChanged)
    Q_PROPERTY(QString unitsText READ getUnitsText NOTIFY unitsTextChanged)

public:
    // Segment colours.
    static constexpr const char* ColorUnlit = "#C3C3C3";
    static constexpr const char* ColorGreen = "#21f321";
    static constexpr const char* ColorYellow = "#fff780";
    static constexpr const char* ColorOrange = "#ff8000";
    static constexpr int PeakFallMs = 2500;

    explicit WMeter(QQuickItem* parent = nullptr);

    // --- range and scale -----------------------------------------------------------------------------
    float getMinimum() const { return float(m_minimum); }
    float getMaximum() const { return float(m_maximum); }
    QString getUnitsText() const { return m_unitsText; }
    /// 100 / (maximum - minimum); 0 for an empty range, which then shows nothing.
    double getScaleRatio() const;
    double getDbValueOffset();
    int getPollInterval() const { return m_getStatusTimer.interval(); }
    bool isPolling() const { return m_getStatusTimer.isActive(); }

    // --- template keys and binding -------------------------------------------------------------------
    bool process(QString& key, const QString& value) override;
    void configure(CAttributes* attributes) override;
    void initialUpdate() override;
    void setTransform(TTransform* transform) override;
    void setTitle(QString title) override;
    void setVisible(bool visible) override;
    void disconnectNodeSignalSlots() override;
    void setGetStatusTimer(const QString& rate);
    void setMarkerLevel(float level);
    bool setTextType(const QString& text);
    QString getText() const { return WWidget::getText(); }
    void setLabel();
    bool _isDigitalMeter();

    // --- levels ------------------------------------------------------------------------------------------
    /// A processor reading (from the transform).
    void setState() override;
    /// An amplifier-line level, a 0..1 fraction of a 60 dB range.
    void _setKvexMeterBarProperties(double level);

signals:
    void minimumChanged();
    void maximumChanged();
    void unitsTextChanged();

public slots:
    void onOnlineStateChanged(bool online) override;
    void onSendDelayTimerTimeout();
    void onGetStatusTimerTimeout();
    void onKvexWebSocketUpdate(const KvexWebSocketModel& model);
    void onVisibleChanged();
    void onWebsocketDisconnect();

private:
    double position(double db) const { return db * getScaleRatio() * 0.01; }
    void showZones(double d, double b1, double b2);
    void greyOut();

    double m_minimum = -60.0;
    double m_maximum = 0.0;
    double m_break1 = -20.0;
    double m_break2 = -6.0;
    QString m_unitsText = QStringLiteral("dBFS");
    QString m_channelName;
    int m_indexOffset = 0;
    QString m_meterRate = QStringLiteral("4x/s");
    QTimer m_getStatusTimer;
    QTimer m_visibleTimer;
    QTimer m_sendDelayTimer;
    double m_peakValue = -60.0;
    double m_peakFallStep = 0.0;
    double m_peakHoldCount = 4.0;
    bool m_wasOnline = false;
    bool m_kvex = false;
};
