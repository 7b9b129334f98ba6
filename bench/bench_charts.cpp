// Times the chart work that runs while a user waits: an activity chart
// redraw of a 4-hour 10 Hz ride, the live appends of the test page (30-second
// chart and workout chart, each with its replot) and an analysis cursor move
// over the same long ride. Runs offscreen; prints each figure.
#include "charts/activitychart.h"
#include "charts/analysischart.h"
#include "charts/thirtysecondchart.h"
#include "charts/workoutchart.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Four hours at 10 Hz: 4 × 3600 × 10 = 144,000 samples.
constexpr int kSamples = 4 * 3600 * 10;
constexpr int kSmoothing = 20;
const QSize kChartSize(1600, 900);

// Times the given number of calls and prints the fastest, middle and slowest. Flushing makes each
// line appear as soon as its bench ends.
void report(const char *what, int runs, const std::function<void(int)> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(i);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-48s min %8.3f ms  median %8.3f ms  max %8.3f ms  (%d runs)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), runs);
    std::fflush(stdout);
}

void fillWorkout(ErgoTestModel &workout)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> extra;
    QList<QString> comments;
    for (int step = 0; step < 16; ++step) {
        durations << ErgoTestModel::stepDurationTime(900);
        // Power cycles through 120, 160, 200 and 240 W every four steps. Control is 2 on steps 4,
        // 9 and 14 and 1 on all the others.
        powers << uint16_t(120 + (step % 4) * 40);
        cadences << uint8_t(90);
        heartRates << 0;
        controlBy << uint8_t(step % 5 == 4 ? 2 : 1);
        extra << 0.0f;
        comments << QStringLiteral("step");
    }
    workout.setSteps(durations, powers, cadences, heartRates, extra, controlBy, comments);
}

void fillRide(FitActivityModel &activity)
{
    QList<ActivitySample> samples;
    samples.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        ActivitySample sample;
        // Each sample is 0.1 s later than the one before it.
        sample.time = i / 10.0;
        // Power runs through 150..269 W and cadence through 80..99. Heart rate rises one step
        // every 600 samples (60 s) within 110..169, and speed runs through 8000..8980 in steps of
        // 20.
        sample.power = uint16_t(150 + (i * 7) % 120);
        sample.cadence = uint8_t(80 + i % 20);
        sample.heartRate = uint8_t(110 + (i / 600) % 60);
        sample.speed = 8000 + (i % 50) * 20;
        samples << sample;
    }
    activity.setSamples(samples, SampleStance::endingAtEach());
    fillWorkout(*activity.workout());
}

template <typename Chart>
void showOffscreen(Chart &chart)
{
    // The chart is resized and shown and events are processed, so it has its full size before
    // anything is timed.
    chart.resize(kChartSize);
    chart.show();
    QCoreApplication::processEvents();
}

void benchActivityRedraw(FitActivityModel &activity)
{
    ActivityChart chart(nullptr);
    showOffscreen(chart);
    chart.setActivity(&activity);
    // Smoothing is set after the activity, so every timed redraw starts from the same activity and
    // smoothing.
    chart.on_smoothingValueChanged(kSmoothing);
    report("ActivityChart redraw, 144000 samples, smooth 20", 10, [&](int) { chart.redraw(); });
}

void benchThirtySecondAppend()
{
    ThirtySecondChart chart(nullptr, 100);
    showOffscreen(chart);
    chart.on_setAutoPowerHighValue(true);
    // A full window first, so that every measured append also slides it.
    for (uint32_t n = 1; n <= 300; ++n)
        chart.addSample(n, 200, 90, 30.0f, 140, 25.0f);
    report("ThirtySecondChart::addSample with replot", 600, [&](int i) {
        // Sample numbers continue from 301, so each measured call appends after the full window.
        chart.addSample(uint32_t(301 + i), uint16_t(180 + i % 40), 90, 30.0f, 140, 25.0f);
    });
}

void benchWorkoutAppend()
{
    ErgoTestModel workout;
    fillWorkout(workout);
    WorkoutChart chart(nullptr);
    showOffscreen(chart);
    chart.on_setAutoPowerHighValue(true);
    chart.setTest(&workout, true);
    // Two hours of live data already drawn.
    for (uint32_t second = 0; second < 7200; ++second)
        chart.addLiveSample(second, uint16_t(150 + second % 90), 90, 30.0f, 140, 25.0f);
    // Uses seconds 7200..7799 here and 7800..8399 in the next report, so time keeps rising across
    // both.
    report("WorkoutChart live append with replot", 600, [&](int i) {
        chart.addLiveSample(uint32_t(7200 + i), uint16_t(160 + i % 70), 90, 30.0f, 140, 25.0f);
        // rpImmediateRefresh draws within the call, so the replot counts in the time.
        chart.replot(QCustomPlot::rpImmediateRefresh);
    });
    // The test page's own path: the replot waits for the chart's 1 s timer.
    report("WorkoutChart live append alone", 600, [&](int i) {
        chart.addLiveSample(uint32_t(7800 + i), uint16_t(160 + i % 70), 90, 30.0f, 140, 25.0f);
    });
}

void benchCursorMove(FitActivityModel &activity)
{
    AnalysisChart chart(nullptr);
    showOffscreen(chart);
    chart.on_smoothingValueChanged(kSmoothing);
    chart.setActivity(&activity);
    // The x range covers the whole ride, 0 .. 14,400 s.
    chart.setXRange(0, kSamples / 10.0);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QRect plot = chart.axisRect()->rect();
    report("AnalysisChart cursor move (with repaint)", 300, [&](int i) {
        // x moves 13 pixels per step and wraps at the plot width, so the 300 moves spread over the
        // plot rather than repeating one point.
        const QPointF position(plot.left() + (i * 13) % plot.width(), plot.center().y());
        QMouseEvent move(QEvent::MouseMove, position, chart.mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        // repaint paints at once, so the redraw the move causes falls inside the timing.
        chart.repaint();
    });
}
} // namespace

int main(int argc, char **argv)
{
    // Set only when unset, so a platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FitActivityModel activity;
    // One ride is built once and serves both the redraw bench and the cursor bench.
    fillRide(activity);
    benchActivityRedraw(activity);
    benchThirtySecondAppend();
    benchWorkoutAppend();
    benchCursorMove(activity);
    return 0;
}
