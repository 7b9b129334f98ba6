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

void TestController::startTest(Athlete *athlete)
{
    if (!athlete) {
        emit sig_startRefused(QStringLiteral("Can not start Test, \nno Athlete selected!"),
                              QStringLiteral(":/res/icons/Athlete_Not_selected.png"));
        return;
    }
    if (workout->totalDuration() == 0) {
        emit sig_startRefused(QStringLiteral("Can not start Test, \nno Workout selected!"),
                              QStringLiteral(":/res/icons/Workout_Not_selected.png"));
        return;
    }
    indoor->startErgoTestReq(QDateTime::currentDateTime(), workout->workoutName(),
                             athlete->firstName() + QLatin1Char(' ') + athlete->lastName());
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
    if (reqTimeout)
        return;
    if (!success) {
        stopTest();
        return;
    }
    // A repeated answer must not restart a test that is being recorded.
    if (running) {
        qDebug() << "Test Controller: start answer for a running test ignored";
        return;
    }
    running = true;
    suspended = false;
    step = 0;
    stopRequestedAtMs = -1;
    stepCount = uint32_t(workout->rowCount());
    loadStep();
    lastTickMs = clock();
    testTimer->start();
    emit sig_startTest();
}

void TestController::on_stopErgoTestResp(bool, bool)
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
        on_stopErgoTestResp(true, false);
        return;
    }
    if (!running || suspended)
        return;
    if (elapsedMs >= qint64(workout->totalDuration()) * 1000) {
        stopTest();
        return;
    }
    elapsedMs += std::max<qint64>(dt, 0);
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
