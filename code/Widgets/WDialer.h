#pragma once

#include "WWidget.h"

#include <QColor>
#include <QDateTime>
#include <QTimer>

#include <functional>

// The telephone dialer of a telephone or VoIP interface (kind "dialer"): keypad, number display, call, end,
// hold and flash keys, and a dialog for incoming calls. It follows the device's call state by polling it
// through its one text transform (second query index 1 the call state, 2 the caller id), counts the call
// time, and sends digits and call commands as module actions (first send index the action code, the
// transform's text the argument). The call state changes only through the device's answers; the user's
// requests only send commands and edit the number.
class WDialer : public WWidget
{
    Q_OBJECT
    Q_PROPERTY(DialerState dialerState READ getDialerState WRITE setDialerState NOTIFY dialerStateChanged)
    Q_PROPERTY(bool isHoldActive READ getIsHoldActive WRITE setIsHoldActive NOTIFY holdStateChanged)
    Q_PROPERTY(QString callType READ getCallType NOTIFY callTypeChanged)
    Q_PROPERTY(QString idString READ getIdString NOTIFY idStringChanged)
    Q_PROPERTY(QString displayText READ getDisplayText WRITE setDisplayText NOTIFY displayTextChanged)
    Q_PROPERTY(QString statusText READ getStatusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool isAspectRatioCorrectionActive READ getIsAspectRatioCorrectionActive NOTIFY
                   aspectRatioCorrectionActivationChanged)
    Q_PROPERTY(QString primaryColor READ getPrimaryColor NOTIFY primaryColorChanged)
    Q_PROPERTY(QColor secondaryColor READ getSecondaryColor NOTIFY secondaryColorChanged)
    Q_PROPERTY(bool alwaysShowCallAndEnd READ getAlwaysShowCallAndEnd NOTIFY alwaysShowCallAndEndChanged)

public:
    enum DialerState {
        State_HangUp = 0,
        State_Active = 1,
        State_Incoming = 2,
        State_ActiveIncoming = 3,
        State_Outgoing = 4,
        State_RingBack = 5,
        State_Busy = 6,
        State_Dialing = 7,
        State_DialTone = 8,
        State_Hold = 9,
        State_OTHER = 10,
        State_Startup = 11
    };
    Q_ENUM(DialerState)

    // Action codes: the first send index of a command.
    enum Action { ActionKeyTone = 1, ActionDial = 2, ActionEnd = 3, ActionAccept = 4, ActionHold = 6 };
    // Second query indexes of the polls.
    enum Query { QueryCallState = 1, QueryCallerId = 2 };

    static constexpr const char* KeyPrimaryColor = "primaryColor";
    static constexpr const char* KeySecondaryRed = "secondaryColorRed";
    static constexpr const char* KeySecondaryGreen = "secondaryColorGreen";
    static constexpr const char* KeySecondaryBlue = "secondaryColorBlue";
    static constexpr const char* KeyAlwaysShowCallAndEnd = "alwaysShowCallAndEnd";
    static constexpr const char* CallTypeVoIP = "VoIP";
    static constexpr const char* FlashArgument = "!";
    static constexpr int CallTimerMs = 1000;
    static constexpr int CallEndedMs = 2000;
    // No state change or error reply for this long, with the link down, means the connection is lost.
    static constexpr int StatusWatchdogMs = 5000;
    static constexpr int QueryToggleMs = 490;
    // Caller-id polls asked after a call came in before giving up on the caller's name.
    static constexpr int MaxCallerIdPolls = 40;

    /// "No Connection", translated once.
    static const QString NoConnectionString;

    // --- seam (tests set the clock the call time is read from; production reads the system's) ----------------
    using Clock = std::function<QDateTime()>;
    /// Seam: the clock of every dialer's call start and call time; null restores the system clock.
    static void setClock(Clock clock);

    explicit WDialer(QQuickItem* parent = nullptr);
    ~WDialer() override;

    // --- binding ------------------------------------------------------------------------------------------
    bool process(QString& key, const QString& value) override;
    /// Call type and secondary colour from the control; polls ask for the call state.
    void configure(CAttributes* attributes) override;
    void setTransform(TTransform* transform) override;
    /// The transform has a reply: a call state or a caller id.
    void setState() override;

    // --- geometry: a move never asks for the aspect-ratio correction, a scaling does -----------------------
    void scale(float factor, bool multiply) override;
    void offset(QPointF point) override;
    void autoResize(QRectF rect) override;
    void resize(QRectF oldRect, QRectF newRect) override;

    // --- state --------------------------------------------------------------------------------------------
    DialerState getDialerState() const { return m_dialerState; }
    /// A new call state from the device: polling pace, status text, call timer, caller-id polling.
    void setDialerState(DialerState state);
    /// A call-state reply word ("ACTIVE", "HOLD", ...).
    void setState(QString reply);
    /// A caller-id reply: "VoIP" takes it whole, a telephone line reads "...&number&name".
    void parseCallerIdResponse(QString reply);
    void updateStatus();
    void updateDisplayText();
    void pushNumber(const QString& digit);
    void popNumber();
    void clearDisplay();
    /// Polls ask for the call state (1) or the caller id (2).
    void setQuery(int kind);
    /// Sends one command: the action code as first send index, the argument as text.
    void sendModuleAction(int action, const QString& argument);

    bool getIsHoldActive() const { return m_isHoldActive; }
    void setIsHoldActive(bool active);
    QString getCallType() const { return m_callType; }
    QString getIdString() const { return m_idString; }
    void setIdString(const QString& text);
    QString getDisplayText() const { return m_displayText; }
    void setDisplayText(const QString& text);
    QString getStatusText() const { return m_statusText; }
    void setStatusText(const QString& text);
    bool getIsAspectRatioCorrectionActive() const { return m_isAspectRatioCorrectionActive; }
    QString getPrimaryColor() const { return m_primaryColor; }
    QColor getSecondaryColor() const { return m_secondaryColor; }
    bool getAlwaysShowCallAndEnd() const { return m_alwaysShowCallAndEnd; }
    QString getNumber() const { return m_number; }
    int getToggleCount() const { return m_toggleCount; }
    bool isCallerIdPolling() const { return m_queryTypeToggleTimer.isActive(); }

signals:
    void dialerStateChanged();
    void holdStateChanged(bool isActive);
    void callTypeChanged();
    void idStringChanged();
    void displayTextChanged();
    void statusTextChanged();
    void aspectRatioCorrectionActivationChanged();
    void primaryColorChanged();
    void secondaryColorChanged();
    void alwaysShowCallAndEndChanged();
    void isLoggingActiveChanged();

    // Requests of the QML item, each answered by the slot of the same name with "on" in front.
    void digit(QString digit);
    void digitHeld(QString text);
    void digitHeldFiveSeconds(QString text);
    void backspace();
    void backspaceHeld();
    void clear();
    void callOrEnd(bool doNotSendEnd);
    void end();
    void accept();
    void endAndAccept();
    void declineAndStayActive();
    void holdAndAccept();
    void hold();
    void addCallOrFlash();
    void directory();
    // The item asks for its minimum size and its aspect ratio.
    void adjustHeight(float height);
    void adjustWidth(float width);

public slots:
    void onDigit(QString digit);
    void onDigitHeld(QString text);
    void onDigitHeldFiveSeconds(QString text);
    void onBackspace();
    void onBackspaceHeld();
    void onClear();
    void onCallOrEnd(bool doNotSendEnd);
    void onEnd();
    void onAccept();
    void onEndAndAccept();
    void onDeclineAndStayActive();
    void onHoldAndAccept();
    void onHold();
    void onAddCallOrFlash();
    void onDirectory();

    void onCallDurationTimerTimeOut();
    void onCallEndedTimerTimeOut();
    void onStatusUpdateTimeout();
    void onQueryTypeToggleTimerTimeout();

private slots:
    void onAdjustHeight(float height);
    void onAdjustWidth(float width);

private:
    void setAspectRatioCorrection(bool active);
    bool isIdle() const;
    /// Ends a running "Call Ended" pause now, as its timer would: the last number goes, the idle status shows.
    void endCallEndedPause();
    /// Size requests of the item change the item's own size; one nested request (the minimum size, then
    /// the aspect ratio) is let through, a deeper one would be the two handlers calling each other.
    void adjustSize(float value, bool height);

    DialerState m_dialerState = State_Startup;
    bool m_isHoldActive = false;
    QString m_lastNumber;
    QString m_number;
    QString m_callType;
    QString m_idString;
    QString m_displayText;
    QString m_statusText = QStringLiteral("---");
    bool m_isAspectRatioCorrectionActive = true;
    QDateTime m_callStart;
    QTimer m_callTimer;
    QTimer m_callEndedTimer;
    QTimer m_statusTimer;
    QTimer m_queryTypeToggleTimer;
    bool m_alwaysShowCallAndEnd = false;
    QString m_primaryColor = QStringLiteral("black");
    quint8 m_secondaryRed = 128;
    quint8 m_secondaryGreen = 128;
    quint8 m_secondaryBlue = 128;
    QColor m_secondaryColor{128, 128, 128, 255};
    QString m_savedIdString;
    QString m_savedNumber;
    bool m_isSavedCallPresent = false;
    int m_toggleCount = 0;
    int m_adjustDepth = 0;
};
