/*
 * Turns template keys into a button's look and behaviour, sends a byte to the device on press and
 * release, and shows what the device replies. process() collects action, type, channel, texts and
 * images; configure() relies on them to choose the channel and to find the toggle and pulse
 * entries, so it belongs after the keys. outputPressed() and outputReleased() change m_checked and
 * send through the transform and protocol, while setState() goes the other way. m_holdOffTimer
 * keeps replies from overwriting a fresh press, and m_isOutputEnabled keeps a displayed reply from
 * being taken for a press.
 */
#include "WButton.h"

#include "CAttributes.h"
#include "CControl.h"
#include "HGroup.h"
#include "HNode.h"
#include "MModel.h"
#include "PProtocol.h"
#include "TTransform.h"
#include "UArchive.h"

#include <QDebug>

#include <iterator>

namespace {
// The position of a word is the code stored in m_action, so the order must agree with the Action
// constants; adding a word in the middle would shift the ones after it.
const char* const ActionWords[] = {"alternating", "sequence", "sendOthenF", "toggle",
                                   "pulse",       "none",     "showSetupMenu", "showConnectionStatus"};
// Positions are the button type codes in the same way. Entry 0 is the default without a word, and
// setButtonType() starts its search at 1.
const char* const ButtonTypeWords[] = {"",        "logicChannel", "logicSet", "logicReset",
                                       "virtualGPI", "virtualGPO", "setup",   "connectionIndicator"};

// Image names of the templates, tested in this order for being contained in the key's value ("green_led_off"
// before "led_off", "reset_all" before "set_all"). Skin images live in the skin's folder, accent images
// in the accent's; the rest are fixed.
enum class ImageFolder { Fixed, Skin, Accent };
// One row of the image table: the text to look for in a key's value, the folder the picture lives
// in and its file name.
struct ImageName
{
    const char* name;
    ImageFolder folder;
    const char* file;
};
const ImageName ImageNames[] = {
    {"mute_on", ImageFolder::Accent, "mute_on.png"},
    {"mute_off", ImageFolder::Skin, "mute_off.png"},
    {"green_led_off", ImageFolder::Fixed, "ledOffGreen.png"},
    {"led_off", ImageFolder::Fixed, "ledOffRed.png"},
    {"led_on", ImageFolder::Fixed, "ledOn.png"},
    {"red_led", ImageFolder::Fixed, "ledRed.png"},
    {"reset_all", ImageFolder::Skin, "resetAll.png"},
    {"set_all", ImageFolder::Skin, "setAll.png"},
    {"setup_button", ImageFolder::Skin, "menu.png"},
    {"connection_indicator_off", ImageFolder::Skin, "indicator_red.png"},
    {"connection_indicator_on", ImageFolder::Skin, "indicator_grn.png"},
    {"connection_indicator_partial", ImageFolder::Skin, "indicator_ylw.png"},
};

// Node titles of the microphone interfaces whose buttons are captioned with the input's label, and the
// caption prefix that names an input ("Mic 2").
constexpr const char* MicInterfaceTitlePrefix = "RAZ";
constexpr const char* MicTextPrefix = "Mic";
// Appended directly to an input's label, hence the leading space.
constexpr const char* OnWord = " UNMUTE";
constexpr const char* OffWord = " MUTE";
// The connection indicator's image names tell which state it shows.
constexpr const char* IndicatorGreen = "grn";
constexpr const char* IndicatorYellow = "ylw";
} // namespace

WButton::WButton(QQuickItem* parent)
    : WWidget(parent)
{
    // Single shot, so one pulse press flips the display back once.
    m_pulseTimer.setSingleShot(true);
    m_pulseTimer.setInterval(PulseMs);
    connect(&m_pulseTimer, &QTimer::timeout, this, &WButton::onPulseTimerTimeout);
    // Nothing is connected to this timer; setState() merely asks whether it is still running.
    m_holdOffTimer.setSingleShot(true);
    m_holdOffTimer.setInterval(HoldOffMs);
}

// --- template keys ---------------------------------------------------------------------------------------------

bool WButton::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    // Keys that the base class takes, such as the rectangle, are finished here and do not reach
    // the button's own chain.
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String(KeyAction)) {
        setAction(value);
    } else if (key == QLatin1String(KeyButtonType)) {
        setButtonType(value);
    } else if (key == QLatin1String(WWidget::KeyTitle)) {
        // A title fills both captions, so an on or off text that should differ has to come after
        // it.
        setText("onText", value);
        setText("offText", value);
    } else if (key == QLatin1String(KeyChannel)) {
        // Kept as text and turned into a number in configure(). It has to arrive before a caption
        // that uses the channel placeholder, because captions are expanded once, when their key is
        // read.
        m_channel = value;
    } else if (key == QLatin1String(KeyOnText)) {
        setText("onText", substituteText(value, OnWord));
    } else if (key == QLatin1String(KeyOffText)) {
        setText("offText", substituteText(value, OffWord));
    } else if (key == QLatin1String(KeyPartialText)) {
        setText("partialText", value);
    } else if (key == QLatin1String(KeyOnImage)) {
        setImage("onImage", value);
    } else if (key == QLatin1String(KeyOffImage)) {
        setImage("offImage", value);
    } else if (key == QLatin1String(KeyPartialImage)) {
        setImage("partialImage", value);
    } else if (key == QLatin1String(KeyImageSet)) {
        // Taken; the images come from the image keys.
    } else if (key == QLatin1String(KeyImageSize)) {
        setImageSize(value.toFloat());
    } else if (key == QLatin1String(KeyHasBorder)) {
        setProperty("hasBorder", value.toInt() != 0);
    } else if (key == QLatin1String(KeyQueryIndex)) {
        m_queryIndex = value.toInt();
    } else {
        return false;
    }
    return true;
}

QString WButton::substituteText(const QString& value, const char* word) const
{
    // The placeholders are replaced first, so the phone and microphone steps below see the
    // finished text; channel "3", for instance, gives "Ch3".
    QString text = value;
    if (CControl* control = getParentControl())
        text.replace(QLatin1String(LabelPlaceholder), control->getLabel());
    text.replace(QLatin1String(ChannelPlaceholder), QLatin1String("Ch") + m_channel);

    HNode* node = getNode();
    if (!node)
        return text;
    if (node->getPhoneCount() > 0)
        node->replacePhoneName(text, false);
    if (node->getTitle().startsWith(QLatin1String(MicInterfaceTitlePrefix))
        && text.startsWith(QLatin1String(MicTextPrefix))) {
        // "Mic n" names input n, counted from 1; without such a number there is no input to name.
        bool ok = false;
        // If the label at index 1 is "Vocal", an on text of "Mic 2" becomes "Vocal UNMUTE" and an
        // off text of "Mic 2" becomes "Vocal MUTE".
        const int input = extractChannelIndex(text).toInt(&ok, 10);
        if (ok && input >= 1)
            text = node->getLabelName(input - 1) + QLatin1String(word);
    }
    return text;
}

void WButton::setAction(const QString& word)
{
    // An unknown word leaves m_action as it was.
    for (int code = 0; code < static_cast<int>(std::size(ActionWords)); ++code) {
        if (word == QLatin1String(ActionWords[code])) {
            m_action = code;
            break;
        }
    }
    // Written on every action key, matched or not.
    setProperty("isSequence", word == QLatin1String(ActionWords[ActionSequence])
                                  || word == QLatin1String(ActionWords[ActionSendOThenF]));
    setProperty("isSetupButton", word == QLatin1String(ActionWords[ActionShowSetupMenu]));
    if (word == QLatin1String(ActionWords[ActionShowConnectionStatus]))
        setProperty("isTristateButton", true);
}

void WButton::setButtonType(const QString& word)
{
    // Reset before the search, so an unknown word gives the default type instead of keeping the
    // earlier one.
    m_buttonType = TypeDefault;
    for (int code = 1; code < static_cast<int>(std::size(ButtonTypeWords)); ++code) {
        if (word == QLatin1String(ButtonTypeWords[code])) {
            m_buttonType = code;
            break;
        }
    }
    // "Set All" and "Reset All" address the two channels after the block's logic channels.
    HNode* node = getNode();
    // With 8 logic channels "Set All" gets channel "9" and "Reset All" gets "10". This replaces a
    // channel read earlier and needs the node to be bound already; without one, m_channel stays as
    // it is.
    if (node && m_buttonType == TypeLogicSet)
        m_channel = QString::number(node->getControlCount() + 1);
    else if (node && m_buttonType == TypeLogicReset)
        m_channel = QString::number(node->getControlCount() + 2);
}

void WButton::setText(const char* name, const QString& text)
{
    if (!m_pWidget)
        return;
    setProperty(name, text);
    // Set even when the text is empty, so it records that a text key was seen and not that there
    // is something to show.
    setProperty("hasText", true);
}

void WButton::setTitle(QString title) { setText("text", title); }

void WButton::setImage(const char* name, const QString& value)
{
    if (!m_pWidget)
        return;
    setProperty(name, makeImagePath(value));
    setProperty("hasImage", true);
}

QString WButton::makeImagePath(const QString& value) const
{
    MModel* model = getModel();
    QString path = model ? imagePathFor(value, model->getSkin(), model->getAccent(), true)
                         : imagePathFor(value, QString(), QString(), false);
    // fixPath() works on the string in place, so it has to run before the path is returned.
    UArchive::instance()->fixPath(path);
    return path;
}

// Depends on its arguments alone. With skin "Dark", a value containing "mute_off" gives
// "../images/skins/Dark/mute_off.png"; a value that contains none of the table's names comes back
// unchanged and serves as the path itself.
QString WButton::imagePathFor(const QString& value, const QString& skin, const QString& accent, bool hasModel)
{
    for (const ImageName& image : ImageNames) {
        if (!value.contains(QLatin1String(image.name)))
            continue;
        // Without a model a known name gives an empty path, even one from the fixed folder, which
        // needs neither skin nor accent.
        if (!hasModel)
            return QString();
        switch (image.folder) {
        case ImageFolder::Accent:
            return QLatin1String("../images/skins/Accent/") + accent + QLatin1Char('/') + QLatin1String(image.file);
        case ImageFolder::Skin:
            return QLatin1String("../images/skins/") + skin + QLatin1Char('/') + QLatin1String(image.file);
        case ImageFolder::Fixed:
            return QLatin1String("../images/") + QLatin1String(image.file);
        }
    }
    return value;
}

void WButton::setImageSize(float size) { setProperty("imageSize", size); }

// --- binding ---------------------------------------------------------------------------------------------------

void WButton::configure(CAttributes* attributes)
{
    if (attributes) {
        // The channel matters to the three logic types only; other types keep the indexes their
        // attributes came with.
        const bool isLogic = m_buttonType == TypeLogicChannel || m_buttonType == TypeLogicSet
                             || m_buttonType == TypeLogicReset;
        if (isLogic && !m_channel.isEmpty()) {
            bool ok = false;
            int channel = m_channel.toInt(&ok, 10);
            // A channel that is not a number is reported and replaced by 0, so the binding goes
            // on.
            if (!ok) {
                qWarning() << "m_channel is not convertable to int. Value is: " << m_channel;
                channel = 0;
            }
            attributes->swapIndex2(channel);
        }
        TTransform* transform = getTransform();
        if (m_buttonType == TypeLogicChannel && transform && m_queryIndex >= 1)
            transform->initializeQueryIndexes(m_queryIndex, -1, true);

        // The position in the comma-separated set list is the value a press will send: an entry in
        // third place gives 2. The match is on the whole entry, including case and spaces, and a
        // missing entry gives -1.
        const QStringList set = attributes->getSet().split(QLatin1Char(','));
        m_togglePosition = static_cast<int>(set.indexOf(QLatin1String(ToggleEntry)));
        m_pulsePosition = static_cast<int>(set.indexOf(QLatin1String(PulseEntry)));
    }
    // Done even without attributes, since a connection indicator takes its state from the model
    // and not from a device value.
    connectModelSignalSlots(getModel());
}

void WButton::setTransform(TTransform* transform)
{
    setTransformShowingReplies(transform, "Setting a null TTranform on WButton.");
}

void WButton::connectModelSignalSlots(MModel* model)
{
    if (m_action != ActionShowConnectionStatus || !model)
        return;
    // The argument is only checked for null; the connection is made to the button's own model.
    // Qt::UniqueConnection lets this run repeatedly without the slot being called several times
    // for one signal.
    if (MModel* own = getModel()) {
        connect(own, &MModel::changedStatusIndicator, this, &WButton::onChangedStatusIndicator,
                Qt::UniqueConnection);
    }
    // Shows the present state at once, without waiting for the next change.
    onChangedStatusIndicator();
}

// --- press, release and replies --------------------------------------------------------------------------------

void WButton::showChecked() { setProperty("checked", m_checked); }

void WButton::sendValue(unsigned char value)
{
    TTransform* transform = getTransform();
    if (!transform)
        return;
    // The value is stored in the transform first because the protocol is handed the transform, not
    // the byte. Without a protocol the value is stored but not sent.
    transform->setData(value);
    if (PProtocol* protocol = getProtocol())
        protocol->send(transform);
}

void WButton::outputPressed()
{
    if (!m_pWidget) {
        qWarning() << "WButton::m_pWidget is null on button press.";
        return;
    }
    if (m_action == ActionNone || m_action == ActionShowSetupMenu || m_action == ActionShowConnectionStatus)
        return;
    // A press that arrives while a device value is being shown is the item's echo, not the user.
    if (!m_isOutputEnabled)
        return;

    // The state before the press is kept for outputReleased(), which needs it to decide whether a
    // logic channel stays on.
    m_pressState = m_checked;
    // Started before the display changes, so a reply to an older query cannot undo the press while
    // the timer runs.
    m_holdOffTimer.start();
    // The send-1-then-0 action shows on while held, whatever was shown before; the other actions
    // flip the state.
    m_checked = m_action == ActionSendOThenF ? true : !m_checked;
    showChecked();

    unsigned char value = 0;
    switch (m_action) {
    case ActionSendOThenF:
        value = 1;
        m_lastPressValue = true;
        break;
    case ActionToggle:
        // Toggle sends the place of the toggle entry in the set list, not the new on or off state.
        value = static_cast<unsigned char>(m_togglePosition);
        break;
    case ActionPulse:
        // The pulse entry's place is sent once, on the press; outputReleased() sends nothing for
        // this action. The timer only flips the display back.
        value = static_cast<unsigned char>(m_pulsePosition);
        if (!m_pulseTimer.isActive())
            m_pulseTimer.start();
        break;
    default:
        // Alternating and sequence both end here and send the new state as 1 or 0. A sequence
        // button needs m_lastPressValue on release to send the opposite.
        value = m_checked ? 1 : 0;
        m_lastPressValue = m_checked;
        break;
    }
    // Checked after the display has changed, so a button without a transform still shows the press
    // but sends nothing.
    if (!getTransform()) {
        qWarning() << "WButton press on a button with no TTransform.";
        return;
    }
    sendValue(value);
}

void WButton::outputReleased()
{
    if (!m_pWidget)
        return;
    // Restarted on release, so a long press does not use up the hold-off before the release value
    // has gone out.
    m_holdOffTimer.start();
    if (m_action == ActionSequence) {
        // The release sends the opposite of the press: a button pressed from off sends 1, then 0;
        // one pressed from on sends 0, then 1.
        m_checked = !m_lastPressValue;
        showChecked();
        sendValue(m_checked ? 1 : 0);
    } else if (m_action == ActionSendOThenF) {
        // A logic channel that was off before the press stays on after it.
        if (!(m_buttonType == TypeLogicChannel && !m_pressState)) {
            m_checked = false;
            showChecked();
        }
        // The 0 is sent whether or not the display was changed. A logic channel that was off sends
        // 1 and 0 and stays shown as on; one that was on sends the same pair and ends shown as
        // off.
        sendValue(0);
    }
}

void WButton::onPulseTimerTimeout()
{
    m_checked = !m_checked;
    showChecked();
}

void WButton::setState()
{
    // A reply that comes during the hold-off is not kept for later; the display catches up at the
    // next call after the timer has run out.
    TTransform* transform = getTransform();
    if (!m_pWidget || !transform || m_holdOffTimer.isActive())
        return;
    // Setting "checked" can make the item report a press. With this flag down outputPressed()
    // returns early, so a value from the device is not sent back to it.
    m_isOutputEnabled = false;
    unsigned char reply = 0;
    transform->getReplyData(reply);
    // The reply is the state's position in the set list; the item shows its lowest bit.
    m_checked = reply != 0;
    // Replies 0 and 2 show the button as off, 1 and 3 as on.
    setProperty("checked", (reply & 1) != 0);
    m_isOutputEnabled = true;
}

void WButton::onChangedStatusIndicator()
{
    if (!m_pWidget || m_action != ActionShowConnectionStatus || !getModel())
        return;
    const QString path = MModel::getLastConnectionIndicatorPath();
    // The state is read from the name of the indicator picture: "grn" shows checked, "ylw" shows
    // partial, and any other name shows neither. Green is tested first, so the two states are
    // never shown together.
    const bool allOnline = path.contains(QLatin1String(IndicatorGreen));
    const bool someOnline = !allOnline && path.contains(QLatin1String(IndicatorYellow));
    m_checked = allOnline;
    showChecked();
    setProperty("isPartialStateActive", someOnline);
}

void WButton::_loadKvexGroupNodes()
{
    // A node that is not an HGroup, or no node at all, leaves the list untouched.
    if (auto* group = qobject_cast<HGroup*>(getNode()))
        group->appendMeteredMembers(m_kvexGroupNodes);
}
