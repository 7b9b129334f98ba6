/*
 * Checks WorkoutChart, which draws a workout's target power and cadence as step profiles across
 * its duration and overlays live samples averaged in blocks. setTest() loads a workout and sets
 * the time axis, the block length and any automatic axis highs. addLiveSample() gathers samples
 * into blocks, adds one point per finished block and pages the time window when only part of the
 * test is shown. A timer's timeout drives the replots. Workouts are built from {seconds, power,
 * cadence, kind} steps, and graphs are read back as point lists.
 */
#include "charts/chartcolorpalette.h"
#include "charts/workoutchart.h"
#include "tests/charts/chartsupport.h"
#include "tests/charts/workoutfixture.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>
#include <QTimer>

namespace {
// Step kinds, used as the fourth field of each step.
constexpr int kIdle = 0;
constexpr int kPower = 1;
constexpr int kCadence = 2;
constexpr int kHeartRate = 3;
constexpr int kOffset = 6;

using Points = QList<QPointF>;

// Same argument order as addLiveSample(): second, power, cadence, speed 30, heart rate 140, torque
// 25.
void feed(WorkoutChart &chart, uint32_t second, uint16_t power, uint8_t cadence = 90)
{
    chart.addLiveSample(second, power, cadence, 30.0f, 140, 25.0f);
}
} // namespace

class TstWorkoutChart : public QObject
{
    Q_OBJECT

private slots:
    void profileStyle();
    void targetProfile_data();
    void targetProfile();
    void automaticHighsKeepHeadroom();
    void manualBoundsWaitForAutomaticOff();
    void pointsPerSampleByLength_data();
    void pointsPerSampleByLength();
    void blockMeans();
    void samplesAtOrAfterTheEndAreIgnored();
    void windowMovesWithTest();
    void lowerBlockLengthMidBlock();
    void automaticCadenceHighGrows();
    void highlightSpan();
    void emptyWorkoutKeepsCopyAndShowsChart();
    void replotsOncePerTimerWithNewPoints();
    void liveRideImage();
};

void TstWorkoutChart::profileStyle()
{
    WorkoutChart chart(nullptr);
    const struct {
        QCPGraph *graph;
        QCPAxis *axis;
        QColor line;
        QColor fill;
    } expected[] = {
        {chart.targetPowerGraph(), chart.powerAxis(), ChartColorPalette::paletteTargetPowerLine,
         ChartColorPalette::paletteTargetPowerFill},
        {chart.targetCadenceGraph(), chart.cadenceAxis(),
         ChartColorPalette::paletteTargetCadenceLine, ChartColorPalette::paletteTargetCadenceFill},
        {chart.highlightGraph(), chart.cadenceAxis(), ChartColorPalette::paletteHighlightLine,
         ChartColorPalette::paletteHighlightFill},
    };
    // All three profiles are step-left lines on the time axis, with a dotted pen and solid fill,
    // on the abovemain layer.
    for (const auto &row : expected) {
        QCOMPARE(row.graph->valueAxis(), row.axis);
        QCOMPARE(row.graph->keyAxis(), chart.timeAxis());
        QCOMPARE(row.graph->pen().color(), row.line);
        QCOMPARE(row.graph->pen().style(), Qt::DotLine);
        QCOMPARE(row.graph->brush().color(), row.fill);
        QCOMPARE(row.graph->brush().style(), Qt::SolidPattern);
        QCOMPARE(row.graph->lineStyle(), QCPGraph::lsStepLeft);
        QCOMPARE(row.graph->layer()->name(), QString("abovemain"));
    }
}

void TstWorkoutChart::targetProfile_data()
{
    QTest::addColumn<QList<WorkoutStep>>("steps");
    QTest::addColumn<bool>("autoPower");
    QTest::addColumn<Points>("power");
    QTest::addColumn<Points>("cadence");

    const QList<WorkoutStep> powerThenCadence{{60, 200, 0, kPower}, {30, 0, 90, kCadence}};
    // Each step adds a point at its start carrying its power and cadence targets, 0 for the one it
    // does not set; a closing point at 90 holds the last values to the end.
    QTest::newRow("power step then cadence step")
        << powerThenCadence << false << Points{{0, 200}, {60, 0}, {90, 0}}
        << Points{{0, 0}, {60, 90}, {90, 90}};
    // With the automatic power high on, the power profile gains a leading {0, 0} point.
    QTest::newRow("automatic power high starts at 0")
        << powerThenCadence << true << Points{{0, 0}, {0, 200}, {60, 0}, {90, 0}}
        << Points{{0, 0}, {60, 90}, {90, 90}};
    // The offset step adds no point, but its 20 s push the next step to 30 and the end to 60.
    QTest::newRow("offset step only moves later steps")
        << QList<WorkoutStep>{{10, 100, 0, kPower}, {20, 0, 0, kOffset}, {30, 200, 0, kPower}}
        << false << Points{{0, 100}, {30, 200}, {60, 200}} << Points{{0, 0}, {30, 0}, {60, 0}};
    // The idle step gives 0 at the start; the heart-rate step adds no point to either profile, so
    // its 150 is not drawn as power.
    QTest::newRow("idle and heart-rate steps")
        << QList<WorkoutStep>{{10, 0, 0, kIdle}, {10, 150, 0, kHeartRate}, {10, 120, 0, kPower}}
        << false << Points{{0, 0}, {20, 120}, {30, 120}} << Points{{0, 0}, {20, 0}, {30, 0}};
    // After a final idle step no closing point is added at 20.
    QTest::newRow("last step idle adds no end")
        << QList<WorkoutStep>{{10, 180, 0, kPower}, {10, 0, 0, kIdle}} << false
        << Points{{0, 180}, {10, 0}} << Points{{0, 0}, {10, 0}};
}

void TstWorkoutChart::targetProfile()
{
    QFETCH(QList<WorkoutStep>, steps);
    QFETCH(bool, autoPower);
    QFETCH(Points, power);
    QFETCH(Points, cadence);

    WorkoutChart chart(nullptr);
    chart.on_setAutoPowerHighValue(autoPower);
    auto workout = workoutOf(steps);
    chart.setTest(workout.get(), true);
    QCOMPARE(pointsOf(chart.targetPowerGraph()), power);
    QCOMPARE(pointsOf(chart.targetCadenceGraph()), cadence);
    // The time axis spans the whole workout.
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, workout->totalDuration()));

    // A second workout replaces the first one's profile.
    auto other = workoutOf({{5, 50, 0, kPower}});
    chart.setTest(other.get(), true);
    QCOMPARE(pointsOf(chart.targetPowerGraph()).last(), QPointF(5, 50));
}

void TstWorkoutChart::automaticHighsKeepHeadroom()
{
    WorkoutChart chart(nullptr);
    chart.on_setAutoPowerHighValue(true);
    chart.on_setAutoCadenceHighValue(true);
    chart.on_setHeartrateHighValue(180);
    // The largest power target is 347 and the cadence target 90.
    auto workout = workoutOf({{60, 200, 0, kPower}, {30, 0, 90, kCadence}, {30, 347, 0, kPower}});
    chart.setTest(workout.get(), true);
    // Both highs are a tenth above the target, fraction dropped: 347 gives 381.7 and so 381, 90
    // gives 99. The manual heart-rate high is unaffected.
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 381));
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(0, 99));
    QCOMPARE(chart.heartrateAxis()->range(), QCPRange(0, 180));

    // Switching the automatic high off gives the manual one; on again, the
    // same headroom as before.
    chart.on_setPowerHighValue(400);
    QCOMPARE(chart.powerAxis()->range().upper, 381.0);
    chart.on_setAutoPowerHighValue(false);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 400));
    chart.on_setAutoPowerHighValue(true);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 381));
}

void TstWorkoutChart::manualBoundsWaitForAutomaticOff()
{
    WorkoutChart chart(nullptr);
    chart.on_setAutoPowerHighValue(true);
    chart.on_setPowerLowValue(50);
    // While the automatic high is on, a manual low is not applied either, so the lower bound stays
    // 0.
    QCOMPARE(chart.powerAxis()->range().lower, 0.0);

    chart.on_setAutoPowerHighValue(false);
    chart.on_setPowerHighValue(300);
    chart.on_setPowerLowValue(50);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(50, 300));
    chart.on_setCadenceHighValue(120);
    chart.on_setCadenceLowValue(60);
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(60, 120));
    chart.on_setSpeedHighValue(55.5f);
    chart.on_setTorqueHighValue(80.0f);
    QCOMPARE(chart.speedAxis()->range(), QCPRange(0, 55.5));
    QCOMPARE(chart.torqueAxis()->range(), QCPRange(0, 80));

    // Live data outside the bounds does not move them.
    auto workout = workoutOf({{120, 200, 0, kPower}});
    chart.setTest(workout.get(), true);
    // Ten samples above every bound: power 500, cadence 200, speed 80, heart rate 200, torque 150.
    for (uint32_t second = 0; second < 10; ++second)
        chart.addLiveSample(second, 500, 200, 80.0f, 200, 150.0f);
    // Heart-rate bounds set after the samples still apply at once.
    chart.on_setHeartrateHighValue(170);
    chart.on_setHeartrateLowValue(40);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(50, 300));
    QCOMPARE(chart.heartrateAxis()->range(), QCPRange(40, 170));
}

void TstWorkoutChart::pointsPerSampleByLength_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("samplesPerPoint");
    // Longer workouts average more samples per point: 999 s gives 1, 1000 s gives 2, 3600 s gives
    // 4, and the 2500 s workout in blockMeans gives 3.
    QTest::newRow("999 s") << 999 << 1;
    QTest::newRow("1000 s") << 1000 << 2;
    QTest::newRow("3600 s") << 3600 << 4;
}

void TstWorkoutChart::pointsPerSampleByLength()
{
    QFETCH(int, seconds);
    QFETCH(int, samplesPerPoint);

    WorkoutChart chart(nullptr);
    auto workout = workoutOf({{seconds, 150, 0, kPower}});
    chart.setTest(workout.get(), true);
    QCOMPARE(int(chart.pointBlockLength()), samplesPerPoint);

    // Four full blocks of samples give exactly four points.
    for (int second = 0; second < 4 * samplesPerPoint; ++second)
        feed(chart, uint32_t(second), 200);
    QCOMPARE(chart.powerGraph()->dataCount(), 4);
}

void TstWorkoutChart::blockMeans()
{
    WorkoutChart chart(nullptr);
    auto workout = workoutOf({{2500, 150, 0, kPower}});
    chart.setTest(workout.get(), true);
    QCOMPARE(int(chart.pointBlockLength()), 3);

    chart.addLiveSample(10, 100, 60, 20.0f, 100, 10.0f);
    chart.addLiveSample(11, 200, 90, 30.0f, 130, 20.0f);
    // No point appears until the block of three is complete.
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
    chart.addLiveSample(12, 600, 120, 40.0f, 160, 60.0f);
    // The point is keyed at the block's last second, 12, and holds each channel's mean: power (100
    // + 200 + 600) / 3 = 300, heart rate (100 + 130 + 160) / 3 = 130, torque (10 + 20 + 60) / 3 =
    // 30.
    QCOMPARE(pointsOf(chart.powerGraph()), (Points{{12, 300}}));
    QCOMPARE(pointsOf(chart.cadenceGraph()), (Points{{12, 90}}));
    QCOMPARE(pointsOf(chart.speedGraph()), (Points{{12, 30}}));
    QCOMPARE(pointsOf(chart.heartrateGraph()), (Points{{12, 130}}));
    QCOMPARE(pointsOf(chart.torqueGraph()), (Points{{12, 30}}));
}

void TstWorkoutChart::samplesAtOrAfterTheEndAreIgnored()
{
    WorkoutChart chart(nullptr);
    auto workout = workoutOf({{60, 200, 0, kPower}, {30, 0, 90, kCadence}});
    chart.setTest(workout.get(), true);
    // The workout lasts 90 s: second 89 is drawn, while 90, the end itself, and 500 are dropped.
    feed(chart, 89, 150);
    feed(chart, 90, 150);
    feed(chart, 500, 150);
    QCOMPARE(pointsOf(chart.powerGraph()), (Points{{89, 150}}));

    // Without a workout nothing is drawn at all.
    WorkoutChart bare(nullptr);
    feed(bare, 0, 150);
    QCOMPARE(bare.powerGraph()->dataCount(), 0);
}

void TstWorkoutChart::windowMovesWithTest()
{
    WorkoutChart chart(nullptr);
    // Shows a 300 s window instead of the whole test.
    chart.on_setTestTimeWindow(300);
    chart.on_setShowEntireTest(false);
    auto workout = workoutOf({{3600, 200, 0, kPower}});
    chart.setTest(workout.get(), true);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 300));

    const struct {
        uint32_t second;
        QCPRange window;
    } steps[] = {{300, {0, 300}},     {301, {300, 600}},  {601, {600, 900}},
                 {1500, {1200, 1500}}, {1501, {1500, 1800}}};
    for (const auto &step : steps) {
        feed(chart, step.second, 200);
        QCOMPARE(chart.timeAxis()->range(), step.window);
    }

    // Changing the view keeps the window at the test's position.
    chart.on_setShowEntireTest(true);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 3600));
    // Back in window view, 1501 again gives 1500..1800; with 600 s windows the first multiple at
    // or above 1501 is 1800, hence 1200..1800.
    chart.on_setShowEntireTest(false);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(1500, 1800));
    chart.on_setTestTimeWindow(600);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(1200, 1800));

    // A new test starts in the first window again.
    chart.resetLiveData();
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 600));
    // Loading the same workout again does not bring back the earlier live points.
    chart.setTest(workout.get(), true);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 600));
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
}

void TstWorkoutChart::lowerBlockLengthMidBlock()
{
    WorkoutChart chart(nullptr);
    chart.on_setTestTimeWindow(300);
    auto workout = workoutOf({{2500, 150, 0, kPower}});
    chart.setTest(workout.get(), true);
    feed(chart, 1, 100);
    feed(chart, 2, 100);
    // At 2500 s a block holds three samples, so two samples give no point yet.
    QCOMPARE(chart.powerGraph()->dataCount(), 0);

    chart.on_setShowEntireTest(false);
    // A 300 s window needs only one sample per point.
    QCOMPARE(int(chart.pointBlockLength()), 1);
    feed(chart, 3, 140);
    // The two pending 100s are dropped rather than averaged in; averaging them would have given
    // (100 + 100 + 140) / 3 = 113.
    QCOMPARE(pointsOf(chart.powerGraph()), (Points{{3, 140}}));
}

void TstWorkoutChart::automaticCadenceHighGrows()
{
    WorkoutChart chart(nullptr);
    chart.on_setAutoCadenceHighValue(true);
    chart.on_setAutoPowerHighValue(true);
    auto workout = workoutOf({{600, 0, 90, kCadence}});
    chart.setTest(workout.get(), true);
    // A cadence target of 90 gives 99, a tenth above.
    QCOMPARE(chart.cadenceAxis()->range().upper, 99.0);
    // No power step: the power axis still has a height.
    QVERIFY(chart.powerAxis()->range().upper > chart.powerAxis()->range().lower);

    // Live samples lift the highs further: power 250 to 300, cadence 140 to 280; the lower samples
    // after them leave both.
    feed(chart, 1, 250, 140);
    QCOMPARE(chart.cadenceAxis()->range().upper, 280.0);
    QCOMPARE(chart.powerAxis()->range().upper, 300.0);
    feed(chart, 2, 100, 100);
    QCOMPARE(chart.cadenceAxis()->range().upper, 280.0);
    QCOMPARE(chart.powerAxis()->range().upper, 300.0);
}

void TstWorkoutChart::highlightSpan()
{
    WorkoutChart chart(nullptr);
    chart.on_setCadenceHighValue(120);
    // Bounds given high first still span 60 to 120; the block reaches the cadence high, 120, and
    // drops to 0 at the end.
    chart.setHighlightRange(120.0f, 60.0f);
    QCOMPARE(pointsOf(chart.highlightGraph()), (Points{{60, 120}, {120, 0}}));
    // Equal bounds give no highlight.
    chart.setHighlightRange(90.0f, 90.0f);
    QCOMPARE(chart.highlightGraph()->dataCount(), 0);
}

void TstWorkoutChart::emptyWorkoutKeepsCopyAndShowsChart()
{
    QWidget host;
    // Owned by host through the parent, so host deletes it.
    auto *chart = new WorkoutChart(&host);
    host.resize(600, 400);
    host.show();
    auto workout = workoutOf({{60, 200, 0, kPower}, {30, 0, 90, kCadence}});
    chart->setTest(workout.get(), true);
    QVERIFY(chart->isVisible());

    // Hidden first, so the check below shows that setTest() makes the chart visible again.
    chart->hide();
    ErgoTestModel empty;
    chart->setTest(&empty, false);
    QVERIFY(chart->isVisible());
    QCOMPARE(chart->targetPowerGraph()->dataCount(), 0);
    QCOMPARE(chart->targetCadenceGraph()->dataCount(), 0);
    // The empty model clears both profiles, yet workout() still reports the earlier 90 s workout.
    QCOMPARE(chart->workout()->totalDuration(), 90u);

    // A null workout also leaves the chart visible.
    chart->setTest(nullptr, true);
    QVERIFY(chart->isVisible());
}

void TstWorkoutChart::replotsOncePerTimerWithNewPoints()
{
    WorkoutChart chart(nullptr);
    QTimer *timer = chart.liveReplotTimer();
    // The replot timer runs from construction, every 1000 ms, as a precise timer.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);

    auto workout = workoutOf({{600, 200, 0, kPower}});
    chart.setTest(workout.get(), true);
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    // Flushes replots caused by setTest() before counting starts.
    QCoreApplication::processEvents();
    replots.clear();
    feed(chart, 1, 150);
    feed(chart, 2, 160);
    QCoreApplication::processEvents();
    // Adding points alone does not replot.
    QCOMPARE(replots.count(), 0);

    // timeout is emitted by name, directly; one replot is expected, and QTRY_COMPARE waits in case
    // it arrives later through the event loop.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QTRY_COMPARE(replots.count(), 1);
    QVERIFY(timer->isActive());
    // A second tick without new points adds no replot.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), 1);
}

void TstWorkoutChart::liveRideImage()
{
    WorkoutChart chart(nullptr);
    chart.on_setAutoPowerHighValue(true);
    chart.on_setAutoCadenceHighValue(true);
    chart.on_setHeartrateHighValue(200);
    chart.on_setSpeedHighValue(60.0f);
    chart.on_setTorqueHighValue(80.0f);
    auto workout = workoutOf({{300, 150, 0, kPower},
                              {300, 250, 0, kPower},
                              {120, 0, 0, kOffset},
                              {300, 0, 95, kCadence},
                              {180, 100, 0, kPower}});
    chart.setTest(workout.get(), true);
    for (uint32_t second = 0; second < 900; ++second) {
        // Power wobbles from 10 below to 9 above a target of 150, then 250, then 200, while heart
        // rate climbs and the highlight later marks 300 to 600 s.
        const uint16_t target = second < 300 ? 150 : second < 600 ? 250 : 200;
        chart.addLiveSample(second, uint16_t(target - 10 + second % 20), uint8_t(85 + second % 7),
                            32.0f + float(second % 5), uint8_t(120 + second / 20), 22.0f);
    }
    chart.setHighlightRange(300.0f, 600.0f);
    saveChartImage(chart, "workoutchart-live");
}

ZAV_TEST_MAIN(TstWorkoutChart)
#include "tst_workoutchart.moc"
