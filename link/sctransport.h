#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <cstdint>

// XOR of the first count bytes of bytes, starting from seed; 0 when the array
// is shorter than count.
uint8_t xorChecksum(uint8_t seed, int count, const QByteArray &bytes);

// Wraps protocol messages in 0xA4 0xB0 frames and turns the received byte
// stream back into checked messages.
class ScTransport : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kFrameKindPlain = 0;   // log texts call it "Type 1"
    static constexpr uint8_t kFrameKindAddressed = 4;
    static constexpr int kBufferSize = 4096;
    static constexpr int kReceiveTimeoutMs = 250;

    ScTransport(uint8_t frameKind, uint8_t busAddress);

public slots:
    void on_encodeFrame(uint8_t msgId, uint8_t setId, QByteArray data);
    void on_dataReceived(QByteArray data);

signals:
    void sig_writeToDevice(QByteArray data);
    void sig_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);
    void sig_receiveTimeout();

private slots:
    void on_rxTimeoutTimerTimeout();

private:
    enum DecoderState {
        WaitStart,
        WaitSecondStart,
        LengthHigh,
        LengthLow,
        MessageId,
        SetId,
        BusAddress,
        Payload
    };

    QByteArray encodeFrame(uint8_t msgId, uint8_t setId, const QByteArray &data) const;
    void decodeChunk(const QByteArray &data);
    void decodeByte(uint8_t b);
    void decodePayloadByte(uint8_t b);
    void finishFrame(uint8_t checkByte);
    uint32_t headerBytesCounted() const;
    void resetDecoder();

    QMutex decoderMutex;
    QMutex encoderMutex;
    QTimer *receiveTimer = nullptr;
    uint8_t frameKind = 0;
    int32_t decoderState = WaitStart;
    QByteArray receiveBuffer;
    uint8_t busAddress = 0;
    uint8_t receivedMsgId = 0;
    uint8_t receivedSetId = 0;
    uint8_t receivedBusAddress = 0;
    uint16_t receivedLength = 0;
    uint16_t receivedCount = 0;
    uint8_t runningCheck = 0;
    // Bytes that arrived while a slot reached from the decoder ran a nested
    // event loop; decoded in order once the outer call returns.
    QByteArray pendingBytes;
};
