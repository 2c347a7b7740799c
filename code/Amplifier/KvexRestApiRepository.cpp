/*
 * Polls one amplifier over HTTP for its output channels and input matrix, and merges the answers
 * into m_model. A timer tick posts two READ requests; each answer, from the network or from a
 * hook, is first counted off by requestEnded and then handed to finishRequest, which parses it and
 * emits the result. The counter m_inFlight ties this together: no new poll begins while it is
 * above zero. The address has to be set before polling starts, since a post without one is
 * dropped. Values are stored by channel number, so lists grow as channels appear and keep earlier
 * values until overwritten.
 */
#include "KvexRestApiRepository.h"

#include "IKvexEndpoint.h"
#include "IRestAPIClient.h"

#include <QDebug>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <cmath>
#include <utility>

namespace {
const QString OutputChannelsPath = QStringLiteral("/Device/Audio/Presets/Live/OutputProcess/Channels/");
const QString InputMatrixPath = QStringLiteral("/Device/Audio/Presets/Live/InputMatrix");
const QString PollClientId = QStringLiteral("j4-eygyr");

// The gains of the processing blocks are not output gains.
const char* const ExcludedGainBlocks[] = { "DynamicEq",          "IIR",          "TruePowerLimiter",
                                           "CurrentLimiterRMS",  "CurrentClamp", "ClipLimiter",
                                           "PeakLimiter",        "VoltageLimiterRMS", "ThermalLimiter" };

// The test is a case-sensitive substring search, so it accepts output mutes and "InMute" ids
// alike. Callers need a second test to tell the two apart.
bool isMuteId(const QString& id) { return id.contains(QLatin1String("Mute")); }
bool isOutputId(const QString& id) { return id.contains(QLatin1String("OutputProcess")); }
// A processing block can have a parameter with "Gain" in its name too. Such an id has to be
// refused here, or its value would overwrite the output gain of the same channel.
bool isGainId(const QString& id)
{
    if (!id.contains(QLatin1String("Gain")))
        return false;
    for (const char* block : ExcludedGainBlocks) {
        if (id.contains(QLatin1String(block)))
            return false;
    }
    return true;
}

// The marker to search for, followed by the log text for each way the search can fail. This lets
// output and input ids share one parser and still give distinct warnings; the id or the faulty
// path piece is appended to the text.
struct ChannelTexts
{
    const char* marker;
    const char* noMarker;
    const char* noPart;
    const char* noNumber;
    const char* notNumeric;
};

// Splits the id at the slashes, takes the first piece containing the marker and reads the number
// after its hyphen. For ".../Channels/Channel-2/..." the piece "Channels" lacks the hyphen and is
// passed over, and "Channel-2" gives 2. Each failure is logged and returns -1, so callers must
// test for a negative result before using it as an index.
int extractChannel(const QString& id, const ChannelTexts& texts)
{
    const QString marker = QLatin1String(texts.marker);
    if (!id.contains(marker)) {
        qWarning().noquote() << QLatin1String(texts.noMarker) + id;
        return -1;
    }
    QString part;
    for (const QString& piece : id.split(QLatin1Char('/'))) {
        if (piece.contains(marker)) {
            part = piece;
            break;
        }
    }
    if (part.isEmpty()) {
        qWarning().noquote() << QLatin1String(texts.noPart) + id;
        return -1;
    }
    const QStringList pieces = part.split(QLatin1Char('-'));
    if (pieces.size() < 2) {
        qWarning().noquote() << QLatin1String(texts.noNumber) + part;
        return -1;
    }
    bool ok = false;
    // The whole text between the hyphens has to be a decimal number: "Channel-" leaves an empty
    // piece and "Channel-2a" leaves "2a", and both fail.
    const int channel = pieces.at(1).toInt(&ok, 10);
    if (!ok) {
        qWarning().noquote() << QLatin1String(texts.notNumeric) + part;
        return -1;
    }
    if (channel < 0 || channel > KvexRestApiRepository::HighestChannel) {
        // A channel number like 2000000000 would grow the lists to billions of entries.
        qWarning().noquote() << "Channel number out of range in response id: " + id;
        return -1;
    }
    return channel;
}
} // namespace

KvexRestApiRepository::KvexRestApiRepository(QObject* parent)
    : QObject(parent)
{
    // The constructor only sets the timer up. Nothing is sent until startRestPoll().
    m_pollTimer.setInterval(PollIntervalMs);
    m_pollTimer.setSingleShot(false);
    connect(&m_pollTimer, &QTimer::timeout, this, &KvexRestApiRepository::onPollLoopTimeout);
}

void KvexRestApiRepository::setKvexIpAddress(const QString& address)
{
    if (address != m_address)
        m_reachability = Reachability::Unknown; // another amplifier: its first failure is news again
    m_address = address;
}

void KvexRestApiRepository::startRestPoll()
{
    // Going online asks for fresh values now: a poll still in flight cannot be repeated yet, so the asked-for
    // one follows as soon as it has ended rather than a whole period later.
    if (m_inFlight > 0)
        m_pollWhenAnswered = true;
    else
        onPollLoopTimeout();
    // Starting a timer that already runs begins its interval again, so the next regular poll is a
    // full period away from this call.
    m_pollTimer.start();
}

void KvexRestApiRepository::stopRestPoll()
{
    // Withdraw the follow-up poll as well, or the answer to a request still under way would start
    // another poll after the stop. That request itself is not cancelled; its answer is still
    // parsed and announced.
    m_pollWhenAnswered = false;
    if (m_pollTimer.isActive())
        m_pollTimer.stop();
}

void KvexRestApiRepository::onPollLoopTimeout()
{
    // A tick that finds a request open is skipped and not queued, so a slow amplifier doesn't
    // gather a growing pile of requests. The next tick tries again.
    if (m_inFlight > 0) {
        qDebug() << "KVEX REST poll skipped: the previous poll has not been answered yet.";
        return;
    }
    _postKvexRestRequest(_createPollReadPayload(OutputChannelsPath));
    _postKvexRestRequest(_createPollReadPayload(InputMatrixPath));
}

QJsonDocument KvexRestApiRepository::_createPollReadPayload(const QString& path)
{
    // The request nests as clientId beside payload, with payload holding type ACTION and an action
    // of type READ, whose values array has one object with the path as its id. _parseApiResponse
    // walks down the same payload, action and values members in the answer.
    QJsonArray values;
    values.append(QJsonObject{ { QStringLiteral("id"), path } });
    QJsonObject action{ { QStringLiteral("type"), QStringLiteral("READ") }, { QStringLiteral("values"), values } };
    QJsonObject payload{ { QStringLiteral("type"), QStringLiteral("ACTION") }, { QStringLiteral("action"), action } };
    return QJsonDocument(
        QJsonObject{ { QStringLiteral("clientId"), PollClientId }, { QStringLiteral("payload"), payload } });
}

void KvexRestApiRepository::_postKvexRestRequest(const QJsonDocument& document)
{
    if (m_address.isEmpty()) {
        qWarning() << "Trying to POST while KVEX IP is not set.";
        return;
    }
    // A hook set for the amplifier line takes the poll's posts as it takes every other post of the line.
    ++m_inFlight;
    // The request is counted before the hook is called, so that an answer delivered during the
    // call finds it in the counter. The first callback counts it off and the second hands over the
    // body, always as a success because a hook passes no error code here.
    if (IRestAPIClient::postThroughHook(
            m_address, document, this, [this] { requestEnded(); },
            [this](const QByteArray& body) { finishRequest(QNetworkReply::NoError, QString(), body); }))
        return;
    // The hook did not take the post, so its count is undone. The network path counts again only
    // once a request has really been sent; an invalid address returns below without leaving the
    // counter raised.
    --m_inFlight;
    const QUrl url = IKvexEndpoint::restUrl(m_address);
    if (!url.isValid()) {
        qWarning() << "Not polling the amplifier: not a plain host address:" << m_address;
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), IKvexEndpoint::basicAuthorization());
    // The counter comes down only when a request finishes. One that stayed open forever would make
    // every later tick skip its poll, so a stalled transfer needs a time limit.
    request.setTransferTimeout(IKvexEndpoint::transferTimeoutMs());
    // Made on first use: every chassis embeds a repository, but only an amplifier's ever posts.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->post(request, document.toJson(QJsonDocument::Indented));
    ++m_inFlight;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onNetworkReplyFinished(reply); });
}

void KvexRestApiRepository::onNetworkReplyFinished(QNetworkReply* reply)
{
    if (!reply)
        return;
    // The reply is the sender of the signal being handled and is still read below, so it must not
    // be deleted directly; deleteLater waits for the event loop.
    reply->deleteLater();
    // Count the request off before finishRequest, which starts a waiting poll only if it finds the
    // counter at zero.
    requestEnded();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError)
        finishRequest(error, IKvexEndpoint::networkErrorText(error, reply->errorString()), QByteArray());
    else
        finishRequest(error, QString(), reply->readAll());
}

void KvexRestApiRepository::requestEnded()
{
    // The test keeps the counter from going negative if an end is reported once too often. The
    // poll checks rely on zero meaning that nothing is open.
    if (m_inFlight > 0)
        --m_inFlight;
}

void KvexRestApiRepository::finishRequest(QNetworkReply::NetworkError error, const QString& errorText,
                                          const QByteArray& body)
{
    if (error != QNetworkReply::NoError) {
        noteAnswered(false, errorText);
        emit kvexRestReplyError(errorText, error);
    } else {
        // Reachability is about the connection, so an answer counts even if its body turns out to
        // be unusable JSON.
        noteAnswered(true, QString());
        _parseApiResponse(body);
    }
    // The order of the two conditions matters: the flag is taken and cleared only when the last
    // open request has ended. If one of two posts is still open, the flag stays set for the other.
    // Clearing it before the poll makes one request for fresh values lead to one extra poll.
    if (m_inFlight == 0 && std::exchange(m_pollWhenAnswered, false))
        onPollLoopTimeout();
}

// Logs changes of state and not each result, so an amplifier that is switched off gives one
// warning instead of one per poll. A first success after Unknown is recorded silently; the message
// about answering again needs a failure before it. The error signal is independent of this and
// goes out for every failure.
void KvexRestApiRepository::noteAnswered(bool answered, const QString& errorText)
{
    const Reachability now = answered ? Reachability::Answering : Reachability::NotAnswering;
    if (now == m_reachability)
        return;
    if (!answered)
        qWarning().noquote() << "REST API Error Response: " + errorText;
    else if (m_reachability == Reachability::NotAnswering)
        qInfo().noquote() << "REST API answers again:" << m_address;
    m_reachability = now;
}

void KvexRestApiRepository::_parseApiResponse(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        qWarning().noquote() << "Invalid JSON Response from KVEX API: " + QString::fromUtf8(body.left(512));
        return;
    }
    // Checks that a member exists and has the wanted kind, array or object, and logs which check
    // failed. It guards each step down, because Qt's toObject() and toArray() turn a wrong type
    // into an empty value without any notice.
    auto member = [](const QJsonObject& object, const QString& key, bool wantArray) -> bool {
        if (!object.contains(key)) {
            qWarning().noquote() << "Json object does not contain expected member: " + key;
            return false;
        }
        if (wantArray && !object.value(key).isArray()) {
            qWarning().noquote() << "Json member is not an array: " + key;
            return false;
        }
        if (!wantArray && !object.value(key).isObject()) {
            qWarning().noquote() << "Json member is not an object: " + key;
            return false;
        }
        return true;
    };
    const QJsonObject root = document.object();
    if (!member(root, QStringLiteral("payload"), false))
        return;
    const QJsonObject payload = root.value(QStringLiteral("payload")).toObject();
    if (!member(payload, QStringLiteral("action"), false))
        return;
    const QJsonObject action = payload.value(QStringLiteral("action")).toObject();
    if (!member(action, QStringLiteral("values"), true))
        return;
    const QJsonArray values = action.value(QStringLiteral("values")).toArray();
    // This has to come before first(), which requires a non-empty array.
    if (values.isEmpty()) {
        qWarning() << "Values list is empty.";
        return;
    }
    if (!values.first().isObject()) {
        qWarning() << "Values list item is not an object.";
        return;
    }
    const QJsonObject first = values.first().toObject();
    if (!first.contains(QStringLiteral("id"))) {
        qWarning() << "Value Object does not contain member: id";
        return;
    }

    // An answer with several values goes through the tolerant list parser, which skips bad
    // entries. A single value is handled here, where an unusable channel number ends the method
    // without a signal.
    if (values.size() > 1) {
        _parseCombinedOutputResponse(values);
    } else {
        const QString id = first.value(QStringLiteral("id")).toString();
        const QJsonObject data = first.value(QStringLiteral("data")).toObject();
        // Mute is tested before gain, so an id containing both words is treated as a mute.
        if (isMuteId(id)) {
            if (isOutputId(id)) {
                const int channel = _extractChannelIndexFromOutputResult(id);
                if (channel < 0)
                    return;
                const QJsonValue value = data.value(QStringLiteral("boolValue"));
                if (!value.isBool())
                    qWarning().noquote() << "Response JSON boolValue is not a bool: " + QString::fromUtf8(body);
                storeOutputMute(channel, value.toBool(false));
            }
        } else if (isGainId(id)) {
            if (isOutputId(id)) {
                const int channel = _extractChannelIndexFromOutputResult(id);
                if (channel < 0)
                    return;
                const QJsonValue value = data.value(QStringLiteral("floatValue"));
                if (!value.isDouble())
                    qWarning().noquote() << "Response JSON floatValue is NaN: " + QString::fromUtf8(body);
                storeOutputGain(channel, value.toDouble(0.0));
            }
        } else {
            qDebug().noquote() << "Unhandled response command: " + id;
        }
    }
    // Sent once per answer, after all its values are stored, with the whole model. It also goes
    // out when no id was recognized, so receivers can't take it as proof that something changed.
    emit kvexRestPostSuccess(m_model);
}

// Each entry is judged on its own: a malformed one, or one without a usable channel, is passed
// over and the rest are still stored. Ids of other parameters are ignored silently, as a read of a
// whole subtree may return many. A missing boolValue counts as not muted and a missing floatValue
// as gain 0.
void KvexRestApiRepository::_parseCombinedOutputResponse(const QJsonArray& values)
{
    for (const QJsonValue& value : values) {
        if (!value.isObject()) {
            qWarning() << "Found non-object in KVEX response value list.";
            continue;
        }
        const QJsonObject object = value.toObject();
        if (!object.contains(QStringLiteral("id"))) {
            qWarning().noquote() << "Json object does not contain expected member: id";
            continue;
        }
        if (!object.value(QStringLiteral("id")).isString()) {
            qWarning().noquote() << "Json member is not a string: id";
            continue;
        }
        const QString id = object.value(QStringLiteral("id")).toString();
        const QJsonObject data = object.value(QStringLiteral("data")).toObject();
        if (isMuteId(id) && isOutputId(id)) {
            const int channel = _extractChannelIndexFromOutputResult(id);
            if (channel >= 0)
                storeOutputMute(channel, data.value(QStringLiteral("boolValue")).toBool(false));
        } else if (isMuteId(id) && id.contains(QLatin1String("InMute"))) {
            const int channel = _extractChannelIndexFromInputResult(id);
            if (channel >= 0)
                storeInputMute(channel, data.value(QStringLiteral("boolValue")).toBool(false));
        } else if (isGainId(id) && isOutputId(id)) {
            const int channel = _extractChannelIndexFromOutputResult(id);
            if (channel >= 0)
                storeOutputGain(channel, data.value(QStringLiteral("floatValue")).toDouble(0.0));
        }
    }
}

void KvexRestApiRepository::storeOutputMute(int channel, bool muted)
{
    // Channels can arrive in any order, so the gap is filled first: channel 2 on an empty list
    // appends three unmuted entries and then sets the last.
    while (m_model.outputMutes.size() <= channel)
        m_model.outputMutes.append(false);
    m_model.outputMutes[channel] = muted;
}

void KvexRestApiRepository::storeOutputGain(int channel, double gain)
{
    // Gains and slider positions grow in step, and only the gain list is measured. The two must
    // keep the same length, or the index into the slider positions below could be out of range.
    while (m_model.outputGains.size() <= channel) {
        m_model.outputGains.append(0.0);
        m_model.outputSliderPositions.append(0);
    }
    m_model.outputGains[channel] = gain;
    m_model.outputSliderPositions[channel] = calculateSliderPositionFromGainRead(gain);
}

void KvexRestApiRepository::storeInputMute(int channel, bool muted)
{
    // Skipped channels are marked NotRead and not NotMuted, so a reader can tell an unknown input
    // from one reported as open.
    while (m_model.inputMutes.size() <= channel)
        m_model.inputMutes.append(KvexRestModel::NotRead);
    m_model.inputMutes[channel] = muted ? KvexRestModel::Muted : KvexRestModel::NotMuted;
}

// Maps a linear gain to a slider percentage on a base-2 scale, where each halving costs ten
// points: gain 1 gives 100, 0.5 gives 90 and 1/1024 gives 0. The result is not limited to that
// span, as gain 2 gives 110 and smaller gains go negative.
int KvexRestApiRepository::calculateSliderPositionFromGainRead(double gain)
{
    if (!std::isfinite(gain) || gain <= 0.0)
        return 0; // no logarithm: the slider rests at its bottom
    const double position = (std::log2(gain) + 10.0) / 10.0 * 100.0;
    // A huge gain must not overflow the conversion.
    if (position > 1.0e6)
        return 1000000;
    if (position < -1.0e6)
        return -1000000;
    // The cast cuts off the fraction towards zero: gain 0.7 works out at about 94.85 and is
    // returned as 94.
    return int(position);
}

// Output ids carry their number in the "Channel-" piece. The texts are static, so they are set up
// once and not for each value of an answer.
int KvexRestApiRepository::_extractChannelIndexFromOutputResult(const QString& id)
{
    static const ChannelTexts texts{ "Channel-", "Channel Index not found in Output result id: ",
                                     "No Channel number found in response id: ",
                                     "Channel node in resposne's value id does not contain a channel number: ",
                                     "Channel node in response's value id and a non-numeric id: " };
    return extractChannel(id, texts);
}

// Input mutes have the number in the mute piece itself, so "InMute-3" gives 3. The "Channel-"
// marker of the output variant would not match that piece.
int KvexRestApiRepository::_extractChannelIndexFromInputResult(const QString& id)
{
    static const ChannelTexts texts{ "InMute-", "Channel Index not found in Input Mute result id: ",
                                     "No Channel number found for Input response id: ",
                                     "Channel node for Input Response's value id does not contain a channel number: ",
                                     "Channel node for Input response's value id is a non-numeric id: " };
    return extractChannel(id, texts);
}
