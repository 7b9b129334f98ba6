#include "training/testcontroller.h"

#include "training/athlete.h"
#include "training/ergotestmodel.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

namespace {
QTime timeOfSeconds(qint64 seconds)
{
    return QTime(0, 0).addSecs(int(seconds % 86400));
}

uint16_t heldToBrakeLimit(uint16_t value)
{
    return std::min(value, TestController::kMaxControlValue);
}

// Why a start was given up, for the rider.
const char *const kStartNotAnswered = "The Ergometer did not answer the start.";
const char *const kLinkLostWhileStarting =
    "The connection to the Ergometer was lost, or not made, before the start was answered.";
const char *const kStartRefused = "The Ergometer refused the start.";
const char *const kStartRefusedNotStopped =
    "The Ergometer refused the start and did not stop the test it runs.";
} // namespace

TestController::TestController(QObject *parent, ErgoTestModel *testWorkout, ScmIndoor *indoorModule)
    : QObject(parent), indoor(indoorModule), workout(testWorkout)
{
    monotonic.start();
    clock = [this] { return monotonic.elapsed(); };

    connect(indoor, &ScmIndoor::sig_startErgoTestResp, this, &TestController::on_startErgoTestResp);
    connect(indoor, &ScmIndoor::sig_stopErgoTestResp, this, &TestController::on_stopErgoTestResp);
    connect(indoor, &ScmIndoor::sig_suspendErgoTestResp, this,
            &TestController::on_suspendErgoTestResp);
    connect(indoor, &ScmIndoor::sig_resumeErgoTestResp, this,
            &TestController::on_resumeErgoTestResp);
    connect(indoor, &ScmIndoor::sig_slowdownErgoTestResp, this,
            &TestController::on_slowdownErgoTestResp);
    connect(indoor, &ScmIndoor::sig_ergoOnlineDataResp, this,
            [this](bool reqTimeout, OnlineData) { on_ergoOnlineDataResp(reqTimeout); });

    testTimer = new QTimer(this);
    testTimer->setInterval(kTickMs);
    testTimer->setTimerType(Qt::PreciseTimer);
    connect(testTimer, &QTimer::timeout, this, &TestController::on_testTimerTimeout);
}

void TestController::setClock(Clock newClock)
{
    clock = std::move(newClock);
    lastTickMs = clock();
}

void TestController::startTest(Athlete *athlete, const QString &libraryProblem)
{
    if (!athlete) {
        const QString message =
            libraryProblem.isEmpty()
                ? QStringLiteral("Can not start Test, \nno Athlete selected!")
                : QStringLiteral("Can not start Test, \nthe library is not open!\n") + libraryProblem;
        emit sig_startRefused(message, QStringLiteral(":/res/icons/Athlete_Not_selected.png"));
        return;
    }
    if (workout->totalDuration() == 0) {
        emit sig_startRefused(QStringLiteral("Can not start Test, \nno Workout selected!"),
                              QStringLiteral(":/res/icons/Workout_Not_selected.png"));
        return;
    }
    // One start at a time: a second one would reach a device that is
    // already starting the first, be refused, and the refusal stop its test.
    if (isStarting() || running) {
        qDebug() << "Test Controller: a start is under way, start not sent";
        return;
    }
    startWorkoutName = workout->workoutName();
    startAthleteName = athlete->firstName() + QLatin1Char(' ') + athlete->lastName();
    restartTried = false;
    sendStart();
}

void TestController::sendStart()
{
    startState = StartState::Requested;
    startGivenUp = false;
    startRequestedAtMs = monotonic.elapsed();
    indoor->startErgoTestReq(QDateTime::currentDateTime(), startWorkoutName, startAthleteName);
}

void TestController::settleStart(const QString &reason)
{
    if (!isStarting())
        return;
    startState = StartState::None;
    startGivenUp = true;
    qDebug().noquote() << "Test Controller: start given up:" << reason;
    emit sig_startSettled(reason);
}

void TestController::on_ergoOnlineDataResp(bool reqTimeout)
{
    // The device answers in order: live values that come once the start's
    // answer could no longer be on its way say it took no start.
    if (reqTimeout || startState != StartState::AwaitingState)
        return;
    if (monotonic.elapsed() - startRequestedAtMs < startAnswerWaitMs)
        return;
    qDebug() << "Test Controller: the start was never answered, the device runs no test of ours";
    settleStart(QString::fromLatin1(kStartNotAnswered));
}

void TestController::on_linkLost()
{
    if (running)
        linkLostDuringTest = true;
    // Whatever became of the start, a new one finds out on the link that comes back.
    settleStart(QString::fromLatin1(kLinkLostWhileStarting));
}

void TestController::stopTest()
{
    if (stopRequestedAtMs < 0)
        stopRequestedAtMs = clock();
    indoor->stopErgoTestReq();
}

void TestController::suspendTest()
{
    indoor->suspendErgoTestReq();
}

void TestController::resumeTest()
{
    indoor->resumeErgoTestReq();
}

void TestController::resetTest()
{
    // Opening the test page resets it; doing so under a running test would
    // leave that test without its stop and its ride unsaved.
    if (running) {
        qDebug() << "Test Controller: a test is running, reset skipped";
        return;
    }
    suspended = false;
    stepCount = 0;
    wholeSeconds = 0;
    stepRemaining = 0;
    elapsedMs = 0;
    emit sig_resetTest();
    emit sig_testStatus(QTime(0, 0), QTime(0, 0), QTime(0, 0));
}

void TestController::nextStep()
{
    if (!isRunning() || step + 1 >= stepCount)
        return;
    jumpTo(step + 1);
}

void TestController::lastStep()
{
    // A workout of one or two steps has no last step to jump to.
    if (!isRunning() || stepCount <= 2 || step + 1 >= stepCount)
        return;
    jumpTo(stepCount - 1);
}

void TestController::jumpTo(uint32_t newStep)
{
    step = newStep;
    loadStep();
    qint64 earlierSeconds = 0;
    for (uint32_t i = 0; i < step; ++i)
        earlierSeconds += workout->stepDuration(uint16_t(i));
    elapsedMs = earlierSeconds * 1000;
    wholeSeconds = int32_t(earlierSeconds);
}

void TestController::setControlBy(uint8_t code)
{
    controlBy = code;
    currentControlValue = heldToBrakeLimit(workout->stepControlValue(stepIndex(), code));
}

void TestController::setControlValue(uint16_t value)
{
    if (value <= kMaxControlValue)
        currentControlValue = value;
}

uint8_t TestController::currentControlBy() const
{
    return running ? controlBy : 0;
}

uint16_t TestController::deviationTarget() const
{
    // The bar shows the quantity that is not being controlled.
    if (controlBy == ScmIndoor::Power)
        return workout->stepCadence(stepIndex());
    if (controlBy == ScmIndoor::Cadence)
        return workout->stepPower(stepIndex());
    return 0;
}

QString TestController::currentStepComment() const
{
    return workout->stepComment(stepIndex());
}

void TestController::on_startErgoTestResp(bool reqTimeout, bool success)
{
    if (reqTimeout) {
        // The answer may still come; until it does, or the device's state is
        // known, no second start goes out.
        if (startState == StartState::Requested)
            startState = StartState::AwaitingState;
        return;
    }
    if (!success) {
        onStartRefused();
        return;
    }
    // A repeated answer must not restart a test that is being recorded.
    if (running) {
        qDebug() << "Test Controller: start answer for a running test ignored";
        return;
    }
    if (startGivenUp) {
        stopUnfollowedStart();
        return;
    }
    startState = StartState::None;
    running = true;
    suspended = false;
    step = 0;
    stopRequestedAtMs = -1;
    linkLostDuringTest = false;
    lostLinkEnded = false;
    stepCount = uint32_t(workout->rowCount());
    loadStep();
    lastTickMs = clock();
    testTimer->start();
    emit sig_startTest();
}

// The rider was told that the start was given up: a test the device starts
// now would run unrecorded, so it is stopped, and START begins a new one.
void TestController::stopUnfollowedStart()
{
    qDebug() << "Test Controller: start answered after it was given up, the device's test is stopped";
    stopTest();
}

void TestController::onStartRefused()
{
    // A refusal that crosses a running test (a start sent twice) never ends it.
    if (running) {
        qDebug() << "Test Controller: start refused while a test runs, the test goes on";
        return;
    }
    stopTest();
    // The device may still run a test of its own, begun before the link was
    // lost: once it is stopped the start goes out again, one time.
    if (isStarting() && !restartTried) {
        restartTried = true;
        startState = StartState::Restarting;
        return;
    }
    settleStart(QString::fromLatin1(kStartRefused));
}

void TestController::on_stopErgoTestResp(bool reqTimeout, bool success)
{
    if (startState == StartState::Restarting) {
        if (!reqTimeout && success) {
            qDebug() << "Test Controller: the device's own test was stopped, start sent again";
            sendStart();
        } else {
            settleStart(QString::fromLatin1(kStartRefusedNotStopped));
        }
    }
    endTest(!reqTimeout);
}

void TestController::endTest(bool answered)
{
    suspended = false;
    stepCount = 0;
    wholeSeconds = 0;
    stepRemaining = 0;
    elapsedMs = 0;
    stopRequestedAtMs = -1;
    testTimer->stop();
    if (running) {
        running = false;
        lostLinkEnded = !answered && linkLostDuringTest;
        emit sig_stopTest();
    }
}

void TestController::on_suspendErgoTestResp(bool, bool success)
{
    if (!success) {
        qDebug() << "Ergo Control could not suspend Ergo Test!";
        return;
    }
    if (running && !suspended) {
        suspended = true;
        emit sig_suspendTest();
    }
}

void TestController::on_resumeErgoTestResp(bool, bool success)
{
    if (!success) {
        qDebug() << "Ergo Control could not resume Ergo Test!";
        return;
    }
    if (running && suspended) {
        suspended = false;
        emit sig_resumeTest();
    }
}

void TestController::on_slowdownErgoTestResp(bool, bool success)
{
    if (!success)
        qDebug() << "Ergo Control could not slow down gear box!";
}

void TestController::on_testTimerTimeout()
{
    // Measured on every tick, so time spent suspended is dropped.
    const qint64 now = clock();
    const qint64 dt = now - lastTickMs;
    lastTickMs = now;

    if (running && stopOverdue(now)) {
        qDebug() << "Test Controller: stop not answered, test ended";
        endTest(false);
        return;
    }
    if (!running || suspended)
        return;
    const qint64 totalMs = qint64(workout->totalDuration()) * 1000;
    if (elapsedMs >= totalMs) {
        stopTest();
        return;
    }
    // A late tick ends at the workout's end: a sample stamped past it would
    // open one more second of ride.
    elapsedMs = std::min(elapsedMs + std::max<qint64>(dt, 0), totalMs);
    const int32_t whole = int32_t(elapsedMs / 1000);
    if (whole <= wholeSeconds)
        return;
    const int passes = whole - wholeSeconds;
    wholeSeconds = whole;
    runWholeSeconds(passes);
    emitStatus();
}

void TestController::runWholeSeconds(int passes)
{
    for (int i = 0; i < passes; ++i) {
        if (stepRemaining <= 1) {
            ++step;
            if (step >= stepCount) {
                stepRemaining = 0;
                stopTest();
                return;
            }
            loadStep();
        } else {
            --stepRemaining;
            sendControlParameter();
        }
    }
}

void TestController::loadStep()
{
    stepRemaining = workout->stepDuration(stepIndex());
    controlBy = workout->stepControlBy(stepIndex());
    currentControlValue = heldToBrakeLimit(workout->stepControlValue(stepIndex(), controlBy));
}

void TestController::sendControlParameter()
{
    if (workout->stepControlBy(stepIndex()) == ScmIndoor::Offset)
        indoor->controlParamSetReq(false, ScmIndoor::Offset, offset);
    else if (brakeOff)
        indoor->controlParamSetReq(false, ScmIndoor::Idle, 0);
    else
        indoor->controlParamSetReq(false, ScmIndoor::ControlBy(controlBy), currentControlValue);
}

bool TestController::stopOverdue(qint64 now) const
{
    return stopRequestedAtMs >= 0 && now - stopRequestedAtMs >= kStopAnswerWaitMs;
}

void TestController::emitStatus()
{
    emit sig_testStatus(timeOfSeconds(wholeSeconds), QTime(0, 0), timeOfSeconds(stepRemaining));
}
