#include "link/networkinterface.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>

namespace {
constexpr int kFastSupervisionMs = 100;

QByteArray frameWithPayload(int n)
{
    return FakeErgometer::encodeFrame(0x20, 2, QByteArray(1, char(n)));
}

QByteArray request(uint8_t msgId, uint8_t setId, const QByteArray &payload = QByteArray())
{
    return FakeErgometer::encodeFrame(msgId, setId, payload);
}

// Polls and reads as the live page and the settings page send them.
QList<QByteArray> pollsAndReads()
{
    QList<QByteArray> frames = {request(0x22, 1), request(0x21, 7)};
    for (uint8_t set : {1, 2, 3, 6})
        frames.append(request(0x20, set));
    for (uint8_t set : {1, 2, 3, 4})
        frames.append(request(0xFE, set));
    return frames;
}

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

private:
    bool connectNetwork();

    FakeErgometer *device = nullptr;
    NetworkInterface *network = nullptr;
};

void TstNetworkInterface::init()
{
    device = new FakeErgometer;
    QVERIFY(device->start());
    network = new NetworkInterface;
    network->setSupervisionInterval(kFastSupervisionMs);
}

void TstNetworkInterface::cleanup()
{
    delete network;
    delete device;
}

bool TstNetworkInterface::connectNetwork()
{
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(device->port());
    return connected.wait(2000) && network->socketState() == QAbstractSocket::ConnectedState;
}

void TstNetworkInterface::connectsAndRepeatsState()
{
    QVERIFY(connectNetwork());
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 3, 2000);

    device->stop();
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 3, 2000);
}

void TstNetworkInterface::countsAndQueuesFrames()
{
    QVERIFY(connectNetwork());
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

    network->on_writeData(frameWithPayload(0));
    for (int i = 1; i <= NetworkInterface::kMaxQueued; ++i)
        network->on_writeData(frameWithPayload(i));
    QCOMPARE(network->outstandingCount(), 11);
    QCOMPARE(network->queuedCount(), 10);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: send queue full, frame dropped"));
    network->on_writeData(frameWithPayload(99));
    QCOMPARE(network->outstandingCount(), 11);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: frame already queued, dropped"));
    network->on_writeData(frameWithPayload(5));
    QCOMPARE(network->outstandingCount(), 11);
    QCOMPARE(network->queuedCount(), 10);
}

void TstNetworkInterface::framesWhileDisconnectedAreDiscarded()
{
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
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 1, 2000);

    const quint16 port = device->port();
    device->stop();
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() != QAbstractSocket::ConnectedState, 2000);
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
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 0, 2000);

    // The same address again still drops and reconnects.
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    network->on_setNetIp("127.0.0.1");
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
    QCOMPARE(network->queuedCount(), NetworkInterface::kMaxQueued);

    // Stop, control parameter, suspend and resume each replace the oldest poll or read.
    const QList<QByteArray> commands = {request(0x21, 2), request(0x21, 3, QByteArray::fromHex("0100C8")),
                                        request(0x21, 4), request(0x21, 5)};
    for (const QByteArray &command : commands) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Network: send queue full, request 0x.. "
                                                            "set . dropped for 0x21 set .$"));
        network->on_writeData(command);
    }
    QCOMPARE(network->queuedCount(), NetworkInterface::kMaxQueued);
    QCOMPARE(network->outstandingCount(), NetworkInterface::kMaxQueued + 1);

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
    network->setResponseWindow(300);
    network->on_writeData(frameWithPayload(1));
    network->on_writeData(request(0x21, 2));
    network->on_writeData(request(0x22, 1));
    QCOMPARE(network->queuedCount(), 2);

    // The device goes away for good, so nothing reconnects before the queue has run out.
    QTest::ignoreMessage(QtDebugMsg, "Network: link down, request 0x21 set 2 dropped");
    QTest::ignoreMessage(QtDebugMsg, "Network: link down, request 0x22 set 1 dropped");
    device->stop();
    QTRY_COMPARE_WITH_TIMEOUT(network->queuedCount(), 0, 3000);
}

void TstNetworkInterface::silentLinkIsDroppedAndReconnected()
{
    QVERIFY(connectNetwork());
    QSignalSpy clients(device, &FakeErgometer::clientConnected);
    QSignalSpy disconnected(network, &NetworkInterface::sig_netDisconnected);
    network->setLostLinkTimeout(800);
    // A pulled cable: the connection stays open, but nothing comes back.
    device->setSilent(true);
    QTimer poll;
    connect(&poll, &QTimer::timeout, network, [this] { network->on_writeData(request(0x22, 1)); });
    poll.start(100);

    QTest::ignoreMessage(QtDebugMsg, "Network: no answer for 800 ms while sending, link dropped");
    QVERIFY(disconnected.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(clients.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(network->socketState() == QAbstractSocket::ConnectedState, 3000);
}

void TstNetworkInterface::answeredOrIdleLinkIsKept_data()
{
    QTest::addColumn<bool>("answering");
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
    network->setLostLinkTimeout(400);
    device->setSilent(!answering);
    device->setAnswer(0x22, 1, QByteArray(17, '\0'));
    QTimer poll;
    connect(&poll, &QTimer::timeout, network, [this] { network->on_writeData(request(0x22, 1)); });
    network->on_writeData(request(0x22, 1));
    if (pollMs > 0)
        poll.start(pollMs);
    QTest::qWait(1500);
    QCOMPARE(disconnected.count(), 0);
    QCOMPARE(network->socketState(), QAbstractSocket::ConnectedState);
    QCOMPARE(device->connectionCount(), 1);
}

ZAV_TEST_MAIN(TstNetworkInterface)
#include "tst_networkinterface.moc"
