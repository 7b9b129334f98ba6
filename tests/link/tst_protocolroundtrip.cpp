// The protocol modules through the real transport and socket against the
// fake ergometer on 127.0.0.1, wired as the program wires them.
#include "link/networkinterface.h"
#include "link/scmdevinfo.h"
#include "link/scmindoor.h"
#include "link/scmplaintext.h"
#include "link/scmsysctl.h"
#include "link/sctransport.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/signalrecorder.h"
#include "tests/support/simulatedrider.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>

using Request = void (*)(ScmIndoor &);
Q_DECLARE_METATYPE(Request)

namespace {
// Upper limit for each ask() wait and for the connection in init(). Waits return as soon as the
// signal arrives, so this only limits how long a failing case hangs.
constexpr int kAnswerWaitMs = 2000;
}

// Qt Test runs init() before and cleanup() after each test function. Every case therefore gets its
// own fake device, socket and protocol modules, and no device state carries over between cases.
class TstProtocolRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startControlAndPoll();
    void setThenGet_data();
    void setThenGet();
    void testCommandsFollowDeviceState();
    void deviceInformation();
    void unsolicitedFrames();
    void silentDeviceTimesOut();
    void faultyAnswers_data();
    void faultyAnswers();
    void simulatedRiderFollowsTarget();

private:
    // Takes the count of the answer signal before sending and waits until it grows. An answer
    // recorded by an earlier step is therefore not taken for the new one. Returns false if nothing
    // new arrives within kAnswerWaitMs.
    bool ask(SignalRecorder &recorder, const QByteArray &answer, const std::function<void()> &request);

    FakeErgometer *device = nullptr;
    FakeIndoorDevice *indoorDevice = nullptr;
    NetworkInterface *network = nullptr;
    ScTransport *transport = nullptr;
    ScmIndoor *indoor = nullptr;
    ScmSysCtl *sysCtl = nullptr;
    ScmPlainText *plainText = nullptr;
    ScmDevInfo *devInfo = nullptr;
    SignalRecorder *indoorSignals = nullptr;
    SignalRecorder *devInfoSignals = nullptr;
};

void TstProtocolRoundTrip::init()
{
    // The fake ergometer starts first because its listening port is needed further down to connect
    // the socket.
    device = new FakeErgometer;
    QVERIFY(device->start());
    indoorDevice = new FakeIndoorDevice(device);

    network = new NetworkInterface;
    network->setSupervisionInterval(50);
    transport = new ScTransport(ScTransport::kFrameKindPlain, 0);
    indoor = new ScmIndoor;
    sysCtl = new ScmSysCtl;
    plainText = new ScmPlainText;
    devInfo = new ScmDevInfo;
    // Outgoing path: a module's sig_encodeFrame goes to the transport, then to the socket.
    // Incoming bytes go from the socket to the transport, whose sig_frameReceived reaches all four
    // modules, and each module must pick out its own frames. Only indoor and devInfo send
    // requests; sysCtl and plainText only listen.
    connect(transport, &ScTransport::sig_writeToDevice, network, &NetworkInterface::on_writeData);
    connect(network, &NetworkInterface::sig_dataReceived, transport, &ScTransport::on_dataReceived);
    connect(indoor, &ScmIndoor::sig_encodeFrame, transport, &ScTransport::on_encodeFrame);
    connect(transport, &ScTransport::sig_frameReceived, indoor, &ScmIndoor::on_frameReceived);
    connect(transport, &ScTransport::sig_frameReceived, sysCtl, &ScmSysCtl::on_frameReceived);
    connect(transport, &ScTransport::sig_frameReceived, plainText, &ScmPlainText::on_frameReceived);
    connect(devInfo, &ScmDevInfo::sig_encodeFrame, transport, &ScTransport::on_encodeFrame);
    connect(transport, &ScTransport::sig_frameReceived, devInfo, &ScmDevInfo::on_frameReceived);
    indoorSignals = new SignalRecorder(indoor);
    devInfoSignals = new SignalRecorder(devInfo);

    // The spy exists before the address and port are set, so a connection made during those calls
    // is not missed.
    QSignalSpy connected(network, &NetworkInterface::sig_netConnected);
    network->on_setNetIp("127.0.0.1");
    network->on_setNetPort(device->port());
    QVERIFY(connected.wait(kAnswerWaitMs));
    // sig_netConnected alone is not treated as enough; the socket itself must also report
    // ConnectedState before any request is sent.
    QTRY_VERIFY(network->socketState() == QAbstractSocket::ConnectedState);
}

void TstProtocolRoundTrip::cleanup()
{
    // Deletion is the reverse of creation: recorders before the modules they watch, and the fake
    // indoor device before the ergometer it was built on.
    delete devInfoSignals;
    delete indoorSignals;
    delete devInfo;
    delete plainText;
    delete sysCtl;
    delete indoor;
    delete transport;
    delete network;
    delete indoorDevice;
    delete device;
}

bool TstProtocolRoundTrip::ask(SignalRecorder &recorder, const QByteArray &answer,
                               const std::function<void()> &request)
{
    const int before = recorder.count(answer);
    request();
    return QTest::qWaitFor([&] { return recorder.count(answer) > before; }, kAnswerWaitMs);
}

void TstProtocolRoundTrip::startControlAndPoll()
{
    auto &state = indoorDevice->state();
    const QDateTime when(QDate(2024, 2, 19), QTime(17, 30, 5));
    QVERIFY(ask(*indoorSignals, "sig_startErgoTestResp",
                [&] { indoor->startErgoTestReq(when, "FTP Test", "Anna Berg"); }));
    // The first answer argument is the timed-out flag and the second is whether the device
    // accepted the request, so "false true" means answered and accepted.
    QCOMPARE(indoorSignals->arguments("sig_startErgoTestResp"), QString("false true"));
    QCOMPARE(state.test, FakeIndoorDevice::Running);
    QCOMPARE(state.startedAt, when);
    QCOMPARE(state.startWorkoutName, QByteArray("FTP Test"));
    QCOMPARE(state.startAthleteName, QByteArray("Anna Berg"));

    QVERIFY(ask(*indoorSignals, "sig_controlParamResp",
                [&] { indoor->controlParamSetReq(false, ScmIndoor::Power, 200); }));
    // Power control is stored by the fake device as controlBy 1; the answer echoes the mode as 1
    // and the value 200.
    QCOMPARE(indoorSignals->arguments("sig_controlParamResp"), QString("false false 1 200"));
    QCOMPARE(int(state.controlBy), 1);
    QCOMPARE(int(state.controlValue), 200);

    // Values are written straight into the fake device's state so the poll must carry them over
    // the wire unchanged. For example, speedTenths 325 comes back as a speed of 32.5. Temperature
    // and device status are not set here and come from the fake device's own state.
    state.power = 201;
    state.cadence = 91;
    state.speedTenths = 325;
    state.heartRate = 142;
    state.torque = 21;
    state.cadenceEvents = 250;
    QVERIFY(ask(*indoorSignals, "sig_ergoOnlineDataResp", [&] { indoor->ergoOnlineDataReq(); }));
    const auto data = indoorSignals->rawArguments("sig_ergoOnlineDataResp").at(1).value<OnlineData>();
    QCOMPARE(data.power, uint16_t(201));
    QCOMPARE(data.cadence, uint8_t(91));
    QCOMPARE(data.speed, 32.5f);
    QCOMPARE(data.heartRate, uint8_t(142));
    QCOMPARE(data.temperature, 25.0f);
    QCOMPARE(data.deviceStatus, uint8_t(1));
    QCOMPARE(data.torque, uint16_t(21));
    QCOMPARE(data.cadenceEvents, uint8_t(250));
    QCOMPARE(indoorSignals->rawArguments("sig_ergoOnlineDataResp").at(0).toBool(), false);
}

// Each row sets a value and then reads it back, and both answers must carry the same argument
// string. In the control-loop row, the expected string has values beyond the five arguments passed
// (3 7 12), and these come from the fake device.
void TstProtocolRoundTrip::setThenGet_data()
{
    QTest::addColumn<Request>("set");
    QTest::addColumn<Request>("get");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("args");

    QTest::newRow("slope") << Request([](ScmIndoor &m) { m.slopeSetReq(1, 2.3f); })
                           << Request([](ScmIndoor &m) { m.slopeGetReq(); })
                           << QByteArray("sig_slopeResp") << "false true 2.3";
    QTest::newRow("circumference") << Request([](ScmIndoor &m) { m.circumferenceSetReq(2105); })
                                   << Request([](ScmIndoor &m) { m.circumferenceGetReq(); })
                                   << QByteArray("sig_circResp") << "false 2105";
    QTest::newRow("iso ratio") << Request([](ScmIndoor &m) { m.isoRatioSetReq(39, 53, 7); })
                               << Request([](ScmIndoor &m) { m.isoRatioGetReq(); })
                               << QByteArray("sig_isoRatioResp") << "false 39 53 7";
    QTest::newRow("control loop")
        << Request([](ScmIndoor &m) { m.controlLoopParamSetReq(12.5f, 0.1f, 0.0007f, 1000.0f, 2); })
        << Request([](ScmIndoor &m) { m.controlLoopParamGetReq(); })
        << QByteArray("sig_controlLoopParamResp") << "false 12.5 0.1 0.0007 1000 3 7 12 2";
    QTest::newRow("control parameter")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(true, ScmIndoor::Cadence, 95); })
        << Request([](ScmIndoor &m) { m.controlParamSetReq(true, ScmIndoor::Cadence, 95); })
        << QByteArray("sig_controlParamResp") << "false true 2 95";
}

void TstProtocolRoundTrip::setThenGet()
{
    QFETCH(Request, set);
    QFETCH(Request, get);
    QFETCH(QByteArray, answer);
    QFETCH(QString, args);

    // The set and get answers use the same signal, so ask()'s before-count is what tells the
    // second answer apart from the first.
    QVERIFY(ask(*indoorSignals, answer, [&] { set(*indoor); }));
    QCOMPARE(indoorSignals->arguments(answer), args);
    QVERIFY(ask(*indoorSignals, answer, [&] { get(*indoor); }));
    QCOMPARE(indoorSignals->arguments(answer), args);
}

// Walks the fake device's test state machine. Suspend while idle is refused, start is accepted, a
// second start is refused, and suspend is accepted. Slowdown while suspended is refused, resume is
// accepted, and then slowdown and stop are both accepted. This leaves the device Idle.
void TstProtocolRoundTrip::testCommandsFollowDeviceState()
{
    struct Step {
        std::function<void()> request;
        QByteArray answer;
        const char *args;
    };
    const QList<Step> steps = {
        {[&] { indoor->suspendErgoTestReq(); }, "sig_suspendErgoTestResp", "false false"},
        {[&] { indoor->startErgoTestReq(QDateTime::currentDateTime(), "W", "A"); },
         "sig_startErgoTestResp", "false true"},
        {[&] { indoor->startErgoTestReq(QDateTime::currentDateTime(), "W", "A"); },
         "sig_startErgoTestResp", "false false"},
        {[&] { indoor->suspendErgoTestReq(); }, "sig_suspendErgoTestResp", "false true"},
        {[&] { indoor->slowdownErgoTestReq(); }, "sig_slowdownErgoTestResp", "false false"},
        {[&] { indoor->resumeErgoTestReq(); }, "sig_resumeErgoTestResp", "false true"},
        {[&] { indoor->slowdownErgoTestReq(); }, "sig_slowdownErgoTestResp", "false true"},
        {[&] { indoor->stopErgoTestReq(); }, "sig_stopErgoTestResp", "false true"},
    };
    for (const Step &step : steps) {
        // The message names the answer signal, so a time-out shows which step failed.
        QVERIFY2(ask(*indoorSignals, step.answer, step.request), step.answer.constData());
        QCOMPARE(indoorSignals->arguments(step.answer), QString(step.args));
    }
    QCOMPARE(indoorDevice->state().test, FakeIndoorDevice::Idle);
}

void TstProtocolRoundTrip::deviceInformation()
{
    auto &state = indoorDevice->state();
    // Only the serial and main firmware are set here. The other hardware fields, the sub-system
    // firmware and the operating time (360000) come from the fake device's defaults.
    state.serial = 4711;
    state.mainFw = {1, 4, 2, QDate(2024, 2, 19), QDate(2025, 2, 19), true};

    QVERIFY(ask(*devInfoSignals, "sig_hwInfoGetResp", [&] { devInfo->hwInfoGetReq(); }));
    QCOMPARE(devInfoSignals->arguments("sig_hwInfoGetResp"), QString("false 6 300 2 5 4711"));
    QVERIFY(ask(*devInfoSignals, "sig_mainFwInfoGetResp", [&] { devInfo->mainFwInfoGetReq(); }));
    QCOMPARE(devInfoSignals->arguments("sig_mainFwInfoGetResp"),
             QString("false 1 4 2 19.02.2024 19.02.2025 true"));
    QVERIFY(ask(*devInfoSignals, "sig_subFwInfoGetResp", [&] { devInfo->subFwInfoGetReq(); }));
    QCOMPARE(devInfoSignals->arguments("sig_subFwInfoGetResp"),
             QString("false 1 0 7 02.11.2023 02.11.2033 true"));
    QVERIFY(ask(*devInfoSignals, "sig_mainSysInfoResp", [&] { devInfo->mainSysInfoGetReq(); }));
    QCOMPARE(devInfoSignals->arguments("sig_mainSysInfoResp"), QString("false 360000"));
}

// No request is sent; the device pushes frames on its own. Each frame must reach only the module
// for its kind. sysCtl and plainText have no recorder, so QSignalSpy watches them.
void TstProtocolRoundTrip::unsolicitedFrames()
{
    QSignalSpy status(sysCtl, &ScmSysCtl::sig_sysStatusResp);
    QSignalSpy texts(plainText, &ScmPlainText::sig_textResp);

    indoorDevice->sendKey(5);
    QTRY_COMPARE(indoorSignals->count("sig_pcKeyPressedResp"), 1);
    QCOMPARE(indoorSignals->arguments("sig_pcKeyPressedResp"), QString("false 5"));

    indoorDevice->sendSystemStatus(7, 300);
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toUInt(), 7u);
    QCOMPARE(status.at(0).at(1).toUInt(), 300u);

    indoorDevice->sendText("Ready\n");
    QTRY_COMPARE(texts.count(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QString("Ready\n"));

    // Nobody else heard them.
    QCOMPARE(indoorSignals->total(), 1);
    // The single indoor signal is the key press, so the status and text frames reached no indoor
    // or devInfo handler.
    QCOMPARE(devInfoSignals->total(), 0);
}

void TstProtocolRoundTrip::silentDeviceTimesOut()
{
    // The device still receives but never replies, so the module's own response timer produces the
    // answer: timed-out flag true, not accepted.
    device->setSilent(true);
    indoor->startErgoTestReq(QDateTime::currentDateTime(), "W", "A");
    QVERIFY(indoorSignals->wait("sig_startErgoTestResp", kAnswerWaitMs));
    QCOMPARE(indoorSignals->arguments("sig_startErgoTestResp"), QString("true false"));
    // Exactly one received frame shows the request reached the device once and was not sent again
    // while waiting.
    QCOMPARE(device->received().size(), 1);
}

void TstProtocolRoundTrip::faultyAnswers_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QStringList>("answers"); // sig_slopeResp, in order

    // The enum order gives BadCheck 0, WrongLength 1 and Delay 2. faultyAnswers compares against
    // these plain numbers.
    enum { BadCheck, WrongLength, Delay };
    const QString timedOut = "true false 0";
    const QString answered = "false false 23";
    QTest::newRow("bad check byte") << int(BadCheck) << 0 << QStringList{timedOut};
    // The frame waits for a byte that never comes and dies by the receive timer.
    QTest::newRow("length one byte too long") << int(WrongLength) << 0 << QStringList{timedOut};
    // A 100 ms delay answers inside the module's response window. The 1500 ms row answers after
    // it, so a time-out answer comes first and the real answer follows.
    QTest::newRow("answer well within the response time") << int(Delay) << 100 << QStringList{answered};
    // A late answer is still announced, after the time-out.
    QTest::newRow("answer after the response time") << int(Delay) << 1500
                                                     << QStringList{timedOut, answered};
}

void TstProtocolRoundTrip::faultyAnswers()
{
    QFETCH(int, fault);
    QFETCH(int, delayMs);
    QFETCH(QStringList, answers);

    // Created before the request so a receive time-out raised by a frame that is never finished is
    // counted.
    QSignalSpy receiveTimeouts(transport, &ScTransport::sig_receiveTimeout);
    device->setBadCheck(fault == 0);
    device->setWrongLength(fault == 1);
    device->setAnswerDelay(delayMs);
    // Registers the exact debug line the transport prints on a bad check byte. Qt Test also fails
    // the case if that line never appears.
    if (fault == 0)
        QTest::ignoreMessage(QtDebugMsg, "SC Transport: Decode Frame Type 1 - CRC Error");
    indoor->slopeGetReq();
    // 5000 ms covers the 1500 ms delayed answer plus the time-out answer in front of it.
    QTRY_COMPARE_WITH_TIMEOUT(indoorSignals->count("sig_slopeResp"), answers.size(), 5000);
    for (int i = 0; i < answers.size(); ++i)
        QCOMPARE(indoorSignals->arguments("sig_slopeResp", i), answers.at(i));
    // Only the frame that is one byte too long makes the transport's receive timer fire. A frame
    // with a bad check byte is rejected when decoded and starts no timer.
    QCOMPARE(receiveTimeouts.count(), fault == 1 ? 1 : 0);
    // Encoded frames must equal the number of slope answers. That is one in each row except the
    // late answer, which expects two.
    QCOMPARE(indoorSignals->total("sig_encodeFrame"), answers.size());
}

void TstProtocolRoundTrip::simulatedRiderFollowsTarget()
{
    // A FakeIndoorDevice built without an ergometer lets the rider model run with no socket at
    // all.
    FakeIndoorDevice alone(nullptr);
    auto &state = alone.state();
    SimulatedRider rider(&alone);
    state.test = FakeIndoorDevice::Running;
    state.controlBy = 1;
    state.controlValue = 200;
    // 600 ticks of 0.1 s simulate 60 s, long enough for power to settle within 5 W of the 200 W
    // target.
    for (int tick = 0; tick < 600; ++tick)
        rider.advance(0.1);
    QVERIFY2(qAbs(state.power - 200) <= 5, qPrintable(QString::number(state.power)));
    QVERIFY(state.cadence >= 88 && state.cadence <= 92);
    QVERIFY(state.heartRate > 100 && state.heartRate < 140);
    QVERIFY(state.speedTenths > 250 && state.speedTenths < 300); // 50/21 on a 2096 mm wheel
    QVERIFY(state.torque >= 19 && state.torque <= 23);
    const uint8_t events = state.cadenceEvents;
    rider.advance(1.0);
    // Subtracting as uint8_t handles the counter wrapping. For example, going from 250 to 3 gives
    // a difference of 9, not a negative number.
    QVERIFY(uint8_t(state.cadenceEvents - events) >= 1);

    state.test = FakeIndoorDevice::Idle;
    // After 30 simulated seconds in Idle, power, cadence and speed must have dropped all the way
    // to zero.
    for (int tick = 0; tick < 300; ++tick)
        rider.advance(0.1);
    QCOMPARE(state.power, uint16_t(0));
    QCOMPARE(state.cadence, uint8_t(0));
    QCOMPARE(state.speedTenths, uint16_t(0));
}

ZAV_TEST_MAIN(TstProtocolRoundTrip)
#include "tst_protocolroundtrip.moc"
