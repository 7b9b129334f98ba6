#pragma once

#include "charts/movingaveragebuffer.h"
#include "link/onlinedata.h"
#include "link/scmindoor.h"

#include <QColor>
#include <QIcon>
#include <QModelIndex>
#include <QTime>
#include <QWidget>
#include <cstdint>

class ActivitiesTableModel;
class AppSettings;
class Athlete;
class BarWidget;
class ErgoTestModel;
class FitActivityModel;
class QHBoxLayout;
class QTimer;
class RideSaver;
class TestController;
class ThirtySecondChart;
class Ui_TestForm;
class ValueWidget;
class WorkoutChart;

// The live ride page: athlete and workout, the workout chart with the ride
// drawn over its targets, the 30-second chart, the deviation bar, eight
// value tiles and the step comment, and the buttons that run the test on
// the ergometer. It polls the live values, records each test into an
// activity of its own and hands every finished ride to a RideSaver, so a
// ride is never overwritten while it waits to be stored.
class TestForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTimerIntervalMs = 100;
    // Start and stop by cadence react on either side of this.
    static constexpr uint8_t kCadenceThreshold = 10;

    TestForm(QWidget *parent, ErgoTestModel *test, AppSettings *settings, ScmIndoor *indoor,
             TestController *controller, ActivitiesTableModel *activities);
    ~TestForm() override;

    void setActive(bool value) { active = value; }
    bool isActive() const { return active; }

    // A test runs, is paused or is being started, or a ride waits to be stored.
    bool holdsRide() const;
    // A test runs or is paused on the device.
    bool testRuns() const;
    // A test runs, is paused, or a start is out whose answer is not known yet.
    bool testRunsOrStarts() const;
    // Closing the program: stops a running test, stores every ride without
    // asking and emits sig_readyToClose once nothing is held any more.
    void finishForClose();

signals:
    void sig_onActivityInserted(uint32_t id);
    void sig_readyToClose();

public slots:
    void on_athleteChanged(Athlete *athlete);
    void on_ergoTestModelDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void on_onlineDataTimerTimeout();
    void on_realtimeTimerTimeout();
    void on_startTestButtonClicked();
    void on_stopTestButtonClicked();
    void on_suspendTestButtonClicked();
    void on_slowdownErgoButtonClicked();
    void on_controlParamResp(bool reqTimeout, bool wkoMode, ScmIndoor::ControlBy controlBy,
                             uint16_t controlValue);
    void on_zeroOffsetResp(bool reqTimeout, bool autoOffset, uint16_t offset);
    void on_slopeResp(bool reqTimeout, bool autoSlope, float slope);
    void on_switchControlByComboBoxValueChanged(int index);
    void on_incTargetButtonClicked();
    void on_decTargetButtonClicked();
    void on_brakeOnButtonClicked();
    void on_nextStepButtonClicked();
    void on_lastStepButtonClicked();
    void on_testStatus(QTime testTime, QTime currentStepTime, QTime currentStepTimeout);
    void on_startTest();
    void on_stopTest();
    void on_suspendTest();
    void on_resumeTest();
    void on_resetTest();
    void on_ergoOnlineDataResp(bool reqTimeout, OnlineData onlineData);
    void on_ergoKeyEvent(bool reqTimeout, uint8_t keys);
    void on_setSmoothingFactor(uint32_t value);
    void on_setPowerEnabled(bool enabled);
    void on_setCadenceEnabled(bool enabled);
    void on_setSpeedEnabled(bool enabled);
    void on_setHeartrateEnabled(bool enabled);
    void on_setTorqueEnabled(bool enabled);
    void on_setPowerColor(QColor color);
    void on_setCadenceColor(QColor color);
    void on_setSpeedColor(QColor color);
    void on_setHeartrateColor(QColor color);
    void on_setTorqueColor(QColor color);
    void on_setStartTestByCadence(bool value);
    void on_setStopTestByCadence(bool value);
    void on_setRecordingIntervall(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectButtons();
    void createWorkoutChart();
    void createLiveChart();
    void connectSettings();
    void createTiles();
    void connectController();
    void connectIndoor();
    void createTimers();
    void createBar();
    void showWorkout();
    void resetCharts();
    void requestStart();
    bool mayStart() const;
    void onStartSettled(const QString &reason);
    void onRidesSettled();
    void checkReadyToClose();
    void updateStartButton();
    void updateStopButton();
    void updatePauseButton();
    void updateStartPedallingLabel();
    void resizeAverages(uint32_t smoothing, int interval);
    void updateAverages(const OnlineData &data);
    void updateGated(const OnlineData &data);
    void applyCadenceRules(uint8_t cadence);
    void showDeviation(uint16_t deviationTarget, uint16_t controlValue);
    void showStepComment();

    Ui_TestForm *ui = nullptr;
    bool active = false;
    FitActivityModel *activity = nullptr;
    ActivitiesTableModel *activities = nullptr;
    ErgoTestModel *test = nullptr;
    AppSettings *settings = nullptr;
    WorkoutChart *workoutChart = nullptr;
    ThirtySecondChart *liveChart = nullptr;
    TestController *controller = nullptr;
    ScmIndoor *indoor = nullptr;
    QHBoxLayout *tileRow = nullptr;
    QHBoxLayout *tileRow2 = nullptr;
    ValueWidget *timeTile = nullptr;
    ValueWidget *nextStepTile = nullptr;
    ValueWidget *cadenceTile = nullptr;
    ValueWidget *powerTile = nullptr;
    ValueWidget *torqueTile = nullptr;
    ValueWidget *speedTile = nullptr;
    ValueWidget *heartrateTile = nullptr;
    ValueWidget *targetTile = nullptr;
    BarWidget *bar = nullptr;
    QTimer *onlineDataTimer = nullptr;
    QTimer *realtimeTimer = nullptr;
    bool blinkPhase = false;
    bool stopWait = false;
    bool startLatch = false;
    uint16_t averagePower = 0;
    uint8_t averageCadence = 0;
    float averageSpeed = 0.0f;
    uint8_t averageHeartrate = 0;
    float averageTorque = 0.0f;
    Athlete *athlete = nullptr;
    uint32_t realtimeCounter = 0;
    MovingAverageBuffer<uint16_t> powerBuffer;
    MovingAverageBuffer<uint8_t> cadenceBuffer;
    MovingAverageBuffer<float> speedBuffer;
    MovingAverageBuffer<uint8_t> heartrateBuffer;
    MovingAverageBuffer<float> torqueBuffer;

    RideSaver *rideSaver = nullptr;
    bool closing = false;
    bool closeAnnounced = false;
    QIcon pauseIcon;
    bool pauseShown = true;
    // The target tile's colour, so its style sheets are set only on a change.
    QColor targetTileColor;
};
