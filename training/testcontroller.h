#pragma once

#include "link/scmindoor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <functional>

class Athlete;
class ErgoTestModel;

// Runs the current workout on the ergometer: starts, pauses, resumes and
// stops the device's test and, while it runs, keeps the test time, steps
// through the workout and sends each step's control parameter once a second.
class TestController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 100;
    // The brake never gets a target above this, from the user or a workout.
    static constexpr uint16_t kMaxControlValue = 2000;
    // A stop that stays unanswered this long ends the test on our side, as
    // its time-out would, so a ride is never held hostage by a silent link.
    static constexpr qint64 kStopAnswerWaitMs = 2000;
    // How long a start's answer may still be on its way after its time-out:
    // the paced send queue holds up to eleven frames of 150 ms, and the device
    // answers in order. Until then no second start goes out.
    static constexpr qint64 kStartAnswerWaitMs = 2000;

    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    TestController(QObject *parent, ErgoTestModel *workout, ScmIndoor *indoor);

    // Tests drive the test time themselves; the program keeps the monotonic timer.
    void setClock(Clock clock);
    // Tests shorten the wait; it runs on the monotonic timer, as the link does.
    void setStartAnswerWait(qint64 ms) { startAnswerWaitMs = ms; }

    // libraryProblem: why the library is not open, empty while it is; no
    // athlete can be chosen then, and the refusal names it instead.
    void startTest(Athlete *athlete, const QString &libraryProblem = QString());
    void stopTest();
    void suspendTest();
    void resumeTest();
    void resetTest();
    void nextStep();
    void lastStep();

    void setControlBy(uint8_t code);
    void setControlValue(uint16_t value);
    void setBrakeOff(bool off) { brakeOff = off; }
    bool isBrakeOff() const { return brakeOff; }

    uint16_t controlValue() const { return currentControlValue; }
    uint8_t currentControlBy() const;
    uint16_t deviationTarget() const;
    QString currentStepComment() const;
    double elapsedSeconds() const { return double(elapsedMs) / 1000.0; }
    bool isRunning() const { return running && !suspended; }
    bool isSuspended() const { return running && suspended; }
    // A start request is out and the device's answer or state is not known yet.
    bool isStarting() const { return startState != StartState::None; }
    // The test that just ended had lost its link and ended without the
    // device's answer; read it when sig_stopTest arrives.
    bool endedForLostLink() const { return lostLinkEnded; }

signals:
    void sig_startTest();
    void sig_stopTest();
    void sig_suspendTest();
    void sig_resumeTest();
    void sig_testStatus(QTime testTime, QTime currentStepTime, QTime currentStepTimeout);
    void sig_resetTest();
    // A start refused before anything was sent; a screen shows the message
    // with the icon in an "Error" box.
    void sig_startRefused(QString message, QString iconPath);
    // A start was given up without a test: refused, never answered, or its
    // link lost. The reason is a sentence for the rider.
    void sig_startSettled(QString reason);

public slots:
    void on_startErgoTestResp(bool reqTimeout, bool success);
    void on_stopErgoTestResp(bool reqTimeout, bool success);
    void on_suspendErgoTestResp(bool reqTimeout, bool success);
    void on_resumeErgoTestResp(bool reqTimeout, bool success);
    void on_slowdownErgoTestResp(bool reqTimeout, bool success);
    void on_testTimerTimeout();
    // The link to the device went down (announced again while it stays down).
    void on_linkLost();

private:
    enum class StartState {
        None,
        Requested,
        // Timed out: the answer may still come, or the device never took it.
        AwaitingState,
        // Refused: a test of the device's own is being stopped, then the
        // start goes out once more.
        Restarting
    };

    void on_ergoOnlineDataResp(bool reqTimeout);
    void sendStart();
    void settleStart(const QString &reason);
    void stopUnfollowedStart();
    void onStartRefused();
    void endTest(bool answered);
    uint16_t stepIndex() const { return uint16_t(step); }
    void loadStep();
    void jumpTo(uint32_t newStep);
    void runWholeSeconds(int passes);
    void sendControlParameter();
    bool stopOverdue(qint64 now) const;
    void emitStatus();

    ScmIndoor *indoor = nullptr;
    ErgoTestModel *workout = nullptr;
    QTimer *testTimer = nullptr;
    bool running = false;
    bool suspended = false;
    uint32_t step = 0;
    uint32_t stepCount = 0;
    // Integer milliseconds add up without drift; seconds are derived from them.
    qint64 elapsedMs = 0;
    int32_t wholeSeconds = 0;
    uint32_t stepRemaining = 0;
    uint8_t controlBy = 0;
    uint16_t currentControlValue = 0;
    uint16_t offset = 0;
    qint64 lastTickMs = 0;
    bool brakeOff = false;
    // When the oldest unanswered stop request went out; -1 when none is open.
    qint64 stopRequestedAtMs = -1;
    QElapsedTimer monotonic;
    Clock clock;

    StartState startState = StartState::None;
    qint64 startRequestedAtMs = 0;
    qint64 startAnswerWaitMs = kStartAnswerWaitMs;
    bool restartTried = false;
    // The rider was told that the last start did not start a test.
    bool startGivenUp = false;
    QString startWorkoutName;
    QString startAthleteName;
    bool linkLostDuringTest = false;
    bool lostLinkEnded = false;
};
