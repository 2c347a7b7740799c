/*
 * Runs a phone dialer against a polled device. Replies enter through setState(), which passes
 * call-state words on to setDialerState() and caller IDs to parseCallerIdResponse(); status text,
 * caller name, poll rate and the next question follow from the state. The user's requests arrive
 * as signals, are mostly filtered by the current state and leave through sendModuleAction().
 * Sending does not change the state, which waits for a later reply. Queries and commands share one
 * transform, and timers look after call duration, the "Call Ended" pause, a silent connection and
 * repeated caller-ID questions.
 */
#include "WDialer.h"

#include "CAttributes.h"
#include "PProtocol.h"
#include "TTransform.h"

#include <QCoreApplication>
#include <QQuickItem>

namespace {
// Call-state reply words, in the order they are matched; any other word is state 10.
struct StateWord
{
    const char* word;
    WDialer::DialerState state;
};
// The whole word must match, so "ACTIVE" does not catch "ACTIVE_INCOMING".
const StateWord StateWords[] = {
    {"HANGUP", WDialer::State_HangUp},       {"IDLE", WDialer::State_HangUp},
    {"ACTIVE", WDialer::State_Active},       {"INCOMING", WDialer::State_Incoming},
    {"ACTIVE_INCOMING", WDialer::State_ActiveIncoming},
    {"OUTGOING", WDialer::State_Outgoing},   {"RINGBACK", WDialer::State_RingBack},
    {"BUSY", WDialer::State_Busy},           {"DIALING", WDialer::State_Dialing},
    {"DIALTONE", WDialer::State_DialTone},   {"HOLD", WDialer::State_Hold},
};
// Replies that carry no state: the device refused or acknowledged a command.
constexpr const char* ErrorWord = "ERROR";
constexpr const char* SyncErrorWord = "SYNC_ERROR";
constexpr QChar Quote(u'"');
// Polls per pass while a call is being set up or announced, else every 4th pass.
constexpr int FastPolling = 1;
constexpr int SlowPolling = 4;

QString tr(const char* text) { return QCoreApplication::translate("WDialer", text); }
// Doubles as a marker: while the ID string equals this text, the caller still has to be identified
// and caller-ID questions may go on.
QString unknownText() { return tr("UNKNOWN"); }
QString conferenceText() { return tr("CONFERENCE"); }

QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The clock a test set, if any.
WDialer::Clock& testClock()
{
    static WDialer::Clock clock;
    return clock;
}

QDateTime now() { return testClock() ? testClock()() : QDateTime::currentDateTime(); }
} // namespace

const QString WDialer::NoConnectionString = QCoreApplication::translate("WDialer", "No Connection");

void WDialer::setClock(Clock clock) { testClock() = std::move(clock); }

WDialer::WDialer(QQuickItem* parent)
    : WWidget(parent)
{
    // The call and query-toggle timers repeat until stopped. The other two are single-shot, so the
    // status watchdog needs a fresh start() after each answer to keep from running out.
    m_callTimer.setInterval(CallTimerMs);
    connect(&m_callTimer, &QTimer::timeout, this, &WDialer::onCallDurationTimerTimeOut);
    m_callEndedTimer.setSingleShot(true);
    m_callEndedTimer.setInterval(CallEndedMs);
    connect(&m_callEndedTimer, &QTimer::timeout, this, &WDialer::onCallEndedTimerTimeOut);
    m_statusTimer.setSingleShot(true);
    m_statusTimer.setInterval(StatusWatchdogMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &WDialer::onStatusUpdateTimeout);
    m_queryTypeToggleTimer.setInterval(QueryToggleMs);
    connect(&m_queryTypeToggleTimer, &QTimer::timeout, this, &WDialer::onQueryTypeToggleTimerTimeout);

    connect(this, &WDialer::digit, this, &WDialer::onDigit);
    connect(this, &WDialer::digitHeld, this, &WDialer::onDigitHeld);
    connect(this, &WDialer::digitHeldFiveSeconds, this, &WDialer::onDigitHeldFiveSeconds);
    connect(this, &WDialer::backspace, this, &WDialer::onBackspace);
    connect(this, &WDialer::backspaceHeld, this, &WDialer::onBackspaceHeld);
    connect(this, &WDialer::clear, this, &WDialer::onClear);
    connect(this, &WDialer::callOrEnd, this, &WDialer::onCallOrEnd);
    connect(this, &WDialer::end, this, &WDialer::onEnd);
    connect(this, &WDialer::accept, this, &WDialer::onAccept);
    connect(this, &WDialer::endAndAccept, this, &WDialer::onEndAndAccept);
    connect(this, &WDialer::declineAndStayActive, this, &WDialer::onDeclineAndStayActive);
    connect(this, &WDialer::holdAndAccept, this, &WDialer::onHoldAndAccept);
    connect(this, &WDialer::hold, this, &WDialer::onHold);
    connect(this, &WDialer::addCallOrFlash, this, &WDialer::onAddCallOrFlash);
    connect(this, &WDialer::directory, this, &WDialer::onDirectory);
    connect(this, &WDialer::adjustHeight, this, &WDialer::onAdjustHeight);
    connect(this, &WDialer::adjustWidth, this, &WDialer::onAdjustWidth);
    emit displayTextChanged();
}

WDialer::~WDialer()
{
    m_callTimer.stop();
    m_callEndedTimer.stop();
    m_statusTimer.stop();
    m_queryTypeToggleTimer.stop();
}

// --- binding ---------------------------------------------------------------------------------------------------

bool WDialer::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value) || processData(key, value))
        return true;
    if (key == QLatin1String(KeyPrimaryColor)) {
        m_primaryColor = value;
        emit primaryColorChanged();
    } else if (key == QLatin1String(KeySecondaryRed)) {
        m_secondaryRed = static_cast<quint8>(value.toUInt() & 0xFF);
    } else if (key == QLatin1String(KeySecondaryGreen)) {
        m_secondaryGreen = static_cast<quint8>(value.toUInt() & 0xFF);
    } else if (key == QLatin1String(KeySecondaryBlue)) {
        m_secondaryBlue = static_cast<quint8>(value.toUInt() & 0xFF);
    } else if (key == QLatin1String(KeyAlwaysShowCallAndEnd)) {
        m_alwaysShowCallAndEnd = value.toInt() != 0;
    } else {
        return false;
    }
    return true;
}

void WDialer::configure(CAttributes* attributes)
{
    if (!m_pWidget || !attributes)
        return;
    const QString callType = attributes->getCallType();
    if (callType != m_callType) {
        m_callType = callType;
        emit callTypeChanged();
    }
    // The three colour parts come in as separate keys, so process() must have read them before
    // this point; a part read later stays unseen until the next configure(). Each was cut to its
    // low byte, so 300 counts as 44.
    m_secondaryColor = QColor(m_secondaryRed, m_secondaryGreen, m_secondaryBlue, 255);
    emit secondaryColorChanged();
    setQuery(QueryCallState);
}

void WDialer::setTransform(TTransform* transform) { setTransformShowingReplies(transform, nullptr); }

// --- polling and replies ---------------------------------------------------------------------------------------

void WDialer::setQuery(int kind)
{
    if (TTransform* transform = getTransform())
        transform->initializeQueryIndexes(0, kind, false);
}

// Index 0 is the one setQuery() asks with, so other replies are ignored; the second index tells
// which question was answered. After a caller ID the query returns to the call state, or changes
// of state would go unnoticed.
void WDialer::setState()
{
    TTransform* transform = getTransform();
    if (!transform || transform->getResponseIndex1() != 0)
        return;
    QString text;
    transform->getReplyData(text);
    const int kind = transform->getResponseIndex2();
    if (kind == QueryCallState) {
        setState(text);
    } else if (kind == QueryCallerId) {
        parseCallerIdResponse(text);
        setQuery(QueryCallState);
    }
}

void WDialer::setState(QString reply)
{
    reply.remove(Quote);
    if (reply == QLatin1String(ErrorWord) || reply == QLatin1String(SyncErrorWord)) {
        // Even a refusal shows that the device answers, so the watchdog starts over while the call
        // state stays as it was.
        m_statusTimer.start();
        return;
    }
    DialerState state = State_OTHER;
    for (const StateWord& entry : StateWords) {
        if (reply == QLatin1String(entry.word)) {
            state = entry.state;
            break;
        }
    }
    setDialerState(state);
}

// Makes a reported state the current one. A repeated state still restarts the watchdog, so a long
// steady call does not look like a lost connection; the rest runs only on a change and with a
// transform present. m_dialerState is set before updateStatus(), which reads it.
void WDialer::setDialerState(DialerState state)
{
    m_statusTimer.start();
    // The first answer after a lost connection replaces "No Connection", whatever the state.
    if (m_statusText == NoConnectionString)
        updateStatus();
    TTransform* transform = getTransform();
    if (state == m_dialerState || !transform)
        return;

    const bool fast = state == State_Incoming || state == State_ActiveIncoming || state == State_Outgoing
                      || state == State_RingBack || state == State_Dialing || state == State_DialTone
                      || (state == State_Active && m_idString == unknownText());
    transform->setPollIntervalCount(fast ? FastPolling : SlowPolling);

    const DialerState old = m_dialerState;
    m_dialerState = state;
    // "Call Ended" belongs to the idle dialer: a call that comes in meanwhile must not have its end key
    // ignored, nor its number cleared when the 2 s are up. The last call's number goes now, as it would
    // have gone then: left behind, one call press would dial it again and a typed digit would be added
    // to it, and an incoming call without a number would show it as the caller's.
    if (state != State_HangUp && m_callEndedTimer.isActive()) {
        clearDisplay();
        m_callEndedTimer.stop();
    }

    if (state == State_Active) {
        // A call taken off hold is live again: a hold key left showing "resume" would put it back on hold.
        setIsHoldActive(false);
        m_callStart = now();
        onCallDurationTimerTimeOut();
        m_callTimer.start();
    } else {
        m_callTimer.stop();
        // Coming from State_Startup there was no call to end, so the first idle answer skips the
        // "Call Ended" pause.
        if (state == State_HangUp && old != State_Startup) {
            setStatusText(tr("Call Ended"));
            m_callEndedTimer.start();
            setIdString(QString());
            // Empties only the shown text. m_number survives until clearDisplay() runs, at the end
            // of the pause or when the pause is cut short.
            setDisplayText(QString());
        } else {
            updateStatus();
        }
    }

    if (state == State_Incoming || state == State_ActiveIncoming) {
        // A second caller arrives: the running call's name and number are put aside for
        // onAddCallOrFlash() before the name is overwritten below.
        if (state == State_ActiveIncoming) {
            m_savedIdString = m_idString;
            m_savedNumber = m_displayText;
            m_isSavedCallPresent = true;
        }
        // Setting the unknown mark opens the search for the caller: the first question goes out
        // now, and the timer repeats it until a name arrives or the count runs out.
        setIdString(unknownText());
        setQuery(QueryCallerId);
        m_queryTypeToggleTimer.start();
        m_toggleCount = 0;
    } else if (state == State_Active) {
        // A call answered before its name arrived goes on asking, with a fresh count. An empty
        // name does not count as unknown here, so the asking stops for it.
        if (m_idString == unknownText()) {
            setQuery(QueryCallerId);
            m_queryTypeToggleTimer.start();
            m_toggleCount = 0;
        } else {
            m_queryTypeToggleTimer.stop();
        }
    } else {
        m_queryTypeToggleTimer.stop();
        m_savedIdString.clear();
        m_savedNumber.clear();
        m_isSavedCallPresent = false;
        setQuery(QueryCallState);
    }
    emit dialerStateChanged();
}

void WDialer::parseCallerIdResponse(QString reply)
{
    reply.remove(Quote);
    if (m_callType == QLatin1String(CallTypeVoIP)) {
        // A VoIP reply is the ID as a whole and carries no separate number, so a number left over
        // is dropped.
        setIdString(reply);
        m_number.clear();
    } else {
        // Other call types answer in fields parted by "&", the second being the number and the
        // third the name. "x&5551234&Smith & Sons" splits into four parts, and the loop joins the
        // last two back into "Smith & Sons". An empty or absent field leaves the earlier value
        // alone.
        QStringList parts = reply.split(QLatin1Char('&'));
        // A caller's name may itself hold "&".
        while (parts.size() > 3)
            parts[2] += QLatin1Char('&') + parts.takeAt(3);
        if (parts.size() >= 3 && !parts.at(2).isEmpty())
            setIdString(parts.at(2));
        if (parts.size() >= 2 && !parts.at(1).isEmpty())
            m_number = parts.at(1);
    }
    // A usable name ends the repeated questions; a reply with only a number lets them go on.
    if (!m_idString.isEmpty() && m_idString != unknownText())
        m_queryTypeToggleTimer.stop();
    updateDisplayText();
}

void WDialer::onQueryTypeToggleTimerTimeout()
{
    TTransform* transform = getTransform();
    const int asked = transform ? transform->getQueryIndex2() : int(QueryCallState);
    // While a caller-ID question is still open, or once a name is known, the tick does nothing and
    // is not counted. Caller-ID questions and state polls thus take turns on the one transform.
    if (asked != QueryCallState || !(m_idString.isEmpty() || m_idString == unknownText()))
        return;
    setQuery(QueryCallerId);
    ++m_toggleCount;
    // The check follows the count, so one round asks at most MaxCallerIdPolls + 1 times from here,
    // on top of the question sent when the round began.
    if (m_toggleCount > MaxCallerIdPolls)
        m_queryTypeToggleTimer.stop();
}

// --- status and display ----------------------------------------------------------------------------------------

void WDialer::updateStatus()
{
    switch (m_dialerState) {
    case State_Active:
        setStatusText(tr("Active"));
        break;
    case State_Incoming:
        setStatusText(tr("Incoming"));
        break;
    case State_ActiveIncoming:
        setStatusText(tr("Active + Incoming"));
        break;
    case State_Outgoing:
    case State_RingBack:
    case State_Dialing:
    case State_DialTone:
        // Emptied first, so that the change is signalled every time.
        setStatusText(QString());
        setStatusText(tr("Dialing"));
        break;
    case State_Busy:
        setStatusText(tr("Busy"));
        break;
    case State_Hold:
        setStatusText(tr("Hold"));
        break;
    case State_Startup:
        setStatusText(QStringLiteral("---"));
        break;
    case State_HangUp:
    case State_OTHER:
        setStatusText(QString());
        break;
    }
    // Lowers the hold flag in the other states too, so a call that ended on hold loses it at the
    // latest when the "Call Ended" pause is over.
    setIsHoldActive(m_dialerState == State_Hold);
}

void WDialer::onCallDurationTimerTimeOut()
{
    // 3725 s give "1:02:05" and 75 s give "01:15", as hours appear only after a full hour. The
    // lower bound of 0 covers a clock that was set back during the call.
    const qint64 s = qMax<qint64>(0, m_callStart.secsTo(now()));
    const qint64 hours = s / 3600;
    QString text = hours > 0 ? QString::number(hours) + QLatin1Char(':') : QString();
    text += twoDigits((s / 60) % 60) + QLatin1Char(':') + twoDigits(s % 60);
    setStatusText(text);
}

void WDialer::onCallEndedTimerTimeOut()
{
    clearDisplay();
    updateStatus();
}

void WDialer::endCallEndedPause()
{
    if (!m_callEndedTimer.isActive())
        return;
    // Stopped before its work is done by hand, so that it cannot fire later and wipe a number
    // typed in the meantime.
    m_callEndedTimer.stop();
    onCallEndedTimerTimeOut();
}

void WDialer::onStatusUpdateTimeout()
{
    if (!getModel())
        return;
    PProtocol* protocol = getProtocol();
    // A silent device whose interface is still up does not count as a lost connection, so the
    // dialer waits another period.
    if (protocol && protocol->getInterfaceStatus()) {
        m_statusTimer.start();
        return;
    }
    // Restarts the watchdog as well, so the link is looked at again later. It must come before the
    // "No Connection" text is set, because it may write a status of its own.
    setDialerState(State_HangUp);
    // A call lost with the link ends at once, without the "Call Ended" pause: that pause's end would put
    // the idle status over "No Connection" until the next pass.
    endCallEndedPause();
    setStatusText(NoConnectionString);
}

void WDialer::pushNumber(const QString& digit)
{
    m_number += digit;
    updateDisplayText();
}

void WDialer::popNumber()
{
    if (!m_number.isEmpty())
        m_number.chop(1);
    updateDisplayText();
}

void WDialer::clearDisplay()
{
    m_number.clear();
    updateDisplayText();
}

void WDialer::updateDisplayText()
{
    QString text = m_number;
    bool isNumber = false;
    text.toULongLong(&isNumber, 10);
    const qsizetype length = text.size();
    // Plain digit strings of 4 to 10 characters are formatted; one with "*" or a longer one is
    // shown as typed, and m_number keeps the raw digits. 5551234 shows as 555-1234. From 8 digits
    // on, the insertions run from back to front so that the earlier positions still hold:
    // 5551234567 becomes 555123-4567, then 555) 123-4567, then (555) 123-4567.
    if (isNumber && length >= 4 && length <= 10) {
        if (length <= 7) {
            text.insert(3, QLatin1Char('-'));
        } else {
            text.insert(6, QLatin1Char('-'));
            text.insert(3, QLatin1String(") "));
            text.prepend(QLatin1Char('('));
        }
    }
    setDisplayText(text);
}

// --- properties ------------------------------------------------------------------------------------------------

void WDialer::setIsHoldActive(bool active)
{
    if (active == m_isHoldActive)
        return;
    m_isHoldActive = active;
    emit holdStateChanged(active);
}

void WDialer::setIdString(const QString& text)
{
    if (text == m_idString)
        return;
    m_idString = text;
    emit idStringChanged();
}

void WDialer::setDisplayText(const QString& text)
{
    if (text == m_displayText)
        return;
    m_displayText = text;
    emit displayTextChanged();
}

void WDialer::setStatusText(const QString& text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

// --- the user's requests ----------------------------------------------------------------------------------------

bool WDialer::isIdle() const
{
    return m_dialerState == State_HangUp || m_dialerState == State_OTHER || m_dialerState == State_Startup;
}

void WDialer::onDigit(QString digit)
{
    // During a call or at the dial tone a key goes out at once as a tone and is shown too. In an
    // idle state it is only collected for dialling, and in the remaining states it is ignored.
    if (m_dialerState == State_Active || m_dialerState == State_DialTone) {
        pushNumber(digit);
        sendModuleAction(ActionKeyTone, digit);
    } else if (isIdle()) {
        // A key typed while "Call Ended" shows begins the next number: the last call's number must not
        // come back with it, nor the pause's end wipe what is being typed.
        endCallEndedPause();
        pushNumber(digit);
    }
}

void WDialer::onDigitHeld(QString text) { onDigit(text); }

void WDialer::onDigitHeldFiveSeconds(QString text) { Q_UNUSED(text) }

void WDialer::onBackspace()
{
    if (!isIdle())
        return;
    endCallEndedPause();
    popNumber();
}

void WDialer::onBackspaceHeld()
{
    if (!isIdle())
        return;
    endCallEndedPause();
    emit clear();
}

void WDialer::onClear() { clearDisplay(); }

void WDialer::onCallOrEnd(bool doNotSendEnd)
{
    // The last call's number stays on show for a moment; a press then would redial by accident.
    if (m_callEndedTimer.isActive())
        return;
    if (m_dialerState == State_HangUp || m_dialerState == State_DialTone || m_dialerState == State_OTHER) {
        // Redialling takes two presses: with no number entered, the first only brings the last
        // dialled number back on show, and the second dials it.
        if (m_number.isEmpty()) {
            if (!m_lastNumber.isEmpty()) {
                m_number = m_lastNumber;
                updateDisplayText();
            }
            return;
        }
        m_lastNumber = m_number;
        sendModuleAction(ActionDial, Quote + m_number + Quote);
        return;
    }
    if (!doNotSendEnd)
        sendModuleAction(ActionEnd, QString());
}

void WDialer::onEnd() { sendModuleAction(ActionEnd, QString()); }

void WDialer::onAccept() { sendModuleAction(ActionAccept, QString()); }

void WDialer::onEndAndAccept() { sendModuleAction(ActionAccept, QString()); }

void WDialer::onDeclineAndStayActive() { sendModuleAction(ActionEnd, QString()); }

void WDialer::onHoldAndAccept()
{
    // Hold goes out first, so that the running call is parked before the waiting one is taken.
    sendModuleAction(ActionHold, QString());
    sendModuleAction(ActionAccept, QString());
}

void WDialer::onHold()
{
    if (m_dialerState == State_Active)
        sendModuleAction(ActionHold, QString());
}

void WDialer::onAddCallOrFlash()
{
    // setDialerState() put the first call aside on entering this state, so the flash alone is
    // enough here.
    if (m_dialerState == State_ActiveIncoming) {
        sendModuleAction(ActionKeyTone, QLatin1String(FlashArgument));
        return;
    }
    if (m_dialerState != State_Active)
        return;
    if (m_idString != conferenceText()) {
        // Swap the shown call with the other one.
        const QString otherId = m_savedIdString;
        const QString otherNumber = m_savedNumber;
        // With a saved call B while A is shown, each press swaps the two. Without one, the first
        // press empties the shown name and number, leaving room for a second call, and saves
        // "CONFERENCE"; the next press shows that name, and from then on the check above skips the
        // swap and only the flash is sent.
        if (!m_isSavedCallPresent) {
            m_savedIdString = conferenceText();
            m_savedNumber.clear();
        } else {
            m_savedIdString = m_idString;
            m_savedNumber = m_number;
        }
        setIdString(otherId);
        m_number = otherNumber;
        updateDisplayText();
    }
    sendModuleAction(ActionKeyTone, QLatin1String(FlashArgument));
}

void WDialer::onDirectory() {}

void WDialer::sendModuleAction(int action, const QString& argument)
{
    TTransform* transform = getTransform();
    PProtocol* protocol = getProtocol();
    // A request without transform, attributes or protocol is dropped silently. Otherwise the
    // action number becomes the first send index and the argument the data, which must both be set
    // before send().
    if (!transform || !transform->getAttributes() || !protocol)
        return;
    transform->setSendIndex1(action);
    transform->setData(argument);
    protocol->send(transform);
}

// --- geometry --------------------------------------------------------------------------------------------------

void WDialer::setAspectRatioCorrection(bool active)
{
    if (active == m_isAspectRatioCorrectionActive)
        return;
    m_isAspectRatioCorrectionActive = active;
    emit aspectRatioCorrectionActivationChanged();
}

void WDialer::scale(float factor, bool multiply)
{
    auto* item = qobject_cast<QQuickItem*>(m_pWidget.data());
    if (!item)
        return;
    // Read before the item is touched, so that each new value is worked out from the old bounds
    // and not from a half-scaled item. The move runs with the correction off, the change of size
    // with it on.
    const QRectF r = getBounds();
    setAspectRatioCorrection(false);
    item->setX(static_cast<float>(multiply ? r.x() * factor : r.x() / factor));
    item->setY(static_cast<float>(r.y() * factor));
    setAspectRatioCorrection(true);
    item->setWidth(static_cast<float>(r.width() * factor));
    item->setHeight(static_cast<float>(r.height() * factor));
}

void WDialer::offset(QPointF point)
{
    setAspectRatioCorrection(false);
    WWidget::offset(point);
    // Switched on again in any case, even if the correction was off before the call.
    setAspectRatioCorrection(true);
}

void WDialer::autoResize(QRectF rect)
{
    setAspectRatioCorrection(false);
    WWidget::autoResize(rect);
    setAspectRatioCorrection(true);
}

void WDialer::resize(QRectF oldRect, QRectF newRect)
{
    setAspectRatioCorrection(false);
    WWidget::resize(oldRect, newRect);
    setAspectRatioCorrection(true);
}

void WDialer::onAdjustHeight(float height) { adjustSize(height, true); }

void WDialer::onAdjustWidth(float width) { adjustSize(width, false); }

void WDialer::adjustSize(float value, bool height)
{
    auto* item = qobject_cast<QQuickItem*>(m_pWidget.data());
    // Setting one side can make the item ask for the other, which comes back here while the first
    // call is still running. The depth allows the first change and one answer to it; a third
    // nested call is ignored, so that height and width cannot chase each other without end.
    if (!item || m_adjustDepth >= 2)
        return;
    ++m_adjustDepth;
    if (height)
        item->setHeight(value);
    else
        item->setWidth(value);
    --m_adjustDepth;
}
