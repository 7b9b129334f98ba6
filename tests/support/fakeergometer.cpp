/*
 * Simulates the ergometer's side of a framed TCP link for tests. A server on the local host takes
 * connections, cuts incoming bytes into checked frames and records each one. It answers a frame
 * from a table keyed by message and set id or, failing that, from the registered modules in order.
 * Every answer, from the table or from a module's call to reply, passes through the fault knobs
 * (silence, delay, corrupted length or check byte, flooding, joined or split writes) before it
 * reaches the socket of the client whose frame is being handled. Per-client input buffers and
 * split-write backlogs live in hashes that both dropConnection and the disconnected handler clear,
 * so onClientData checks after each frame whether its client is still known.
 */
#include "tests/support/fakeergometer.h"

#include <QHostAddress>
#include <QTimer>

namespace {
// Packs the two ids into one table key with the message id in the high byte: (0x21, 3) gives
// 0x2103.
uint16_t answerKey(uint8_t msgId, uint8_t setId)
{
    return uint16_t(msgId << 8 | setId);
}

// XOR of the first count bytes. A frame's check byte is this value taken over every byte before
// it, marker included.
uint8_t xorOf(const QByteArray &bytes, int count)
{
    uint8_t check = 0;
    for (int i = 0; i < count; ++i)
        check ^= uint8_t(bytes.at(i));
    return check;
}
} // namespace

FakeErgometer::FakeErgometer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &FakeErgometer::onNewConnection);
}

FakeErgometer::~FakeErgometer()
{
    stop();
}

// The port is read back from the server, so port() reports the real one when 0 let the system
// choose. The clock restarts here and is the zero of every received frame's atMs.
bool FakeErgometer::start(quint16 port)
{
    if (!server.listen(QHostAddress::LocalHost, port))
        return false;
    listenPort = server.serverPort();
    clock.start();
    return true;
}

void FakeErgometer::stop()
{
    server.close();
    dropConnection();
}

// Counts only sockets that are still alive and in the connected state, so a client that is closing
// but not yet removed is left out.
int FakeErgometer::connectionCount() const
{
    int count = 0;
    for (const auto &client : clients)
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    return count;
}

void FakeErgometer::setAnswer(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    setAnswer(msgId, setId, msgId, setId, payload);
}

void FakeErgometer::setAnswer(uint8_t msgId, uint8_t setId, uint8_t answerMsgId,
                              uint8_t answerSetId, const QByteArray &payload)
{
    answers.insert(answerKey(msgId, setId), {answerMsgId, answerSetId, payload});
}

void FakeErgometer::clearAnswer(uint8_t msgId, uint8_t setId)
{
    answers.remove(answerKey(msgId, setId));
}

void FakeErgometer::clearAnswers()
{
    answers.clear();
}

// Duplicates are ignored, so a module is asked at most once per frame. The order of addition is
// the order in which modules are asked.
void FakeErgometer::addModule(FakeDeviceModule *module)
{
    if (!modules.contains(module))
        modules.append(module);
}

void FakeErgometer::removeModule(FakeDeviceModule *module)
{
    modules.removeAll(module);
}

void FakeErgometer::dropConnection()
{
    // Copies and empties the list first, then detaches this object's handlers from each socket
    // before aborting it. abort can emit disconnected at once, so without the detach the
    // disconnected lambda would run for these sockets and clientDisconnected would be emitted.
    const auto current = clients;
    clients.clear();
    for (const auto &client : current) {
        if (!client)
            continue;
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    // Clearing the hashes also invalidates any reference a caller holds into inputBuffers, and a
    // half-joined answer is discarded.
    inputBuffers.clear();
    pieceBacklogs.clear();
    heldFrame.clear();
}

void FakeErgometer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *client = server.nextPendingConnection()) {
        // Refused connections are accepted and then aborted, so the client sees the link open and
        // close again.
        if (refuseConnections) {
            client->abort();
            client->deleteLater();
            continue;
        }
        // Disables Nagle's algorithm, so each write leaves as written and the split and join knobs
        // decide how bytes are grouped on the wire.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        clients.append(client);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientData(client); });
        // Drops all per-client state. deleteLater is used because the socket is still emitting
        // this signal.
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            clients.removeAll(client);
            inputBuffers.remove(client);
            pieceBacklogs.remove(client);
            client->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void FakeErgometer::onClientData(QTcpSocket *client)
{
    // Creates the buffer on first data. Bytes left over from earlier reads stay in front of the
    // new ones.
    QByteArray &buffer = inputBuffers[client];
    buffer.append(client->readAll());
    for (;;) {
        // Frames begin with the two-byte marker 0xA4 0xB0. Anything before the marker is
        // discarded.
        const int start = buffer.indexOf("\xA4\xB0");
        if (start < 0) {
            // With no marker, a trailing 0xA4 is kept, because it may be the first half of a
            // marker split across two reads. Everything else is dropped.
            buffer = buffer.right(1) == "\xA4" ? QByteArray("\xA4") : QByteArray();
            return;
        }
        buffer.remove(0, start);
        if (buffer.size() < 4)
            return;
        // Big-endian length counting message id, set id, payload and check byte. A 2-byte payload
        // gives length 5, and with marker and length field a frame of 9 bytes.
        const int length = (uint8_t(buffer.at(2)) << 8) | uint8_t(buffer.at(3));
        // Too short to hold both ids and a check byte. Skipping only the marker lets the search
        // resync on the bytes that follow.
        if (length < 3) {
            buffer.remove(0, 2);
            continue;
        }
        const int frameSize = length + 4;
        if (buffer.size() < frameSize)
            return;
        const QByteArray frame = buffer.left(frameSize);
        buffer.remove(0, frameSize);
        // A frame with a wrong check byte gets no answer. It has already been removed from the
        // buffer.
        if (xorOf(frame, frameSize - 1) != uint8_t(frame.at(frameSize - 1)))
            continue;
        handleFrame(client, uint8_t(frame.at(4)), uint8_t(frame.at(5)), frame.mid(6, length - 3));
        // dropConnection may have run inside handleFrame and erased the buffer this loop holds a
        // reference to, so the loop must stop before touching it.
        if (!inputBuffers.contains(client))
            return; // a module dropped the connection
    }
}

void FakeErgometer::handleFrame(QTcpSocket *client, uint8_t msgId, uint8_t setId,
                                const QByteArray &payload)
{
    if (!dropsLinkOn(client, msgId, setId, payload))
        answerFrame(client, msgId, setId, payload);
}

// Fires once per arming. In AfterCarriedOut mode the table or a module still handles the frame, so
// its state changes take effect, while answersWithheld makes reply write nothing. Then every
// connection ends. Returning true keeps handleFrame from answering a second time.
bool FakeErgometer::dropsLinkOn(QTcpSocket *client, uint8_t msgId, uint8_t setId,
                                const QByteArray &payload)
{
    if (!dropArmed || msgId != dropMsgId)
        return false;
    dropArmed = false;
    if (dropWhen == LinkLoss::AfterCarriedOut) {
        answersWithheld = true;
        answerFrame(client, msgId, setId, payload);
        answersWithheld = false;
    }
    dropConnection();
    return true;
}

void FakeErgometer::answerFrame(QTcpSocket *client, uint8_t msgId, uint8_t setId,
                                const QByteArray &payload)
{
    // Every frame that reaches here is recorded, including one handled just before a link loss.
    receivedFrames.append({msgId, setId, payload, clock.elapsed()});
    emit frameReceived(msgId, setId, payload);
    // reply and writeAnswer write to this socket, so a module's reply goes to the client that sent
    // the frame.
    currentClient = client;

    // The table takes precedence over modules. A frame that matches no entry and no willing module
    // gets no answer.
    const auto answer = answers.constFind(answerKey(msgId, setId));
    if (answer != answers.constEnd()) {
        reply(answer->msgId, answer->setId, answer->payload);
        return;
    }
    for (FakeDeviceModule *module : std::as_const(modules))
        if (module->handleFrame(*this, msgId, setId, payload))
            return;
}

// Example: msgId 1, setId 2 and an empty payload give A4 B0 00 03 01 02, followed by the XOR of
// those six bytes.
QByteArray FakeErgometer::encodeFrame(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    const int length = payload.size() + 3;
    QByteArray frame;
    frame.append(char(0xA4));
    frame.append(char(0xB0));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(char(msgId));
    frame.append(char(setId));
    frame.append(payload);
    frame.append(char(xorOf(frame, frame.size())));
    return frame;
}

// Takes the frame by value and returns the altered copy. With both knobs set, the length is raised
// first, and the check byte recomputed for it is then spoiled.
QByteArray FakeErgometer::applyFrameFaults(QByteArray frame) const
{
    if (wrongLength) {
        // The length claims one byte more than is sent, so the receiver takes the
        // check byte as payload and the next byte as the check.
        const int length = ((uint8_t(frame.at(2)) << 8) | uint8_t(frame.at(3))) + 1;
        frame[2] = char((length >> 8) & 0xFF);
        frame[3] = char(length & 0xFF);
        frame[frame.size() - 1] = char(xorOf(frame, frame.size() - 1));
    }
    // XOR with a nonzero mask always changes the byte, so the check byte never matches.
    if (badCheck)
        frame[frame.size() - 1] = char(uint8_t(frame.at(frame.size() - 1)) ^ 0x5A);
    return frame;
}

void FakeErgometer::sendUnsolicited(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    sendRaw(applyFrameFaults(encodeFrame(msgId, setId, payload)));
}

void FakeErgometer::sendRaw(const QByteArray &bytes)
{
    // Writes straight to each socket, bypassing delay, split, join and silence.
    for (const auto &client : std::as_const(clients))
        if (client)
            writeNow(client, bytes);
}

void FakeErgometer::setUnaskedAnswers(uint8_t msgId, uint8_t setId, int count,
                                      const QByteArray &payload)
{
    // Only one id pair floods at a time; a new call replaces the previous one.
    unaskedKey = answerKey(msgId, setId);
    unaskedCount = count;
    unaskedPayload = payload;
}

void FakeErgometer::reply(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    // A silenced answer returns before any unasked copies are counted.
    if (silentMode || answersWithheld)
        return;
    QByteArray frame = applyFrameFaults(encodeFrame(msgId, setId, payload));
    // The extra frames are built once and appended to the same buffer, so they leave in the same
    // write as the answer. A count of 2 yields three frames back to back.
    if (unaskedCount > 0 && answerKey(msgId, setId) == unaskedKey) {
        const QByteArray unasked = applyFrameFaults(encodeFrame(msgId, setId, unaskedPayload));
        for (int i = 0; i < unaskedCount; ++i)
            frame += unasked;
        unaskedSent += unaskedCount;
    }
    // The delayed lambda holds its own copy of the frame. The target socket is read from
    // currentClient when the timer fires, not when the answer is made.
    if (answerDelayMs > 0)
        QTimer::singleShot(answerDelayMs, this, [this, frame] { writeAnswer(frame); });
    else
        writeAnswer(frame);
}

void FakeErgometer::writeAnswer(const QByteArray &frame)
{
    // currentClient is a QPointer, so it reads null once the socket is destroyed, and the answer
    // is dropped.
    QTcpSocket *client = currentClient;
    if (!client)
        return;
    // Joining takes precedence over splitting. The first answer waits in heldFrame and the second
    // leaves with it in one write. An unpaired answer waits until another arrives or
    // dropConnection clears it.
    if (joinFrames) {
        if (heldFrame.isEmpty()) {
            heldFrame = frame;
            return;
        }
        const QByteArray joined = heldFrame + frame;
        heldFrame.clear();
        writeNow(client, joined);
        return;
    }
    if (splitBytes > 0)
        writeInPieces(client, frame);
    else
        writeNow(client, frame);
}

void FakeErgometer::writeNow(QTcpSocket *client, const QByteArray &bytes)
{
    client->write(bytes);
    // flush hands the bytes to the operating system now instead of waiting for the event loop.
    client->flush();
}

void FakeErgometer::writeInPieces(QTcpSocket *client, const QByteArray &bytes)
{
    QByteArray &backlog = pieceBacklogs[client];
    // A non-empty backlog means a timer chain is already writing to this socket. The new bytes
    // queue behind it, so two answers cannot interleave.
    const bool writing = !backlog.isEmpty();
    backlog.append(bytes);
    if (!writing)
        writeNextPiece(client);
}

void FakeErgometer::writeNextPiece(QPointer<QTcpSocket> client)
{
    // The QPointer goes null if the socket was deleted, and the backlog is gone after a disconnect
    // or dropConnection. Either case ends the chain.
    if (!client || !pieceBacklogs.contains(client))
        return;
    QByteArray &backlog = pieceBacklogs[client];
    // splitBytes is read afresh for each piece. With 4 and a 10-byte frame, pieces of 4, 4 and 2
    // bytes leave splitGapMs apart.
    writeNow(client, backlog.left(splitBytes));
    backlog.remove(0, splitBytes);
    if (backlog.isEmpty()) {
        pieceBacklogs.remove(client);
        return;
    }
    QTimer::singleShot(splitGapMs, this, [this, client] { writeNextPiece(client); });
}
