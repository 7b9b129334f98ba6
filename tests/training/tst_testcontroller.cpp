/*
 * Drives TestController against a real ScmIndoor module on a hand-advanced clock. The test's nowMs
 * reaches the controller through setClock, and tick() calls the timer slot directly, so each
 * workout second is reached at an exact time. Device answers are injected by feeding one-byte
 * results to on_frameReceived. Each frame the module encodes under the ergo-test message id is
 * recorded with the clock value at which it went out. Cases cover the start handshake and its
 * refusals, step timing and control parameters, pause, brake release, stop and reset rules, lost
 * links and error boxes, and one full start and stop over a local socket to a fake ergometer.
 */
#include "link/networkinterface.h"
#include "link/scmindoor.h"
#include "link/sctransport.h"
#include "screens/common/errorbox.h"
#include "training/athlete.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"

#include <QSignalSpy>
#include <memory>

namespace {
// Message id of the ergo-test frames; the set ids below select the request within it and are
// matched against SentFrame::setId.
constexpr uint8_t kErgoTest = 0x21;
constexpr uint8_t kStartSet = 1;
constexpr uint8_t kStopSet = 2;
constexpr uint8_t kControlParamSet = 3;
constexpr uint8_t kSuspendSet = 4;
constexpr uint8_t kResumeSet = 5;
constexpr uint8_t kSlowdownSet = 6;
// Result bytes fed back through answer() as the device accepting or refusing a request.
constexpr char kAccepted = 2;
constexpr char kRefused = 1;

// One recorded request: which set it was, its payload and when it left, so tests can check both
// content and timing.
struct SentFrame {
    uint8_t setId;
    QByteArray payload;
    qint64 atMs; // on the test's clock
};

// One workout step as setWorkout() spreads it over ErgoTestModel's parallel lists; controlBy is
// the selector the step asks for, such as ScmIndoor::Power or ScmIndoor::Cadence.
struct StepSpec {
    uint32_t seconds;
    uint16_t power;
    uint8_t cadence;
    uint8_t controlBy;
    QString comment = QString();
};

// Builds the three-byte control-parameter payload expected from the controller: the selector, then
// the value big-endian. For example, controlParam(1, 2000) gives 0x01, 0x07, 0xD0.
QByteArray controlParam(uint8_t controlBy, uint16_t value)
{
    QByteArray bytes;
    bytes.append(char(controlBy));
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
    return bytes;
}

// Takes a fixed-width text field of kNameFieldSize bytes from a start payload and cuts it at its
// first NUL, so padding stays out of the comparison.
QString textField(const QByteArray &payload, int offset)
{
    const QByteArray field = payload.mid(offset, ScmIndoor::kNameFieldSize);
    return QString::fromLocal8Bit(field.left(field.indexOf('\0')));
}
} // namespace

// Qt Test runs the private slots as test functions and calls init() before and cleanup() after
// each one; a slot ending in _data supplies rows for the slot of the same name.
class TstTestController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timelineOfTwoSteps();
    void startAnswers_data();
    void startAnswers();
    void startRequestCarriesNames();
    void repeatedStartAnswerKeepsTheRide();
    void pauseAddsNoTime();
    void answerFailures_data();
    void answerFailures();
    void brakeOff();
    void offsetStep();
    void controlValueLimits();
    void targetsAndQueries();
    void nextAndLastStep();
    void stopWhileIdle();
    void resetWhileIdle();
    void resetDuringTestKeepsIt();
    void stallRunsEveryMissedSecond();
    void unansweredStopEndsTheTest();
    void refusedStart_data();
    void refusedStart();
    void repeatedRefusalShowsOneBox();
    void startAndStopOnTheDevice();
    void lateStartAnswerIsTheOnlyStart();
    void unansweredStartEndsWithTheNextLiveValues();
    void refusalDuringTestKeepsIt();
    void refusedStartStopsTheDeviceAndStartsAnew_data();
    void refusedStartStopsTheDeviceAndStartsAnew();
    void elapsedStopsAtTheWorkoutEnd();
    void lostLinkMarksTheEnd_data();
    void lostLinkMarksTheEnd();
    void givenUpStartSaysWhy_data();
    void givenUpStartSaysWhy();

private:
    // Loads the given steps into the model and names the workout, which the start request then
    // carries.
    void setWorkout(const QList<StepSpec> &steps);
    void answer(uint8_t setId, char result);
    void start();
    // Advances the test clock by stepMs and runs the controller's timer slot once, count times, so
    // the real QTimer never has to fire. With the default 100 ms, tick(10) is one workout second.
    void tick(int count = 1, int stepMs = TestController::kTickMs);
    QList<SentFrame> framesOf(uint8_t setId) const;
    // Expects the controller to own one QTimer child, the one that drives the test;
    // timelineOfTwoSteps checks its interval and type.
    QTimer *testTimer() const { return controller->findChild<QTimer *>(); }
    // Live values as the answer to a poll, the only live values the module takes.
    void liveValues()
    {
        indoor->ergoOnlineDataReq();
        // An all-zero payload of that length; only the arrival of the answer matters here, not any
        // value in it.
        indoor->on_frameReceived(0x22, 1, QByteArray(17, 0));
    }
    // A start request that crossed the test's own, so its answer is owed.
    void crossingStart() { indoor->startErgoTestReq(QDateTime(), "W", "A"); }

    // Created fresh in init() and destroyed in cleanup(), so no state carries over from one test
    // to the next.
    std::unique_ptr<ScmIndoor> indoor;
    std::unique_ptr<ErgoTestModel> workout;
    std::unique_ptr<TestController> controller;
    // A member, so startTest can be given its address; every test uses the same names set in
    // init().
    Athlete athlete;
    // Filled by the sig_encodeFrame hook in init(); helpers and tests clear it so they look only
    // at what follows.
    QList<SentFrame> sent;
    // The only clock the controller reads. Only init() and tick() change it, so time stands still
    // between ticks.
    qint64 nowMs = 0;
};

void TstTestController::init()
{
    indoor = std::make_unique<ScmIndoor>();
    // No response timer may fire under a test that drives its own clock.
    indoor->setResponseTimeout(600000);
    workout = std::make_unique<ErgoTestModel>();
    // The controller gets no parent and takes the model and the module by pointer, which decides
    // the teardown order in cleanup().
    controller = std::make_unique<TestController>(nullptr, workout.get(), indoor.get());
    nowMs = 0;
    // From here on, every timing the controller sees is a multiple of the tick, which makes the
    // atMs checks exact.
    controller->setClock([this] { return nowMs; });
    sent.clear();
    connect(indoor.get(), &ScmIndoor::sig_encodeFrame, this,
            [this](uint8_t msgId, uint8_t setId, const QByteArray &payload) {
                // The tests' own polls aside, the controller speaks only 0x21.
                if (msgId != kErgoTest)
                    return;
                // Stamped with nowMs at the moment of encoding, which gives the atMs values the
                // timing checks compare.
                sent.append({setId, payload, nowMs});
            });
    athlete.setFirstName("Erika");
    athlete.setLastName("Mustermann");
}

void TstTestController::cleanup()
{
    // Teardown runs in reverse of construction, controller first, because it was built with
    // pointers to the model and the module.
    controller.reset();
    workout.reset();
    indoor.reset();
}

void TstTestController::setWorkout(const QList<StepSpec> &steps)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> extras;
    QList<QString> comments;
    for (const StepSpec &s : steps) {
        durations << ErgoTestModel::stepDurationTime(s.seconds);
        powers << s.power;
        cadences << s.cadence;
        // Heart rates and the float column are zero in every step; no test reads them.
        heartRates << 0;
        extras << 0.0f;
        controlBy << s.controlBy;
        comments << s.comment;
    }
    // setSteps reports a failure with false, so a malformed step list fails here instead of
    // reaching the controller.
    QVERIFY(workout->setSteps(durations, powers, cadences, heartRates, extras, controlBy, comments));
    workout->setWorkoutName("Ramp");
}

void TstTestController::answer(uint8_t setId, char result)
{
    // The module routes the one-byte result to its answer signal for setId, as if the device had
    // replied.
    indoor->on_frameReceived(kErgoTest, setId, QByteArray(1, result));
}

void TstTestController::start()
{
    // Starts with the member athlete and accepts at once, so the test runs from clock 0.
    controller->startTest(&athlete);
    answer(kStartSet, kAccepted);
    QVERIFY(controller->isRunning());
    // Drops the start frame, so later frame counts see only what the running test sent.
    sent.clear();
}

void TstTestController::tick(int count, int stepMs)
{
    for (int i = 0; i < count; ++i) {
        // The clock moves before the slot runs, so the slot sees the time this tick stands for.
        nowMs += stepMs;
        controller->on_testTimerTimeout();
    }
}

QList<SentFrame> TstTestController::framesOf(uint8_t setId) const
{
    QList<SentFrame> frames;
    // Keeps the recording order, so at(0) is the earliest frame of that set.
    for (const SentFrame &frame : sent)
        if (frame.setId == setId)
            frames.append(frame);
    return frames;
}

void TstTestController::timelineOfTwoSteps()
{
    // Three seconds by power at 100, then two seconds by cadence at 85: five seconds of workout in
    // all.
    setWorkout({{3, 100, 80, ScmIndoor::Power}, {2, 150, 85, ScmIndoor::Cadence}});
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    QSignalSpy status(controller.get(), &TestController::sig_testStatus);
    start();
    QCOMPARE(started.count(), 1);
    // The real timer is checked only for its setup; the ticks below call its slot directly.
    QVERIFY(testTimer()->isActive());
    QCOMPARE(testTimer()->interval(), 100);
    QCOMPARE(testTimer()->timerType(), Qt::PreciseTimer);

    // Sixty ticks are six seconds on the test clock, one past the workout end, so the unanswered
    // stop gets repeated.
    tick(60);

    // Step 0 sends in its first two seconds, step 1 is loaded in second 3
    // without a parameter, sends in second 4; second 5 asks to stop.
    const QList<SentFrame> params = framesOf(kControlParamSet);
    QCOMPARE(params.size(), 3);
    QCOMPARE(params.at(0).atMs, 1000);
    QCOMPARE(params.at(0).payload, controlParam(1, 100));
    QCOMPARE(params.at(1).atMs, 2000);
    QCOMPARE(params.at(1).payload, controlParam(1, 100));
    // Step 1 sends selector 2 with its cadence of 85, not its power of 150.
    QCOMPARE(params.at(2).atMs, 4000);
    QCOMPARE(params.at(2).payload, controlParam(2, 85));

    // From second 5 on, every tick asks again until the answer comes.
    const QList<SentFrame> stops = framesOf(kStopSet);
    // Ticks at 5000, 5100 and so on up to 6000 ms, eleven in all.
    QCOMPARE(stops.size(), 11);
    for (int i = 0; i < stops.size(); ++i)
        QCOMPARE(stops.at(i).atMs, 5000 + 100 * i);

    // Each pair is elapsed seconds and step time left, with one status per whole second. At second
    // 3, step 1 is loaded with its full two seconds left.
    const QList<QList<int>> expectedStatus{{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 0}};
    QCOMPARE(status.count(), expectedStatus.size());
    for (int i = 0; i < status.count(); ++i) {
        QCOMPARE(status.at(i).at(0).toTime(), QTime(0, 0).addSecs(expectedStatus.at(i).at(0)));
        // The middle time stays zero all through this workout.
        QCOMPARE(status.at(i).at(1).toTime(), QTime(0, 0));
        QCOMPARE(status.at(i).at(2).toTime(), QTime(0, 0).addSecs(expectedStatus.at(i).at(1)));
    }

    answer(kStopSet, kAccepted);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!controller->isRunning());
    QVERIFY(!testTimer()->isActive());
    // An accepted stop resets the elapsed time to zero.
    QCOMPARE(controller->elapsedSeconds(), 0.0);
    sent.clear();
    // The slot is still called here, which shows that a stopped controller sends nothing on its
    // own.
    tick(20);
    QVERIFY(sent.isEmpty());
}

void TstTestController::startAnswers_data()
{
    QTest::addColumn<int>("answerByte"); // -1: no answer, the request times out
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("stopsSent");

    QTest::newRow("success") << int(kAccepted) << true << 0;
    // A refusal sends one stop frame. With that stop unanswered, no test runs.
    QTest::newRow("failure sends a stop") << int(kRefused) << false << 1;
    // On a time-out the module still emits its start answer signal; the controller neither starts
    // nor sends a stop.
    QTest::newRow("time-out is ignored") << -1 << false << 0;
}

void TstTestController::startAnswers()
{
    QFETCH(int, answerByte);
    QFETCH(bool, starts);
    QFETCH(int, stopsSent);

    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    // Twenty milliseconds lets the time-out row finish within QTRY_COMPARE's default wait, during
    // which the event loop runs.
    indoor->setResponseTimeout(20);
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    QSignalSpy answered(indoor.get(), &ScmIndoor::sig_startErgoTestResp);
    controller->startTest(&athlete);
    QCOMPARE(framesOf(kStartSet).size(), 1);
    QVERIFY(!controller->isRunning()); // nothing changes before the answer

    if (answerByte >= 0)
        answer(kStartSet, char(answerByte));
    else
        QTRY_COMPARE(answered.count(), 1);

    QCOMPARE(started.count(), starts ? 1 : 0);
    QCOMPARE(controller->isRunning(), starts);
    QCOMPARE(testTimer()->isActive(), starts);
    QCOMPARE(framesOf(kStopSet).size(), stopsSent);
}

void TstTestController::startRequestCarriesNames()
{
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    controller->startTest(&athlete);
    const QList<SentFrame> starts = framesOf(kStartSet);
    QCOMPARE(starts.size(), 1);
    const QByteArray payload = starts.at(0).payload;
    // The length is fixed whatever the names are, because both names sit in padded fields.
    QCOMPARE(payload.size(), ScmIndoor::kStartPayloadSize);
    // Offset 7 holds the workout name. Offset 37 holds the athlete's first and last name, joined
    // by a space.
    QCOMPARE(textField(payload, 7), QString("Ramp"));
    QCOMPARE(textField(payload, 37), QString("Erika Mustermann"));
}

void TstTestController::repeatedStartAnswerKeepsTheRide()
{
    setWorkout({{10, 100, 80, ScmIndoor::Power}, {10, 200, 90, ScmIndoor::Power}});
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    start();
    // 125 ticks put the test at 12.5 s, inside the second step, so its target of 200 is live.
    tick(125);
    QTest::ignoreMessage(QtDebugMsg, "Test Controller: start answer for a running test ignored");
    // Sends a start through the module, so the accepted answer below matches an outstanding
    // request and reaches the controller.
    crossingStart();
    answer(kStartSet, kAccepted);
    QCOMPARE(started.count(), 1);
    // The ignored answer resets neither the elapsed time nor the target.
    QCOMPARE(controller->elapsedSeconds(), 12.5);
    QCOMPARE(controller->controlValue(), uint16_t(200));
}

void TstTestController::pauseAddsNoTime()
{
    setWorkout({{30, 100, 80, ScmIndoor::Power}});
    QSignalSpy suspendedSpy(controller.get(), &TestController::sig_suspendTest);
    QSignalSpy resumed(controller.get(), &TestController::sig_resumeTest);
    start();
    // 25 ticks are 2.5 s.
    tick(25);
    QCOMPARE(controller->elapsedSeconds(), 2.5);

    controller->suspendTest();
    QCOMPARE(framesOf(kSuspendSet).size(), 1);
    answer(kSuspendSet, kAccepted);
    QCOMPARE(suspendedSpy.count(), 1);
    QVERIFY(controller->isSuspended());
    QVERIFY(!controller->isRunning());
    // Suspending keeps the step's selector; it is not cleared to idle.
    QCOMPARE(controller->currentControlBy(), uint8_t(1));

    sent.clear();
    // Ten seconds pass on the clock. The controller counts none of them and sends nothing, not
    // even control parameters.
    tick(100); // ten seconds paused
    QCOMPARE(controller->elapsedSeconds(), 2.5);
    QVERIFY(sent.isEmpty());

    controller->resumeTest();
    answer(kResumeSet, kAccepted);
    QCOMPARE(resumed.count(), 1);
    QVERIFY(controller->isRunning());
    tick();
    // One tick after the resume adds just 0.1 s, so the paused clock time was left out, not caught
    // up.
    QCOMPARE(controller->elapsedSeconds(), 2.6);

    // A resume answer for a running test changes nothing.
    controller->resumeTest();
    answer(kResumeSet, kAccepted);
    QCOMPARE(resumed.count(), 1);
}

void TstTestController::answerFailures_data()
{
    QTest::addColumn<int>("setId");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QString>("message");

    const QString suspend("Ergo Control could not suspend Ergo Test!");
    const QString resume("Ergo Control could not resume Ergo Test!");
    const QString slowdown("Ergo Control could not slow down gear box!");
    QTest::newRow("suspend refused") << int(kSuspendSet) << false << suspend;
    QTest::newRow("suspend timed out") << int(kSuspendSet) << true << suspend;
    QTest::newRow("resume refused") << int(kResumeSet) << false << resume;
    QTest::newRow("resume timed out") << int(kResumeSet) << true << resume;
    QTest::newRow("slow-down refused") << int(kSlowdownSet) << false << slowdown;
    QTest::newRow("slow-down timed out") << int(kSlowdownSet) << true << slowdown;
}

void TstTestController::answerFailures()
{
    QFETCH(int, setId);
    QFETCH(bool, timedOut);
    QFETCH(QString, message);

    setWorkout({{30, 100, 80, ScmIndoor::Power}});
    start();
    // A resume needs a suspended test to act on, so that row suspends first.
    if (setId == kResumeSet) {
        controller->suspendTest();
        answer(kSuspendSet, kAccepted);
        QVERIFY(controller->isSuspended());
    }
    // Saved so the check below can show that the failure left the state as it was, running or
    // suspended.
    const bool wasSuspended = controller->isSuspended();
    QSignalSpy suspendedSpy(controller.get(), &TestController::sig_suspendTest);
    QSignalSpy resumed(controller.get(), &TestController::sig_resumeTest);

    // Whether refused or timed out, each failure must log its message, or the ignoreMessage
    // expectation fails the test.
    QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    // A time-out arrives through the same response signal as a real answer, so one spy serves both
    // rows of each request.
    QSignalSpy answered(indoor.get(), setId == kSuspendSet ? &ScmIndoor::sig_suspendErgoTestResp
                                      : setId == kResumeSet ? &ScmIndoor::sig_resumeErgoTestResp
                                                            : &ScmIndoor::sig_slowdownErgoTestResp);
    if (timedOut)
        indoor->setResponseTimeout(10);
    // The requests go out through the module directly; the controller only sees their answers.
    if (setId == kSuspendSet)
        indoor->suspendErgoTestReq();
    else if (setId == kResumeSet)
        indoor->resumeErgoTestReq();
    else
        indoor->slowdownErgoTestReq();
    // A 5 s wait covers the 10 ms time-out with a wide margin.
    if (timedOut)
        QVERIFY(answered.wait(5000)); // the time-out
    else
        answer(uint8_t(setId), kRefused);
    QCOMPARE(suspendedSpy.count(), 0);
    QCOMPARE(resumed.count(), 0);
    QCOMPARE(controller->isSuspended(), wasSuspended);
    QVERIFY(controller->isRunning() || controller->isSuspended());
}

void TstTestController::brakeOff()
{
    setWorkout({{10, 200, 90, ScmIndoor::Power}});
    start();
    // One second at full brake sends (1, 200).
    tick(10);
    controller->setBrakeOff(true);
    QVERIFY(controller->isBrakeOff());
    // Two seconds with the brake off send selector 0 with value 0 each.
    tick(20);
    controller->setBrakeOff(false);
    // With the brake back on, the step's own target returns in the next second.
    tick(10);

    const QList<SentFrame> params = framesOf(kControlParamSet);
    // Four seconds in all, one parameter for each.
    QCOMPARE(params.size(), 4);
    QCOMPARE(params.at(0).payload, controlParam(1, 200));
    QCOMPARE(params.at(1).payload, controlParam(0, 0));
    QCOMPARE(params.at(2).payload, controlParam(0, 0));
    QCOMPARE(params.at(3).payload, controlParam(1, 200));
}

void TstTestController::offsetStep()
{
    setWorkout({{10, 300, 90, ScmIndoor::Offset}});
    start();
    // After switching to power, controlValue reports the step's 300.
    controller->setControlBy(ScmIndoor::Power);
    QCOMPARE(controller->controlValue(), uint16_t(300));
    tick(10);
    controller->setBrakeOff(true);
    tick(10);

    const QList<SentFrame> params = framesOf(kControlParamSet);
    QCOMPARE(params.size(), 2);
    // Both seconds send selector 6 with value 0, before and after the brake release, even though
    // power was selected above.
    for (const SentFrame &frame : params)
        QCOMPARE(frame.payload, controlParam(6, 0));
}

void TstTestController::controlValueLimits()
{
    // A workout target beyond the brake's limit is held to it.
    setWorkout({{10, 2500, 90, ScmIndoor::Power}, {10, 180, 95, ScmIndoor::Power}});
    start();
    // The workout's 2500 is held to 2000.
    QCOMPARE(controller->controlValue(), uint16_t(2000));
    controller->setControlBy(ScmIndoor::Cadence);
    // By cadence, the value is the step's cadence of 90.
    QCOMPARE(controller->controlValue(), uint16_t(90));
    controller->setControlBy(ScmIndoor::Power);
    QCOMPARE(controller->controlValue(), uint16_t(2000));
    tick(10);
    QCOMPARE(framesOf(kControlParamSet).at(0).payload, controlParam(1, 2000));

    controller->setControlValue(1500);
    // A value over 2000 is refused outright, not clamped, so the earlier 1500 stays.
    controller->setControlValue(2001);
    QCOMPARE(controller->controlValue(), uint16_t(1500));
    controller->setControlValue(2000);
    QCOMPARE(controller->controlValue(), uint16_t(2000));
    // 3 - 5 wraps to 65534, which is refused like any value over the limit, so 2000 stays.
    controller->setControlValue(uint16_t(3 - 5)); // decrement below zero wraps
    QCOMPARE(controller->controlValue(), uint16_t(2000));

    // A changed target lasts until the next step is loaded.
    controller->setControlValue(400);
    // Ten more ticks reach second 2, so the changed target goes out in that second's parameter.
    tick(10);
    QCOMPARE(framesOf(kControlParamSet).last().payload, controlParam(1, 400));
    // Eighty more ticks reach second 10, where step 1 loads and its 180 replaces the manual 400.
    tick(80);
    QCOMPARE(controller->controlValue(), uint16_t(180));
}

void TstTestController::targetsAndQueries()
{
    setWorkout({{10, 200, 90, ScmIndoor::Power, "steady"}, {10, 250, 70, ScmIndoor::Cadence, "spin"}});
    // Before any start, no step is loaded and the selector reads 0.
    QCOMPARE(controller->currentControlBy(), uint8_t(0));
    start();
    QCOMPARE(controller->currentControlBy(), uint8_t(1));
    // With power selected, the deviation target is the step's cadence; with cadence selected, it
    // is the power, the quantity that is not being controlled.
    QCOMPARE(controller->deviationTarget(), uint16_t(90));
    QCOMPARE(controller->currentStepComment(), QString("steady"));
    controller->setControlBy(ScmIndoor::Cadence);
    QCOMPARE(controller->deviationTarget(), uint16_t(200));
    controller->setControlBy(ScmIndoor::Idle);
    // Idle has neither a deviation target nor a control value.
    QCOMPARE(controller->deviationTarget(), uint16_t(0));
    QCOMPARE(controller->controlValue(), uint16_t(0));
    controller->setControlBy(255); // the selector without a current item
    QCOMPARE(controller->controlValue(), uint16_t(0));
    // nextStep also loads the next step's selector, so controlBy becomes 2 and the value becomes
    // its cadence of 70.
    controller->nextStep();
    QCOMPARE(controller->currentStepComment(), QString("spin"));
    QCOMPARE(controller->currentControlBy(), uint8_t(2));
    QCOMPARE(controller->controlValue(), uint16_t(70));
}

void TstTestController::nextAndLastStep()
{
    setWorkout({{10, 100, 80, 1, "s0"}, {20, 110, 80, 1, "s1"}, {30, 120, 80, 1, "s2"},
                {40, 130, 80, 1, "s3"}, {50, 140, 80, 1, "s4"}});
    start();
    // Half a second into s0.
    tick(5);
    controller->nextStep();
    QCOMPARE(controller->currentStepComment(), QString("s1"));
    // Elapsed time jumps to the start of the new step, 10 s, not 10.5 s.
    QCOMPARE(controller->elapsedSeconds(), 10.0);
    QVERIFY(sent.isEmpty()); // nothing goes out at once

    controller->lastStep();
    QCOMPARE(controller->currentStepComment(), QString("s4"));
    // 10 + 20 + 30 + 40 = 100 s, the start of s4.
    QCOMPARE(controller->elapsedSeconds(), 100.0);
    QCOMPARE(controller->controlValue(), uint16_t(140));
    QVERIFY(sent.isEmpty());

    // The clock goes on from the new time.
    QSignalSpy status(controller.get(), &TestController::sig_testStatus);
    // One second later, elapsed 101 s reads 1:41 and s4 has 49 of its 50 s left. Only now does the
    // first control parameter after the jumps go out.
    tick(10);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toTime(), QTime(0, 1, 41));
    QCOMPARE(status.at(0).at(2).toTime(), QTime(0, 0, 49));
    QCOMPARE(framesOf(kControlParamSet).size(), 1);
    QCOMPARE(framesOf(kControlParamSet).at(0).payload, controlParam(1, 140));

    // At the last step, both jumps leave the step where it is.
    controller->nextStep();
    controller->lastStep();
    QCOMPARE(controller->currentStepComment(), QString("s4"));

    // Paused, nothing jumps.
    setWorkout({{10, 100, 80, 1, "a"}, {10, 100, 80, 1, "b"}, {10, 100, 80, 1, "c"}});
    controller->stopTest();
    answer(kStopSet, kAccepted);
    start();
    controller->suspendTest();
    answer(kSuspendSet, kAccepted);
    // While suspended, neither jump moves the step, although three steps would allow lastStep.
    controller->nextStep();
    controller->lastStep();
    QCOMPARE(controller->currentStepComment(), QString("a"));
}

void TstTestController::stopWhileIdle()
{
    setWorkout({{10, 100, 80, 1}, {10, 100, 80, 1}});
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    controller->stopTest();
    QCOMPARE(framesOf(kStopSet).size(), 1); // sent whatever the state
    answer(kStopSet, kAccepted);
    // A stop accepted while idle emits no stop signal, because no test was running.
    QCOMPARE(stopped.count(), 0);
    QVERIFY(!testTimer()->isActive());

    // A workout of two steps cannot jump to its last one.
    start();
    controller->lastStep();
    QCOMPARE(controller->elapsedSeconds(), 0.0);
    controller->stopTest();
    answer(kStopSet, kRefused); // even a refused stop ends the test here
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!controller->isRunning());
    QVERIFY(!testTimer()->isActive());
}

void TstTestController::resetWhileIdle()
{
    QSignalSpy reset(controller.get(), &TestController::sig_resetTest);
    QSignalSpy status(controller.get(), &TestController::sig_testStatus);
    controller->resetTest();
    QCOMPARE(reset.count(), 1);
    // Even with nothing to reset, one reset signal and one status with all three times at zero
    // come out.
    QCOMPARE(status.count(), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status.at(0).at(i).toTime(), QTime(0, 0));
    // Resetting sends no frame to the device.
    QVERIFY(sent.isEmpty());
}

void TstTestController::resetDuringTestKeepsIt()
{
    // Opening the test page resets the controller; a running test must
    // still end with its stop, or its ride is never saved.
    setWorkout({{10, 100, 80, 1}});
    QSignalSpy reset(controller.get(), &TestController::sig_resetTest);
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    start();
    // Three seconds in.
    tick(30);
    QTest::ignoreMessage(QtDebugMsg, "Test Controller: a test is running, reset skipped");
    controller->resetTest();
    // No reset signal is emitted, and the elapsed 3.0 s is intact.
    QCOMPARE(reset.count(), 0);
    QVERIFY(controller->isRunning());
    QCOMPARE(controller->elapsedSeconds(), 3.0);
    controller->stopTest();
    answer(kStopSet, kAccepted);
    QCOMPARE(stopped.count(), 1);
}

void TstTestController::stallRunsEveryMissedSecond()
{
    setWorkout({{10, 100, 80, 1}});
    QSignalSpy status(controller.get(), &TestController::sig_testStatus);
    start();
    tick(10);
    // One second so far, one parameter.
    QCOMPARE(framesOf(kControlParamSet).size(), 1);

    // A single late tick of 3.5 s takes the clock from 1.0 s to 4.5 s.
    tick(1, 3500);
    QCOMPARE(controller->elapsedSeconds(), 4.5);
    // Seconds 2, 3 and 4 each still send their parameter, three more on top of the first.
    QCOMPARE(framesOf(kControlParamSet).size(), 4);
    // Status, by contrast, comes once for the whole catch-up: second 4, with 6 s of the 10 s step
    // left.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.last().at(0).toTime(), QTime(0, 0, 4));
    QCOMPARE(status.last().at(2).toTime(), QTime(0, 0, 6));
}

void TstTestController::unansweredStopEndsTheTest()
{
    // A link that went silent at the end of the workout must not keep the
    // test (and its ride) open for ever.
    setWorkout({{2, 100, 80, 1}});
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    start();
    // At two seconds the workout ends, and the first stop goes out at 2000 ms.
    tick(20);
    QCOMPARE(framesOf(kStopSet).size(), 1);
    // Nineteen more ticks, 1.9 s without an answer, still leave the test running.
    tick(19);
    QCOMPARE(stopped.count(), 0);
    QTest::ignoreMessage(QtDebugMsg, "Test Controller: stop not answered, test ended");
    // The twentieth tick, 2 s after the first stop, ends the test without an answer and logs why.
    tick();
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!controller->isRunning());
    QVERIFY(!testTimer()->isActive());

    answer(kStopSet, kAccepted); // the late answer finds the test ended
    QCOMPARE(stopped.count(), 1);
}

void TstTestController::refusedStart_data()
{
    QTest::addColumn<bool>("withAthlete");
    QTest::addColumn<QList<uint32_t>>("stepSeconds");
    QTest::addColumn<QString>("libraryProblem"); // why the library is not open
    QTest::addColumn<QString>("message");

    const QString noAthlete("Can not start Test, \nno Athlete selected!");
    const QString noWorkout("Can not start Test, \nno Workout selected!");
    const QString locked("The library in /tmp/lib cannot be opened: /tmp/lib/zavErgo_Workouts.db3 "
                         "is locked by another program.");
    // The library's own problem text follows the fixed message on a new line.
    const QString notOpen = "Can not start Test, \nthe library is not open!\n" + locked;
    // Without an athlete, the athlete message wins even over an empty workout.
    QTest::newRow("no athlete, empty workout")
        << false << QList<uint32_t>{} << QString() << noAthlete;
    QTest::newRow("no athlete") << false << QList<uint32_t>{10} << QString() << noAthlete;
    QTest::newRow("no steps") << true << QList<uint32_t>{} << QString() << noWorkout;
    // A workout whose steps all last zero seconds counts as no workout.
    QTest::newRow("steps of no time") << true << QList<uint32_t>{0, 0} << QString() << noWorkout;
    // No athlete can be chosen from a library that is not open.
    QTest::newRow("library not open") << false << QList<uint32_t>{10} << locked << notOpen;
    // It also comes ahead of the empty workout.
    QTest::newRow("library not open, empty workout")
        << false << QList<uint32_t>{} << locked << notOpen;
}

void TstTestController::refusedStart()
{
    QFETCH(bool, withAthlete);
    QFETCH(QList<uint32_t>, stepSeconds);
    QFETCH(QString, libraryProblem);
    QFETCH(QString, message);

    QList<StepSpec> steps;
    for (uint32_t seconds : stepSeconds)
        steps.append({seconds, 100, 80, 1});
    setWorkout(steps);
    connect(controller.get(), &TestController::sig_startRefused, controller.get(),
            &showErrorBoxQueued);
    // Set up before the start so the box that appears later is closed with Ok and its texts are
    // kept for the checks.
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Ok);

    controller->startTest(withAthlete ? &athlete : nullptr, libraryProblem);
    // Nothing is sent, and the box waits for the event loop.
    QVERIFY(sent.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // QTRY spins the event loop, which lets the queued box open and be answered.
    QTRY_COMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).text, QString("Error"));
    // The box text holds the fixed title and the informative text holds the row's message.
    QCOMPARE(answerer.seen().at(0).informativeText, message);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!controller->isRunning());
}

void TstTestController::repeatedRefusalShowsOneBox()
{
    // Start by cadence retries on every live sample while the box is open.
    connect(controller.get(), &TestController::sig_startRefused, controller.get(),
            &showErrorBoxQueued);
    QSignalSpy refused(controller.get(), &TestController::sig_startRefused);
    DialogAnswerer answerer;
    QTimer sample;
    sample.setInterval(10);
    // Every 10 ms, a start with no athlete is refused again.
    connect(&sample, &QTimer::timeout, this, [this] { controller->startTest(nullptr); });
    // The box runs its own event loop; the retries and the answer come from
    // timers inside it.
    QTimer::singleShot(300, this, [&] {
        sample.stop();
        answerer.answer(QMessageBox::Ok);
    });
    sample.start();

    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 3000);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    // At least five refusals show that retries kept arriving while the box was open.
    QVERIFY(refused.count() >= 5);
    QTest::qWait(50);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // However many refusals came, only one box was shown, and none follows after it closes.
    QCOMPARE(answerer.seen().size(), 1);
}

void TstTestController::startAndStopOnTheDevice()
{
    // A local fake device that answers start and stop with accept and keeps what it receives.
    FakeErgometer device;
    QVERIFY(device.start());
    device.setAnswer(kErgoTest, kStartSet, QByteArray(1, kAccepted));
    device.setAnswer(kErgoTest, kStopSet, QByteArray(1, kAccepted));

    NetworkInterface network;
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    // Frames from the module pass through the transport to the socket, and received bytes come
    // back through the transport into the module.
    connect(&transport, &ScTransport::sig_writeToDevice, &network, &NetworkInterface::on_writeData);
    connect(&network, &NetworkInterface::sig_dataReceived, &transport, &ScTransport::on_dataReceived);
    connect(indoor.get(), &ScmIndoor::sig_encodeFrame, &transport, &ScTransport::on_encodeFrame);
    connect(&transport, &ScTransport::sig_frameReceived, indoor.get(), &ScmIndoor::on_frameReceived);
    network.setSupervisionInterval(50);
    network.on_setNetIp("127.0.0.1");
    network.on_setNetPort(device.port());
    // Waits up to three seconds for the socket to connect before anything is sent.
    QTRY_VERIFY_WITH_TIMEOUT(network.socketState() == QAbstractSocket::ConnectedState, 3000);

    setWorkout({{10, 100, 80, 1}});
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    controller->startTest(&athlete);
    // QTRY runs the event loop so the device's answer can arrive over the socket.
    QTRY_COMPARE(started.count(), 1);
    // One second of ticks puts exactly one control parameter between the start and the stop.
    tick(10);
    controller->stopTest();
    QTRY_COMPARE(stopped.count(), 1);

    QList<uint8_t> setIds;
    for (const FakeFrame &frame : device.received())
        setIds.append(frame.setId);
    QCOMPARE(setIds, (QList<uint8_t>{kStartSet, kControlParamSet, kStopSet}));
    // The single parameter is the step's power by selector 1.
    QCOMPARE(device.received().at(1).payload, controlParam(1, 100));
}

// A start answered after its time-out starts the test, and no second start
// goes out before it: the device would refuse that one, and the refusal
// must not stop the test the first one began.
void TstTestController::lateStartAnswerIsTheOnlyStart()
{
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    indoor->setResponseTimeout(20);
    QSignalSpy answered(indoor.get(), &ScmIndoor::sig_startErgoTestResp);
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    controller->startTest(&athlete);
    QVERIFY(controller->isStarting());
    // The time-out also emits the start answer signal, but the controller keeps waiting for the
    // real answer.
    QTRY_COMPARE(answered.count(), 1); // the time-out
    QVERIFY(controller->isStarting());
    liveValues(); // answers the device gave before its late start answer
    QVERIFY(controller->isStarting());
    // A second start while the first is still under way sends no new request.
    controller->startTest(&athlete);
    QCOMPARE(framesOf(kStartSet).size(), 1);

    answer(kStartSet, kAccepted);
    QCOMPARE(started.count(), 1);
    QVERIFY(controller->isRunning());
    QVERIFY(!controller->isStarting());
}

// A start the device never answers: once its answer could no longer be on
// the way, the next live values say the device took no start, and a new
// start may go out.
void TstTestController::unansweredStartEndsWithTheNextLiveValues()
{
    // Far above the time from the start to the first live values below,
    // even on a busy machine.
    constexpr qint64 kAnswerWaitMs = 1000;
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    indoor->setResponseTimeout(20);
    controller->setStartAnswerWait(kAnswerWaitMs);
    QSignalSpy settled(controller.get(), &TestController::sig_startSettled);
    QSignalSpy timedOut(indoor.get(), &ScmIndoor::sig_startErgoTestResp);
    controller->startTest(&athlete);
    // Waits for the module's 20 ms time-out.
    QVERIFY(timedOut.wait(5000));
    // Live values that arrive within the answer wait do not end the start.
    liveValues();
    QVERIFY(controller->isStarting());
    QTest::qWait(int(kAnswerWaitMs) + 100); // the answer could no longer be on its way
    // Waiting out the period alone does not end the start; live values must arrive after it.
    QVERIFY(controller->isStarting());
    liveValues();
    QVERIFY(!controller->isStarting());
    QCOMPARE(settled.count(), 1);
    QVERIFY(!controller->isRunning());
    controller->startTest(&athlete);
    // A new start goes out, so there are two start frames in all.
    QCOMPARE(framesOf(kStartSet).size(), 2);

    // A lost link ends the wait too: the next start finds the device anew.
    controller->on_linkLost();
    QVERIFY(!controller->isStarting());
    // Each way the wait ends emits one settle signal, so there are two now.
    QCOMPARE(settled.count(), 2);
}

void TstTestController::refusalDuringTestKeepsIt()
{
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    QSignalSpy stopped(controller.get(), &TestController::sig_stopTest);
    start();
    tick(20);
    crossingStart();
    // Drops the crossing start, so only frames caused by the refusal are counted.
    sent.clear();
    answer(kStartSet, kRefused);
    QCOMPARE(framesOf(kStopSet).size(), 0);
    QVERIFY(controller->isRunning());
    tick(10);
    // Three seconds after the start: the refusal cost no time.
    QCOMPARE(controller->elapsedSeconds(), 3.0);
    QCOMPARE(stopped.count(), 0);
}

void TstTestController::refusedStartStopsTheDeviceAndStartsAnew_data()
{
    QTest::addColumn<bool>("secondAccepted");
    QTest::newRow("device runs a test of its own") << true;
    QTest::newRow("device refuses every start") << false;
}

// The device still runs a test the program no longer follows (the link was
// lost under it): the refusal stops that test and the start goes out once
// more, so one START starts the ride. A second refusal is not retried.
void TstTestController::refusedStartStopsTheDeviceAndStartsAnew()
{
    QFETCH(bool, secondAccepted);
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    QSignalSpy settled(controller.get(), &TestController::sig_startSettled);
    controller->startTest(&athlete);
    answer(kStartSet, kRefused);
    // The first refusal sends a stop, and the start stays under way.
    QCOMPARE(framesOf(kStopSet).size(), 1);
    QVERIFY(controller->isStarting());
    answer(kStopSet, kAccepted);
    // Only once the stop is accepted does the start go out again, with the same athlete.
    QCOMPARE(framesOf(kStartSet).size(), 2);
    QCOMPARE(textField(framesOf(kStartSet).at(1).payload, 37), QString("Erika Mustermann"));
    QVERIFY(controller->isStarting());
    answer(kStartSet, secondAccepted ? kAccepted : kRefused);
    QCOMPARE(started.count(), secondAccepted ? 1 : 0);
    QCOMPARE(controller->isRunning(), secondAccepted);
    if (!secondAccepted) {
        // A second refusal sends a stop again. Once that stop is accepted, no third start goes
        // out, and the start settles once.
        QCOMPARE(framesOf(kStopSet).size(), 2);
        answer(kStopSet, kAccepted);
        QCOMPARE(framesOf(kStartSet).size(), 2);
        QCOMPARE(settled.count(), 1);
    }
    QVERIFY(!controller->isStarting());
}

// A tick that comes late at the end must not carry the test time past the
// workout: samples stamped with it would open one more second of ride.
void TstTestController::elapsedStopsAtTheWorkoutEnd()
{
    setWorkout({{3, 100, 80, ScmIndoor::Power}});
    start();
    tick(29);
    QCOMPARE(controller->elapsedSeconds(), 2.9);
    // 160 ms would reach 3.06 s; the time is held at the workout's 3 s.
    tick(1, 160);
    QCOMPARE(controller->elapsedSeconds(), 3.0);
    QCOMPARE(framesOf(kStopSet).size(), 1);
    // Three more late ticks leave it at 3.0 s, while the unanswered stop keeps the test running.
    tick(3, 170);
    QCOMPARE(controller->elapsedSeconds(), 3.0);
    QVERIFY(controller->isRunning());
}

void TstTestController::lostLinkMarksTheEnd_data()
{
    QTest::addColumn<bool>("linkLost");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("endedForLostLink");
    QTest::newRow("stop answered") << false << true << false;
    QTest::newRow("link lost, stop answered after it came back") << true << true << false;
    // Only this row, with the link lost and the stop unanswered, marks the end.
    QTest::newRow("link lost, stop timed out") << true << false << true;
    QTest::newRow("stop timed out, link up") << false << false << false;
}

// A test that ends unanswered after the link was lost is marked, so the page
// can tell the rider; one the device answered is not.
void TstTestController::lostLinkMarksTheEnd()
{
    QFETCH(bool, linkLost);
    QFETCH(bool, answered);
    QFETCH(bool, endedForLostLink);
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    bool marked = false;
    // The flag is read at the moment the stop is signalled, so the value checked is the one in
    // force at the end.
    connect(controller.get(), &TestController::sig_stopTest, this,
            [&] { marked = controller->endedForLostLink(); });
    start();
    tick(20);
    if (linkLost)
        controller->on_linkLost();
    QVERIFY(controller->isRunning()); // the ride goes on while the link comes back
    controller->stopTest();
    if (answered) {
        answer(kStopSet, kAccepted);
    } else {
        // The first stop went out under init()'s long time-out. A second stop, sent after the
        // short time-out is set, lets the module time out within QTRY's wait.
        indoor->setResponseTimeout(10);
        controller->stopTest();
        // Here the module's time-out ends the test, so the event loop must run.
        QTRY_VERIFY(!controller->isRunning());
    }
    QCOMPARE(marked, endedForLostLink);
    // The next test starts unmarked.
    start();
    controller->stopTest();
    answer(kStopSet, kAccepted);
    QVERIFY(!controller->endedForLostLink());
}

void TstTestController::givenUpStartSaysWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    const QString lost("The connection to the Ergometer was lost, or not made, before the start "
                       "was answered.");
    const QString refused("The Ergometer refused the start.");
    const QString notStopped("The Ergometer refused the start and did not stop the test it runs.");
    QTest::newRow("unanswered, live values come")
        << "unanswered" << "The Ergometer did not answer the start.";
    QTest::newRow("link lost before the answer") << "lost" << lost;
    QTest::newRow("link lost after the time-out") << "lost after time-out" << lost;
    QTest::newRow("link lost while the device's test stops") << "lost while stopping" << lost;
    QTest::newRow("refused twice") << "refused twice" << refused;
    // A refused stop leaves the same reason as a stop that times out.
    QTest::newRow("refused, the device's test not stopped") << "stop refused" << notStopped;
    QTest::newRow("refused, the stop unanswered") << "stop unanswered" << notStopped;
}

// Every way a start is given up says why, once, and leaves no start under
// way. A start answer that comes after that starts no test behind the
// rider's back: the device's test is stopped, and the next start runs.
void TstTestController::givenUpStartSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    setWorkout({{10, 100, 80, ScmIndoor::Power}});
    indoor->setResponseTimeout(20);
    // With no answer wait, the first live values after the time-out settle the start.
    controller->setStartAnswerWait(0);
    QSignalSpy settled(controller.get(), &TestController::sig_startSettled);
    QSignalSpy started(controller.get(), &TestController::sig_startTest);
    QSignalSpy startAnswers(indoor.get(), &ScmIndoor::sig_startErgoTestResp);
    QSignalSpy stopAnswers(indoor.get(), &ScmIndoor::sig_stopErgoTestResp);
    controller->startTest(&athlete);
    // The paths end the start in different ways: timed out, link lost at different points, or
    // refused with the device's stop then answered, refused or timed out.
    if (path == "unanswered") {
        QVERIFY(startAnswers.wait(5000));
        liveValues();
    } else if (path == "lost") {
        controller->on_linkLost();
    } else if (path == "lost after time-out") {
        QVERIFY(startAnswers.wait(5000));
        controller->on_linkLost();
    } else {
        answer(kStartSet, kRefused);
        if (path == "lost while stopping") {
            controller->on_linkLost();
        } else if (path == "refused twice") {
            answer(kStopSet, kAccepted);
            answer(kStartSet, kRefused);
        } else if (path == "stop refused") {
            answer(kStopSet, kRefused);
        } else {
            // The stop's own time-out, after the 20 ms set above.
            QVERIFY(stopAnswers.wait(5000));
        }
    }
    QCOMPARE(settled.count(), 1);
    // The reason is the first argument of the settle signal.
    QCOMPARE(settled.first().first().toString(), reason);
    QVERIFY(!controller->isStarting());
    QVERIFY(!controller->isRunning());
    controller->on_linkLost(); // announced again while the link stays down
    QCOMPARE(settled.count(), 1);

    // Counted so the check below sees exactly one stop caused by the late answer.
    const qsizetype stopsBefore = framesOf(kStopSet).size();
    crossingStart(); // so the answer below is owed whatever the path left owed
    // An accepted answer now starts nothing; instead one stop goes out to end the device's test.
    answer(kStartSet, kAccepted);
    QCOMPARE(started.count(), 0);
    QVERIFY(!controller->isRunning());
    QCOMPARE(framesOf(kStopSet).size(), stopsBefore + 1);

    // The long time-out again, so the next start cannot time out while it waits.
    indoor->setResponseTimeout(600000);
    controller->startTest(&athlete);
    QVERIFY(controller->isStarting());
    answer(kStartSet, kAccepted);
    QCOMPARE(started.count(), 1);
    QVERIFY(controller->isRunning());
    // The accepted start adds no further settle signal.
    QCOMPARE(settled.count(), 1);
}

ZAV_TEST_MAIN(TstTestController)
#include "tst_testcontroller.moc"
