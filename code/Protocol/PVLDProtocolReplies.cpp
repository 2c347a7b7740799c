// Receiving side of the processor protocol: each reply line is routed by the
// subscription manager to the transforms that wait for it, parsed by the
// handler of their struct, and its value handed to the transform.
#include "PVLDProtocol.h"

#include "CAttributes.h"
#include "HNode.h"
#include "IInterface.h"
#include "TTransform.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <limits>

namespace {

constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr QChar Cr(0x0D);

constexpr int OnlineState = 2;

// The reply text without its CR and without whatever follows a first ";".
QString cleaned(const QByteArray& line)
{
    QString text = QString::fromUtf8(line);
    if (text.endsWith(Cr))
        text.chop(1);
    const qsizetype separator = text.indexOf(QLatin1Char(';'));
    if (separator >= 0)
        text.truncate(separator);
    return text;
}

// A line led by NAK is dropped; one led by ACK tells the control that its
// exchange with the processor went out of step. True for either: the line
// carries nothing more to read.
bool isAcknowledgement(const QByteArray& line, TTransform* transform)
{
    if (line.at(0) == Nak)
        return true;
    if (line.at(0) != Ack)
        return false;
    QString text = PVLDProtocol::tr(PVLDProtocol::MessageSyncError);
    transform->replyData(text);
    return true;
}

// Meter rules: which entry of a card's list is this control's channel.
struct MeterPick
{
    enum Kind
    {
        None,    // no rule picked an entry: the whole line is the value
        Entry,   // the entry at index
        Literal, // a fixed value
    };
    Kind kind = None;
    int index = -1;
    QString literal;
    // Named in the log when index lies outside the list.
    const char* badIndexText = "Invalid channel index: %1";
};

MeterPick pickMeterEntry(TTransform* transform, HNode* node, int count)
{
    QString title = node ? node->getTitle() : QString();
    const QString parentTitle = node && node->getParent() ? node->getParent()->getTitle() : QString();
    const bool ampOutput = title == QLatin1String("Amp Output");
    if (ampOutput)
        title = node->getLabel();

    const auto entry = [](int index, const char* badText = "Invalid channel index: %1") {
        MeterPick pick;
        pick.kind = MeterPick::Entry;
        pick.index = index;
        pick.badIndexText = badText;
        return pick;
    };

    if (title == QLatin1String("PSTN Out") && count == 2)
        return entry(1);
    if (title == QLatin1String("PSTN In") && count == 2)
        return entry(0);
    if (title == QLatin1String("USB Out"))
        return entry(transform->getIndexOffset() + count / 2, "Bad USB Out offset: %1");
    if (title == QLatin1String("USB In"))
        return entry(transform->getIndexOffset(), "Bad USB In offset: %1");
    if (title.startsWith(QLatin1String("VoIP")) && count == 4) {
        const bool out = title.endsWith(QLatin1String("Out"));
        const int pin = node ? node->getPinIndex() : -1;
        if (pin == 0)
            return entry(out ? 2 : 0);
        if (pin == 1)
            return entry(out ? 3 : 1);
        MeterPick pick;
        pick.kind = MeterPick::Literal;
        pick.literal = QStringLiteral("0");
        return pick;
    }
    if ((title == QLatin1String("Analog In") || title == QLatin1String("Digital In"))
        && (parentTitle.startsWith(QLatin1String("TRV")) || parentTitle.startsWith(QLatin1String("KVE"))))
        return entry(node->getPinIndex());
    if (count == 4) {
        // Ports 1-4, 5-8, 9-12 and 13-16 each share one four-entry list.
        const int port = node ? node->getPortIndex() : -1;
        if (port >= 0 && port <= 15)
            return entry(port % 4);
        return MeterPick();
    }
    if (count == 8) {
        if (ampOutput)
            return entry(node->getPortIndex());
        const QStringList parts = transform->getChannelName().split(QLatin1Char('-'));
        return entry(node && parts.size() >= 2 ? node->getChannelIndex(parts.at(1)) : -1);
    }
    if (count > 8 && title.startsWith(QLatin1String("Dante "))) {
        // The pin comes from the design: counted on in 64 bits, so a pin near the top cannot wrap.
        qint64 index = transform->getCardPin();
        if (title.contains(QLatin1String("Out")) && (count == 32 || count == 64 || count == 128))
            index += count / 2;
        return entry(int(qMin<qint64>(index, std::numeric_limits<int>::max())));
    }
    return MeterPick();
}

} // namespace

bool PVLDProtocol::readData(const QByteArray& reply, QString)
{
    const QString text = QString::fromUtf8(reply);
    if (text.isEmpty())
        return false;

    // Taken as values before any handler runs: a transform that hears its
    // value may clear the routes (going offline) or be deleted by its control.
    struct Route
    {
        uint structIndex;
        QPointer<TTransform> transform;
    };
    QList<Route> routes;
    const QList<RoutingInfo*> entries = m_subscriptions.checkSubscriptions(text);
    for (const RoutingInfo* entry : entries) {
        // A route whose control has gone meanwhile has no one to tell.
        if (entry->isOrphan())
            continue;
        routes.append({uint(entry->getStructIndex()), entry->getTransform()});
    }
    for (const Route& route : std::as_const(routes)) {
        if (route.structIndex != uint(RoutingInfo::ProbeStructIndex) && !route.transform)
            continue;
        processReply(reply, route.structIndex, route.transform);
    }
    return false;
}

bool PVLDProtocol::processReply(const QByteArray& line, uint structIndex, TTransform* transform)
{
    switch (structIndex) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        return moduleReply(line, transform, structIndex);
    case 4:
        return paramReply(line, transform);
    case 5:
    case 6:
        return groupReply(line, transform);
    case 9:
        return passThroughReply(line, transform);
    case 10:
        return meterReply(line, transform);
    case RoutingInfo::ProbeStructIndex:
        answerProbe(line);
        return true;
    default:
        return false;
    }
}

void PVLDProtocol::answerProbe(const QByteArray& line)
{
    const bool supported = line.endsWith("yes");
    m_subscriptionsSupported = supported;
    if (m_interface)
        m_interface->setSupportsSubscriptions(supported);
    m_subscriptions.supportsSubscription(supported);
}

void PVLDProtocol::checkForSubscriptionResponseTimeout(QString expected)
{
    if (expected != QLatin1String(SMSubscriptionManager::ProbeReply) || !m_interface)
        return;
    // A link that is up gets its answer from a later probe; one that went
    // down in the meantime is taken as not accepting subscriptions.
    if (m_interface->getConnectionState() != OnlineState)
        m_interface->setSupportsSubscriptions(false);
}

// --- module replies (structs 0 to 3, 7, 8) ----------------------------------------------

bool PVLDProtocol::moduleReply(const QByteArray& line, TTransform* transform, uint structIndex)
{
    if (line.isEmpty() || !transform || isAcknowledgement(line, transform))
        return false;

    QString text = cleaned(line);
    if (!text.startsWith(QLatin1String("GA")) || !isIndexCountCorrect(text, transform, structIndex)
        || !isLabelCorrect(text, transform, structIndex))
        return false;

    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        QString value = text.mid(equals + 1);
        transform->replyData(value);
    }
    return true;
}

bool PVLDProtocol::isIndexCountCorrect(QString& text, TTransform* transform, uint structIndex)
{
    QString head = text.left(text.indexOf(QLatin1Char('=')));
    const qsizetype count = head.count(QLatin1Char('>'));
    switch (structIndex) {
    case 0:
    case 1:
    case 7:
        return count == 1;
    case 2:
    case 3:
        return count == 2;
    case 4:
    case 5:
    case 6:
        return count == 0;
    case 8:
        storeResponseIndexes(2, head, transform);
        return count == 2;
    default:
        return false;
    }
}

void PVLDProtocol::storeResponseIndexes(int, QString& head, TTransform* transform)
{
    if (!transform)
        return;
    int first = -1;
    int second = -1;
    const QStringList parts = head.split(QLatin1Char('>'));
    if (parts.size() == 3) {
        bool ok = false;
        first = parts.at(1).toInt(&ok);
        if (!ok)
            first = -1;
        if (ok && !parts.at(2).isEmpty()) {
            const QChar digit = parts.at(2).at(0);
            second = digit >= QLatin1Char('0') && digit <= QLatin1Char('9') ? digit.unicode() - '0' : -1;
        }
    }
    transform->setResponseIndex1(first);
    transform->setResponseIndex2(second);
}

bool PVLDProtocol::isLabelCorrect(QString& text, TTransform* transform, uint structIndex)
{
    if (text.size() <= 4 || !transform || !transform->getAttributes() || !transform->getNode())
        return false;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open < 1)
        return false;
    const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0 || close - open < 2)
        return false;
    const QString label = text.mid(open + 1, close - open - 1);
    if (structIndex == 7) {
        const QString channel = transform->getAttributes()->getChannelLabel();
        return !channel.isEmpty() && label == channel;
    }
    return label == transform->getNode()->getLabel();
}

// --- parameter sets, groups, room combining ---------------------------------------------

bool PVLDProtocol::paramReply(const QByteArray& line, TTransform* transform)
{
    if (!transform)
        return false;
    const QString text = cleaned(line);
    if (!text.contains(QLatin1Char(' ')) || !text.startsWith(QLatin1String("S ")))
        return false;
    QString value = QStringLiteral("0x") + text.mid(text.indexOf(QLatin1Char(' ')) + 1);
    transform->replyData(value);
    return true;
}

bool PVLDProtocol::groupReply(const QByteArray& line, TTransform* transform)
{
    if (!transform)
        return false;
    const QString text = cleaned(line);
    if (!text.contains(QLatin1Char(','))
        || !(text.startsWith(QLatin1String("GG")) || text.startsWith(QLatin1String("GN"))))
        return false;
    QString value = text.mid(text.indexOf(QLatin1Char(',')) + 1);
    transform->replyData(value);
    return true;
}

bool PVLDProtocol::passThroughReply(const QByteArray& line, TTransform* transform)
{
    if (line.isEmpty() || !transform || isAcknowledgement(line, transform))
        return false;
    // The room-combining group parses the reply itself.
    QString text = cleaned(line);
    transform->setReplyData(text);
    return false;
}

// --- meters -------------------------------------------------------------------------------

bool PVLDProtocol::meterReply(const QByteArray& line, TTransform* transform)
{
    if (!transform)
        return false;
    QString text = QString::fromUtf8(line);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    const QStringList parts = text.split(whiteSpace);
    if (parts.size() < 3)
        return false;
    const QString& list = parts.at(2);
    if (list.size() <= 1 || !list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']')))
        return false;
    const QStringList values = list.mid(1, list.size() - 2).split(QLatin1Char(','));

    const MeterPick pick = pickMeterEntry(transform, transform->getNode(), int(values.size()));
    switch (pick.kind) {
    case MeterPick::None:
        transform->replyData(text);
        return true;
    case MeterPick::Literal: {
        QString value = pick.literal;
        transform->replyData(value);
        return true;
    }
    case MeterPick::Entry:
        break;
    }
    if (pick.index < 0 || pick.index >= values.size()) {
        // The list does not hold this control's channel: it keeps its last reading.
        qWarning().noquote() << QString::fromLatin1(pick.badIndexText).arg(pick.index);
        return false;
    }
    QString value = values.at(pick.index);
    transform->replyData(value);
    return true;
}
