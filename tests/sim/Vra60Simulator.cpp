/*
 * Answers a text protocol over UDP for tests. Each datagram is recorded, announced by a signal and
 * split at CR into queries; each query adds one line to a single reply datagram, built from the
 * current value fields. Scripted replies come first and bypass the fields and the fault rules;
 * otherwise the rules added with setFault() change single lines or the whole reply. Once the
 * lifetime has run out nothing is recorded or answered until setLifetime() is called.
 */
#include "Vra60Simulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {
constexpr char Cr = 0x0D;
constexpr int DefaultLifetimeMs = 60000;
} // namespace

Vra60Simulator::Vra60Simulator(QObject* parent) : QObject(parent)
{
    m_lifetime.setSingleShot(true);
    connect(&m_lifetime, &QTimer::timeout, this, [this] { m_expired = true; });
    m_lifetime.start(DefaultLifetimeMs);
}

Vra60Simulator::~Vra60Simulator() = default;

bool Vra60Simulator::listen(const QHostAddress& address, quint16 port)
{
    // Calling again replaces the socket, so the earlier port is released before the new bind.
    delete m_socket;
    m_address = address;
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &Vra60Simulator::onReadyRead);
    return m_socket->bind(address, port);
}

quint16 Vra60Simulator::port() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void Vra60Simulator::setLifetime(int ms)
{
    // Revives a simulator that has already expired; 0 or less leaves it running without a limit.
    m_expired = false;
    if (ms > 0)
        m_lifetime.start(ms);
    else
        m_lifetime.stop();
}

void Vra60Simulator::setFault(Fault fault, const QString& keyword, int count)
{
    m_faults.append({fault, keyword, count});
}

QStringList Vra60Simulator::queries() const
{
    QStringList result;
    for (const QByteArray& datagram : datagrams) {
        for (const QByteArray& part : datagram.split(Cr)) {
            if (!part.isEmpty())
                result.append(QString::fromUtf8(part));
        }
    }
    return result;
}

void Vra60Simulator::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Expired, it still reads each datagram and discards it, which empties the socket's queue.
        if (m_expired)
            continue;
        // Past the cap, datagrams are no longer recorded but are still announced and answered.
        if (datagrams.size() < MaxRecorded)
            datagrams.append(datagram.data());
        emit datagramReceived(datagram.data());

        // One scripted reply is used per datagram, however many queries it holds, and no fault
        // count goes down.
        if (!scriptedReplies.isEmpty()) {
            m_socket->writeDatagram(scriptedReplies.takeFirst(), datagram.senderAddress(),
                                    quint16(datagram.senderPort()));
            continue;
        }

        QByteArray reply;
        bool silent = false;
        bool busy = false;
        bool otherSender = false;
        QList<FaultRule*> used;
        for (const QByteArray& part : datagram.data().split(Cr)) {
            if (part.isEmpty())
                continue;
            const QString query = QString::fromUtf8(part);
            const QString keyword = query.section(QLatin1Char(' '), 0, 0);
            QString line = answer(query);
            // The first rule with uses left that matches the keyword wins, and an empty keyword
            // matches every query. A later rule for the same keyword takes effect only when the
            // earlier one is used up.
            for (FaultRule& rule : m_faults) {
                if (rule.remaining <= 0 || !(rule.keyword.isEmpty() || rule.keyword == keyword))
                    continue;
                if (!used.contains(&rule))
                    used.append(&rule);
                switch (rule.fault) {
                case Fault::Silent: silent = true; break;
                case Fault::NackBusy: busy = true; break;
                case Fault::Nack: line = QStringLiteral("NACK ") + query; break;
                case Fault::Garbage: line = QStringLiteral("#?%garbage"); break;
                case Fault::OtherSender: otherSender = true; break;
                // Does nothing to the line but still uses up a count and hides later rules: None
                // with count 2 lets two matching datagrams through before the next rule applies.
                case Fault::None: break;
                }
                break;
            }
            if (ackMarker && !line.startsWith(QLatin1String("NACK")) && !line.startsWith(QLatin1Char('#')))
                line = QStringLiteral("ACK ") + line;
            reply += line.toUtf8() + Cr;
        }
        // A counted fault is used up once per datagram it touched.
        for (FaultRule* rule : used)
            --rule->remaining;
        // Checked after the counts go down, so an unanswered datagram uses up its rule too. One
        // silenced query suppresses the answers to all others in the datagram.
        if (silent)
            continue;
        if (busy)
            reply = QByteArray("NACK BUSY") + Cr;

        if (otherSender) {
            if (!m_otherSocket) {
                m_otherSocket = new QUdpSocket(this);
                // Another loopback address makes the reply's source differ from the address that
                // was asked.
                m_otherSocket->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
            }
            m_otherSocket->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            continue;
        }
        m_socket->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

QString Vra60Simulator::answer(const QString& query) const
{
    const QStringList words = query.split(QLatin1Char(' '));
    const QString keyword = words.value(0);
    const int module = words.value(1).toInt();
    // Modules 1 to 3 become indexes 0 to 2. A missing or unreadable number converts to 0 and gives
    // the first module; 9 gives the last.
    const int index = qBound(0, module - 1, 2);
    auto with = [&query](const QString& value) { return query + QLatin1Char(' ') + value; };

    if (keyword == QLatin1String("ARRAY"))
        return moduleCount.isEmpty() ? query : with(moduleCount);
    if (keyword == QLatin1String("STATUS"))
        return with(words.value(2) == QLatin1String("1") ? faultCode.value(index) : warningCode.value(index));
    if (keyword == QLatin1String("DRIVERFAULTS"))
        return with(driverFaults.value(index));
    if (keyword == QLatin1String("VERSION"))
        return QStringLiteral("FW ") + with(firmware);
    // The third word picks the sensor, held to 1..4: "TEMPERATURE 2 3" reads index 2 of the list
    // at index 1.
    if (keyword == QLatin1String("TEMPERATURE"))
        return with(temperatures.value(index).value(qBound(0, words.value(2).toInt() - 1, 3)));
    if (keyword == QLatin1String("QINMODE") || keyword == QLatin1String("GINPUT"))
        return with(inputMode);
    if (keyword == QLatin1String("GBKSTG"))
        return with(backupStrategy);
    if (keyword == QLatin1String("AUDIOLEVEL"))
        return with(audioLevel);
    if (keyword == QLatin1String("GETSBST"))
        return with(standby);
    if (keyword == QLatin1String("GETSBTIME"))
        return with(standbyTime);
    if (keyword == QLatin1String("GCP"))
        return with(preset);
    if (keyword == QLatin1String("GDESC"))
        return with(presetDescription);
    if (keyword == QLatin1String("GDATA")) {
        // Preset data is looked up by the word as sent, before any renumbering, and replaces the
        // generated text.
        const QString asked = words.value(1);
        if (presetData.contains(asked))
            return with(presetData.value(asked));
        // A two-module array is asked for modules 1 and 3; its second module answers as number 2.
        const int count = moduleCount.toInt();
        // With a count of 2, "GDATA 3" is answered "GDATA 3 LEN42:MDN2:MDC2:CRC0": the echo keeps
        // the 3, only MDN changes.
        const int number = (count == 2 && module == 3) ? 2 : module;
        return with(QStringLiteral("LEN42:MDN%1:MDC%2:CRC0").arg(number).arg(count));
    }
    if (keyword == QLatin1String("REBOOT"))
        return query;
    return QStringLiteral("NACK ") + query;
}
