#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>

class FakeErgometer;

// One protocol family of the simulated device. Modules are asked in the order
// they were added; the first that handles a frame answers it.
class FakeDeviceModule
{
public:
    virtual ~FakeDeviceModule() = default;
    virtual bool handleFrame(FakeErgometer &device, uint8_t msgId, uint8_t setId,
                             const QByteArray &payload) = 0;
};

struct FakeFrame {
    uint8_t msgId = 0;
    uint8_t setId = 0;
    QByteArray payload;
    qint64 atMs = 0; // since the fake was started
};

// The ergometer as the tests and ergo-sim see it: a frame-speaking TCP server
// on 127.0.0.1 with an answer table, pluggable protocol modules and knobs for
// the faults a real device and network show.
class FakeErgometer : public QObject
{
    Q_OBJECT

public:
    explicit FakeErgometer(QObject *parent = nullptr);
    ~FakeErgometer() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one.
    bool start(quint16 port = 0);
    // Closes the listener and every connection, as a device that powers off.
    void stop();
    quint16 port() const { return listenPort; }
    int connectionCount() const;

    // Answer table: a request (msgId, setId) is answered with this payload
    // under the same ids, or under the answer ids given.
    void setAnswer(uint8_t msgId, uint8_t setId, const QByteArray &payload);
    void setAnswer(uint8_t msgId, uint8_t setId, uint8_t answerMsgId, uint8_t answerSetId,
                   const QByteArray &payload);
    void clearAnswer(uint8_t msgId, uint8_t setId);
    void clearAnswers();

    // Not owned; must outlive the fake or be removed first.
    void addModule(FakeDeviceModule *module);
    void removeModule(FakeDeviceModule *module);

    // Fault knobs.
    void setAnswerDelay(int ms) { answerDelayMs = ms; }
    void setSilent(bool silent) { silentMode = silent; }
    void setWrongLength(bool wrong) { wrongLength = wrong; }
    void setBadCheck(bool bad) { badCheck = bad; }
    // Each answer frame leaves in pieces of this many bytes, gapMs apart (0: whole).
    void setSplitWrites(int bytesPerWrite, int gapMs = 5)
    {
        splitBytes = bytesPerWrite;
        splitGapMs = gapMs;
    }
    // Answers are held in pairs and written together in one write.
    void setJoinFrames(bool join) { joinFrames = join; }
    void setRefuseConnections(bool refuse) { refuseConnections = refuse; }
    // Each answer under these ids is followed, in the same write, by count
    // answers nobody asked for under the same ids with this payload, as a
    // device or a link that floods; count 0 ends it.
    void setUnaskedAnswers(uint8_t msgId, uint8_t setId, int count, const QByteArray &payload);
    qint64 unaskedAnswersSent() const { return unaskedSent; }
    void dropConnection();
    // The next frame under this message id ends every connection, as a link
    // lost while the frame was on its way: before the device took it, or
    // once the device had carried it out, its answer lost. New connections
    // are accepted as before.
    enum class LinkLoss { BeforeTaken, AfterCarriedOut };
    void dropLinkOn(uint8_t msgId, LinkLoss when)
    {
        dropArmed = true;
        dropMsgId = msgId;
        dropWhen = when;
    }

    // Sends a frame to every connected client at once, ignoring the knobs
    // except wrong length and bad check byte.
    void sendUnsolicited(uint8_t msgId, uint8_t setId, const QByteArray &payload);
    void sendRaw(const QByteArray &bytes);
    // Modules answer through this; it applies every knob.
    void reply(uint8_t msgId, uint8_t setId, const QByteArray &payload);

    QList<FakeFrame> received() const { return receivedFrames; }
    void clearReceived() { receivedFrames.clear(); }
    qint64 elapsedMs() const { return clock.elapsed(); }

    static QByteArray encodeFrame(uint8_t msgId, uint8_t setId, const QByteArray &payload);

signals:
    void frameReceived(uint8_t msgId, uint8_t setId, QByteArray payload);
    void clientConnected();
    void clientDisconnected();

private slots:
    void onNewConnection();

private:
    struct Answer {
        uint8_t msgId;
        uint8_t setId;
        QByteArray payload;
    };

    void onClientData(QTcpSocket *client);
    void handleFrame(QTcpSocket *client, uint8_t msgId, uint8_t setId, const QByteArray &payload);
    void answerFrame(QTcpSocket *client, uint8_t msgId, uint8_t setId, const QByteArray &payload);
    bool dropsLinkOn(QTcpSocket *client, uint8_t msgId, uint8_t setId, const QByteArray &payload);
    QByteArray applyFrameFaults(QByteArray frame) const;
    void writeAnswer(const QByteArray &frame);
    void writeNow(QTcpSocket *client, const QByteArray &bytes);
    void writeInPieces(QTcpSocket *client, const QByteArray &bytes);
    void writeNextPiece(QPointer<QTcpSocket> client);

    QTcpServer server;
    quint16 listenPort = 0;
    QList<QPointer<QTcpSocket>> clients;
    QHash<QTcpSocket *, QByteArray> inputBuffers;
    // Split answers still to be written, in order, so two never interleave.
    QHash<QTcpSocket *, QByteArray> pieceBacklogs;
    QPointer<QTcpSocket> currentClient;
    QHash<uint16_t, Answer> answers;
    QList<FakeDeviceModule *> modules;
    QList<FakeFrame> receivedFrames;
    QElapsedTimer clock;
    QByteArray heldFrame;

    int answerDelayMs = 0;
    bool silentMode = false;
    bool wrongLength = false;
    bool badCheck = false;
    int splitBytes = 0;
    int splitGapMs = 5;
    bool joinFrames = false;
    bool refuseConnections = false;
    uint16_t unaskedKey = 0;
    int unaskedCount = 0;
    QByteArray unaskedPayload;
    qint64 unaskedSent = 0;
    bool dropArmed = false;
    uint8_t dropMsgId = 0;
    LinkLoss dropWhen = LinkLoss::BeforeTaken;
    bool answersWithheld = false;
};
