/*
 * A test device that speaks a CR-terminated text protocol over loopback TCP, answers from one
 * table of values and pushes changes to subscribers. onReadyRead collects bytes per client and
 * cuts out commands, handleCommand picks a refusal, a scripted reply or the built-in answer, and
 * reply sends it through the current fault and delay. Commands and setValue both change the table
 * through changeValue, so subscribers on every connection are told. Sending can end a connection
 * and remove its client entry at once, so loops work on copies and look the client up again.
 */
#include "ProcessorSimulator.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr char Cr = 0x0D;
constexpr int DefaultLifetimeMs = 60000;
// Bounds: a client that never sends CR, or a test that runs long, cannot grow these without end.
constexpr int MaxInputBytes = 1024 * 1024;
constexpr int MaxRecordedCommands = 100000;
constexpr int MaxRecordedBytes = 4 * 1024 * 1024;

// The text of a module command after its two-letter word and one optional blank.
QString moduleHead(const QString& command)
{
    // Both SA "Vol">1=5 and SA"Vol">1=5 give "Vol">1=5. A second blank would stay, and the callers
    // then refuse the text because it does not start with a quote.
    QString rest = command.mid(2);
    if (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    return rest;
}

bool isLowerHex(const QString& text)
{
    // Upper case is refused: "1f" passes, "1F" does not. Empty text fails too, so a preset command
    // without a number gets a NAK.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// The text between the quotes of SUB "..." / UNS "...", or empty.
QString quotedQuery(const QString& command)
{
    // Six characters is the least that holds two separate quotes; in a lone SUB " the same quote
    // would count as both. SUB "GS" has 8 characters, so 2 are taken from index 5: GS.
    if (command.size() < 6 || command.at(4) != QLatin1Char('"') || !command.endsWith(QLatin1Char('"')))
        return QString();
    return command.mid(5, command.size() - 6);
}

// The value-table key a query reads, or empty when it is no query.
QString keyOf(const QString& query)
{
    // The key is the address without the command word and blank, which is the key SA and MA write.
    // Text with an equals sign is no query.
    if (query.startsWith(QLatin1String("GA"))) {
        const QString head = moduleHead(query);
        return head.startsWith(QLatin1Char('"')) && !head.contains(QLatin1Char('=')) ? head : QString();
    }
    if (query == QLatin1String("GS") || query == QLatin1String("GS "))
        return QStringLiteral("S");
    // Here the whole query text is the key, so the commands that set these values must build
    // exactly the same text, such as "GG 3".
    if (query.startsWith(QLatin1String("GG ")) || query.startsWith(QLatin1String("GN "))
        || query.startsWith(QLatin1String("GL ")) || query.startsWith(QLatin1String("GRC ")))
        return query;
    return QString();
}


// --- room combining: what "SRC" does to the combinations that "GRC" answers --------------------------------

using RoomLists = QList<QList<int>>;

// "[1,2][3,4]" as lists; nullopt when it is not that form.
std::optional<RoomLists> parseRoomLists(const QString& text)
{
    // Empty text gives an empty list, not nullopt, so "SRC 1," clears group 1. "[]" is refused,
    // because its single empty entry is no number.
    RoomLists lists;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (!rest.startsWith(QLatin1Char('[')) || close < 0)
            return std::nullopt;
        QList<int> rooms;
        // For "[1,2][3,4]" the bracket closes at index 4, so "1,2" is split and "[3,4]" is left
        // for the next pass.
        const QStringList entries = rest.mid(1, close - 1).split(QLatin1Char(','));
        for (const QString& entry : entries) {
            bool ok = false;
            const int room = entry.toInt(&ok);
            if (!ok || room < 1)
                return std::nullopt;
            rooms.append(room);
        }
        lists.append(rooms);
        rest = rest.mid(close + 1);
    }
    return lists;
}

// Joined combinations only (two rooms or more), each in ascending order, in a fixed order: the text is the
// same whenever the combinations are.
QString roomListsText(RoomLists lists)
{
    QStringList parts;
    for (QList<int>& rooms : lists) {
        // std::unique drops only neighbouring duplicates, so the sort must come first.
        // "[3,1,3][5]" ends as "[1,3]": the repeated 3 goes, and the lone 5 is no combination.
        std::sort(rooms.begin(), rooms.end());
        rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
        if (rooms.size() < 2)
            continue;
        QStringList numbers;
        for (int room : std::as_const(rooms))
            numbers.append(QString::number(room));
        parts.append(QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    // Sorted as text, not by number: "[10,11]" comes before "[2,3]". The order only has to be
    // repeatable.
    std::sort(parts.begin(), parts.end());
    return parts.join(QString());
}

// The group ("GRC {g}" key) and its combinations after a room command; nullopt for a command it refuses.
// "SRC g,a,b,J" joins b to a's combination, "SRC g,a,b,S" takes b out of it, "SRC g,[..][..]" states them all.
std::optional<QPair<QString, QString>> roomsAfter(const QString& command, const QMap<QString, QString>& values)
{
    const QString body = command.mid(4);
    const qsizetype comma = body.indexOf(QLatin1Char(','));
    bool ok = false;
    // Without a comma, left(-1) returns the whole body, so a number may still parse; the comma
    // test below is what refuses it.
    const int group = body.left(comma).toInt(&ok);
    if (comma < 1 || !ok || group < 1)
        return std::nullopt;
    const QString key = QStringLiteral("GRC %1").arg(group);
    const QString args = body.mid(comma + 1);
    if (args.isEmpty() || args.startsWith(QLatin1Char('['))) {
        const std::optional<RoomLists> lists = parseRoomLists(args);
        if (!lists)
            return std::nullopt;
        return qMakePair(key, roomListsText(*lists));
    }
    const QStringList words = args.split(QLatin1Char(','));
    // A missing word reads as empty and becomes 0, so short commands fail the range test instead
    // of reading past the list.
    const int a = words.value(0).toInt();
    const int b = words.value(1).toInt();
    const QString action = words.value(2);
    if (words.size() != 3 || a < 1 || b < 1 || a == b || (action != QLatin1String("J") && action != QLatin1String("S")))
        return std::nullopt;
    // setValue can store any text under this key; text that does not parse counts as no
    // combinations.
    RoomLists lists = parseRoomLists(values.value(key)).value_or(RoomLists());
    // Joining takes b out of every combination first, so it ends up in one only. With
    // "[1,2][3,4]", "SRC 1,1,3,J" leaves [1,2] and [4], then adds 3 to the first; the lone 4 is
    // dropped, giving "[1,2,3]". Separating touches only a combination that holds both rooms.
    for (QList<int>& rooms : lists) {
        if (action == QLatin1String("J") || rooms.contains(a))
            rooms.removeAll(b);
    }
    if (action == QLatin1String("J")) {
        bool placed = false;
        for (QList<int>& rooms : lists) {
            if (rooms.contains(a)) {
                rooms.append(b);
                placed = true;
            }
        }
        if (!placed)
            lists.append({a, b});
    }
    return qMakePair(key, roomListsText(lists));
}
} // namespace

ProcessorSimulator::ProcessorSimulator(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ProcessorSimulator::onNewConnection);
    m_lifetime.setSingleShot(true);
    connect(&m_lifetime, &QTimer::timeout, this, &ProcessorSimulator::stopAll);
    // The lifetime runs from construction, and listen does not restart it; a longer test must call
    // setLifetime.
    m_lifetime.start(DefaultLifetimeMs);
}

ProcessorSimulator::~ProcessorSimulator()
{
    // The table is emptied and the signals are cut before abort, which emits disconnected at once.
    // Otherwise the handler would emit clientDisconnected from a half-destroyed object.
    const QList<QTcpSocket*> sockets = m_clients.keys();
    m_clients.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
    m_server->close();
}

// --- listening ----------------------------------------------------------------

bool ProcessorSimulator::listen(quint16 port)
{
    if (m_server->isListening())
        m_server->close();
    // Loopback only: nothing outside this machine can reach a test device.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    // With port 0 this is the port the system chose. It is kept after closing so that resume can
    // listen on the same one.
    m_port = m_server->serverPort();
    return true;
}

bool ProcessorSimulator::isListening() const
{
    return m_server->isListening();
}

void ProcessorSimulator::refuse()
{
    // The listener closes first, so a client that reconnects as soon as it is dropped is turned
    // away.
    m_server->close();
    dropClients(false);
}

bool ProcessorSimulator::resume()
{
    return m_port != 0 && listen(m_port);
}

void ProcessorSimulator::dropClients(bool abort)
{
    // A copy of the keys, because abort emits disconnected at once and that handler removes the
    // entry from m_clients.
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets) {
        if (abort)
            socket->abort();
        else
            socket->disconnectFromHost();
    }
}

int ProcessorSimulator::clientCount() const
{
    return int(m_clients.size());
}

void ProcessorSimulator::setLifetime(int ms)
{
    if (ms > 0)
        m_lifetime.start(ms);
    else
        m_lifetime.stop();
}

void ProcessorSimulator::stopAll()
{
    m_server->close();
    dropClients(true);
}

void ProcessorSimulator::clearReceived()
{
    m_received.clear();
    m_receivedBytes.clear();
}

void ProcessorSimulator::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        m_clients.insert(socket, Client());
        ++m_connectionCount;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_clients.remove(socket) > 0)
                emit clientDisconnected();
            // Deleted later, not here, because this runs inside a signal of the socket itself.
            socket->deleteLater();
        });
        emit clientConnected();
    }
}

void ProcessorSimulator::onReadyRead(QTcpSocket* socket)
{
    const QByteArray data = socket->readAll();
    // A chunk is recorded whole or not at all; the limit affects only the record, not the handling
    // of commands.
    if (m_receivedBytes.size() + data.size() <= MaxRecordedBytes)
        m_receivedBytes.append(data);

    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    it->input.append(data);
    if (it->input.size() > MaxInputBytes)
        it->input.clear(); // a line that long is no command

    // Each pass removes one command, so this ends with the buffered data.
    while (true) {
        it = m_clients.find(socket);
        if (it == m_clients.end())
            return; // an answer's fault closed the connection
        // An unfinished command stays in the buffer until a later read brings its CR.
        const qsizetype end = it->input.indexOf(Cr);
        if (end < 0)
            return;
        const QByteArray command = it->input.left(end);
        // Removed before it is handled, since the iterator may be invalid once the signal and the
        // answer have run.
        it->input.remove(0, end + 1);
        if (m_received.size() < MaxRecordedCommands)
            m_received.append(command + Cr);
        // Emitted before the answer, so a directly connected slot can still change the fault or a
        // value for this very command. The signal leaves out the CR that m_received keeps.
        emit commandReceived(command);
        handleCommand(socket, command);
    }
}

void ProcessorSimulator::handleCommand(QTcpSocket* socket, const QByteArray& command)
{
    // This comes before the scripted responder, so neither a script nor the value table is
    // touched. A responder that returns nullopt passes the command on to the built-in answer; an
    // empty array means no reply at all.
    if (m_fault == Fault::NakAll) {
        reply(socket, nakBytes());
        return;
    }
    if (m_responder) {
        if (const std::optional<QByteArray> scripted = m_responder(command)) {
            reply(socket, *scripted);
            return;
        }
    }
    reply(socket, answer(socket, command));
}

QByteArray ProcessorSimulator::answer(QTcpSocket* socket, const QByteArray& command)
{
    const QString text = QString::fromUtf8(command);

    if (text == QLatin1String("SUB")) {
        switch (m_probeAnswer) {
        case ProbeAnswer::Yes:
            return "SUB,yes\r";
        case ProbeAnswer::No:
            return "SUB,no\r";
        case ProbeAnswer::Nak:
            return nakBytes();
        case ProbeAnswer::Silent:
            return QByteArray();
        }
    }
    if (text.startsWith(QLatin1String("SUB \""))) {
        const QString query = quotedQuery(text);
        bool known = false;
        // Looked up before subscribing, so an unknown query leaves no subscription behind. With
        // preset 1f, SUB "GS" is confirmed and followed by "S 1f".
        const QByteArray current = queryAnswer(query.toUtf8(), &known);
        if (m_probeAnswer != ProbeAnswer::Yes || !known)
            return nakBytes();
        m_clients[socket].subscriptions.insert(query);
        return command + ",yes\r" + current; // confirmed, then the value as it stands
    }
    if (text.startsWith(QLatin1String("UNS \""))) {
        m_clients[socket].subscriptions.remove(quotedQuery(text));
        return command + ",yes\r";
    }

    if (text.startsWith(QLatin1String("SA")) || text.startsWith(QLatin1String("MA"))) {
        const QString head = moduleHead(text);
        const qsizetype eq = head.indexOf(QLatin1Char('='));
        // MA may come without a value, as a plain action; SA must have one.
        if (!head.startsWith(QLatin1Char('"')) || (eq < 0 && text.startsWith(QLatin1String("SA"))))
            return nakBytes();
        // Only the first equals sign splits, so the value may contain more. Subscribers are sent
        // the change before the sender gets its ACK.
        if (eq >= 0)
            changeValue(head.left(eq), head.mid(eq + 1));
        const QString address = eq >= 0 ? head.left(eq) : head;
        // With a script for "Phone">7, that action writes the scripted state to "Phone">0>1: the
        // part after the last > is replaced.
        if (m_callScript.contains(address)) // a telephone action moves the call on
            changeValue(address.left(address.lastIndexOf(QLatin1Char('>'))) + QStringLiteral(">0>1"),
                        m_callScript.value(address));
        return ackBytes();
    }
    if (text.startsWith(QLatin1String("SS "))) {
        const QString preset = text.mid(3).trimmed();
        if (!isLowerHex(preset))
            return nakBytes();
        changeValue(QStringLiteral("S"), preset);
        return ackBytes();
    }
    if (text.startsWith(QLatin1String("SG ")) || text.startsWith(QLatin1String("SN "))) {
        const QString body = text.mid(3);
        const qsizetype comma = body.indexOf(QLatin1Char(','));
        if (comma <= 0)
            return nakBytes();
        // "SG 3,-10" stores "-10" under "GG 3", the key that the query "GG 3" reads.
        const QString word = text.startsWith(QLatin1String("SG")) ? QStringLiteral("GG ") : QStringLiteral("GN ");
        changeValue(word + body.left(comma), body.mid(comma + 1));
        return ackBytes();
    }
    if (text.startsWith(QLatin1String("SRC "))) {
        const auto rooms = roomsAfter(text, m_values);
        if (!rooms)
            return nakBytes();
        changeValue(rooms->first, rooms->second);
        return ackBytes();
    }

    bool known = false;
    const QByteArray answer = queryAnswer(command, &known);
    return known ? answer : nakBytes();
}

QByteArray ProcessorSimulator::queryAnswer(const QByteArray& query, bool* known) const
{
    const QString text = QString::fromUtf8(query);
    const QString key = keyOf(text);
    // A query is known by its form, not by a stored value, so a value never set can be read and
    // subscribed to; it then gets the default below.
    if (known)
        *known = !key.isEmpty();
    if (key.isEmpty())
        return QByteArray();

    QByteArray body;
    if (text.startsWith(QLatin1String("GA")))
        body = query + '=' + m_values.value(key, QStringLiteral("0")).toUtf8(); // the query echoed as it came
    else if (key == QLatin1String("S"))
        body = "S " + m_values.value(key, QStringLiteral("0")).toUtf8();
    else if (text.startsWith(QLatin1String("GL ")))
        body = query + ' ' + m_values.value(key, QStringLiteral("[0,0,0,0]")).toUtf8();
    else
        body = query + ',' + m_values.value(key).toUtf8(); // GG, GN, GRC
    return (m_ackPrefix ? QByteArray(1, Ack) : QByteArray()) + body + Cr;
}

QByteArray ProcessorSimulator::ackBytes() const
{
    return QByteArray(1, Ack) + m_ackTerminator;
}

QByteArray ProcessorSimulator::nakBytes() const
{
    return QByteArray(1, Nak) + m_ackTerminator;
}

// --- values -------------------------------------------------------------------

void ProcessorSimulator::setValue(const QString& key, const QString& value)
{
    changeValue(key, value);
}

QString ProcessorSimulator::value(const QString& key) const
{
    return m_values.value(key);
}

QStringList ProcessorSimulator::subscriptions() const
{
    QStringList all;
    for (const Client& client : m_clients)
        all += QStringList(client.subscriptions.begin(), client.subscriptions.end());
    // Set order is not fixed, so sorting makes the result comparable. A query held by two clients
    // appears twice.
    all.sort();
    return all;
}

void ProcessorSimulator::changeValue(const QString& key, const QString& value)
{
    // Stored before the push, which reads the table again. An unchanged value is pushed too.
    m_values.insert(key, value);
    push(key);
}

void ProcessorSimulator::push(const QString& key)
{
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets) {
        const auto it = m_clients.constFind(socket);
        if (it == m_clients.constEnd())
            continue;
        // A copy, because a reply may drop this client, and its set with it, in the middle of the
        // loop.
        const QSet<QString> subscriptions = it->subscriptions;
        for (const QString& query : subscriptions) {
            // Compared by key, so GA"Vol">1 and GA "Vol">1 both match, and each is answered in its
            // own spelling.
            if (keyOf(query) == key)
                reply(socket, queryAnswer(query.toUtf8()));
        }
    }
}

// --- writing ------------------------------------------------------------------

void ProcessorSimulator::send(const QByteArray& bytes)
{
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets)
        reply(socket, bytes);
}

void ProcessorSimulator::setCallScript(const QString& label, int action, const QString& state)
{
    // Builds the address as moduleHead leaves it, such as "Phone">7; any other form would not be
    // found when the action arrives.
    m_callScript.insert(QLatin1Char('"') + label + QStringLiteral("\">") + QString::number(action), state);
}

void ProcessorSimulator::reply(QTcpSocket* socket, const QByteArray& bytes)
{
    if (bytes.isEmpty() || m_fault == Fault::Silent)
        return;
    const QByteArray out = m_fault == Fault::Garbage ? m_garbage : bytes;
    const QPointer<QTcpSocket> guard(socket);
    // Taken now, so a delayed reply keeps the fault that held when it was made, even if the test
    // changes it meanwhile.
    const Fault fault = m_fault;
    auto deliver = [this, guard, out, fault] {
        // A 5-byte reply splits into 2 and 3. A single byte goes out whole in the first part, and
        // write skips the empty rest.
        const qsizetype half = qMax<qsizetype>(1, out.size() / 2);
        switch (fault) {
        case Fault::SplitReply:
            write(guard, out.left(half));
            QTimer::singleShot(m_splitDelay, this, [this, guard, rest = out.mid(half)] { write(guard, rest); });
            break;
        case Fault::DisconnectMidReply:
        case Fault::AbortMidReply:
            write(guard, out.left(half));
            if (guard) {
                guard->flush();
                if (fault == Fault::AbortMidReply)
                    guard->abort();
                else
                    guard->disconnectFromHost();
            }
            break;
        default:
            write(guard, out);
            break;
        }
    };
    // Without a delay the reply is delivered inside this call, so a disconnect fault can remove
    // the client before the caller continues.
    if (m_replyDelay > 0)
        QTimer::singleShot(m_replyDelay, this, deliver);
    else
        deliver();
}

void ProcessorSimulator::write(QPointer<QTcpSocket> socket, const QByteArray& bytes)
{
    // The socket may have closed or been deleted during a delay; the bytes are then dropped. The
    // flush sends the first half of a split reply without waiting for the event loop.
    if (socket && socket->state() == QAbstractSocket::ConnectedState && !bytes.isEmpty()) {
        socket->write(bytes);
        socket->flush();
    }
}
