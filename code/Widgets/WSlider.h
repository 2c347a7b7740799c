#pragma once

#include "WWidget.h"

#include <QTimer>

// The fader (kind "slider"). The QML item works in positions, whole steps from zero; the widget sends and
// receives values in the parameter's units, value = position x step. A drag reaches the device at most once
// per send delay, always with the newest value; device replies move the knob without being sent back.
class WSlider : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isToneEqControl READ getIsToneEqControl NOTIFY isToneEqControlChanged)

public:
    static constexpr const char* KeyOrient = "orient";
    static constexpr const char* KeyKnobColor = "knobcolor";
    static constexpr const char* KeyRotation = "rotation";
    // Units whose linked display shows percent of travel (exact, case-sensitive).
    static constexpr const char* PercentUnits = "pct";
    // Caption placeholder of the control's label widget.
    static constexpr const char* TitlePlaceholder = "*TITLE*";
    // Sends of one fader are at least this far apart, so a fast drag cannot flood the device.
    static constexpr int SendDelayMs = 20;
    // Smaller steps than this are taken for a missing step.
    static constexpr float MinimumStep = 0.02f;
    // No value is pending.
    static constexpr float NothingPending = -99999.0f;

    explicit WSlider(QQuickItem* parent = nullptr);

    // --- binding ------------------------------------------------------------------------------------------
    bool process(QString& key, const QString& value) override;
    /// Step, position range and percent units; the first call also places the knob.
    void configure(CAttributes* attributes) override;
    /// The starting value into the transform and the linked display; the control's caption.
    void initialUpdate() override;
    void setNode(HNode* node) override;
    void setTransform(TTransform* transform) override;
    /// True when the name contains the kind name ("slider" answers to "slider" and longer names).
    bool isWidget(const QString& name) override;
    bool hasProperties() override { return true; }
    bool hasAttributes() override { return true; }

    // --- values -------------------------------------------------------------------------------------------
    /// A device reply: the knob moves to it (clamped to the range); nothing is sent.
    void setState() override;
    /// A widget of the link chain stored a value in the shared transform: the knob follows, nothing is sent.
    void linkValue(WWidget* source) override;
    /// What the linked display shows for a position: percent of travel, or the value in units.
    virtual float getLinkValue(float position) const;
    bool getIsToneEqControl() const { return m_isToneEq; }

    /// The node's gain levels for the gain key ("max,min") become the attributes' limits when they differ.
    void getGainLimits(CAttributes* attributes);
    void setGainKey(const QString& key) { m_gainKey = key; }
    /// On a group node: the metered nodes of its chassis that are members of the group.
    void _loadKvexGroupNodes();
    const QList<QPointer<HNode>>& getKvexGroupNodes() const { return m_kvexGroupNodes; }

    float getStep() const { return m_step; }
    float getMinimumPosition() const { return m_minPosition; }
    float getMaximumPosition() const { return m_maxPosition; }
    bool isSendPending() const { return m_sendDelayTimer.isActive(); }

public slots:
    /// The item's knob is at a new position (during a drag): the throttled send.
    void outputValue(int position) override;
    /// The item tells whether the next timed send may reach the device (a drag is in progress).
    void setIsSendNeeded(bool needed);
    void onSendDelayTimerTimeout();

signals:
    void isToneEqControlChanged();

protected:
    // The level buttons share the fader's range, step and pending value, and send and show in their own way.
    virtual void sendNextValue();
    /// The starting value into the transform (not sent) and on to the linked widget.
    void showStartingValueOnLink();
    /// The caption of the control's label widget for the "*TITLE*" placeholder.
    void setLabel();
    /// Sets the item's integer position, rounding a fractional one to the nearest step.
    void showPosition(float position);

    float m_step = 1.0f;
    // The value last sent or last shown from a linked widget; starts at a value no position gives.
    float m_lastValue = 1e-38f;
    float m_minPosition = 0.0f;
    float m_maxPosition = 0.0f;
    bool m_isPercent = false;
    float m_pendingValue = NothingPending;
    int m_pendingPosition = 0;
    QTimer m_sendDelayTimer;
    bool m_isSendNeeded = true;
    bool m_isToneEq = false;
    bool m_isValueInitialised = false;
    // The gain property of the node whose levels bound the fader ("level" unless set).
    QString m_gainKey = QStringLiteral("level");
    QList<QPointer<HNode>> m_kvexGroupNodes;
};
