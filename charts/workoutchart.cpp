/*
 * Draws a whole workout: dotted target profiles for power and cadence built from the workout's
 * steps, a highlight band, and live data smoothed over samplesPerPoint samples per plotted point.
 * setTest copies the model, rebuilds the profiles and chooses the time span. addLiveSample feeds
 * the averages, adds a point every samplesPerPoint samples and marks a replot as pending. A
 * precise timer replots only when something is pending, so a burst of samples costs a single
 * replot. The span is either the whole test or a window of testTimeWindow seconds that steps
 * forward as samples pass its end.
 */
#include "charts/workoutchart.h"

#include "charts/chartcolorpalette.h"
#include "link/scmindoor.h"
#include "training/ergotestmodel.h"

#include <QTimer>
#include <algorithm>

namespace {
// The live points of a shown span stay near this many per channel.
constexpr uint32_t kSecondsPerPointStep = 1000;
} // namespace

// The chart owns its own workout model, which setTest fills from the caller's model.
WorkoutChart::WorkoutChart(QWidget *parent)
    : ZAVChart(parent), test(std::make_unique<ErgoTestModel>())
{
    targetPowerProfile = createProfileGraph(powerAxis(), ChartColorPalette::paletteTargetPowerLine,
                                            ChartColorPalette::paletteTargetPowerFill);
    targetCadenceProfile =
        createProfileGraph(cadenceAxis(), ChartColorPalette::paletteTargetCadenceLine,
                           ChartColorPalette::paletteTargetCadenceFill);
    // The highlight lies on the cadence axis, so its height is measured against that axis.
    highlightSpan = createProfileGraph(cadenceAxis(), ChartColorPalette::paletteHighlightLine,
                                       ChartColorPalette::paletteHighlightFill);
    // Sizes the smoothing rings to the starting samplesPerPoint before any sample arrives.
    resizeAverages();

    replotTimer = new QTimer(this);
    replotTimer->setInterval(kReplotIntervalMs);
    replotTimer->setTimerType(Qt::PreciseTimer);
    connect(replotTimer, &QTimer::timeout, this, &WorkoutChart::on_replotTimerTimeout);
    replotTimer->start();
}

WorkoutChart::~WorkoutChart() = default;

QCPGraph *WorkoutChart::createProfileGraph(QCPAxis *valueAxis, const QColor &line,
                                           const QColor &fill)
{
    auto *graph = new QCPGraph(timeAxis(), valueAxis);
    QPen pen;
    pen.setColor(line);
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    graph->setBrush(QBrush(fill, Qt::SolidPattern));
    graph->rescaleAxes(false);
    graph->setPen(pen);
    graph->setLayer(QStringLiteral("abovemain"));
    graph->setAntialiased(false);
    graph->setAntialiasedFill(false);
    graph->setLineStyle(QCPGraph::lsStepLeft);
    return graph;
}

void WorkoutChart::on_replotTimerTimeout()
{
    // With nothing pending, the timer keeps running and nothing is drawn.
    if (!replotPending)
        return;
    // Stopping the timer and starting it again after queuing the replot makes the next interval
    // count from now.
    replotTimer->stop();
    replot(QCustomPlot::rpQueuedReplot);
    replotPending = false;
    replotTimer->start();
}

void WorkoutChart::clearChannels()
{
    clearPowerData();
    clearCadenceData();
    clearSpeedData();
    clearHeartrateData();
    clearTorqueData();
}

void WorkoutChart::setTest(ErgoTestModel *model, bool redraw)
{
    if (!model)
        return;
    if (redraw)
        setChartShown(false);
    clearChannels();
    targetCadenceProfile->data()->clear();
    targetPowerProfile->data()->clear();
    // For an empty workout the profiles stay cleared, the earlier copy and span are kept, and the
    // timer draws the result.
    if (model->totalDuration() == 0) {
        setChartShown(true);
        replotPending = true;
        return;
    }
    test->copyFrom(model);
    drawTargetProfile();
    showAutomaticHighs();
    if (showEntireTest) {
        // In whole-test mode there is one sample per point for each started 1000 seconds of
        // duration: 3600 s gives 4, and 999 s gives 1.
        samplesPerPoint = uint16_t(test->totalDuration() / kSecondsPerPointStep + 1);
        resizeAverages();
    }
    showTimeSpan();
    if (redraw) {
        replot(QCustomPlot::rpRefreshHint);
        setChartShown(true);
    }
}

void WorkoutChart::drawTargetProfile()
{
    if (powerLimits().isAutomatic())
        targetPowerProfile->addData(0, 0);
    if (cadenceLimits().isAutomatic())
        targetCadenceProfile->addData(0, 0);

    uint32_t start = 0;
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    const int stepCount = test->rowCount();
    // Each step adds one point per profile at its start, and lsStepLeft holds that value until the
    // next point. For example, Power steps of 60 s at 100 and 120 s at 200 give points at 0 and
    // 60, and the closing point goes at 180.
    for (int step = 0; step < stepCount; ++step) {
        const uint16_t power = test->stepPower(uint16_t(step));
        const uint8_t cadence = test->stepCadence(uint16_t(step));
        switch (test->stepControlBy(uint16_t(step))) {
        case ScmIndoor::Power:
            targetPowerProfile->addData(start, power);
            // The other profile drops to 0 for the step, so only the target that controls the step
            // shows.
            targetCadenceProfile->addData(start, 0);
            maxPower = std::max(maxPower, power);
            break;
        case ScmIndoor::Cadence:
            targetPowerProfile->addData(start, 0);
            targetCadenceProfile->addData(start, cadence);
            maxCadence = std::max(maxCadence, cadence);
            break;
        case ScmIndoor::Idle:
            targetPowerProfile->addData(start, 0);
            targetCadenceProfile->addData(start, 0);
            break;
        default:
            // Offset and heart-rate steps have no target to draw; they only
            // move the start of the following steps.
            break;
        }
        // Every step, drawn or not, moves start forward by its duration.
        start += test->stepDuration(uint16_t(step));
    }

    // Close the last step so that its block reaches the end of the workout.
    const uint16_t last = uint16_t(stepCount - 1);
    // A last step of any other kind gets no closing point.
    if (test->stepControlBy(last) == ScmIndoor::Power) {
        targetPowerProfile->addData(start, test->stepPower(last));
        targetCadenceProfile->addData(start, 0);
    } else if (test->stepControlBy(last) == ScmIndoor::Cadence) {
        targetPowerProfile->addData(start, 0);
        targetCadenceProfile->addData(start, test->stepCadence(last));
    }
    // The highs are only stored here; setTest applies them through showAutomaticHighs.
    powerLimits().setAutomaticHigh(maxPower);
    cadenceLimits().setAutomaticHigh(maxCadence);
}

// Whole test: 0 to the workout's end. Window: the window of testTimeWindow
// seconds that holds the latest live sample (the first one before any).
void WorkoutChart::showTimeSpan()
{
    if (showEntireTest) {
        const uint32_t total = test->totalDuration();
        // A total of 0 leaves the range as it was.
        if (total > 0)
            timeAxis()->setRange(QCPRange(0, total));
        return;
    }
    moveWindowTo(lastLiveSeconds);
}

void WorkoutChart::moveWindowTo(uint32_t seconds)
{
    const uint32_t window = testTimeWindow;
    // A window of 0 seconds leaves the range unchanged.
    if (window == 0)
        return;
    // A sample on a window's end still belongs to that window.
    const uint32_t index = seconds <= window ? 0 : (seconds - 1) / window;
    // With 300-second windows, 0 to 300 give index 0 and 301 to 600 give index 1, so 600 is still
    // shown in 300 to 600 and 601 moves the window to 600 to 900.
    const double lower = double(index) * window;
    timeAxis()->setRange(QCPRange(lower, lower + window));
}

void WorkoutChart::addLiveSample(uint32_t seconds, uint16_t power, uint8_t cadence, float speed,
                                 uint8_t heartrate, float torque)
{
    // A sample at or past the workout's end is dropped; with a total of 0, every sample is.
    if (seconds >= test->totalDuration())
        return;
    lastLiveSeconds = seconds;
    // The window only moves forward, on a sample past its end; the whole-test span does not move.
    if (!showEntireTest && seconds > timeAxis()->range().upper)
        moveWindowTo(seconds);

    // Every sample enters the averages, but the counter goes back to 0 after each plotted point.
    // With 4 samples per point, three samples return here, and the fourth plots the mean of the
    // last four.
    ++sampleCounter;
    lastPower = powerAverage.add(power);
    lastCadence = cadenceAverage.add(cadence);
    lastSpeed = speedAverage.add(speed);
    lastHeartrate = heartrateAverage.add(heartrate);
    lastTorque = torqueAverage.add(torque);
    if (sampleCounter < samplesPerPoint)
        return;
    sampleCounter = 0;
    addLivePoint(seconds);
    // The highs are raised from the smoothed values, so a short spike that the averaging flattens
    // does not stretch the axis.
    raiseAutomaticHighs(lastPower, lastCadence, lastSpeed, lastHeartrate, lastTorque);
    replotPending = true;
}

void WorkoutChart::addLivePoint(uint32_t seconds)
{
    const double key = seconds;
    addPowerData(key, lastPower);
    addCadenceData(key, lastCadence);
    addHeartrateData(key, lastHeartrate);
    addSpeedData(key, lastSpeed);
    addTorqueData(key, lastTorque);
}

void WorkoutChart::resizeAverages()
{
    // Resizing makes each ring fill with the next sample, so a new samplesPerPoint starts from
    // current values rather than from old history.
    powerAverage.resize(samplesPerPoint);
    cadenceAverage.resize(samplesPerPoint);
    speedAverage.resize(samplesPerPoint);
    heartrateAverage.resize(samplesPerPoint);
    torqueAverage.resize(samplesPerPoint);
}

void WorkoutChart::resetLiveData()
{
    // The live data and the automatic highs are cleared; the target profiles and the workout copy
    // are kept.
    clearChannels();
    clearAutomaticHighs();
    resizeAverages();
    // A new test starts at 0: a window left at the end of the last one
    // would never show it.
    lastLiveSeconds = 0;
    if (!showEntireTest) {
        moveWindowTo(0);
        replotPending = true;
    }
}

void WorkoutChart::setHighlightRange(float from, float to)
{
    highlightSpan->data()->clear();
    // Equal ends clear the band and redraw at once. Otherwise the ends may come in either order.
    if (from == to) {
        replot(QCustomPlot::rpRefreshHint);
        return;
    }
    // With lsStepLeft the band stands at the cadence axis' present top from the lower end to the
    // higher end, where it drops to 0. That height is fixed when the band is set and does not
    // follow later range changes.
    highlightSpan->addData(double(std::min(from, to)), cadenceAxis()->range().upper);
    highlightSpan->addData(double(std::max(from, to)), 0);
    replot(QCustomPlot::rpQueuedReplot);
}

void WorkoutChart::on_setShowEntireTest(bool value)
{
    showEntireTest = value;
    // For example, a 600-second window gives 1 sample per point, and a 2500-second test gives 3.
    const uint32_t span = value ? test->totalDuration() : testTimeWindow;
    samplesPerPoint = uint16_t(span / kSecondsPerPointStep + 1);
    showTimeSpan();
    // The rings are resized after the new span is chosen, so they refill from the next sample.
    resizeAverages();
    replot(QCustomPlot::rpRefreshHint);
}

void WorkoutChart::on_setTestTimeWindow(uint32_t seconds)
{
    testTimeWindow = seconds;
    // In whole-test mode the new window is only stored; it takes effect when that mode is switched
    // off.
    if (showEntireTest)
        return;
    moveWindowTo(lastLiveSeconds);
    replot(QCustomPlot::rpRefreshHint);
}

// Switching on shows the automatic high as setTest does, headroom included.
void WorkoutChart::on_setAutoPowerHighValue(bool value) { setAutomaticHigh(powerLimits(), value); }
void WorkoutChart::on_setAutoCadenceHighValue(bool value)
{
    setAutomaticHigh(cadenceLimits(), value);
}
void WorkoutChart::on_setAutoHeartrateHighValue(bool value)
{
    setAutomaticHigh(heartrateLimits(), value);
}
void WorkoutChart::on_setAutoSpeedHighValue(bool value) { setAutomaticHigh(speedLimits(), value); }
void WorkoutChart::on_setAutoTorqueHighValue(bool value)
{
    setAutomaticHigh(torqueLimits(), value);
}

void WorkoutChart::on_setPowerHighValue(uint16_t value)
{
    // Only the power high asks for a queued replot; the other highs pass no replot mode.
    setManualHigh(powerLimits(), value, QCustomPlot::rpQueuedReplot);
}
void WorkoutChart::on_setPowerLowValue(uint16_t value)
{
    setManualLowUnlessAutomatic(powerLimits(), value);
}
void WorkoutChart::on_setCadenceHighValue(uint8_t value) { setManualHigh(cadenceLimits(), value); }
void WorkoutChart::on_setCadenceLowValue(uint8_t value)
{
    setManualLowUnlessAutomatic(cadenceLimits(), value);
}
void WorkoutChart::on_setSpeedHighValue(float value)
{
    setManualHigh(speedLimits(), double(value));
}
void WorkoutChart::on_setHeartrateHighValue(uint8_t value)
{
    setManualHigh(heartrateLimits(), value);
}
void WorkoutChart::on_setTorqueHighValue(float value)
{
    setManualHigh(torqueLimits(), double(value));
}
