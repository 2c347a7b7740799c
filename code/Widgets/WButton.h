#pragma once

#include "WWidget.h"

#include <QTimer>

// The push button of a panel (kind "button"): channel mutes, logic-channel toggles, "Set All" / "Reset All",
// virtual GPI/GPO, the setup-menu button and the connection indicator. A press (and for some actions the
// release) becomes one small number handed to the control's transform and sent by the node's protocol;
// device replies set the checked state, except during a hold-off after the user's last press or release,
// so that a reply to an older command does not flip the button back under the user's finger.
class WButton : public WWidget
{
    Q_OBJECT

public:
    // What a press and a release do (template key "action").
    enum Action {
        ActionAlternating = 0,    // press flips and sends the new state
        ActionSequence = 1,       // press flips and sends; release sends the opposite of the press
        ActionSendOThenF = 2,     // press sends 1, release sends 0
        ActionToggle = 3,         // press sends the position of "T" in the set
        ActionPulse = 4,          // press sends the position of "P"; the state flips back after a pulse
        ActionNone = 5,
        ActionShowSetupMenu = 6,  // the item opens the setup menu itself
        ActionShowConnectionStatus = 7 // follows the connection indicator
    };
    // What the button stands for (template key "buttonType").
    enum ButtonType {
        TypeDefault = 0,
        TypeLogicChannel = 1,
        TypeLogicSet = 2,
        TypeLogicReset = 3,
        TypeVirtualGPI = 4,
        TypeVirtualGPO = 5,
        TypeSetup = 6,
        TypeConnectionIndicator = 7
    };

    static constexpr const char* KeyAction = "action";
    static constexpr const char* KeyButtonType = "buttonType";
    static constexpr const char* KeyChannel = "channel";
    static constexpr const char* KeyOnText = "ontext";
    static constexpr const char* KeyOffText = "offtext";
    static constexpr const char* KeyPartialText = "partialText";
    static constexpr const char* KeyOnImage = "onimage";
    static constexpr const char* KeyOffImage = "offimage";
    static constexpr const char* KeyPartialImage = "partialImage";
    static constexpr const char* KeyImageSet = "imageSet";
    static constexpr const char* KeyImageSize = "imagesize";
    static constexpr const char* KeyHasBorder = "hasBorder";
    static constexpr const char* KeyQueryIndex = "index1ForQuery";
    static constexpr const char* LabelPlaceholder = "*LABEL*";
    static constexpr const char* ChannelPlaceholder = "*Channel*";
    // Entries of the set list that toggle and pulse buttons send the position of.
    static constexpr const char* ToggleEntry = "T";
    static constexpr const char* PulseEntry = "P";
    static constexpr int PulseMs = 200;
    // Replies to commands still in flight must not undo what the user just did.
    static constexpr int HoldOffMs = 5000;

    explicit WButton(QQuickItem* parent = nullptr);

    // --- binding ------------------------------------------------------------------------------------------
    bool process(QString& key, const QString& value) override;
    /// Second index of logic buttons, query index, toggle and pulse positions, connection indicator.
    void configure(CAttributes* attributes) override;
    /// Shows the text as the button's caption.
    void setTitle(QString title) override;
    void setTransform(TTransform* transform) override;
    bool hasAttributes() override { return true; }
    void connectModelSignalSlots(MModel* model) override;

    /// A device reply sets the checked state, unless the hold-off runs.
    void setState() override;

    void setAction(const QString& word);
    void setButtonType(const QString& word);
    using WWidget::setText;
    /// Sets an item text property and shows the text.
    void setText(const char* name, const QString& text);
    /// Sets an item image property to the resolved path of an image name and shows the image.
    void setImage(const char* name, const QString& value);
    /// The image path of an image name with the model's skin and accent; empty for a skin image without model.
    QString makeImagePath(const QString& value) const;
    /// The image path of an image name for the given skin and accent (the table of the button's images).
    static QString imagePathFor(const QString& value, const QString& skin, const QString& accent, bool hasModel);
    void setImageSize(float size);
    /// The second word of a text ("Mic 2" gives "2").
    static QString extractChannelIndex(const QString& text) { return secondWord(text); }

    bool isChecked() const { return m_checked; }
    int getAction() const { return m_action; }
    int getButtonType() const { return m_buttonType; }
    QString getChannel() const { return m_channel; }
    bool isHoldOffRunning() const { return m_holdOffTimer.isActive(); }
    /// Time left of the hold-off, -1 when it does not run.
    int holdOffRemainingMs() const { return m_holdOffTimer.remainingTime(); }
    /// How long the hold-off lasts from each press or release.
    int holdOffIntervalMs() const { return m_holdOffTimer.interval(); }
    /// Time left of a running pulse, -1 when no pulse runs.
    int pulseRemainingMs() const { return m_pulseTimer.remainingTime(); }
    /// On a group node: the metered nodes of its chassis that are members of the group.
    void _loadKvexGroupNodes();
    const QList<QPointer<HNode>>& getKvexGroupNodes() const { return m_kvexGroupNodes; }

public slots:
    void outputPressed();
    void outputReleased();
    void onPulseTimerTimeout();
    void onChangedStatusIndicator();

private:
    /// "*LABEL*", "*Channel*", phone names and the "Mic n" rule of on and off texts.
    QString substituteText(const QString& value, const char* word) const;
    void showChecked();
    /// Hands the value to the transform and the transform to the protocol.
    void sendValue(unsigned char value);

    bool m_checked = false;
    bool m_pressState = false;
    QString m_channel = QStringLiteral("1");
    int m_buttonType = TypeDefault;
    bool m_lastPressValue = false;
    int m_togglePosition = -1;
    int m_pulsePosition = -1;
    int m_action = ActionAlternating;
    QTimer m_pulseTimer;
    QTimer m_holdOffTimer;
    QList<QPointer<HNode>> m_kvexGroupNodes;
    int m_queryIndex = -1;
};
