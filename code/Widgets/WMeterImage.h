#pragma once

#include "WWidget.h"

#include <QTimer>

struct KvexWebSocketModel;

// One signal level as a speaker icon in grey (no signal), green, yellow or orange, drawn by
// "QmlMeterImage.qml". It takes its level from the processor's meter replies or, on an amplifier of the JSON
// line, from the chassis' meter repository; when the amplifier's stream drops it keeps its last colour.
class WMeterImage : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* ImageGrey = "../images/meterGrey.png";
    static constexpr const char* ImageGreen = "../images/meterGreen.png";
    static constexpr const char* ImageYellow = "../images/meterYellow.png";
    static constexpr const char* ImageOrange = "../images/meterOrange.png";

    explicit WMeterImage(QQuickItem* parent = nullptr);

    void initialize() override;
    bool process(QString& key, const QString& value) override;
    void configure(CAttributes* attributes) override;
    void initialUpdate() override;
    void setTransform(TTransform* transform) override;
    void setTitle(QString title) override;
    void disconnectNodeSignalSlots() override;
    /// A processor reading (from the transform).
    void setState() override;

    void setImage(const char* property, const QString& path);
    void setImageOpacity(double opacity);
    void setImageSize(float size);
    void setGetStatusTimer(const QString& rate);
    int getPollInterval() const { return m_getStatusTimer.interval(); }
    bool isPolling() const { return m_getStatusTimer.isActive(); }
    double getDbValueOffset();
    void setLabel();
    bool _isDigitalMeter();
    /// An amplifier-line level, a 0..1 fraction of a 60 dB range.
    void _setKvexMeterImageProperties(double level);

public slots:
    void onOnlineStateChanged(bool online) override;
    void onGetStatusTimerTimeout();
    void onKvexWebSocketUpdate(const KvexWebSocketModel& model);

private:
    QTimer m_getStatusTimer;
    QString m_meterRate = QStringLiteral("4x/s");
    double m_minimum = -60.0;
    double m_maximum = 0.0;
    double m_break1 = -20.0;
    double m_break2 = -6.0;
    QString m_channelName;
    int m_indexOffset = 0;
};
