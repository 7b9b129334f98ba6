/*
 * Tests NetworkInterface by connecting it over loopback to a FakeErgometer or to small local
 * servers, then checking its signals, its outstanding and queued counts, and the frames the device
 * recorded. init gives each test a freshly started device and a new interface with a 100 ms
 * supervision interval, and cleanup deletes both, interface first. The tests cover repeated state
 * signals, pacing of sends by the response window, the bounded queue with duplicate skipping and
 * commands displacing polls, lost-link detection, and when reconnects happen after drops, refusals
 * and stalled attempts. The helpers in the anonymous namespace build frames, fake listeners that
 * stall or end every connection, and decode received chunks through ScTransport.
 */
#include "link/networkinterface.h"
#include "link/sctransport.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Passed to setSupervisionInterval in init, so reconnect attempts and repeated state signals come
// within a few hundred milliseconds.
constexpr int kFastSupervisionMs = 100;

// Every such frame has message 0x20, set 2 and a one-byte payload, so frames differ only by n; the
// tests use that byte to tell frames apart and to check their order.
QByteArray frameWithPayload(int n)
{
    return FakeErgometer::encodeFrame(0x20, 2, QByteArray(1, char(n)));
}

// With no payload given, the frame carries an empty payload.
QByteArray request(uint8_t msgId, uint8_t setId, const QByteArray &payload = QByteArray())
{
    return FakeErgometer::encodeFrame(msgId, setId, payload);
}

// Polls and reads as the live page and the settings page send them.
QList<QByteArray> pollsAndReads()
{
    // Ten frames: 0x22/1 and 0x21/7, four 0x20 reads and four 0xFE reads. That is exactly enough
    // to fill the queue behind one frame on the wire in testCommandsTakeThePlaceOfAPollOrRead.
    QList<QByteArray> frames = {request(0x22, 1), request(0x21, 7)};
    for (uint8_t set : {1, 2, 3, 6})
        frames.append(request(0x20, set));
    for (uint8_t set : {1, 2, 3, 4})
        frames.append(request(0xFE, set));
    return frames;
}

// A listener whose one place in the accept queue is taken and that never
// accepts, so the kernel leaves further connection attempts pending.
class StalledListener
{
public:
    // Binds to a zeroed address, so the kernel picks a free loopback port, and listens with a
    // backlog of 0. The socket is made non-blocking so that acceptQueued returns at once when
    // nothing is queued. getsockname then reads back the chosen port.
    StalledListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(fd, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        listenPort = ntohs(address.sin_port);
        // The kernel completes this handshake without any accept, so the filler takes the queue's
        // only place and later attempts stay in ConnectingState.
        filler.connectToHost(QHostAddress::LocalHost, listenPort);
        filler.waitForConnected(2000);
    }
    ~StalledListener() { ::close(fd); }

    quint16 port() const { return listenPort; }
    // Connected means the filler's handshake finished, so its queue place is really taken.
    bool isFull() const { return filler.state() == QAbstractSocket::ConnectedState; }
    // Takes the queued connection, which frees the place for the next attempt.
    void acceptQueued()
    {
        // On a non-blocking socket, accept returns -1 at once when nothing is queued, so the close
        // below is skipped.
        const int client = ::accept(fd, nullptr, nullptr);
        if (client >= 0)
            ::close(client);
    }

private:
    int fd = -1;
    quint16 listenPort = 0;
    QTcpSocket filler;
};

// A device that takes every connection and ends it at once: a unit
// rebooting or busy with another client, a serial bridge with nothing behind.
class EndingServer
{
public:
    enum Ending { Close, Reset, ByteThenClose };

    // Listens on a free loopback port. Each newConnection signal ends whatever has been accepted
    // so far.
    explicit EndingServer(Ending how) : ending(how)
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { endConnections(); });
    }

    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    int accepted() const { return acceptedCount; }

private:
    void endConnections()
    {
        // Loops until nextPendingConnection returns null, because one newConnection signal can
        // stand for several queued clients.
        while (QTcpSocket *client = server.nextPendingConnection()) {
            ++acceptedCount;
            // The client socket deletes itself once its disconnect has finished, so ended
            // connections do not pile up under the server.
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // ByteThenClose sends one byte before closing, so the interface receives data from a
            // connection that still ends at once.
            if (ending == ByteThenClose)
                client->write(QByteArray(1, '\0'));
            // abort resets the connection and discards pending data. disconnectFromHost closes
            // after pending writes, so the ByteThenClose byte is still delivered.
            if (ending == Reset)
                client->abort();
            else
                client->disconnectFromHost();
        }
    }

    QTcpServer server;
    Ending ending;
    int acceptedCount = 0;
};

// The frame transport behind the interface, to see which frames the chunks hold.
struct DecodedChunks {
    // chunks records each raw read the interface emits. frames records each frame that the
    // transport decodes from those reads, so a test can compare how many reads carried how many
    // frames.
    explicit DecodedChunks(NetworkInterface *network)
        : chunks(network, &NetworkInterface::sig_dataReceived),
          frames(&transport, &ScTransport::sig_frameReceived)
    {
        QObject::connect(network, &NetworkInterface::sig_dataReceived, &transport,
                         &ScTransport::on_dataReceived);
    }

    // Declared before the spies, so it is already constructed when frames attaches to it in the
    // initializer list.
    ScTransport transport{ScTransport::kFrameKindPlain, 0};
    QSignalSpy chunks;
    QSignalSpy frames;
};

// Despite its name, returns each frame's id as message id in hex, a slash and set id in decimal;
// message 0xFE set 1 becomes "fe/1".
QList<QByteArray> payloadsOf(const QList<FakeFrame> &frames)
{
    QList<QByteArray> ids;
    for (const FakeFrame &frame : frames)
        ids.append(QByteArray::number(frame.msgId, 16) + "/" + QByteArray::number(frame.setId));
    return ids;
}
} // namespace

class TstNetworkInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectsAndRepeatsState();
    void countsAndQueuesFrames();
    void pacesUnansweredFramesByWindow();
    void answerReleasesNextFrameAtOnce();
    void queueIsBoundedAndSkipsDuplicates();
    void framesWhileDisconnectedAreDiscarded();
    void reconnectsAfterDropAndRestart();
    void changedPortReconnects();
    void invalidPortIsRefused();
    void testCommandsTakeThePlaceOfAPollOrRead();
    void framesDroppedWhileDownAreLogged();
    void silentLinkIsDroppedAndReconnected();
    void answeredOrIdleLinkIsKept_data();
    void answeredOrIdleLinkIsKept();
    void twoAnswersInOneChunkCountOnce();
    void answerSplitOverChunksIsDeliveredWhole();
    void responseWindowClosesOneWindowAfterTheLastAnswer();
    void queuedFramesGoOutAgainAfterReconnect();
    void pendingConnectAttemptIsStartedAfresh();
    void refusedConnectionsAreTriedAgain();
    void reconnectsAtOnceAfterADrop_data();
    void reconnectsAtOnceAfterADrop();
    void failedReconnectWaitsForSupervision();
    void deviceEndingEveryConnectionIsTriedAtSupervisionPace_data();
    void deviceEndingEveryConnectionIsTriedAtSupervisionPace();
    void immediateReconnectIsEarnedByALastingConnection();
    void newAddressEarnsTheImmediateReconnect();

private:
    // Points the interface at the test device. The spy is made before the address and port are
    // set, so a connect emitted early is not missed.
    bool connectNetwork();
    // Helper for the tests that measure how quickly the interface connects again after the device
    // drops it.
    qint64 msToReconnectAfterDrop(FakeErgometer &ergometer, int limitMs);

    // Created and started afresh by init and deleted by cleanup after the interface.
    FakeErgometer *device = nullptr;
    NetworkInterface *network = nullptr;
};

void TstNetworkInterface::init()
{
    device = new FakeErgometer;
    QVERIFY(device->start());
    network = new NetworkInterface;
    // The interface keeps its own default interval unless a test sets another.
    network->setSupervisionInterval(kFastSupervisionMs);
}

void TstNetworkInterface::cleanup()
{
    // The interface goes first, so it never outlives the device it is connected to.
    delete network;
    delete device;
}

bool TstNetworkInterface::connectNetwork()
{
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(device->port());
    // Both conditions are needed: the signal must arrive within 2 s and the socket must really be
    // connected when checked.
    return connected.wait(2000) && network->socketState() == QAbstractSocket::ConnectedState;
}

void TstNetworkInterface::connectsAndRepeatsState()
{
    QVERIFY(connectNetwork());
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);
    // The connected signal keeps coming while the link is up, at least three times within 2 s at
    // the 100 ms interval; after the stop, disconnected is repeated in the same way.
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 3, 2000);

    device->stop();
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 3, 2000);
}

void TstNetworkInterface::countsAndQueuesFrames()
{
    QVERIFY(connectNetwork());
    // Nothing is answered and the 10 s window holds the second frame back. The outstanding count
    // covers the frame on the wire plus the queued one, and only the first frame reaches the
    // device.
    device->setSilent(true);
    network->setResponseWindow(10000);

    network->on_writeData(frameWithPayload(1));
    QCOMPARE(network->outstandingCount(), 1);
    QCOMPARE(network->queuedCount(), 0);
    network->on_writeData(frameWithPayload(2));
    QCOMPARE(network->outstandingCount(), 2);
    QCOMPARE(network->queuedCount(), 1);
    QTRY_COMPARE(device->received().size(), 1);
}

void TstNetworkInterface::pacesUnansweredFramesByWindow()
{
    QVERIFY(connectNetwork());
    // With no answers, each queued frame is released only when the default window expires. The
    // gaps are therefore checked against kResponseWindowMs, with 30 ms allowed for early timers,
    // and payload i must arrive in position i.
    device->setSilent(true);
    for (int i = 0; i < 4; ++i)
        network->on_writeData(frameWithPayload(i));
    QTRY_COMPARE_WITH_TIMEOUT(device->received().size(), 4, 3000);

    const auto frames = device->received();
    for (int i = 1; i < frames.size(); ++i) {
        const qint64 gap = frames.at(i).atMs - frames.at(i - 1).atMs;
        QVERIFY2(gap >= NetworkInterface::kResponseWindowMs - 30, qPrintable(QString::number(gap)));
        QCOMPARE(frames.at(i).payload, QByteArray(1, char(i)));
    }
    // The window keeps ticking until nothing is outstanding, then stops.
    QTRY_COMPARE_WITH_TIMEOUT(network->outstandingCount(), 0, 2000);
}

void TstNetworkInterface::answerReleasesNextFrameAtOnce()
{
    QVERIFY(connectNetwork());
    network->setResponseWindow(10000);
    device->setAnswer(0x20, 2, QByteArray("ok"));
    QSignalSpy data(network, &NetworkInterface::sig_dataReceived);
    // The frame on the wire is not in the queue, so one copy may wait behind it.
    for (int i = 0; i < 3; ++i)
        network->on_writeData(frameWithPayload(7));
    // Traced: the first 7 goes on the wire, the second is queued, the third is refused as a
    // duplicate, and 8 is queued. The device therefore sees 7, 7, 8, and 8 is at index 2.
    network->on_writeData(frameWithPayload(8));
    // Answers, not the 10 s window, let the queued frames out.
    QTRY_COMPARE_WITH_TIMEOUT(device->received().size(), 3, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(network->outstandingCount(), 0, 2000);
    QCOMPARE(device->received().at(2).payload, QByteArray(1, char(8)));
    QVERIFY(data.count() >= 1);
}

void TstNetworkInterface::queueIsBoundedAndSkipsDuplicates()
{
    QVERIFY(connectNetwork());
    device->setSilent(true);
    network->setResponseWindow(10000);

    // Frame 0 goes on the wire, and payloads 1 to kMaxQueued fill the queue, so 11 are outstanding
    // and 10 queued.
    network->on_writeData(frameWithPayload(0));
    for (int i = 1; i <= NetworkInterface::kMaxQueued; ++i)
        network->on_writeData(frameWithPayload(i));
    QCOMPARE(network->outstandingCount(), 11);
    QCOMPARE(network->queuedCount(), 10);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: send queue full, frame dropped"));
    network->on_writeData(frameWithPayload(99));
    QCOMPARE(network->outstandingCount(), 11);

    // Payload 5 arrives while the queue is full, yet the duplicate message is expected. The
    // duplicate check is therefore reported before the full-queue check.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: frame already queued, dropped"));
    network->on_writeData(frameWithPayload(5));
    QCOMPARE(network->outstandingCount(), 11);
    QCOMPARE(network->queuedCount(), 10);
}

void TstNetworkInterface::framesWhileDisconnectedAreDiscarded()
{
    // No connectNetwork here, so the frame is neither sent nor counted.
    network->on_writeData(frameWithPayload(1));
    QCOMPARE(network->outstandingCount(), 0);
    QCOMPARE(network->queuedCount(), 0);
}

void TstNetworkInterface::reconnectsAfterDropAndRestart()
{
    QVERIFY(connectNetwork());
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);

    device->dropConnection();
    QVERIFY(disconnected.wait(2000));
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 2000);
    // A count of 1 means the device holds exactly one live client: the reconnect replaced the
    // dropped connection and did not add one beside it.
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 1, 2000);

    const quint16 port = device->port();
    device->stop();
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() != QAbstractSocket::ConnectedState, 2000);
    // Lets several supervision ticks find the port closed before the device comes back on the same
    // port.
    QTest::qWait(3 * kFastSupervisionMs);
    QVERIFY(device->start(port));
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 1, 2000);
}

void TstNetworkInterface::changedPortReconnects()
{
    QVERIFY(connectNetwork());
    FakeErgometer other;
    QVERIFY(other.start());
    network->on_setNetPort(other.port());
    QTRY_COMPARE_WITH_TIMEOUT(other.connectionCount(), 1, 2000);
    // Changing the port alone moves the link: the new device gains the client and the old one ends
    // with none.
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 0, 2000);

    // The same address again still drops and reconnects.
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    network->on_setNetIp("127.0.0.1");
    // Checks count first because the disconnect may already be emitted inside on_setNetIp, before
    // wait starts listening.
    QVERIFY(disconnected.count() >= 1 || disconnected.wait(1000));
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 2000);
}

void TstNetworkInterface::invalidPortIsRefused()
{
    QVERIFY(connectNetwork());
    QTest::ignoreMessage(QtDebugMsg, "Network: port 70000 is outside 1..65535 and was refused");
    network->on_setNetPort(70000);
    QTest::ignoreMessage(QtDebugMsg, "Network: port 0 is outside 1..65535 and was refused");
    network->on_setNetPort(0);
    // Three ticks give any reconnect time to happen. The unchanged socket state and the device's
    // single connection show that neither refused port touched the link.
    QTest::qWait(3 * kFastSupervisionMs);
    QCOMPARE(network->socketState(), QAbstractSocket::ConnectedState);
    QCOMPARE(device->connectionCount(), 1);
}

void TstNetworkInterface::testCommandsTakeThePlaceOfAPollOrRead()
{
    QVERIFY(connectNetwork());
    device->setSilent(true);
    network->setResponseWindow(10000);
    network->on_writeData(request(0x20, 3, QByteArray::fromHex("0830"))); // on the wire
    for (const QByteArray &frame : pollsAndReads())
        network->on_writeData(frame);
    // The payload frame is on the wire and the ten polls and reads fill the queue. The window is
    // 10 s and the device is silent, so nothing leaves.
    QCOMPARE(network->queuedCount(), NetworkInterface::kMaxQueued);

    // Stop, control parameter, suspend and resume each replace the oldest poll or read.
    const QList<QByteArray> commands = {request(0x21, 2), request(0x21, 3, QByteArray::fromHex("0100C8")),
                                        request(0x21, 4), request(0x21, 5)};
    for (const QByteArray &command : commands) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: send queue full, request 0x.. "
                                                            "set . dropped for 0x21 set .$"));
        // Each of the four commands pushes out one poll or read, and the queue stays full: 10
        // queued plus 1 on the wire.
        network->on_writeData(command);
    }
    QCOMPARE(network->queuedCount(), NetworkInterface::kMaxQueued);
    QCOMPARE(network->outstandingCount(), NetworkInterface::kMaxQueued + 1);

    // A 30 ms window lets the silent device receive everything quickly. The expected list shows
    // that 22/1, 21/7, 20/1 and 20/2 gave way, and that the commands go out ahead of the remaining
    // reads.
    network->setResponseWindow(30);
    QTRY_COMPARE_WITH_TIMEOUT(device->received().size(), NetworkInterface::kMaxQueued + 1, 3000);
    QCOMPARE(payloadsOf(device->received()),
             QList<QByteArray>({"20/3", "21/2", "21/3", "21/4", "21/5", "20/3", "20/6", "fe/1",
                                "fe/2", "fe/3", "fe/4"}));
}

void TstNetworkInterface::framesDroppedWhileDownAreLogged()
{
    QVERIFY(connectNetwork());
    device->setSilent(true);
    // Frame 1 is on the wire and the two requests are queued; each 300 ms window would release one
    // of them.
    network->setResponseWindow(300);
    network->on_writeData(frameWithPayload(1));
    network->on_writeData(request(0x21, 2));
    network->on_writeData(request(0x22, 1));
    QCOMPARE(network->queuedCount(), 2);

    // The device goes away for good, so nothing reconnects before the queue has run out.
    QTest::ignoreMessage(QtDebugMsg, "Network: link down, request 0x21 set 2 dropped");
    QTest::ignoreMessage(QtDebugMsg, "Network: link down, request 0x22 set 1 dropped");
    device->stop();
    // Once the device is gone, each queued request is removed and logged with its message and set
    // id instead of being sent.
    QTRY_COMPARE_WITH_TIMEOUT(network->queuedCount(), 0, 3000);
}

void TstNetworkInterface::silentLinkIsDroppedAndReconnected()
{
    QVERIFY(connectNetwork());
    QSignalSpy clients(device, &FakeErgometer::clientConnected);
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    // The interface is expected to drop the link after 800 ms without an answer while it keeps
    // sending, here a 0x22/1 poll every 100 ms.
    network->setLostLinkTimeout(800);
    // A pulled cable: the connection stays open, but nothing comes back.
    device->setSilent(true);
    QTimer poll;
    // network is the context object, so the connection goes away if the interface is destroyed
    // before the timer.
    connect(&poll, &QTimer::timeout, network, [this] { network->on_writeData(request(0x22, 1)); });
    poll.start(100);

    QTest::ignoreMessage(QtDebugMsg, "Network: no answer for 800 ms while sending, link dropped");
    // Before the silence the device has answered, so it is not reported as silent.
    QVERIFY(!network->isDeviceSilent());
    QVERIFY(disconnected.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(clients.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 3000);
    // Connected again, the device still owes its answers: it is not shown as answering.
    QVERIFY(network->isDeviceSilent());

    device->setAnswer(0x22, 1, QByteArray(17, '\0'));
    device->setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(!network->isDeviceSilent(), 20000);
}

void TstNetworkInterface::answeredOrIdleLinkIsKept_data()
{
    QTest::addColumn<bool>("answering");
    // The "answered polls" row polls every 100 ms with answers. The second row sends one
    // unanswered request and nothing more.
    QTest::addColumn<int>("pollMs"); // 0: one request, then nothing
    QTest::newRow("answered polls") << true << 100;
    QTest::newRow("one request the device ignores") << false << 0;
}

void TstNetworkInterface::answeredOrIdleLinkIsKept()
{
    QFETCH(bool, answering);
    QFETCH(int, pollMs);

    QVERIFY(connectNetwork());
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    // Far above an answer's way over loopback, even on a busy machine.
    constexpr int kLostLinkMs = 1000;
    network->setLostLinkTimeout(kLostLinkMs);
    device->setSilent(!answering);
    device->setAnswer(0x22, 1, QByteArray(17, '\0'));
    QTimer poll;
    connect(&poll, &QTimer::timeout, network, [this] { network->on_writeData(request(0x22, 1)); });
    network->on_writeData(request(0x22, 1));
    if (pollMs > 0)
        poll.start(pollMs);
    // Waits two and a half lost-link timeouts, 2500 ms. Neither an answered stream nor a single
    // ignored request may cause a drop or a second connection.
    QTest::qWait(kLostLinkMs * 5 / 2);
    QCOMPARE(disconnected.count(), 0);
    QCOMPARE(network->socketState(), QAbstractSocket::ConnectedState);
    QCOMPARE(device->connectionCount(), 1);
}

void TstNetworkInterface::twoAnswersInOneChunkCountOnce()
{
    QVERIFY(connectNetwork());
    DecodedChunks decoded(network);
    auto &[transport, chunks, frames] = decoded;
    device->setAnswer(0x20, 2, QByteArray("ok"));
    // The device holds an answer back and sends it together with the next one, so two answers
    // arrive in one read.
    device->setJoinFrames(true);
    network->setResponseWindow(1000);

    // The first answer waits for the second, which is asked after one window.
    for (int i = 1; i <= 3; ++i)
        network->on_writeData(frameWithPayload(i));
    // Traced with a 1000 ms window: frame 1 goes unanswered until the window releases frame 2.
    // Both answers then come in one chunk, which counts once and releases frame 3. Of 3
    // outstanding, the window's release and the chunk each take one, leaving 1.
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, 5000);
    QCOMPARE(chunks.count(), 1);
    // The third argument of sig_frameReceived is compared as the payload of the second decoded
    // frame.
    QCOMPARE(frames.at(1).at(2).toByteArray(), QByteArray("ok"));
    // One chunk is one answer, however many frames it holds; the third is on the wire.
    QCOMPARE(network->outstandingCount(), 1);
    QCOMPARE(device->received().size(), 3);
}

void TstNetworkInterface::answerSplitOverChunksIsDeliveredWhole()
{
    QVERIFY(connectNetwork());
    DecodedChunks decoded(network);
    auto &[transport, chunks, frames] = decoded;
    device->setAnswer(0x20, 2, QByteArray("a split answer"));
    // Makes the device deliver each answer in pieces, so ScTransport has to join them back into
    // whole frames.
    device->setSplitWrites(4, 30);
    network->setResponseWindow(10000);

    network->on_writeData(frameWithPayload(1));
    network->on_writeData(frameWithPayload(2));
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, 5000);
    for (const auto &frame : frames)
        QCOMPARE(frame.at(2).toByteArray(), QByteArray("a split answer"));
    // More reads than frames proves the answers really arrived split.
    QVERIFY2(chunks.count() > frames.count(), qPrintable(QString::number(chunks.count())));
    // Each piece counts down, and the count stops at zero.
    QCOMPARE(network->outstandingCount(), 0);
}

void TstNetworkInterface::responseWindowClosesOneWindowAfterTheLastAnswer()
{
    QVERIFY(connectNetwork());
    device->setAnswer(0x20, 2, QByteArray("ok"));
    int answers = 0;
    QElapsedTimer sinceLastAnswer;
    connect(network, &NetworkInterface::sig_dataReceived, this, [&] {
        ++answers;
        sinceLastAnswer.start();
    });
    network->on_writeData(frameWithPayload(1));
    network->on_writeData(frameWithPayload(2));
    // Sending starts the response window.
    QVERIFY(network->responseWindowRunning());

    QVERIFY(QTest::qWaitFor([&] { return answers == 2 && !network->responseWindowRunning(); }, 3000));
    const qint64 open = sinceLastAnswer.elapsed();
    // Timers never fire early by more than 5 %; a busy machine only makes them late.
    QVERIFY2(open >= NetworkInterface::kResponseWindowMs * 9 / 10 && open < 1500,
             qPrintable(QString::number(open)));
    QCOMPARE(network->outstandingCount(), 0);
}

void TstNetworkInterface::queuedFramesGoOutAgainAfterReconnect()
{
    QVERIFY(connectNetwork());
    device->setSilent(true);
    // The 2500 ms window keeps frames 2 and 3 queued while frame 1 waits on the wire unanswered.
    network->setResponseWindow(2500);
    for (int i = 1; i <= 3; ++i)
        network->on_writeData(frameWithPayload(i));
    QTRY_COMPARE(device->received().size(), 1);

    QSignalSpy clients(device, &FakeErgometer::clientConnected);
    device->dropConnection();
    device->setSilent(false);
    device->setAnswer(0x20, 2, QByteArray("ok"));
    QVERIFY(clients.wait(2000)); // well within the window of the lost frame
    // The queue survives the drop and reconnect. The lost frame 1 is not queued again, so frames 2
    // and 3 follow it in order.
    QCOMPARE(network->queuedCount(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(device->received().size(), 3, 5000);
    QCOMPARE(device->received().at(1).payload, QByteArray(1, char(2)));
    QCOMPARE(device->received().at(2).payload, QByteArray(1, char(3)));
}

void TstNetworkInterface::pendingConnectAttemptIsStartedAfresh()
{
    StalledListener listener;
    QVERIFY(listener.isFull());
    // The interface's socket is its child object; the test watches its state changes directly.
    auto *socket = network->findChild<QTcpSocket *>();
    QVERIFY(socket);
    int abortedAttempts = 0;
    auto previous = socket->state();
    // Counts attempts that went from ConnectingState back to UnconnectedState. Against the full
    // listener, those are attempts abandoned and started again.
    connect(socket, &QAbstractSocket::stateChanged, this, [&](QAbstractSocket::SocketState state) {
        if (previous == QAbstractSocket::ConnectingState && state == QAbstractSocket::UnconnectedState)
            ++abortedAttempts;
        previous = state;
    });
    network->setSupervisionInterval(300);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(listener.port());

    QTRY_VERIFY_WITH_TIMEOUT(abortedAttempts >= 2, 5000);
    QVERIFY(network->socketState() != QAbstractSocket::ConnectedState);
    listener.acceptQueued();
    // Once acceptQueued frees the queue place, the next fresh attempt completes its handshake.
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 5000);
    // Removes the lambda, which captures locals by reference, before those locals go out of scope.
    socket->disconnect(this);
}

void TstNetworkInterface::refusedConnectionsAreTriedAgain()
{
    device->setRefuseConnections(true);
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(device->port());
    // Each refused attempt shows as a disconnected signal, at least three within 3 s, and the
    // device never counts a connection.
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 3, 3000);
    QCOMPARE(device->connectionCount(), 0);

    device->setRefuseConnections(false);
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 3000);
}

void TstNetworkInterface::reconnectsAtOnceAfterADrop_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent link dropped") << true;
    QTest::newRow("device closed the connection") << false;
}

// A drop the program did not ask for is followed by a new connection at
// once, not at the next supervision tick: the hole in a ride is the
// device's silence, not that plus up to 3 s.
void TstNetworkInterface::reconnectsAtOnceAfterADrop()
{
    QFETCH(bool, silent);
    QVERIFY(connectNetwork());
    // Uses the interface's normal interval, so a reconnect well under 1000 ms can only come from
    // the immediate retry, not from a tick.
    network->setSupervisionInterval(NetworkInterface::kSupervisionMs);
    QSignalSpy clients(device, &FakeErgometer::clientConnected);
    QElapsedTimer sinceDrop;
    // The timer starts at the first drop only. Making the device answer again means the new link
    // is not dropped once more for silence.
    connect(network, &NetworkInterface::sig_netDisconnected, this, [&] {
        if (!sinceDrop.isValid())
            sinceDrop.start();
        device->setSilent(false);
    });
    QTimer poll;
    if (silent) {
        QTest::ignoreMessage(QtDebugMsg, "Network: no answer for 800 ms while sending, link dropped");
        network->setLostLinkTimeout(800);
        device->setSilent(true);
        connect(&poll, &QTimer::timeout, network, [this] { network->on_writeData(request(0x22, 1)); });
        poll.start(100);
    } else {
        device->dropConnection();
    }
    QVERIFY(clients.wait(5000));
    QVERIFY2(sinceDrop.elapsed() < 1000,
             qPrintable(QString("connected again %1 ms after the drop").arg(sinceDrop.elapsed())));
    QTRY_VERIFY(network->socketState() == QAbstractSocket::ConnectedState);
}

// A reconnect at once that finds no device is not repeated at once: the
// next attempt comes at the supervision interval.
void TstNetworkInterface::failedReconnectWaitsForSupervision()
{
    QVERIFY(connectNetwork());
    // With a 1000 ms interval, a reconnect at 700 ms or later can only come from a tick. 700
    // leaves a margin below the interval.
    network->setSupervisionInterval(1000);
    const quint16 port = device->port();
    auto *socket = network->findChild<QTcpSocket *>();
    QVERIFY(socket);
    QSignalSpy errors(socket, &QAbstractSocket::errorOccurred);
    // True once any recorded error is ConnectionRefusedError, which is the immediate attempt
    // finding the device gone.
    const auto refused = [&errors] {
        for (const auto &args : errors)
            if (args.at(0).value<QAbstractSocket::SocketError>()
                == QAbstractSocket::ConnectionRefusedError)
                return true;
        return false;
    };
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    device->stop();
    // The device comes back once the attempt made at once has found it gone.
    QVERIFY(QTest::qWaitFor(refused, 5000));
    QVERIFY(device->start(port));
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 3000);
    QVERIFY2(sinceDrop.elapsed() >= 700,
             qPrintable(QString("connected again after %1 ms").arg(sinceDrop.elapsed())));
}

void TstNetworkInterface::deviceEndingEveryConnectionIsTriedAtSupervisionPace_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("closes at once") << int(EndingServer::Close);
    QTest::newRow("resets at once") << int(EndingServer::Reset);
    QTest::newRow("sends a byte and closes") << int(EndingServer::ByteThenClose);
}

// Each drop must not buy a new attempt at once, or the program connects
// thousands of times a second for as long as such a device is there.
void TstNetworkInterface::deviceEndingEveryConnectionIsTriedAtSupervisionPace()
{
    QFETCH(int, ending);
    EndingServer server{EndingServer::Ending(ending)};
    QVERIFY(server.isListening());
    constexpr int kIntervalMs = 250;
    constexpr int kWatchMs = 2000;
    network->setSupervisionInterval(kIntervalMs);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(server.port());
    QTRY_VERIFY_WITH_TIMEOUT(server.accepted() >= 1, 2000);

    QTest::qWait(kWatchMs);
    // The first connection, the one immediate retry, one attempt a tick and
    // a tick's slack.
    const int most = kWatchMs / kIntervalMs + 3;
    QVERIFY2(server.accepted() <= most,
             qPrintable(QString("%1 connections in %2 ms").arg(server.accepted()).arg(kWatchMs)));
    QVERIFY2(server.accepted() >= 3, qPrintable(QString::number(server.accepted())));
}

// Drops the device's connection and measures until the interface is
// connected again; -1 when that takes longer than the limit.
qint64 TstNetworkInterface::msToReconnectAfterDrop(FakeErgometer &ergometer, int limitMs)
{
    // The time measured is until the device sees the new client. The socket state is then also
    // awaited, so a half-made connection does not count.
    QSignalSpy clients(&ergometer, &FakeErgometer::clientConnected);
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    ergometer.dropConnection();
    if (!clients.wait(limitMs))
        return -1;
    const qint64 elapsed = sinceDrop.elapsed();
    if (!QTest::qWaitFor([this] { return network->socketState() == QAbstractSocket::ConnectedState; },
                         limitMs))
        return -1;
    return elapsed;
}

// The immediate reconnect is spent by a drop and earned again by a
// connection that lasts until a supervision tick.
void TstNetworkInterface::immediateReconnectIsEarnedByALastingConnection()
{
    QVERIFY(connectNetwork());
    constexpr int kIntervalMs = 1000;
    network->setSupervisionInterval(kIntervalMs);

    QElapsedTimer sinceFirstDrop;
    sinceFirstDrop.start();
    const qint64 first = msToReconnectAfterDrop(*device, 3 * kIntervalMs);
    // The first drop spends the immediate reconnect, which must come in under half an interval,
    // 500 ms.
    QVERIFY2(first >= 0 && first < kIntervalMs / 2, qPrintable(QString::number(first)));
    // Dropped again before any tick: the next attempt is the tick's, which
    // the first drop set one interval after itself.
    const qint64 second = msToReconnectAfterDrop(*device, 3 * kIntervalMs);
    QVERIFY2(second >= 0 && sinceFirstDrop.elapsed() >= kIntervalMs * 9 / 10,
             qPrintable(QString("%1 ms after the second drop, %2 ms after the first")
                            .arg(second)
                            .arg(sinceFirstDrop.elapsed())));

    // A connected signal repeated while the link is up marks a supervision tick that the
    // connection lasted to, which earns the immediate reconnect back.
    QSignalSpy ticks(network, &NetworkInterface::sig_netConnected);
    QVERIFY(ticks.wait(2 * kIntervalMs));
    const qint64 third = msToReconnectAfterDrop(*device, 3 * kIntervalMs);
    QVERIFY2(third >= 0 && third < kIntervalMs / 2, qPrintable(QString::number(third)));
}

// A new address or port is a new link: its first drop is answered at once,
// whatever the device before did.
void TstNetworkInterface::newAddressEarnsTheImmediateReconnect()
{
    EndingServer ending{EndingServer::Close};
    QVERIFY(ending.isListening());
    constexpr int kIntervalMs = 1000;
    // Fast ticks let the server that ends every connection accept at least three, spending the
    // immediate reconnect on that address.
    network->setSupervisionInterval(kFastSupervisionMs);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(ending.port());
    QTRY_VERIFY_WITH_TIMEOUT(ending.accepted() >= 3, 3000);

    // Connected at a tick and dropped before the next one.
    network->setSupervisionInterval(kIntervalMs);
    network->on_setNetPort(device->port());
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState,
                             2 * kIntervalMs);
    const qint64 elapsed = msToReconnectAfterDrop(*device, 3 * kIntervalMs);
    // The first drop on the new port is answered within 500 ms, although the previous address had
    // spent its immediate reconnect.
    QVERIFY2(elapsed >= 0 && elapsed < kIntervalMs / 2, qPrintable(QString::number(elapsed)));
}

ZAV_TEST_MAIN(TstNetworkInterface)
#include "tst_networkinterface.moc"
