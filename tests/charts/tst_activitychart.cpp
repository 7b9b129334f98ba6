#include "charts/activitychart.h"
#include "tests/charts/chartsupport.h"
#include "tests/charts/workoutfixture.h"
#include "tests/support/testmain.h"
#include "training/fitactivitymodel.h"

namespace {
constexpr int kPower = 1;
constexpr int kCadence = 2;

using Points = QList<QPointF>;

struct Ride {
    double time;
    int power;
    int cadence;
    int heartRate;
    float kmh;
};

void fill(FitActivityModel &activity, const QList<Ride> &ride)
{
    QList<ActivitySample> samples;
    for (const Ride &r : ride) {
        ActivitySample sample;
        sample.time = r.time;
        sample.power = uint16_t(r.power);
        sample.cadence = uint8_t(r.cadence);
        sample.heartRate = uint8_t(r.heartRate);
        sample.speed = int32_t(r.kmh * 10000.0f / 36.0f + 0.5f);
        samples << sample;
    }
    activity.setSamples(samples, SampleStance::endingAtEach());
}

QList<double> valuesOf(const QCPGraph *graph)
{
    QList<double> values;
    for (const QPointF &point : pointsOf(graph))
        values << point.y();
    return values;
}
} // namespace

class TstActivityChart : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTorqueHiddenAndNothingDrawn();
    void smoothingOneDrawsSamples();
    void smoothingChangeRefillsFromFirstSample();
    void secondActivityIsNotBlended();
    void zeroSmoothingIsNoSmoothing();
    void axisHighsWithHeadroom();
    void timeAxisSpansTheRide_data();
    void timeAxisSpansTheRide();
    void penWidthOneAfterRedraw();
    void rideImage();
};

void TstActivityChart::startsWithTorqueHiddenAndNothingDrawn()
{
    ActivityChart chart(nullptr);
    QVERIFY(!chart.torqueGraph()->visible());
    QVERIFY(!chart.torqueAxis()->visible());
    QVERIFY(chart.powerGraph()->visible());
    QVERIFY(chart.heartrateGraph()->visible());
    QCOMPARE(chart.smoothingLength(), 1);

    const QCPRange timeBefore = chart.timeAxis()->range();
    chart.redraw();
    chart.setActivity(nullptr);
    QVERIFY(!chart.shownActivity());
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
    QCOMPARE(chart.timeAxis()->range(), timeBefore);
}

void TstActivityChart::smoothingOneDrawsSamples()
{
    FitActivityModel activity;
    fill(activity, {{0.0, 100, 80, 120, 30.0f},
                    {0.5, 300, 90, 125, 36.0f},
                    {1.0, 200, 85, 130, 32.4f}});
    ActivityChart chart(nullptr);
    chart.setActivity(&activity);
    QCOMPARE(chart.shownActivity(), &activity);
    QCOMPARE(pointsOf(chart.powerGraph()), (Points{{0, 100}, {0.5, 300}, {1.0, 200}}));
    QCOMPARE(pointsOf(chart.cadenceGraph()), (Points{{0, 80}, {0.5, 90}, {1.0, 85}}));
    QCOMPARE(pointsOf(chart.heartrateGraph()), (Points{{0, 120}, {0.5, 125}, {1.0, 130}}));
    const QList<double> speeds = valuesOf(chart.speedGraph());
    QCOMPARE(speeds.size(), 3);
    QCOMPARE(float(speeds.at(1)), 36.0f);
    QVERIFY(qAbs(speeds.at(0) - 30.0) < 0.01);
    QCOMPARE(chart.torqueGraph()->dataCount(), 0);
}

void TstActivityChart::smoothingChangeRefillsFromFirstSample()
{
    FitActivityModel activity;
    fill(activity, {{0, 90, 60, 100, 20.0f}, {1, 120, 90, 130, 30.0f}, {2, 300, 120, 160, 40.0f},
                    {3, 30, 0, 100, 10.0f}});
    ActivityChart chart(nullptr);
    chart.setActivity(&activity);
    chart.on_smoothingValueChanged(3);
    QCOMPARE(chart.smoothingLength(), 3);
    QCOMPARE(valuesOf(chart.powerGraph()), (QList<double>{90, 100, 170, 150}));
    QCOMPARE(valuesOf(chart.cadenceGraph()), (QList<double>{60, 70, 90, 70}));
    QCOMPARE(valuesOf(chart.heartrateGraph()), (QList<double>{100, 110, 130, 130}));
}

void TstActivityChart::secondActivityIsNotBlended()
{
    FitActivityModel first;
    fill(first, {{0, 1000, 200, 200, 60.0f}, {1, 1000, 200, 200, 60.0f}});
    FitActivityModel second;
    fill(second, {{0, 100, 50, 90, 20.0f}, {1, 100, 50, 90, 20.0f}});

    ActivityChart chart(nullptr);
    chart.on_smoothingValueChanged(5);
    chart.setActivity(&first);
    chart.setActivity(&second);
    QCOMPARE(valuesOf(chart.powerGraph()), (QList<double>{100, 100}));
    QCOMPARE(valuesOf(chart.cadenceGraph()), (QList<double>{50, 50}));
    // The same activity drawn twice gives the same curve.
    chart.redraw();
    QCOMPARE(valuesOf(chart.heartrateGraph()), (QList<double>{90, 90}));
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 110));
}

void TstActivityChart::zeroSmoothingIsNoSmoothing()
{
    FitActivityModel activity;
    fill(activity, {{0, 150, 80, 120, 30.0f}, {1, 250, 90, 130, 32.0f}});
    ActivityChart chart(nullptr);
    chart.setActivity(&activity);
    chart.on_smoothingValueChanged(0);
    QCOMPARE(chart.smoothingLength(), 1);
    QCOMPARE(valuesOf(chart.powerGraph()), (QList<double>{150, 250}));
}

void TstActivityChart::axisHighsWithHeadroom()
{
    FitActivityModel activity;
    fill(activity, {{0, 200, 80, 150, 30.0f}, {1, 347, 95, 171, 36.0f}, {2, 100, 60, 120, 12.0f}});
    activity.workout()->copyFrom(workoutOf({{2, 300, 0, kPower}}).get());
    ActivityChart chart(nullptr);
    chart.setActivity(&activity);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 381));
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(0, 104));
    // A target above what was ridden is drawn whole.
    activity.workout()->copyFrom(workoutOf({{1, 500, 0, kPower}, {1, 0, 110, kCadence}}).get());
    chart.setActivity(&activity);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 550));
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(0, 121));
    QCOMPARE(chart.heartrateAxis()->range(), QCPRange(0, 188));
    QCOMPARE(float(chart.speedAxis()->range().upper), 39.6f);
    QCOMPARE(chart.speedAxis()->range().lower, 0.0);

    // A ride without power still leaves the power axis a height.
    FitActivityModel idle;
    fill(idle, {{0, 0, 0, 0, 0.0f}, {1, 0, 0, 0, 0.0f}});
    chart.setActivity(&idle);
    QVERIFY(chart.powerAxis()->range().upper > chart.powerAxis()->range().lower);
    QVERIFY(chart.speedAxis()->range().upper > chart.speedAxis()->range().lower);
}

void TstActivityChart::timeAxisSpansTheRide_data()
{
    QTest::addColumn<bool>("withWorkout");
    QTest::addColumn<QCPRange>("range");
    // 120 samples 0.5 s apart: the ride lasts 59.5 s.
    QTest::newRow("without workout") << false << QCPRange(0, 59.5);
    QTest::newRow("with workout") << true << QCPRange(0, 90);
}

void TstActivityChart::timeAxisSpansTheRide()
{
    QFETCH(bool, withWorkout);
    QFETCH(QCPRange, range);

    FitActivityModel activity;
    QList<Ride> ride;
    for (int i = 0; i < 120; ++i)
        ride << Ride{i * 0.5, 150, 90, 130, 30.0f};
    fill(activity, ride);
    if (withWorkout)
        activity.workout()->copyFrom(
            workoutOf({{60, 150, 0, kPower}, {30, 0, 90, kCadence}}).get());
    ActivityChart chart(nullptr);
    chart.setActivity(&activity);
    QCOMPARE(chart.timeAxis()->range(), range);
    // The automatic power high adds a point at the origin.
    QCOMPARE(chart.targetPowerGraph()->dataCount(), withWorkout ? 4 : 0);
}

void TstActivityChart::penWidthOneAfterRedraw()
{
    FitActivityModel activity;
    fill(activity, {{0, 150, 80, 120, 30.0f}});
    ActivityChart chart(nullptr);
    chart.on_setPowerPenWidth(4);
    chart.on_setHeartratePenWidth(3);
    chart.setActivity(&activity);
    for (QCPGraph *graph : {chart.powerGraph(), chart.cadenceGraph(), chart.heartrateGraph(),
                            chart.speedGraph(), chart.torqueGraph()})
        QCOMPARE(graph->pen().width(), 1);
}

void TstActivityChart::rideImage()
{
    FitActivityModel activity;
    QList<Ride> ride;
    for (int i = 0; i < 14400; ++i) {
        const double t = i * 0.1;
        const int target = t < 600 ? 150 : t < 1200 ? 250 : 0;
        ride << Ride{t, target ? target - 15 + (i * 7) % 31 : 0, t < 1200 ? 88 + i % 5 : 95 + i % 3,
                     110 + int(t / 30), 28.0f + float(i % 40) / 10.0f};
    }
    fill(activity, ride);
    activity.workout()->copyFrom(
        workoutOf({{600, 150, 0, kPower}, {600, 250, 0, kPower}, {240, 0, 95, kCadence}}).get());
    ActivityChart chart(nullptr);
    chart.on_smoothingValueChanged(20);
    chart.setTitle("01.02.2024 - 10:00:00 | Anna Muster | Fixture");
    chart.setActivity(&activity);
    saveChartImage(chart, "activitychart-ride");

    // As the activities page exports it: light background, dark ticks.
    chart.on_setBackgroundColor(Qt::white);
    chart.on_setTickAndGridColor(Qt::black, QColor(128, 128, 128));
    chart.on_setTimeColor(Qt::black);
    saveChartImage(chart, "activitychart-export");
}

ZAV_TEST_MAIN(TstActivityChart)
#include "tst_activitychart.moc"
