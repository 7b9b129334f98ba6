/*
 * Runs the live test page: the workout chart, the 30-second chart, the value tiles and the
 * deviation bar, wired to AppSettings, the TestController and ScmIndoor. Two precise timers drive
 * it. One polls the device and blinks the pause and start-pedalling cues. The other feeds the
 * 30-second chart while a test runs. Each online-data answer feeds the moving averages and, while
 * running, the ride's record. On the first tenth of each test second it refreshes the tiles, chart
 * and bar and applies the cadence start and stop rules. A stopped ride moves to RideSaver in a
 * model of its own, and closing waits until nothing holds a ride before sig_readyToClose is
 * emitted.
 */
#include "screens/device/testform.h"

#include "charts/barwidget.h"
#include "charts/thirtysecondchart.h"
#include "charts/valuewidget.h"
#include "charts/workoutchart.h"
#include "screens/common/chartsettings.h"
#include "screens/common/errorbox.h"
#include "screens/common/focushandover.h"
#include "screens/common/recordinginterval.h"
#include "screens/device/ridesaver.h"
#include "storage/activitiestablemodel.h"
#include "storage/appsettings.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/testcontroller.h"
#include "ui_testform.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>

namespace {
// Swapped by on_brakeOnButtonClicked as the brake state flips.
const char *const kBrakeOnStyle =
    "QToolButton {background-color: rgb(114, 175, 70); color: black; }";
const char *const kBrakeOffStyle =
    "QToolButton {background-color: rgb(209, 80, 80); color: black;}";
// Loaded once into pauseIcon; updatePauseButton clears and restores it while a test is paused.
const char *const kPauseIcon = ":/res/icons/Media-Pause.png";
const char *const kStartPedallingStyle =
    "QLabel{color: black; font-family: \"Segoe UI\"; font-size: 30px; background-color: rgb(114, "
    "175, 70); }";
const char *const kStepCommentStyle =
    "QLabel{border: 0px; color: white; font-family: \"Segoe UI\"; font-size: 30px; }";
// Set on the slope label by on_slopeResp when the slope is below kMinPlausibleSlope, and replaced
// by kSlopeStyle otherwise.
const char *const kLowSlopeStyle = "QLabel { background-color : red;}";
const char *const kSlopeStyle = "QLabel { background: transparent;}";
// Below this the power meter's slope is implausible.
constexpr float kMinPlausibleSlope = 16.0f;
// Angular speed of one revolution a minute, in rad/s.
constexpr double kRadPerSecondPerRpm = 0.104719753;
// The change to the control value for each press of the target buttons or the Up and Down keys:
// 200 becomes 205 or 195.
constexpr uint16_t kTargetStep = 5;
// FIT's "invalid" gender, for a ride started without a known athlete.
constexpr uint8_t kUnknownGender = 0xFF;
// Tile colour when no control mode applies; targetTileColor starts with it, so showDeviation
// repaints only on a real change.
const QColor kNeutralTileColor(237, 237, 237);

// Key codes compared with the whole keys byte in on_ergoKeyEvent; any other code, including a
// combination, is ignored.
enum HeadUnitKey : uint8_t { PauseKey = 3, StopKey = 4, StartKey = 5, UpKey = 7, DownKey = 8 };

// A tile of fixed width, so the left-aligned row never stretches it.
ValueWidget *newTile(QWidget *row, const QString &header, const QString &value,
                     const QColor &color, int width)
{
    auto *tile = new ValueWidget(row, header, value, color);
    tile->setFixedWidth(width);
    return tile;
}

// The list's order is the order on screen, so heart rate stands before cadence although it is made
// after it.
QHBoxLayout *newTileRow(QWidget *host, const QList<ValueWidget *> &tiles)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignLeft);
    for (ValueWidget *tile : tiles)
        row->addWidget(tile);
    return row;
}

// Every page timer ticks at kTimerIntervalMs; PreciseTimer keeps the ticks close to that interval,
// and the tick counts serve as time steps on the charts.
QTimer *newPreciseTimer(QObject *parent, const char *name)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(TestForm::kTimerIntervalMs);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}
} // namespace

// Takes the test model as its own: the destructor deletes it.
TestForm::TestForm(QWidget *parent, ErgoTestModel *testModel, AppSettings *appSettings,
                   ScmIndoor *indoorModule, TestController *testController,
                   ActivitiesTableModel *activitiesModel)
    : QWidget(parent), ui(new Ui_TestForm), activities(activitiesModel), test(testModel),
      settings(appSettings), controller(testController), indoor(indoorModule),
      pauseIcon(QString::fromLatin1(kPauseIcon))
{
    // The chart hosts bring their own surface format where they are OpenGL.
    ui->setupUi(this);
    // setupUi has to run first, because the charts, tiles and bar are placed inside its widgets.
    connectButtons();
    createWorkoutChart();
    createLiveChart();
    connectSettings();
    createTiles();
    connectController();
    connectIndoor();
    createTimers();
    createBar();

    ui->brakeOnToolButton->setStyleSheet(QString::fromLatin1(kBrakeOnStyle));
    ui->brakeOnToolButton->setText(QStringLiteral("BRAKE ON"));
    // The controller is made to match the BRAKE ON look just set, so button and brake begin in
    // agreement.
    controller->setBrakeOff(false);
    ui->startPedallingLabel->setStyleSheet(QString::fromLatin1(kStartPedallingStyle));
    ui->startPedallingLabel->hide();

    // A workout chosen before the page was made is named from the start.
    if (!test->workoutName().isEmpty())
        ui->workoutLabel->setText(test->workoutName());
    // Any edit of the test's cells renames the workout and redraws the chart.
    connect(test, &ErgoTestModel::dataChanged, this, &TestForm::on_ergoTestModelDataChanged);
    // Clearing or renaming an empty workout changes no cell, so dataChanged
    // alone would leave a stale name and chart.
    connect(test, &ErgoTestModel::sig_workoutChanged, this, &TestForm::showWorkout);

    // The model the first ride records into; on_stopTest swaps in a new one at each stop.
    activity = new FitActivityModel(this);
    rideSaver = new RideSaver(this, activities, settings);
    // A stored ride is passed on as the page's own signal.
    connect(rideSaver, &RideSaver::sig_rideStored, this, &TestForm::sig_onActivityInserted);
    connect(rideSaver, &RideSaver::sig_allSettled, this, &TestForm::onRidesSettled);
}

// workoutChart goes before test, which it was given through setTest; test is the model handed to
// the constructor.
TestForm::~TestForm()
{
    delete workoutChart;
    delete ui;
    delete test;
}

void TestForm::connectButtons()
{
    // String-based connect for the selector's index change, which on_controlParamResp silences
    // while it mirrors the device.
    connect(ui->switchControlByComboBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(on_switchControlByComboBoxValueChanged(int)));
    connect(ui->brakeOnToolButton, &QToolButton::clicked, this, &TestForm::on_brakeOnButtonClicked);
    connect(ui->startTestToolButton, &QToolButton::clicked, this,
            &TestForm::on_startTestButtonClicked);
    connect(ui->stopTestToolButton, &QToolButton::clicked, this,
            &TestForm::on_stopTestButtonClicked);
    connect(ui->suspendTestToolButton, &QToolButton::clicked, this,
            &TestForm::on_suspendTestButtonClicked);
    connect(ui->nextStepToolButton, &QToolButton::clicked, this,
            &TestForm::on_nextStepButtonClicked);
    connect(ui->lastStepToolButton, &QToolButton::clicked, this,
            &TestForm::on_lastStepButtonClicked);
    connect(ui->slowdownErgoToolButton, &QToolButton::clicked, this,
            &TestForm::on_slowdownErgoButtonClicked);
    connect(ui->incTargetToolButton, &QToolButton::clicked, this,
            &TestForm::on_incTargetButtonClicked);
    connect(ui->decTargetToolButton, &QToolButton::clicked, this,
            &TestForm::on_decTargetButtonClicked);
    // The focus of a pressed button that turns off goes to its counterpart,
    // never by itself onto STOP or STOP ERGO, where a second Space would end
    // the ride.
    auto *handOver = new FocusHandOver(
        this, {ui->stopTestToolButton, ui->slowdownErgoToolButton});
    // Heirs: START hands focus to PAUSE, and PAUSE and STOP hand it to START.
    handOver->setHeir(ui->startTestToolButton, ui->suspendTestToolButton);
    handOver->setHeir(ui->suspendTestToolButton, ui->startTestToolButton);
    handOver->setHeir(ui->stopTestToolButton, ui->startTestToolButton);
}

void TestForm::createWorkoutChart()
{
    workoutChart = new WorkoutChart(ui->chartWidget);
    workoutChart->setTest(test, true);
    workoutChart->replot(QCustomPlot::rpRefreshHint);
    connectChannelColorsAndRanges(settings, workoutChart);
    connectChannelSwitches(settings, workoutChart);
    connect(settings, &AppSettings::sig_setShowEntireTest, workoutChart,
            &WorkoutChart::on_setShowEntireTest);
    connect(settings, &AppSettings::sig_setTestTimeWindow, workoutChart,
            &WorkoutChart::on_setTestTimeWindow);
    connectAutomaticHighs(settings, workoutChart);
}

void TestForm::createLiveChart()
{
    // Given the timer interval, so its time axis steps with the realtime timer's ticks.
    liveChart = new ThirtySecondChart(ui->liveChartWidget, kTimerIntervalMs);
    liveChart->on_setAxisLabelsEnabled(false);
    connect(settings, &AppSettings::sig_setPower30sEnabled, liveChart,
            &ZAVChart::on_setPowerEnabled);
    connect(settings, &AppSettings::sig_setCadence30sEnabled, liveChart,
            &ZAVChart::on_setCadenceEnabled);
    connect(settings, &AppSettings::sig_setSpeed30sEnabled, liveChart,
            &ZAVChart::on_setSpeedEnabled);
    connect(settings, &AppSettings::sig_setHeartrate30sEnabled, liveChart,
            &ZAVChart::on_setHeartrateEnabled);
    connect(settings, &AppSettings::sig_setTorque30sEnabled, liveChart,
            &ZAVChart::on_setTorqueEnabled);
    connectChannelColorsAndRanges(settings, liveChart);
    connectAutomaticHighs(settings, liveChart);
}

void TestForm::connectSettings()
{
    // Settings changes that reach the tiles and the start and stop buttons; tiles are made later
    // in the constructor, before any announcement can come.
    connect(settings, &AppSettings::sig_setSmoothingFactor, this, &TestForm::on_setSmoothingFactor);
    connect(settings, &AppSettings::sig_setPowerEnabled, this, &TestForm::on_setPowerEnabled);
    connect(settings, &AppSettings::sig_setCadenceEnabled, this, &TestForm::on_setCadenceEnabled);
    connect(settings, &AppSettings::sig_setSpeedEnabled, this, &TestForm::on_setSpeedEnabled);
    connect(settings, &AppSettings::sig_setHeartrateEnabled, this,
            &TestForm::on_setHeartrateEnabled);
    connect(settings, &AppSettings::sig_setTorqueEnabled, this, &TestForm::on_setTorqueEnabled);
    connect(settings, &AppSettings::sig_setPowerColor, this, &TestForm::on_setPowerColor);
    connect(settings, &AppSettings::sig_setCadenceColor, this, &TestForm::on_setCadenceColor);
    connect(settings, &AppSettings::sig_setSpeedColor, this, &TestForm::on_setSpeedColor);
    connect(settings, &AppSettings::sig_setHeartrateColor, this, &TestForm::on_setHeartrateColor);
    connect(settings, &AppSettings::sig_setTorqueColor, this, &TestForm::on_setTorqueColor);
    connect(settings, &AppSettings::sig_setStartTestByCadence, this,
            &TestForm::on_setStartTestByCadence);
    connect(settings, &AppSettings::sig_setStopTestByCadence, this,
            &TestForm::on_setStopTestByCadence);
    connect(settings, &AppSettings::sig_setRecordingIntervall, this,
            &TestForm::on_setRecordingIntervall);
}

void TestForm::createTiles()
{
    QWidget *row = ui->valuebarWidget;
    QWidget *row2 = ui->valuebarWidget2;
    timeTile = newTile(row, "Time [hh:mm:ss]", "0:00:00", kNeutralTileColor, 270);
    nextStepTile = newTile(row2, "Time to next step [hh:mm:ss]", "0:00:00", kNeutralTileColor, 270);
    powerTile = newTile(row, "Power [W]", "0", QColor(114, 175, 70), 200);
    cadenceTile = newTile(row, "Cadence [rpm]", "0", QColor(70, 107, 175), 150);
    speedTile = newTile(row, "Speed [km/h]", "0.0", QColor(185, 75, 111), 200);
    heartrateTile = newTile(row, "Heart rate [bpm]", "0", QColor(209, 80, 80), 150);
    torqueTile = newTile(row, "Torque [Nm]", "0.0", QColor(105, 69, 38), 200);
    targetTile = newTile(row2, "No target value", "0", kNeutralTileColor, 200);
    // Matches the colour newTile gave the target tile, which showDeviation compares against.
    targetTileColor = kNeutralTileColor;
    tileRow = newTileRow(
        row, {timeTile, powerTile, heartrateTile, cadenceTile, torqueTile, speedTile});
    tileRow2 = newTileRow(row2, {nextStepTile, targetTile});
}

void TestForm::connectController()
{
    // The controller's test states reach the page only through these signals; the buttons,
    // recording and ride hand-over follow them.
    connect(controller, &TestController::sig_startTest, this, &TestForm::on_startTest);
    connect(controller, &TestController::sig_stopTest, this, &TestForm::on_stopTest);
    connect(controller, &TestController::sig_suspendTest, this, &TestForm::on_suspendTest);
    connect(controller, &TestController::sig_resumeTest, this, &TestForm::on_resumeTest);
    connect(controller, &TestController::sig_testStatus, this, &TestForm::on_testStatus);
    connect(controller, &TestController::sig_resetTest, this, &TestForm::on_resetTest);
    // A start that ends without a test (refused, never answered, the link lost).
    connect(controller, &TestController::sig_startSettled, this, &TestForm::onStartSettled);
}

void TestForm::connectIndoor()
{
    // Device answers: live data, head-unit keys, and the control mode, slope and zero offset shown
    // on the page.
    connect(indoor, &ScmIndoor::sig_ergoOnlineDataResp, this, &TestForm::on_ergoOnlineDataResp);
    connect(indoor, &ScmIndoor::sig_pcKeyPressedResp, this, &TestForm::on_ergoKeyEvent);
    connect(indoor, &ScmIndoor::sig_controlParamResp, this, &TestForm::on_controlParamResp);
    connect(indoor, &ScmIndoor::sig_slopeResp, this, &TestForm::on_slopeResp);
    connect(indoor, &ScmIndoor::sig_zeroOffsetResp, this, &TestForm::on_zeroOffsetResp);
}

void TestForm::createTimers()
{
    // Children of the page, so that they end with it.
    onlineDataTimer = newPreciseTimer(this, "onlineDataTimer");
    connect(onlineDataTimer, &QTimer::timeout, this, &TestForm::on_onlineDataTimerTimeout);
    onlineDataTimer->start();
    realtimeTimer = newPreciseTimer(this, "realtimeTimer");
    connect(realtimeTimer, &QTimer::timeout, this, &TestForm::on_realtimeTimerTimeout);
    realtimeTimer->start();
}

void TestForm::createBar()
{
    // Placed in ui->barWidget with no layout, so resizeEvent sizes it to its host.
    bar = new BarWidget(ui->barWidget);
    connect(settings, &AppSettings::sig_setDevChartPercent, bar, &BarWidget::on_setDevPercent);
    connect(settings, &AppSettings::sig_setDevChartColor1, bar, &BarWidget::on_setBarOneColor);
    connect(settings, &AppSettings::sig_setDevChartColor2, bar, &BarWidget::on_setBarTwoColor);
    connect(settings, &AppSettings::sig_setDevChartColor3, bar, &BarWidget::on_setBarThreeColor);
}

// A test in progress, paused or not; testRunsOrStarts adds a start that is out, and holdsRide adds
// a ride RideSaver still keeps.
bool TestForm::testRuns() const
{
    return controller->isRunning() || controller->isSuspended();
}

bool TestForm::testRunsOrStarts() const
{
    return testRuns() || controller->isStarting();
}

bool TestForm::holdsRide() const
{
    return testRunsOrStarts() || rideSaver->isHolding();
}

// closing is set first, so a start that settles or arrives later sees it: on_startTest stops such
// a test and onStartSettled shows no box. Waiting rides are stored without a question, a running
// test is stopped, and the start button goes dark because mayStart is now false. If a test or ride
// is still held, on_stopTest, onRidesSettled or onStartSettled calls checkReadyToClose again
// later.
void TestForm::finishForClose()
{
    closing = true;
    rideSaver->storeWithoutAsking();
    if (testRuns())
        controller->stopTest();
    updateStartButton();
    checkReadyToClose();
}

// Emits only once, and only after finishForClose and once no test, start or ride is left.
void TestForm::checkReadyToClose()
{
    if (!closing || closeAnnounced || holdsRide())
        return;
    closeAnnounced = true;
    emit sig_readyToClose();
}

void TestForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar sits in no layout, so it follows its host's size by hand.
    bar->resize(ui->barWidget->size());
}

// The athlete is used for the next start's request and for the name in the ride's record.
void TestForm::on_athleteChanged(Athlete *newAthlete)
{
    // None when the current athlete was deleted: no test runs under it.
    athlete = newAthlete;
    ui->athleteLabel->setText(athlete ? athlete->firstName() + QLatin1Char(' ') + athlete->lastName()
                                      : QStringLiteral("---"));
}

void TestForm::on_ergoTestModelDataChanged(QModelIndex, QModelIndex)
{
    showWorkout();
}

void TestForm::showWorkout()
{
    ui->workoutLabel->setText(test->workoutName());
    workoutChart->setTest(test, true);
}

void TestForm::on_onlineDataTimerTimeout()
{
    // A running test is polled from any page, so its ride is recorded whole;
    // a start that is out, so its answer's place among the answers is seen.
    if (active || testRunsOrStarts())
        indoor->ergoOnlineDataReq();
    updatePauseButton();
    updateStartPedallingLabel();
}

// While paused, each tick flips blinkPhase, so icon and text alternate off, on, off. Otherwise
// they stay shown. The button is touched only when the shown state changes.
void TestForm::updatePauseButton()
{
    bool shown = true;
    if (controller->isSuspended()) {
        blinkPhase = !blinkPhase;
        shown = blinkPhase;
    }
    if (shown == pauseShown)
        return;
    pauseShown = shown;
    ui->suspendTestToolButton->setIcon(shown ? pauseIcon : QIcon());
    ui->suspendTestToolButton->setText(shown ? QStringLiteral("PAUSE") : QString());
}

// Toggled each tick, so the label blinks while a cadence start is possible; when it isn't, the
// label is hidden.
void TestForm::updateStartPedallingLabel()
{
    QLabel *label = ui->startPedallingLabel;
    if (settings->startTestByCadence() && mayStart())
        label->setHidden(!label->isHidden());
    else if (!label->isHidden())
        label->hide();
}

// Only a running test, not a paused one, adds samples; realtimeCounter is the x value, reset by
// resetCharts.
void TestForm::on_realtimeTimerTimeout()
{
    if (!controller->isRunning())
        return;
    ++realtimeCounter;
    liveChart->addSample(realtimeCounter, averagePower, averageCadence, averageSpeed,
                         averageHeartrate, averageTorque);
}

// With no test this asks for a start; with a paused test it resumes. A paused test counts as
// running, so it never asks for a second start.
void TestForm::on_startTestButtonClicked()
{
    if (!testRuns())
        requestStart();
    if (controller->isSuspended())
        controller->resumeTest();
}

bool TestForm::mayStart() const
{
    // One start at a time, and never while a finished ride waits: a new
    // test must not begin before the last one is safe.
    return !testRunsOrStarts() && !rideSaver->isHolding() && !closing;
}

// The controller settles the request: either sig_startTest or sig_startSettled follows.
void TestForm::requestStart()
{
    if (!mayStart())
        return;
    // Without a library no athlete can be chosen: the refusal says why.
    controller->startTest(athlete, activities->unavailableReason());
    updateStartButton();
}

void TestForm::onStartSettled(const QString &reason)
{
    updateStartButton();
    checkReadyToClose();
    // A program that is closing shows nothing more. Pedalling tries again
    // at once: one box stands for every try while it is open.
    if (!closing)
        showErrorBoxQueued(QStringLiteral("The test did not start.\n") + reason, QString());
}

// Under stop-by-cadence the button does nothing; the pedals end the test.
void TestForm::on_stopTestButtonClicked()
{
    if (!settings->stopTestByCadence())
        controller->stopTest();
}

void TestForm::on_suspendTestButtonClicked()
{
    if (controller->isRunning())
        controller->suspendTest();
}

void TestForm::on_slowdownErgoButtonClicked()
{
    indoor->slowdownErgoTestReq();
}

// The flag after reqTimeout and the value after controlBy are left unused.
void TestForm::on_controlParamResp(bool reqTimeout, bool, ScmIndoor::ControlBy controlBy, uint16_t)
{
    if (reqTimeout) {
        qDebug() << "controlParamresp timeout!";
        return;
    }
    // The device's answer is only shown: taken as a choice it would switch
    // the test to idle after a second with the brake off, or send code 255
    // for a mode the selector has no item for.
    QComboBox *selector = ui->switchControlByComboBox;
    if (int(controlBy) != selector->currentIndex()) {
        const QSignalBlocker blocker(selector);
        // The blocker keeps this change from reaching on_switchControlByComboBoxValueChanged and
        // the controller.
        selector->setCurrentIndex(int(controlBy));
    }
}

void TestForm::on_zeroOffsetResp(bool reqTimeout, bool, uint16_t offset)
{
    if (!reqTimeout)
        ui->zeroOffsetLabel->setText(QString::number(offset) + QStringLiteral(" Hz"));
}

// For example, a slope of 15.5 shows red; 16 or more shows as normal.
void TestForm::on_slopeResp(bool reqTimeout, bool, float slope)
{
    if (reqTimeout)
        return;
    ui->slopeLabel->setText(QString::number(slope, 'g', 6) + QStringLiteral(" Hz/Nm"));
    ui->slopeLabel->setStyleSheet(
        QString::fromLatin1(slope < kMinPlausibleSlope ? kLowSlopeStyle : kSlopeStyle));
}

// -1 comes when the selector has no current item and is passed on as nothing.
void TestForm::on_switchControlByComboBoxValueChanged(int index)
{
    if (index >= 0)
        controller->setControlBy(uint8_t(index));
}

void TestForm::on_incTargetButtonClicked()
{
    // The sum is cut to 16 bits: 65533 plus 5 becomes 2.
    controller->setControlValue(uint16_t(controller->controlValue() + kTargetStep));
}

void TestForm::on_decTargetButtonClicked()
{
    // Below the step this wraps above the brake's limit and is refused.
    controller->setControlValue(uint16_t(controller->controlValue() - kTargetStep));
}

// The new state is taken from the controller, not from the button, so a press always flips what
// the brake holds.
void TestForm::on_brakeOnButtonClicked()
{
    const bool releasing = !controller->isBrakeOff();
    ui->brakeOnToolButton->setStyleSheet(
        QString::fromLatin1(releasing ? kBrakeOffStyle : kBrakeOnStyle));
    ui->brakeOnToolButton->setText(releasing ? QStringLiteral("BRAKE OFF")
                                             : QStringLiteral("BRAKE ON"));
    controller->setBrakeOff(releasing);
}

void TestForm::on_nextStepButtonClicked()
{
    controller->nextStep();
}

void TestForm::on_lastStepButtonClicked()
{
    controller->lastStep();
}

// The middle time is unused; the tiles show the elapsed test time and the time to the next step.
void TestForm::on_testStatus(QTime testTime, QTime, QTime currentStepTimeout)
{
    timeTile->setTimeValue(testTime);
    nextStepTile->setTimeValue(currentStepTimeout);
}

// Live data of the last test is dropped and both charts redraw the workout; the realtime counter
// restarts at 0.
void TestForm::resetCharts()
{
    workoutChart->resetLiveData();
    liveChart->reset();
    workoutChart->setTest(test, true);
    liveChart->setTest(test, true);
    realtimeCounter = 0;
}

// startLatch stops the cadence rule from asking for another start until cadence has dropped to 0.
// stopWait, set only under stop-by-cadence, keeps the test alive until cadence first rises above
// the threshold. A test that begins while the page is closing is stopped at once.
void TestForm::on_startTest()
{
    resetCharts();
    startLatch = true;
    stopWait = settings->stopTestByCadence();
    updateStartButton();
    ui->suspendTestToolButton->setEnabled(true);
    updateStopButton();
    // A start the device answered on its own comes without a chosen athlete.
    const QString name =
        athlete ? athlete->firstName() + QLatin1Char(' ') + athlete->lastName() : QString();
    activity->startRecording(name, athlete ? athlete->age() : 0,
                             athlete ? athlete->gender() : kUnknownGender, test->workoutName(),
                             test);
    if (closing)
        controller->stopTest();
}

// stopWait is cleared so that no stale wait carries into the next test.
void TestForm::on_stopTest()
{
    stopWait = false;
    ui->suspendTestToolButton->setEnabled(false);
    activity->stopRecording();
    // The ride moves to a model of its own before anything asks or stores,
    // so the next test can never record into it.
    FitActivityModel *ride = activity;
    activity = new FitActivityModel(this);
    rideSaver->take(ride, controller->endedForLostLink()
                              ? QStringLiteral("The connection to the Ergometer was lost and the "
                                               "test ended.\nThe ride up to then is kept.")
                              : QString());
    updateStartButton();
    updateStopButton();
    checkReadyToClose();
}

void TestForm::onRidesSettled()
{
    updateStartButton();
    checkReadyToClose();
}

void TestForm::on_suspendTest()
{
    updateStartButton();
    ui->suspendTestToolButton->setEnabled(false);
}

void TestForm::on_resumeTest()
{
    updateStartButton();
    ui->suspendTestToolButton->setEnabled(true);
}

void TestForm::on_resetTest()
{
    resetCharts();
}

// Paused: enabled, to resume. Running: disabled. Idle: enabled only for a start by button while
// mayStart holds.
void TestForm::updateStartButton()
{
    bool enabled = false;
    if (controller->isSuspended())
        enabled = true; // it resumes
    else if (!controller->isRunning())
        enabled = !settings->startTestByCadence() && mayStart();
    ui->startTestToolButton->setEnabled(enabled);
}

void TestForm::updateStopButton()
{
    ui->stopTestToolButton->setEnabled(testRuns() && !settings->stopTestByCadence());
}

// Timed-out answers are dropped, so they feed neither the averages nor the record.
void TestForm::on_ergoOnlineDataResp(bool reqTimeout, OnlineData data)
{
    if (reqTimeout)
        return;
    averagePower = powerBuffer.add(data.power);
    averageCadence = cadenceBuffer.add(data.cadence);
    averageSpeed = speedBuffer.add(data.speed);
    averageHeartrate = heartrateBuffer.add(data.heartRate);
    // Both are read once, so the record and the deviation view use the same pair.
    const uint16_t deviationTarget = controller->deviationTarget();
    const uint16_t controlValue = controller->controlValue();
    // A paused second would weigh into the averages and the file's grid.
    if (controller->isRunning())
        activity->insertRecord(controller->elapsedSeconds(), data.power, data.cadence,
                               data.heartRate, data.speed, data.temperature, controlValue,
                               data.torque, data.cadenceEvents);
    // Torque is power over angular speed: 200 W at 90 rpm is 200 / (90 × 0.1047), about 21.2 Nm. A
    // cadence of 0 gives 0, which avoids a division by zero.
    const double torque = data.cadence == 0
                              ? 0.0
                              : double(data.power) / (double(data.cadence) * kRadPerSecondPerRpm);
    averageTorque = torqueBuffer.add(float(torque));

    // The rest follows whole seconds of test time: the first tenth of each.
    const double elapsed = controller->elapsedSeconds();
    // Elapsed 12.05 s gives 120, which passes; 12.3 s gives 123 and returns. The averages above
    // still take every answer.
    if (qint64(elapsed * 10.0) % 10 != 0)
        return;
    powerTile->setWordValue(averagePower);
    cadenceTile->setByteValue(averageCadence);
    speedTile->setFloatValue(averageSpeed);
    heartrateTile->setByteValue(averageHeartrate);
    torqueTile->setFloatValue(averageTorque);
    applyCadenceRules(data.cadence);
    if (controller->isRunning())
        workoutChart->addLiveSample(uint32_t(elapsed), averagePower, averageCadence, averageSpeed,
                                    averageHeartrate, averageTorque);
    showDeviation(deviationTarget, controlValue);
    showStepComment();
}

// A start is asked for only when start-by-cadence is on, the page is visible, no test runs,
// cadence is strictly above kCadenceThreshold and the latch is open. A cadence of 0 opens the
// latch. A stop comes under stop-by-cadence once cadence falls strictly below the threshold after
// stopWait has cleared.
void TestForm::applyCadenceRules(uint8_t cadence)
{
    if (settings->startTestByCadence() && isVisible() && !testRuns()
        && cadence > kCadenceThreshold && !startLatch)
        requestStart();
    if (stopWait && cadence > kCadenceThreshold)
        stopWait = false;
    if (cadence == 0)
        startLatch = false;
    if (settings->stopTestByCadence() && controller->isRunning() && cadence < kCadenceThreshold
        && !stopWait)
        controller->stopTest();
}

// In Power mode the bar weighs average cadence against deviationTarget and the tile shows the
// control value as a word. In Cadence mode the bar weighs average power and the tile shows the
// control value as a byte. Any other mode shows zeros with the neutral colour.
void TestForm::showDeviation(uint16_t deviationTarget, uint16_t controlValue)
{
    QString caption = QStringLiteral("No value");
    QString header = QStringLiteral("No target value");
    QColor barText(Qt::white);
    QColor tileColor = kNeutralTileColor;
    int target = 0;
    int value = 0;
    const uint8_t controlBy = controller->currentControlBy();
    if (controlBy == ScmIndoor::Power) {
        target = deviationTarget;
        value = averageCadence;
        barText = settings->cadenceColor();
        caption = QStringLiteral("Cadence deviation");
        header = QStringLiteral("Target Power [W]");
        tileColor = settings->powerColor();
    } else if (controlBy == ScmIndoor::Cadence) {
        target = deviationTarget;
        value = averagePower;
        barText = settings->powerColor();
        caption = QStringLiteral("Power deviation");
        header = QStringLiteral("Target Cadence [rpm]");
        tileColor = settings->cadenceColor();
    }
    bar->setTargetValue(target);
    bar->setValue(value);
    bar->setTextColor(barText);
    bar->setCaption(caption);
    // The tile's look changes with the mode only; its style sheet is not
    // set again on every sample.
    if (targetTile->headerText() != header)
        targetTile->setHeader(header);
    if (tileColor != targetTileColor) {
        targetTileColor = tileColor;
        targetTile->setColor(tileColor);
    }
    if (controlBy == ScmIndoor::Power)
        targetTile->setWordValue(controlValue);
    else if (controlBy == ScmIndoor::Cadence)
        targetTile->setByteValue(uint8_t(controlValue));
    else
        targetTile->setByteValue(0);
}

// Style and text are compared first, so an unchanged step costs no restyle or relayout.
void TestForm::showStepComment()
{
    QLabel *label = ui->stepCommentLabel;
    const QString style = QString::fromLatin1(kStepCommentStyle);
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
    const QString comment = controller->currentStepComment();
    if (label->text() != comment)
        label->setText(comment);
}

// Works only with external key control on; the keys byte is read as a single code. Start, Stop, Up
// and Down take the same paths as the page's buttons.
void TestForm::on_ergoKeyEvent(bool, uint8_t keys)
{
    if (!settings->extKeyCtrlEnabled())
        return;
    switch (keys) {
    case PauseKey:
        if (controller->isRunning())
            controller->suspendTest();
        if (controller->isSuspended())
            controller->resumeTest();
        break;
    case StopKey:
        if (!settings->stopTestByCadence())
            controller->stopTest();
        break;
    case StartKey:
        if (!testRuns())
            requestStart();
        if (controller->isSuspended())
            controller->resumeTest();
        break;
    case UpKey:
        on_incTargetButtonClicked();
        break;
    case DownKey:
        on_decTargetButtonClicked();
        break;
    default:
        break;
    }
}

// Either setting changes the averaging window, so both handlers rebuild it from the pair.
void TestForm::on_setSmoothingFactor(uint32_t value)
{
    resizeAverages(value, settings->recordingIntervall());
}

void TestForm::on_setRecordingIntervall(int value)
{
    resizeAverages(settings->smoothingFactor(), value);
}

// The window is the smoothing factor times the recording interval, in
// samples of 100 ms.
void TestForm::resizeAverages(uint32_t smoothing, int interval)
{
    // If recordingIntervalTenths gives 10, a smoothing factor of 3 makes a window of 30 samples.
    const int length = int(smoothing) * recordingIntervalTenths(interval);
    powerBuffer.resize(length);
    cadenceBuffer.resize(length);
    speedBuffer.resize(length);
    heartrateBuffer.resize(length);
    torqueBuffer.resize(length);
}

// Tile visibility follows the channel switches in AppSettings.
void TestForm::on_setPowerEnabled(bool enabled)
{
    powerTile->setVisible(enabled);
}

void TestForm::on_setCadenceEnabled(bool enabled)
{
    cadenceTile->setVisible(enabled);
}

void TestForm::on_setSpeedEnabled(bool enabled)
{
    speedTile->setVisible(enabled);
}

void TestForm::on_setHeartrateEnabled(bool enabled)
{
    heartrateTile->setVisible(enabled);
}

void TestForm::on_setTorqueEnabled(bool enabled)
{
    torqueTile->setVisible(enabled);
}

// Tile colours follow the channel colours in AppSettings.
void TestForm::on_setPowerColor(QColor color)
{
    powerTile->setColor(color);
}

void TestForm::on_setCadenceColor(QColor color)
{
    cadenceTile->setColor(color);
}

void TestForm::on_setSpeedColor(QColor color)
{
    speedTile->setColor(color);
}

void TestForm::on_setHeartrateColor(QColor color)
{
    heartrateTile->setColor(color);
}

void TestForm::on_setTorqueColor(QColor color)
{
    torqueTile->setColor(color);
}

// Under a start by cadence the start button stays dark, so a change of that setting recomputes it.
void TestForm::on_setStartTestByCadence(bool)
{
    updateStartButton();
}

// Under a stop by cadence the stop button stays dark, so a change of that setting recomputes it.
void TestForm::on_setStopTestByCadence(bool)
{
    updateStopButton();
}
