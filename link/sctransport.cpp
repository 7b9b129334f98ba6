/*
 * Wraps outgoing messages in frames of 0xA4 0xB0, a 16-bit length high byte first, message id, set
 * id, a bus address for kind 4, the payload and an XOR check byte, and decodes incoming bytes back
 * through a byte-by-byte state machine. A start byte arms the receive timer and the end or
 * abandonment of a frame stops it; if it fires first, the partial frame is dropped and
 * sig_receiveTimeout is emitted. Only kinds 0 and 4 are encoded or decoded; other kinds send and
 * receive nothing.
 */
#include "link/sctransport.h"

#include <QDebug>
#include <limits>

namespace {
constexpr uint8_t kStartByte = 0xA4;
constexpr uint8_t kSecondStartByte = 0xB0;
} // namespace

uint8_t xorChecksum(uint8_t seed, int count, const QByteArray &bytes)
{
    // A negative count also gives 0.
    if (count < 0 || bytes.size() < count)
        return 0;
    uint8_t check = seed;
    for (int i = 0; i < count; ++i)
        check ^= static_cast<uint8_t>(bytes.at(i));
    return check;
}

ScTransport::ScTransport(uint8_t kind, uint8_t address)
    : frameKind(kind), busAddress(address)
{
    // Single-shot, so one start byte gives the frame one 250 ms window; the buffer is sized once
    // so payload bytes are written by index.
    receiveTimer = new QTimer(this);
    receiveTimer->setInterval(kReceiveTimeoutMs);
    receiveTimer->setSingleShot(true);
    receiveBuffer.resize(kBufferSize);
    connect(receiveTimer, &QTimer::timeout, this, &ScTransport::on_rxTimeoutTimerTimeout);
}

void ScTransport::on_encodeFrame(uint8_t msgId, uint8_t setId, QByteArray data)
{
    // Waits at most 100 ms for the encoder; if another caller still holds it, this message is not
    // sent and only a debug line records it.
    if (!encoderMutex.tryLock(100)) {
        qDebug() << "SC Transport: Could not lock device Mutex in Frame Enocder";
        return;
    }
    // Kinds 1 and 2 were never consistent between sender and receiver, so
    // only the plain and the addressed frame are spoken.
    if (frameKind == kFrameKindPlain || frameKind == kFrameKindAddressed)
        emit sig_writeToDevice(encodeFrame(msgId, setId, data));
    encoderMutex.unlock();
}

QByteArray ScTransport::encodeFrame(uint8_t msgId, uint8_t setId, const QByteArray &data) const
{
    const bool addressed = frameKind == kFrameKindAddressed;
    const int headerSize = addressed ? 7 : 6;
    // Example: a 5-byte plain payload gives length 8 and a 12-byte frame with the check at index
    // 11; addressed, it gives length 9 and 13 bytes. The decoder subtracts the same 3 or 4 to find
    // the payload size.
    const int length = data.size() + (addressed ? 4 : 3);
    QByteArray frame(data.size() + headerSize + 1, '\0');
    frame[0] = char(kStartByte);
    frame[1] = char(kSecondStartByte);
    frame[2] = char((length >> 8) & 0xFF);
    frame[3] = char(length & 0xFF);
    frame[4] = char(msgId);
    frame[5] = char(setId);
    if (addressed)
        frame[6] = char(busAddress);
    if (!data.isEmpty())
        frame.replace(headerSize, data.size(), data);
    // XOR over everything from the first start byte through the payload; the decoder reaches the
    // same value by seeding with 0xA4 and folding in each later byte.
    frame[headerSize + data.size()] = char(xorChecksum(0, headerSize + data.size(), frame));
    return frame;
}

void ScTransport::on_dataReceived(QByteArray data)
{
    // Only a nested event loop inside a frame listener can find the decoder
    // busy; waiting would freeze the GUI thread and dropping would lose
    // answers, so keep the bytes for the running call.
    if (!decoderMutex.tryLock()) {
        qDebug() << "SC Transport: Frame Decoder busy, received data kept for later";
        pendingBytes.append(data);
        return;
    }
    decodeChunk(data);
    while (!pendingBytes.isEmpty()) {
        // Copied and cleared first, so bytes kept during this very decode land in a fresh buffer
        // and the loop takes them next.
        const QByteArray later = pendingBytes;
        pendingBytes.clear();
        decodeChunk(later);
    }
    decoderMutex.unlock();
}

void ScTransport::decodeChunk(const QByteArray &data)
{
    if (frameKind != kFrameKindPlain && frameKind != kFrameKindAddressed)
        return;
    for (const char c : data)
        decodeByte(static_cast<uint8_t>(c));
}

void ScTransport::decodeByte(uint8_t b)
{
    switch (decoderState) {
    case WaitStart:
        if (b == kStartByte) {
            receivedCount = 0;
            runningCheck = kStartByte;
            receiveTimer->start();
            decoderState = WaitSecondStart;
        }
        return;
    case WaitSecondStart:
        // Any other byte keeps the decoder here, skipping it until 0xB0 arrives or the receive
        // timer resets the decoder.
        if (b == kSecondStartByte) {
            runningCheck ^= b;
            decoderState = LengthHigh;
        }
        return;
    case LengthHigh:
        receivedLength = uint16_t(b << 8);
        runningCheck ^= b;
        decoderState = LengthLow;
        return;
    case LengthLow:
        receivedLength |= b;
        runningCheck ^= b;
        decoderState = MessageId;
        return;
    case MessageId:
        receivedMsgId = b;
        runningCheck ^= b;
        decoderState = SetId;
        return;
    case SetId:
        receivedSetId = b;
        runningCheck ^= b;
        decoderState = frameKind == kFrameKindAddressed ? BusAddress : Payload;
        return;
    case BusAddress:
        receivedBusAddress = b;
        runningCheck ^= b;
        decoderState = Payload;
        return;
    case Payload:
        decodePayloadByte(b);
        return;
    default:
        decoderState = WaitStart;
        receiveTimer->stop();
        return;
    }
}

uint32_t ScTransport::headerBytesCounted() const
{
    return frameKind == kFrameKindAddressed ? 4 : 3;
}

void ScTransport::decodePayloadByte(uint8_t b)
{
    // A frame longer than the 4096-byte buffer is abandoned without any signal.
    if (receivedCount >= kBufferSize) {
        receiveTimer->stop();
        decoderState = WaitStart;
        return;
    }
    // A length field too small to hold the header never ends the payload by
    // count; such a frame dies by the buffer bound or the receive timer.
    const uint32_t counted = headerBytesCounted();
    const uint32_t payloadLength = receivedLength >= counted
                                       ? receivedLength - counted
                                       : std::numeric_limits<uint32_t>::max();
    // With payload length 0, the first byte after the header goes straight to finishFrame as the
    // check byte.
    if (receivedCount < payloadLength) {
        receiveBuffer[receivedCount] = char(b);
        runningCheck ^= b;
        ++receivedCount;
        return;
    }
    finishFrame(b);
}

void ScTransport::finishFrame(uint8_t checkByte)
{
    // Stopped before the checks, so a rejected frame does not also raise a receive timeout.
    receiveTimer->stop();
    decoderState = WaitStart;
    const bool addressed = frameKind == kFrameKindAddressed;
    if (checkByte != runningCheck) {
        qDebug() << (addressed ? "SC Transport: Decode Frame Type 4 - CRC Error"
                               : "SC Transport: Decode Frame Type 1 - CRC Error");
        return;
    }
    if (addressed && receivedBusAddress != busAddress) {
        qDebug() << "SC Transport: Decode Frame Type 4 - Bus address mismatch";
        return;
    }
    // left copies just this frame's bytes; the buffer keeps its full size for the next frame.
    emit sig_frameReceived(receivedMsgId, receivedSetId, receiveBuffer.left(receivedCount));
}

void ScTransport::on_rxTimeoutTimerTimeout()
{
    resetDecoder();
    emit sig_receiveTimeout();
}

void ScTransport::resetDecoder()
{
    decoderState = WaitStart;
    receivedMsgId = 0;
    receivedSetId = 0;
    receivedLength = 0;
    receivedCount = 0;
}
