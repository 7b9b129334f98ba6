/*
 * Draws a recorded activity over its workout's profile. redraw hides the plot, hands the
 * activity's workout to the base chart, fills the four channel graphs with moving averages of each
 * sample, falls back to the ride's own span when the workout has no duration, then replots and
 * shows the plot again. One smoothing length is shared by the four averaging buffers; the slot
 * changes it and redraws. Axis uppers are fitted to the smoothed maxima or to the highest target,
 * whichever is larger, with headroom.
 */
#include "charts/activitychart.h"

#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QVector>
#include <algorithm>
#include <climits>

namespace {
void setSortedData(QCPGraph *graph, const QVector<QCPGraphData> &points)
{
    // When the points are already in key order, passing that fact to set lets the container skip
    // sorting them.
    const bool sorted = std::is_sorted(points.cbegin(), points.cend(), qcpLessThanSortKey<QCPGraphData>);
    graph->data()->set(points, sorted);
}

// The highest target of a profile graph, 0 without one.
int highestOf(const QCPGraph *profile)
{
    bool found = false;
    // found stays false when the graph holds no data, and then 0 is returned.
    const QCPRange range = profile->getValueRange(found);
    return found ? int(range.upper) : 0;
}
} // namespace

ActivityChart::ActivityChart(QWidget *parent) : WorkoutChart(parent)
{
    // Torque is switched off through ZAVChart directly; the other channels start on with automatic
    // highs, and a window of 1 draws the raw samples.
    on_setShowEntireTest(true);
    ZAVChart::on_setTorqueEnabled(false);
    on_setPowerEnabled(true);
    on_setCadenceEnabled(true);
    on_setSpeedEnabled(true);
    on_setHeartrateEnabled(true);
    on_setAutoPowerHighValue(true);
    on_setAutoCadenceHighValue(true);
    on_setAutoSpeedHighValue(true);
    on_setAutoHeartrateHighValue(true);
    rearmSmoothing(1);
}

void ActivityChart::rearmSmoothing(int length)
{
    // All four buffers share one length; smoothingLength reads it from the power buffer.
    smoothingPower.resize(length);
    smoothingCadence.resize(length);
    smoothingSpeed.resize(length);
    smoothingHeartrate.resize(length);
}

void ActivityChart::on_smoothingValueChanged(uint32_t value)
{
    // An empty window would draw every channel as 0.
    rearmSmoothing(int(std::clamp<uint32_t>(value, 1, INT_MAX)));
    redraw();
}

void ActivityChart::setActivity(FitActivityModel *newActivity)
{
    if (!newActivity)
        return;
    activity = newActivity;
    redraw();
}

void ActivityChart::redraw()
{
    if (!activity)
        return;
    // Hidden while graphs and axes are rebuilt, shown again once the replot is done.
    setChartShown(false);
    // Set before drawSamples, which reads the target graphs' ranges for the power and cadence
    // uppers.
    setTest(activity->workout(), false);
    drawSamples();
    // A workout of zero duration gives no time span to show, so the ride's samples supply it.
    if (activity->workout()->totalDuration() == 0)
        showActivityTime();
    on_setPowerPenWidth(1);
    on_setCadencePenWidth(1);
    on_setSpeedPenWidth(1);
    on_setHeartratePenWidth(1);
    on_setTorquePenWidth(1);
    replot(QCustomPlot::rpRefreshHint);
    setChartShown(true);
}

// Each pass starts from freshly armed rings, so no activity is blended with
// the tail of the one drawn before it.
void ActivityChart::drawSamples()
{
    rearmSmoothing(smoothingPower.length());
    const QList<ActivitySample> &samples = activity->samples();
    QVector<QCPGraphData> power, cadence, heartrate, speed;
    power.reserve(samples.size());
    cadence.reserve(samples.size());
    heartrate.reserve(samples.size());
    speed.reserve(samples.size());
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    uint8_t maxHeartrate = 0;
    float maxSpeed = 0.0f;
    for (const ActivitySample &sample : samples) {
        // Maxima are taken from the smoothed values, so each axis fits the line that is drawn, not
        // the raw peaks.
        const uint16_t p = smoothingPower.add(sample.power);
        const uint8_t c = smoothingCadence.add(sample.cadence);
        const float s = smoothingSpeed.add(FitActivityModel::speedToKmh(sample.speed));
        const uint8_t h = smoothingHeartrate.add(sample.heartRate);
        power.append({sample.time, double(p)});
        cadence.append({sample.time, double(c)});
        heartrate.append({sample.time, double(h)});
        speed.append({sample.time, double(s)});
        maxPower = std::max(maxPower, p);
        maxCadence = std::max(maxCadence, c);
        maxHeartrate = std::max(maxHeartrate, h);
        maxSpeed = std::max(maxSpeed, s);
    }
    setSortedData(powerGraph(), power);
    setSortedData(cadenceGraph(), cadence);
    setSortedData(heartrateGraph(), heartrate);
    setSortedData(speedGraph(), speed);

    // Lowers are set to 0 first, so the uppers set below are checked against 0.
    for (QCPAxis *axis : {powerAxis(), cadenceAxis(), heartrateAxis(), speedAxis()})
        AxisLimits::setLower(axis, 0);
    // A target above what the rider reached is drawn whole.
    const int powerHigh = std::max(int(maxPower), highestOf(targetPowerGraph()));
    const int cadenceHigh = std::max(int(maxCadence), highestOf(targetCadenceGraph()));
    // withHeadroom adds a tenth in integers: a high of 305 gives 305 + 30 = 335.
    AxisLimits::setUpper(powerAxis(), AxisLimits::withHeadroom(powerHigh));
    AxisLimits::setUpper(cadenceAxis(), AxisLimits::withHeadroom(cadenceHigh));
    AxisLimits::setUpper(heartrateAxis(), AxisLimits::withHeadroom(int(maxHeartrate)));
    // Speed uses the float form: 40.0 km/h gives an upper of 44.0.
    AxisLimits::setUpper(speedAxis(), AxisLimits::withHeadroom(maxSpeed));
}

// Without a workout the time axis spans the ride: 0 to the end of what its
// samples hold.
void ActivityChart::showActivityTime()
{
    const double end = activity->rideEnd();
    // A ride with no positive end leaves the time axis as the workout set it.
    if (end > 0.0)
        timeAxis()->setRange(QCPRange(0, end));
}
