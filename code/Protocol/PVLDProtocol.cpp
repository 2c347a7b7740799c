// Sending side of the processor protocol: command texts, wait types and reply
// time-outs, and the choice between polling and subscribing.
#include "PVLDProtocol.h"

#include "CAttributes.h"
#include "HNode.h"
#include "IInterface.h"
#include "TTransform.h"

#include <QDebug>
#include <QTime>

namespace {

constexpr QChar Cr(0x0D);
constexpr QChar Lf(0x0A);

// The preset query and the text its replies begin with.
const QString PresetQuery = QStringLiteral("GS \r");
// PresetKey is what the preset route is registered under, while PresetReply, with its trailing
// space, is the text the transport is told to wait for.
const QString PresetKey = QStringLiteral("S");
const QString PresetReply = QStringLiteral("S ");
const QString PresetSubscribeCommand = QStringLiteral("SUB \"GS\"");

// Struct-8 queries of this second index are always polled.
constexpr int AlwaysPolledActionIndex = 2;

// Lower case and without padding: 10 gives "a" and 26 gives "1a".
QString hex(int n)
{
    return QString::number(n, 16);
}

// Strips the closing CR from a query so that the rest can serve as the expected reply text. It
// does not look at what it removes, so the text has to end in CR; an empty text stays empty.
QString withoutLastCharacter(const QString& text)
{
    return text.left(text.size() - 1);
}

// The processor ends a command at CR and cannot tell a control character in
// a label or value from the protocol's own: a text that carries one would
// end the command early and make the rest a command of its own.
bool hasControlCharacters(const QString& command)
{
    // One CR at the very end is the command's own terminator and is left out of the scan. A second
    // CR before it, a line feed or a tab is below 0x20 and makes the command count as unusable.
    const qsizetype end = command.endsWith(Cr) ? command.size() - 1 : command.size();
    for (qsizetype i = 0; i < end; ++i) {
        if (command.at(i).unicode() < 0x20)
            return true;
    }
    return false;
}

void refuse(const QString& command)
{
    // Passed as a byte array, which QDebug prints with control characters escaped, so the
    // offending character is visible in the log and does not break the line.
    qWarning() << "Command not sent: a label, channel, link or value holds a control character:"
               << command.toUtf8();
}

} // namespace

PVLDProtocol::PVLDProtocol() = default;

PVLDProtocol::~PVLDProtocol() = default;

QString PVLDProtocol::getProtocolName()
{
    return QStringLiteral("VLD");
}

// --- wiring ---------------------------------------------------------------------

void PVLDProtocol::setInterface(IInterface* transport)
{
    PProtocol::setInterface(transport);
    // The subscription manager gets the transport once both model and transport are known.
    // setModel makes the matching test, so the two setters may be called in either order.
    if (m_model && transport)
        m_subscriptions.setInterface(transport);
}

void PVLDProtocol::setModel(MModel* model)
{
    PProtocol::setModel(model);
    if (model && m_interface)
        m_subscriptions.setInterface(m_interface);
}

void PVLDProtocol::clearSubscriptions()
{
    // This is the variant for a link that is still up; onOnlineStateChanged uses clearInternal
    // instead. With m_subscriptionsSupported false, queryOrSubscribe builds no SUB command until
    // support is set again.
    m_subscriptions.clearAndUnsubscribe();
    m_subscriptions.supportsSubscription(false);
    m_subscriptionsSupported = false;
}

bool PVLDProtocol::onOnlineStateChanged(bool online)
{
    if (!online) {
        // The link is gone: nothing can be cancelled on the processor, and
        // whether it accepts subscriptions is asked again on the next link.
        m_subscriptions.clearInternal();
        m_subscriptions.supportsSubscription(false);
        m_subscriptionsSupported = false;
    }
    // Emitted for both directions and after the reset, so a directly connected slot that queries
    // at once already finds the subscription state cleared. The return value is false either way
    // and carries no result.
    emit onlineStateChanged(online);
    return false;
}

// --- entry points -------------------------------------------------------------------

bool PVLDProtocol::send(TTransform* transform)
{
    if (!transform || !getInterfaceStatus() || !transform->getAttributes())
        return false;
    // Comes after the checks, so a send that is turned away leaves polling running. receive does
    // not suspend polling at all.
    disablePolling();
    return dispatch(transform, Send);
}

bool PVLDProtocol::receive(TTransform* transform)
{
    if (!transform || !getInterfaceStatus() || !transform->getAttributes())
        return false;
    return dispatch(transform, Receive);
}

// The result is no proof of delivery. Queries of structs 4, 5 and 6 return false even when they
// were written, while several others return true when the node is missing and nothing was sent.
// structNum is handed on because it is recorded with the route, which the reply is later read by.
bool PVLDProtocol::dispatch(TTransform* transform, mode m)
{
    const uint structNum = transform->getAttributes()->getStruct();
    switch (structNum) {
    case 0: // served like struct 1; the routes record 0
    case 1:
        return sendStruct1(transform, m, structNum);
    case 2:
        return sendStruct2(transform, m, structNum);
    case 3:
        return sendStruct3(transform, m, structNum);
    case 4:
        return sendStruct4(transform, m, structNum);
    case 5:
        return sendStruct5(transform, m, structNum);
    case 6:
        return sendStruct6(transform, m, structNum);
    case 7:
        return sendStruct7(transform, m, structNum);
    case 8:
        return sendStruct8(transform, m, structNum);
    case 9:
        return sendStruct9(transform, m, structNum);
    case 10:
        return sendStruct10(transform, m, structNum);
    default:
        return false;
    }
}

void PVLDProtocol::getMeterStatus(TTransform* transform)
{
    if (!transform) {
        qWarning() << "TTransform is not provided for Meter Status";
        return;
    }
    if (!getInterfaceStatus())
        return;
    if (!transform->getAttributes()) {
        qWarning() << "No attributes available.";
        return;
    }
    // The node's meter list, whatever the control's struct: the route records
    // that struct, so only a struct-10 control reads the reply as a meter.
    sendStruct10(transform, Send, transform->getAttributes()->getStruct());
}

// --- writing ------------------------------------------------------------------------

WaitType PVLDProtocol::setWaitType()
{
    // Asked at every write: once the processor pushes values, its
    // acknowledgements arrive among them and are not waited for.
    return m_interface && m_interface->supportsSubscriptions() ? NoWait : WaitForAck;
}

// Common path for commands that end in a single CR. True means that the text was handed to the
// transport; the outcome of the write or of the wait is not reported here.
bool PVLDProtocol::writeCommand(const QString& command, WaitType type, const QString& expected, int timeoutMs)
{
    if (!m_interface)
        return false;
    if (hasControlCharacters(command)) {
        refuse(command);
        return false;
    }
    // The byte arrays are named locals because writeData receives raw pointers into them, which
    // have to stay valid during the call. The length is counted after the UTF-8 conversion, where
    // a letter such as "é" takes two bytes.
    const QByteArray bytes = command.toUtf8();
    const QByteArray expectedBytes = expected.toUtf8();
    m_interface->writeData(bytes.constData(), uint(bytes.size()), type, expectedBytes.constData(), timeoutMs);
    return true;
}

// Registers the route first and lets the manager's answer decide how the value is fetched. If
// subscribing is supported and suggested, a second registration under the SUB text gives the final
// answer. The route has to exist before anything is written, or a quick reply would find no
// control waiting for it.
bool PVLDProtocol::queryOrSubscribe(TTransform* transform, uint structNum, const QString& query, bool expectEquals,
                                    bool alwaysPoll)
{
    // Refused before its route is registered, so no entry waits for it.
    if (hasControlCharacters(query)) {
        refuse(query);
        return false;
    }
    QString kind = m_subscriptions.subscribe(query, structNum, transform, QString());
    QString expected = withoutLastCharacter(query);
    QString subscribeCommand;
    if (m_subscriptionsSupported && kind == SMSubscriptionManager::SubscribePrefix) {
        // Built before "=" is added, because the subscription names the bare address: the query
        // GA"Mic">3 plus CR becomes SUB "GA"Mic">3", while a poll of the same value waits for
        // GA"Mic">3=.
        subscribeCommand = QStringLiteral("SUB \"") + expected + QLatin1Char('"');
        kind = m_subscriptions.subscribe(subscribeCommand, structNum, transform, QString());
    }
    // The "=" closes the last index, so the text for index 1, GA"Mic">1=, is not also the
    // beginning of GA"Mic">10=.
    if (expectEquals)
        expected += QLatin1Char('=');
    // Placed last so that it overrides whatever the manager answered; a SUB text built above is
    // then ignored by the poll branch.
    if (alwaysPoll)
        kind = SMSubscriptionManager::PollString;
    sendQueryOrSubscription(kind, query, expected, subscribeCommand);
    return true;
}

// Acts on the manager's answer: poll now, subscribe now, or write nothing because the value
// already arrives by subscription. A poll waits for the value itself, whereas a subscription waits
// for its own text followed by ",yes". The SUB text is kept without CR so that it can serve both
// as route key and as start of that reply; CR is added just for the write.
void PVLDProtocol::sendQueryOrSubscription(const QString& kind, const QString& query, const QString& expected,
                                           const QString& subscribeCommand)
{
    if (kind == SMSubscriptionManager::PollString) {
        writeCommand(query, WaitForResponse, expected, ReplyTimeoutMs);
    } else if (kind == SMSubscriptionManager::SubscribePrefix) {
        if (!subscribeCommand.isEmpty())
            writeCommand(subscribeCommand + Cr, WaitForResponse, subscribeCommand + QStringLiteral(",yes"),
                         ReplyTimeoutMs);
    } else if (m_subscriptionsSupported && m_interface) {
        // The subscription delivers the value; the query that sent nothing
        // still counts as traffic for the host-status watchdog.
        m_interface->startStatusTimer();
    }
}

// --- structs ------------------------------------------------------------------------

bool PVLDProtocol::hasContext(TTransform* transform) const
{
    // Asks for a node on top of what send and receive have checked, since most structs take their
    // label or slot from it. sendStruct9 needs no node and makes its own shorter test.
    return transform && transform->getAttributes() && transform->getNode() && m_interface;
}

// Starts from empty text, so a transform that supplies nothing yields "". sendStruct8 and
// sendStruct9 give that case a meaning of its own.
QString PVLDProtocol::valueOf(TTransform* transform)
{
    QString value;
    transform->getData(value);
    return value;
}

// The expected text stays empty because a set waits for an acknowledgement at most, not for a
// value.
bool PVLDProtocol::writeSet(const QString& command, int timeoutMs)
{
    return writeCommand(command, setWaitType(), QString(), timeoutMs);
}

// Sending and querying have separate indices, so one control may write to one address and read
// from another. With label Mic, index 3 and value -10 the set is SA "Mic">3=-10 and the query
// GA"Mic">3, each closed by CR.
bool PVLDProtocol::sendStruct1(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return true;
    const QString label = transform->getNode()->getLabel();
    if (m == Send)
        return writeSet(buildSendStruct1(label, transform->getSendIndex1(), valueOf(transform)), ReplyTimeoutMs);
    return queryOrSubscribe(transform, structNum, buildQueryStruct1(label, transform->getQueryIndex1()), true);
}

bool PVLDProtocol::sendStruct2(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return true;
    const QString label = transform->getNode()->getLabel();
    if (m == Send)
        return writeSet(buildSendStruct2(label, transform->getSendIndex1(), transform->getSendIndex2(),
                                         valueOf(transform)),
                        ReplyTimeoutMs);
    // Both indices belong to the query text and so to the route, which keeps controls that differ
    // just in the second index apart.
    return queryOrSubscribe(transform, structNum,
                            buildQueryStruct2(label, transform->getQueryIndex1(), transform->getQueryIndex2()), true);
}

bool PVLDProtocol::sendStruct3(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return true;
    const QString label = transform->getNode()->getLabel();
    // The middle index is the value of the linked control (e.g. a mixer's input).
    const QString linkText = transform->getLink() ? valueOf(transform->getLink()) : QString();
    if (m == Send)
        return writeSet(buildSendStruct3(label, linkText, transform->getAttributes()->getIndex2(), valueOf(transform)),
                        ReplyTimeoutMs);
    // The link's value is read at the time of the call, so the address follows the linked control.
    // Link value 3 and index 2 ask for GA "Mix">3>2; after the link moves to 4, the next query is
    // GA "Mix">4>2 and is registered as a route of its own.
    return queryOrSubscribe(transform, structNum, buildQueryStruct3(label, linkText, transform->getQueryIndex2()),
                            true);
}

bool PVLDProtocol::sendStruct4(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return false;
    if (m == Send) {
        // Read as a number rather than through valueOf, because buildSendStruct4 has to write it
        // in hexadecimal.
        int preset = 0;
        transform->getData(preset);
        // The processor answers a preset recall only when it is done; nothing waits for it.
        return writeCommand(buildSendStruct4(preset), NoWait, QString(), ReplyTimeoutMs);
    }
    // Preset replies begin with "S " and do not echo the query, so the route is registered under
    // the short key and the query is passed separately. The other structs register the query text
    // itself and leave the last argument empty.
    QString kind = m_subscriptions.subscribe(PresetKey, structNum, transform, PresetQuery);
    QString subscribeCommand;
    if (m_subscriptionsSupported && kind == SMSubscriptionManager::SubscribePrefix) {
        subscribeCommand = PresetSubscribeCommand;
        kind = m_subscriptions.subscribe(subscribeCommand, structNum, transform, QString());
    }
    sendQueryOrSubscription(kind, buildQueryStruct4(), PresetReply, subscribeCommand);
    return false;
}

// Shared by structs 5 and 6, which differ just in the command word: names picks SN and GN instead
// of SG and GG.
bool PVLDProtocol::groupCommand(TTransform* transform, mode m, uint structNum, bool names)
{
    if (!hasContext(transform))
        return false;
    if (m == Send) {
        const int i = transform->getAttributes()->getIndex1();
        const QString value = valueOf(transform);
        // Group changes are not acknowledged in step with other commands; nothing waits for them.
        return writeCommand(names ? buildSendStruct6(i, value) : buildSendStruct5(i, value), NoWait, QString(),
                            ReplyTimeoutMs);
    }
    const int i = transform->getQueryIndex1();
    // No "=" is expected, as these commands separate the group from its value with a comma. The
    // result is dropped, so a refused query and a written one both return false.
    queryOrSubscribe(transform, structNum, names ? buildQueryStruct6(i) : buildQueryStruct5(i), false);
    return false;
}

bool PVLDProtocol::sendStruct5(TTransform* transform, mode m, uint structNum)
{
    return groupCommand(transform, m, structNum, false);
}

bool PVLDProtocol::sendStruct6(TTransform* transform, mode m, uint structNum)
{
    return groupCommand(transform, m, structNum, true);
}

bool PVLDProtocol::sendStruct7(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return true;
    // The address comes from the control's attributes here, not from the node's label, although
    // hasContext still requires a node.
    const QString channel = transform->getAttributes()->getChannelLabel();
    if (m == Send)
        return writeSet(buildSendStruct7(channel, transform->getAttributes()->getIndex2(), valueOf(transform)),
                        ReplyTimeoutMs);
    return queryOrSubscribe(transform, structNum, buildQueryStruct7(channel, transform->getQueryIndex2()), true);
}

bool PVLDProtocol::sendStruct8(TTransform* transform, mode m, uint structNum)
{
    if (!hasContext(transform))
        return true;
    const QString label = transform->getNode()->getLabel();
    if (m == Send)
        return writeSet(buildSendStruct8(label, transform->getSendIndex1(), valueOf(transform)), ActionReplyTimeoutMs);
    // The second index decides how the value is fetched: 2 is polled at each call, while any other
    // index may be subscribed. The route is registered in both cases.
    const int j = transform->getQueryIndex2();
    return queryOrSubscribe(transform, structNum, buildQueryStruct8(label, j), true, j == AlwaysPolledActionIndex);
}

bool PVLDProtocol::sendStruct9(TTransform* transform, mode m, uint structNum)
{
    if (!transform || !m_interface)
        return true;

    if (m == Send) {
        // Room-combining commands come whole from the room controls, each
        // already ending in CR, joined by ";". A part with a line break before
        // its own CR would carry a second command: then none is written.
        const QString value = valueOf(transform);
        if (value.isEmpty())
            return true;
        // Splitting drops the ";" and leaves each part with its own CR, so a value of two commands
        // joined by ";" becomes two separate writes.
        const QStringList parts = value.split(QLatin1Char(';'));
        // Every part is checked before the first write, so a refused value sends nothing instead
        // of the first half of a room change.
        for (const QString& part : parts) {
            const QString body = part.endsWith(Cr) ? withoutLastCharacter(part) : part;
            if (body.contains(Cr) || body.contains(Lf)) {
                qWarning() << "Room-combining commands not sent: a part holds a line break:" << value.toUtf8();
                return false;
            }
        }
        // Asked once for the whole batch, so its parts are written with the same wait type.
        const WaitType type = setWaitType();
        for (const QString& part : parts) {
            const QByteArray bytes = part.toUtf8();
            m_interface->writeData(bytes.constData(), uint(bytes.size()), type, "", ReplyTimeoutMs);
        }
        return true;
    }

    const QString query = transform->getQueryMessage();
    if (query.isEmpty())
        return true; // a node without a query has nothing to ask
    // The manager's answer is ignored because these queries are always polled; the call is needed
    // for the route that the reply is matched to.
    m_subscriptions.subscribe(query, structNum, transform, QString());
    // The reply is expected to repeat the query with a comma in place of the CR, unlike the "=" of
    // the label addresses.
    sendQueryOrSubscription(SMSubscriptionManager::PollString, query, withoutLastCharacter(query) + QLatin1Char(','),
                            QString());
    return true;
}

// The mode is ignored, since a meter list can just be read: a send and a receive write the same
// query. structNum may differ from 10, because getMeterStatus passes the struct of the control.
bool PVLDProtocol::sendStruct10(TTransform* transform, mode, uint structNum)
{
    const QString now = QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
    if (!transform) {
        qWarning().noquote() << now + QStringLiteral(" sendStruct10, pTransorm not defined.");
        return true;
    }
    if (!hasContext(transform)) {
        qWarning().noquote() << now + QStringLiteral(" sendStruct10, Interfaces are not defined.");
        return true;
    }
    // Meter lists change all the time: always asked, never subscribed.
    const QString query = buildQueryStruct10(transform->getNode()->getSlotIndex());
    // Registered before the write, so that the reply finds its route.
    m_subscriptions.subscribe(query, structNum, transform, QString());
    writeCommand(query, WaitForResponse, withoutLastCharacter(query), ReplyTimeoutMs);
    return true;
}

// --- command texts --------------------------------------------------------------------

QString PVLDProtocol::buildSendStruct1(const QString& label, int i, const QString& value)
{
    return QStringLiteral("SA \"") + label + QStringLiteral("\">") + QString::number(i) + QLatin1Char('=') + value
        + Cr;
}

// The spacing of a query is part of its meaning here: there is no space after GA in this one, but
// there is one in struct 3. Route key and expected reply are both cut from this exact text, so
// adding or removing a space changes what replies are matched against.
QString PVLDProtocol::buildQueryStruct1(const QString& label, int i)
{
    return QStringLiteral("GA\"") + label + QStringLiteral("\">") + QString::number(i) + Cr;
}

QString PVLDProtocol::buildSendStruct2(const QString& label, int i, int j, const QString& value)
{
    return QStringLiteral("SA \"") + label + QStringLiteral("\">") + QString::number(i) + QLatin1Char('>')
        + QString::number(j) + QLatin1Char('=') + value + Cr;
}

QString PVLDProtocol::buildQueryStruct2(const QString& label, int i, int j)
{
    return QStringLiteral("GA\"") + label + QStringLiteral("\">") + QString::number(i) + QLatin1Char('>')
        + QString::number(j) + Cr;
}

// linkText goes in unchanged as the middle index, so it has to be the text the processor uses for
// it: link text 3, index 2 and value 1 give SA "Mix">3>2=1.
QString PVLDProtocol::buildSendStruct3(const QString& label, const QString& linkText, int j, const QString& value)
{
    return QStringLiteral("SA \"") + label + QStringLiteral("\">") + linkText + QLatin1Char('>') + QString::number(j)
        + QLatin1Char('=') + value + Cr;
}

QString PVLDProtocol::buildQueryStruct3(const QString& label, const QString& linkText, int j)
{
    return QStringLiteral("GA \"") + label + QStringLiteral("\">") + linkText + QLatin1Char('>') + QString::number(j)
        + Cr;
}

// The number is hexadecimal and followed by a space before CR: preset 26 goes out as "SS 1a " plus
// CR.
QString PVLDProtocol::buildSendStruct4(int preset)
{
    return QStringLiteral("SS ") + hex(preset) + QLatin1Char(' ') + Cr;
}

QString PVLDProtocol::buildQueryStruct4()
{
    // Has to stay the same text that sendStruct4 registers with the route, which is why both use
    // the constant.
    return PresetQuery;
}

// The group number is hexadecimal but the value is passed on as it stands: group 10 with value 1
// gives "SG a,1".
QString PVLDProtocol::buildSendStruct5(int i, const QString& value)
{
    return QStringLiteral("SG ") + hex(i) + QLatin1Char(',') + value + Cr;
}

QString PVLDProtocol::buildQueryStruct5(int i)
{
    return QStringLiteral("GG ") + hex(i) + Cr;
}

QString PVLDProtocol::buildSendStruct6(int i, const QString& value)
{
    return QStringLiteral("SN ") + hex(i) + QLatin1Char(',') + value + Cr;
}

QString PVLDProtocol::buildQueryStruct6(int i)
{
    return QStringLiteral("GN ") + hex(i) + Cr;
}

// Same form as struct 1 apart from the missing space after SA and a channel label in place of the
// node's.
QString PVLDProtocol::buildSendStruct7(const QString& channelLabel, int j, const QString& value)
{
    return QStringLiteral("SA\"") + channelLabel + QStringLiteral("\">") + QString::number(j) + QLatin1Char('=')
        + value + Cr;
}

QString PVLDProtocol::buildQueryStruct7(const QString& channelLabel, int j)
{
    return QStringLiteral("GA\"") + channelLabel + QStringLiteral("\">") + QString::number(j) + Cr;
}

QString PVLDProtocol::buildSendStruct8(const QString& label, int i, const QString& value)
{
    // An action without a value (e.g. hang up) is the bare address.
    QString command = QStringLiteral("MA \"") + label + QStringLiteral("\">") + QString::number(i);
    // With label Dial and index 5, an empty value gives MA "Dial">5 and the value 1 gives MA
    // "Dial">5=1. Adding "=" without a value would no longer be the bare address.
    if (!value.isEmpty())
        command += QLatin1Char('=') + value;
    return command + Cr;
}

// The first index is fixed at 0 and just the second varies, so index 2 gives GA"Dial">0>2. The set
// goes to a different address form, and a query therefore does not read back the index that was
// written.
QString PVLDProtocol::buildQueryStruct8(const QString& label, int j)
{
    return QStringLiteral("GA\"") + label + QStringLiteral("\">0>") + QString::number(j) + Cr;
}

QString PVLDProtocol::buildSendStruct10(int slot)
{
    return buildQueryStruct10(slot);
}

// The slot is hexadecimal in upper case, unlike the preset and group numbers from hex(): slot 26
// gives "GL 1A". The case matters because the expected reply is cut from this text.
QString PVLDProtocol::buildQueryStruct10(int slot)
{
    return QStringLiteral("GL ") + QString::number(slot, 16).toUpper() + Cr;
}
