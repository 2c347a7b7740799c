// Reading the four status replies into the record.
#include "KvexConstants.h"
#include "PKVEXProtocol.h"

#include <QDebug>

// Looks at presence only: a member holding null still passes, and the two checks below add the
// type test. Each failure logs its own warning, so the log tells a missing member from one of the
// wrong type.
bool PKVEXProtocol::isObjectContainsMember(const QJsonObject& object, const QString& key)
{
    if (object.contains(key))
        return true;
    qWarning().noquote() << "Json object does not contain expected member: " + key;
    return false;
}

bool PKVEXProtocol::isObjectContainsValidObject(const QJsonObject& object, const QString& key)
{
    if (!isObjectContainsMember(object, key))
        return false;
    if (object.value(key).isObject())
        return true;
    qWarning().noquote() << "Json member is not an object: " + key;
    return false;
}

bool PKVEXProtocol::isObjectContainsValidList(const QJsonObject& object, const QString& key)
{
    if (!isObjectContainsMember(object, key))
        return false;
    if (object.value(key).isArray())
        return true;
    qWarning().noquote() << "Json member is not an array: " + key;
    return false;
}

// Descends payload, action and values one level at a time, and a missing or mistyped level ends
// the walk with an empty array. A reply that is not a JSON object gives an empty root and stops at
// the first check. The caller gets the same empty array for a malformed reply and for an empty
// list; the logged warning is what differs.
QJsonArray PKVEXProtocol::stripAPIResponseAndGetValues(const QJsonDocument& reply)
{
    const QJsonObject root = reply.object();
    if (!isObjectContainsValidObject(root, QStringLiteral("payload")))
        return QJsonArray();
    const QJsonObject payload = root.value(QStringLiteral("payload")).toObject();
    if (!isObjectContainsValidObject(payload, QStringLiteral("action")))
        return QJsonArray();
    const QJsonObject action = payload.value(QStringLiteral("action")).toObject();
    if (!isObjectContainsValidList(action, QStringLiteral("values")))
        return QJsonArray();
    const QJsonArray values = action.value(QStringLiteral("values")).toArray();
    if (values.isEmpty())
        qWarning() << "Values list is empty.";
    return values;
}

namespace {
// The "data" object of the first value whose id is exactly the path; the first of duplicates wins.
bool findData(const QJsonArray& values, const QString& id, QJsonObject* data)
{
    for (const QJsonValue& value : values) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QJsonValue valueId = object.value(QStringLiteral("id"));
        // A missing or non-string id compares as empty text. A match without a "data" object still
        // returns true, with an empty object, and the callers then fall back to their defaults.
        if ((valueId.isString() ? valueId.toString() : QString()) == id) {
            *data = object.value(QStringLiteral("data")).toObject();
            return true;
        }
    }
    qDebug() << "ID not found!";
    return false;
}
} // namespace

// False stands for a false value, an unknown id and a missing or non-boolean boolValue alike, so
// callers cannot tell these apart.
bool PKVEXProtocol::findBoolValueById(const QJsonArray& values, const QString& id)
{
    QJsonObject data;
    if (!findData(values, id, &data))
        return false;
    return data.value(QStringLiteral("boolValue")).toBool(false);
}

// The fallback -1 is also the id that createAndGetPriorityObjectForID names "None", so a routing
// id absent from the reply ends up as "None".
int PKVEXProtocol::findIntValueById(const QJsonArray& values, const QString& id)
{
    QJsonObject data;
    if (!findData(values, id, &data))
        return -1;
    return data.value(QStringLiteral("intValue")).toInt(-1);
}

// Three of the eight flag combinations have a mode. For the rest, such as enable set alone, source
// keeps the mode and name it was constructed with.
SignalSourceObject PKVEXProtocol::createAndSetBackupStrategyForSignalSource(bool enable, bool pilotTone,
                                                                            bool customThreshold)
{
    SignalSourceObject source;
    if (!enable && !pilotTone && !customThreshold) {
        source.mode = SignalSourceObject::ModeForce;
        source.modeName = QStringLiteral("Force");
    } else if (enable && !pilotTone && customThreshold) {
        source.mode = SignalSourceObject::ModeSignalPresence;
        source.modeName = QStringLiteral("SignalPresence");
    } else if (enable && pilotTone && !customThreshold) {
        source.mode = SignalSourceObject::ModePilotTone;
        source.modeName = QStringLiteral("PilotTone");
    }
    return source;
}

// Known ids from 0 up are even and alternate between the two kinds: 4n is Analog n+1 and 4n+2 is
// Dante n+1, so 10 = 4*2+2 is Dante 3. An unlisted id keeps its number and is named "Undefined".
PriorityObject PKVEXProtocol::createAndGetPriorityObjectForID(int id)
{
    PriorityObject priority;
    priority.id = id;
    switch (id) {
    case -1: priority.name = QStringLiteral("None"); break;
    case 0: priority.name = QStringLiteral("Analog 1"); break;
    case 2: priority.name = QStringLiteral("Dante 1"); break;
    case 4: priority.name = QStringLiteral("Analog 2"); break;
    case 6: priority.name = QStringLiteral("Dante 2"); break;
    case 8: priority.name = QStringLiteral("Analog 3"); break;
    case 10: priority.name = QStringLiteral("Dante 3"); break;
    case 12: priority.name = QStringLiteral("Analog 4"); break;
    case 14: priority.name = QStringLiteral("Dante 4"); break;
    default: priority.name = QStringLiteral("Undefined"); break;
    }
    return priority;
}

// The replies build on one another: the strategy reply creates the four sources, the priorities
// and matrix replies need them, and the pilot tone reply needs the four outputs that the matrix
// reply appends. The guards ask for exactly four entries, so both lists have to be empty before a
// new round starts.
bool PKVEXProtocol::parseApiResponse(const QJsonDocument& reply, const QString& requestId)
{
    const QJsonArray values = stripAPIResponseAndGetValues(reply);
    if (values.isEmpty())
        return false;

    if (requestId == KvexConstants::BackupStrategyModeId) {
        for (int source = 0; source < 4; ++source) {
            SignalSourceObject object = createAndSetBackupStrategyForSignalSource(
                findBoolValueById(values, KvexConstants::BackupStrategyEnable[source]),
                findBoolValueById(values, KvexConstants::BackupStrategyPilotTone[source]),
                findBoolValueById(values, KvexConstants::BackupStrategyCustomThreshold[source]));
            object.index = source;
            m_model.sources.append(object);
        }
    } else if (requestId == KvexConstants::InputPrioritiesId) {
        if (m_model.sources.size() == 4) {
            for (int source = 0; source < 4; ++source) {
                for (int slot = 0; slot < 4; ++slot) {
                    // Appending in slot order makes the list position equal the slot number, which
                    // the telemetry merge relies on when it uses selected_backup as an index.
                    m_model.sources[source].priorities.append(createAndGetPriorityObjectForID(
                        findIntValueById(values, KvexConstants::RoutingSource[source][slot])));
                }
            }
        }
    } else if (requestId == KvexConstants::MatrixSelectionId) {
        if (m_model.sources.size() == 4) {
            for (int channel = 0; channel < 4; ++channel) {
                OutputObject output;
                for (int source = 0; source < 4; ++source) {
                    // The reply carries mutes and the record carries routes, so the flag is
                    // inverted: mutes of true, false, true, true for sources 0 to 3 leave
                    // routedSources holding just 1.
                    if (!findBoolValueById(values, KvexConstants::MatrixMute[source][channel]))
                        output.routedSources.append(source);
                }
                m_model.outputs.append(output);
            }
        }
    } else if (requestId == KvexConstants::PilotToneFaultsId) {
        if (m_model.outputs.size() == 4) {
            for (int channel = 0; channel < 4; ++channel) {
                OutputObject& output = m_model.outputs[channel];
                output.pilotToneGeneratorEnabled =
                    findBoolValueById(values, KvexConstants::PilotToneGeneratorEnable[channel]);
                output.pilotToneEnabled = findBoolValueById(values, KvexConstants::PilotToneEnable[channel]);
                output.loadMonitorEnabled = findBoolValueById(values, KvexConstants::LoadMonitorEnable[channel]);
                output.nominalImpedanceEnabled =
                    findBoolValueById(values, KvexConstants::NominalImpedanceEnable[channel]);
            }
        }
    }
    // True says that the reply held values, not that the record changed: a branch whose guard
    // failed and an unknown requestId end here as well.
    return true;
}
