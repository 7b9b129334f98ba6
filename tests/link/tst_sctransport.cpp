/*
 * Tests ScTransport in both directions: on_encodeFrame builds a packet for sig_writeToDevice, and
 * on_dataReceived rebuilds frames from arbitrary chunks and emits sig_frameReceived. The rows
 * cover checksums, frame kinds, recovery after garbage or a bad check byte, the payload limit, the
 * receive timeout, bus addresses and bytes that arrive while a frame is being delivered.
 * plainFrame encodes through a real transport, so test frames carry a matching length and check
 * byte.
 */
#include "link/sctransport.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

struct Frame {
    uint8_t msgId;
    uint8_t setId;
    QByteArray payload;
};

// Turns each recorded signal's three arguments back into message id, set id and payload.
QList<Frame> framesOf(const QSignalSpy &spy)
{
    QList<Frame> frames;
    for (const auto &args : spy)
        frames.append({uint8_t(args.at(0).toUInt()), uint8_t(args.at(1).toUInt()),
                       args.at(2).toByteArray()});
    return frames;
}

// The write is emitted during on_encodeFrame, so the captured frame is ready when the call
// returns.
QByteArray plainFrame(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    QByteArray frame;
    QObject::connect(&transport, &ScTransport::sig_writeToDevice,
                     [&frame](const QByteArray &bytes) { frame = bytes; });
    transport.on_encodeFrame(msgId, setId, payload);
    return frame;
}
} // namespace

class TstScTransport : public QObject
{
    Q_OBJECT

private slots:
    void checksum();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void payloadBound();
    void stalledFrameIsDropped();
    void addressedFrames();
    void reentrantDeliveryLosesNothing();
};

void TstScTransport::checksum()
{
    // The seed is XORed with the first count bytes: 0 ^ 01 ^ 02 ^ 04 = 07, and FF ^ 0F = F0.
    QCOMPARE(xorChecksum(0, 3, hex("01 02 04")), uint8_t(0x07));
    QCOMPARE(xorChecksum(0xFF, 1, hex("0F")), uint8_t(0xF0));
    // A count beyond the three bytes present is expected to give 0.
    QCOMPARE(xorChecksum(0, 4, hex("01 02 04")), uint8_t(0));
}

void TstScTransport::encode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    // The length byte counts message id, set id, payload and check byte, so an empty payload gives
    // 3; the check byte XORs all bytes before it: A4^B0^00^03^22^01 = 34.
    QTest::newRow("poll, empty payload") << 0 << 0x22 << 1 << QByteArray() << hex("A4 B0 00 03 22 01 34");
    QTest::newRow("two payload bytes") << 0 << 0x20 << 2 << hex("01 F4") << hex("A4 B0 00 05 20 02 01 F4 C6");
    // Kind 4 puts the constructor's bus address, 7, after the set id and raises the length to 4;
    // the check byte is still 34 because it covers the address too.
    QTest::newRow("kind 4 carries the bus address") << 4 << 0x22 << 1 << QByteArray() << hex("A4 B0 00 04 22 01 07 34");
    QTest::newRow("kind 1 is not spoken") << 1 << 0x22 << 1 << QByteArray() << QByteArray();
    QTest::newRow("kind 2 is not spoken") << 2 << 0x22 << 1 << QByteArray() << QByteArray();
    QTest::newRow("unknown kind") << 9 << 0x22 << 1 << QByteArray() << QByteArray();
}

void TstScTransport::encode()
{
    QFETCH(int, kind);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);

    ScTransport transport(uint8_t(kind), 7);
    QSignalSpy written(&transport, &ScTransport::sig_writeToDevice);
    transport.on_encodeFrame(uint8_t(msgId), uint8_t(setId), payload);
    if (frame.isEmpty()) {
        QCOMPARE(written.count(), 0);
        return;
    }
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.at(0).at(0).toByteArray().toHex(' '), frame.toHex(' '));
}

void TstScTransport::decode_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("payloads"); // delivered, in order
    QTest::addColumn<QString>("log");

    const QByteArray poll = hex("A4 B0 00 03 22 01 34");
    // The payload contains the A4 B0 header bytes, which must not be taken as the start of a new
    // frame.
    const QByteArray answer = plainFrame(0x22, 1, hex("00 C8 5A A4 B0"));

    QTest::newRow("one frame") << QList<QByteArray>{poll} << QList<QByteArray>{QByteArray()} << QString();
    QTest::newRow("two frames in one chunk")
        << QList<QByteArray>{poll + answer} << QList<QByteArray>{QByteArray(), hex("00 C8 5A A4 B0")}
        << QString();
    QList<QByteArray> bytes;
    for (char c : answer)
        bytes.append(QByteArray(1, c));
    QTest::newRow("a byte per chunk") << bytes << QList<QByteArray>{hex("00 C8 5A A4 B0")} << QString();
    QTest::newRow("leading garbage") << QList<QByteArray>{hex("00 FF B0 13") + poll}
                                     << QList<QByteArray>{QByteArray()} << QString();
    QTest::newRow("A4 xx B0 still starts a frame")
        << QList<QByteArray>{hex("A4 77 B0 00 03 22 01 34")} << QList<QByteArray>{QByteArray()}
        << QString();
    QByteArray bad = poll;
    // The correct check byte is 34; 35 makes the first frame fail with a logged CRC error while
    // the following poll still decodes.
    bad[6] = char(0x35);
    QTest::newRow("bad check byte, next frame read")
        << QList<QByteArray>{bad, poll} << QList<QByteArray>{QByteArray()}
        << QString("SC Transport: Decode Frame Type 1 - CRC Error");
    QTest::newRow("length 3 is an empty payload")
        << QList<QByteArray>{hex("A4 B0 00 03 10 02 05")} << QList<QByteArray>{QByteArray()} << QString();
    // Lengths 0 to 2 are below the empty-payload length of 3; each such frame, sent twice with a
    // valid check byte, must deliver nothing.
    for (int length = 0; length < 3; ++length) {
        QByteArray tiny = hex("A4 B0 00 00 22 01");
        tiny[3] = char(length);
        tiny.append(char(xorChecksum(0, tiny.size(), tiny)));
        QTest::addRow("length %d is never delivered", length)
            << QList<QByteArray>{tiny + tiny} << QList<QByteArray>{} << QString();
    }
}

void TstScTransport::decode()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(QString, log);

    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    QSignalSpy frames(&transport, &ScTransport::sig_frameReceived);
    // ignoreMessage also fails the test if the expected debug line is never printed.
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, log.toUtf8().constData());
    for (const auto &chunk : chunks)
        transport.on_dataReceived(chunk);

    const auto got = framesOf(frames);
    QCOMPARE(got.size(), payloads.size());
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i).payload.toHex(' '), payloads.at(i).toHex(' '));
}

void TstScTransport::payloadBound()
{
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    QSignalSpy frames(&transport, &ScTransport::sig_frameReceived);

    // 4095 payload bytes are the most the decoder accepts; the 4096-byte frame below is dropped
    // without a signal.
    const QByteArray largest(4095, char(0x5A));
    transport.on_dataReceived(plainFrame(0x30, 1, largest));
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.at(0).at(2).toByteArray(), largest);

    transport.on_dataReceived(plainFrame(0x30, 2, QByteArray(4096, char(0x5A))));
    QCOMPARE(frames.count(), 1);

    // The overflow reset leaves the decoder ready for the next frame.
    transport.on_dataReceived(hex("A4 B0 00 03 22 01 34"));
    QCOMPARE(frames.count(), 2);
}

void TstScTransport::stalledFrameIsDropped()
{
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    QSignalSpy frames(&transport, &ScTransport::sig_frameReceived);
    QSignalSpy timeouts(&transport, &ScTransport::sig_receiveTimeout);

    transport.on_dataReceived(hex("A4 B0 00 05 22 01"));
    // The frame announces length 5 but stops after the set id, so only the receive timer ends it;
    // wait runs the event loop so the timer can fire.
    QVERIFY(timeouts.wait(1000));
    QCOMPARE(timeouts.count(), 1);
    transport.on_dataReceived(hex("A4 B0 00 03 22 01 34"));
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.at(0).at(0).toUInt(), 0x22u);

    // A completed frame stops the timer: no late reset.
    QTest::qWait(ScTransport::kReceiveTimeoutMs + 100);
    QCOMPARE(timeouts.count(), 1);
}

void TstScTransport::addressedFrames()
{
    ScTransport transport(ScTransport::kFrameKindAddressed, 7);
    QSignalSpy frames(&transport, &ScTransport::sig_frameReceived);

    // Only the transport's own address 7 is accepted; address 8 with its correct check byte 3B is
    // rejected for the address, and 35 for the check byte.
    transport.on_dataReceived(hex("A4 B0 00 04 22 01 07 34"));
    QCOMPARE(frames.count(), 1);

    QTest::ignoreMessage(QtDebugMsg, "SC Transport: Decode Frame Type 4 - Bus address mismatch");
    transport.on_dataReceived(hex("A4 B0 00 04 22 01 08 3B"));
    QTest::ignoreMessage(QtDebugMsg, "SC Transport: Decode Frame Type 4 - CRC Error");
    transport.on_dataReceived(hex("A4 B0 00 04 22 01 07 35"));
    QCOMPARE(frames.count(), 1);
}

void TstScTransport::reentrantDeliveryLosesNothing()
{
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    QList<int> order;
    const QByteArray second = plainFrame(0x21, 2, hex("01"));
    // A listener that runs a nested event loop in which new bytes arrive.
    connect(&transport, &ScTransport::sig_frameReceived, this,
            [&](uint8_t msgId, uint8_t, const QByteArray &) {
                // Feeding bytes from inside delivery makes the transport log that it is busy and
                // keep them.
                order.append(msgId);
                if (msgId == 0x20)
                    transport.on_dataReceived(second);
            });
    QTest::ignoreMessage(QtDebugMsg, "SC Transport: Frame Decoder busy, received data kept for later");
    QElapsedTimer clock;
    clock.start();
    transport.on_dataReceived(plainFrame(0x20, 1, QByteArray()) + plainFrame(0x22, 1, QByteArray()));
    // The whole exchange finishes inside the outer call in under 50 ms, so kept bytes are not left
    // waiting on a timer.
    QVERIFY(clock.elapsed() < 50);
    // The nested 0x21 frame comes last, after the 0x22 frame that was already in the first buffer,
    // so arrival order is kept.
    QCOMPARE(order, (QList<int>{0x20, 0x22, 0x21}));
}

ZAV_TEST_MAIN(TstScTransport)
#include "tst_sctransport.moc"
