/*
 * Drives ThirtySecondChart, which plots live power, cadence, heart rate, speed and torque against
 * a sample index over a window of 30 seconds' worth of samples, plus a dotted line for the
 * window's mean power. Each addSample() call appends to every graph, slides the time axis once
 * more samples arrive than the window holds, and moves the average line. When an axis's automatic
 * high is on, it also raises that axis. Further tests cover reset(), axis highs set by hand or
 * from a workout's targets, the average line's pen and visibility, and whether the on-screen
 * picture depends on the background being fully opaque.
 */
#include "charts/chartcolorpalette.h"
#include "charts/thirtysecondchart.h"
#include "tests/charts/chartsupport.h"
#include "tests/charts/workoutfixture.h"
#include "tests/support/testmain.h"

namespace {
constexpr int kPower = 1;
constexpr int kCadence = 2;

using Points = QList<QPointF>;

// Varies only power and cadence; speed 30, heart rate 140 and torque 25 stay fixed, in the
// argument order addSample() takes.
void feed(ThirtySecondChart &chart, uint32_t sample, uint16_t power, uint8_t cadence = 90)
{
    chart.addSample(sample, power, cadence, 30.0f, 140, 25.0f);
}

// Key of the graph's oldest point; the graph must hold at least one point.
double firstKey(const QCPGraph *graph)
{
    return graph->data()->constBegin()->key;
}
} // namespace

class TstThirtySecondChart : public QObject
{
    Q_OBJECT

private slots:
    void windowOfThirtySeconds_data();
    void windowOfThirtySeconds();
    void windowSlidesBySample();
    void averageLineOverWindow();
    void automaticHighGrowsFromSamples();
    void resetRestartsWindow();
    void workoutGivesAxisHighs_data();
    void workoutGivesAxisHighs();
    void manualHighsWaitForAutomaticOff();
    void averageLineFollowsPowerChannel();
    void liveImage();
    void screenShowsTheUsualPicture();
};

void TstThirtySecondChart::windowOfThirtySeconds_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<double>("upper");
    QTest::newRow("100 ms") << 100 << 300.0;
    QTest::newRow("50 ms") << 50 << 600.0;
    // An interval of zero or below is expected to count as 100 ms, giving 30000 / 100 = 300
    // samples.
    QTest::newRow("0 taken as 100 ms") << 0 << 300.0;
    QTest::newRow("negative taken as 100 ms") << -5 << 300.0;
    // 30000 / 60000 would be 0 samples; the axis is expected to span one sample instead.
    QTest::newRow("longer than the window") << 60000 << 1.0;
}

void TstThirtySecondChart::windowOfThirtySeconds()
{
    QFETCH(int, interval);
    QFETCH(double, upper);

    ThirtySecondChart chart(nullptr, interval);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, upper));
    QCOMPARE(chart.timeAxis()->label(), QString("30s time window"));
    QVERIFY(!chart.timeAxis()->tickLabels());

    const QCPGraph *average = chart.averageGraph();
    QCOMPARE(average->valueAxis(), chart.powerAxis());
    QCOMPARE(average->pen().color(), ChartColorPalette::paletteTargetPowerLine);
    QCOMPARE(average->pen().style(), Qt::DotLine);
    QCOMPARE(average->brush().style(), Qt::NoBrush);
    QCOMPARE(average->layer()->name(), QString("abovemain"));
}

void TstThirtySecondChart::windowSlidesBySample()
{
    ThirtySecondChart chart(nullptr, 100);
    // Samples 0 to 300 are 301 points that still fit the 0..300 axis.
    for (uint32_t sample = 0; sample <= 300; ++sample)
        feed(chart, sample, 100);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 300));
    QCOMPARE(chart.powerGraph()->dataCount(), 301);

    // One more sample moves the axis by one, yet the point at key 0 stays, just left of the new
    // lower bound 1.
    feed(chart, 301, 100);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(1, 301));
    QCOMPARE(firstKey(chart.powerGraph()), 0.0);

    // At 2..302 key 0 goes and key 1 stays, so each graph keeps one point before the window and
    // holds 302 points.
    feed(chart, 302, 100);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(2, 302));
    for (const QCPGraph *graph : {chart.powerGraph(), chart.cadenceGraph(), chart.heartrateGraph(),
                                  chart.speedGraph(), chart.torqueGraph()}) {
        QCOMPARE(firstKey(graph), 1.0);
        QCOMPARE(graph->dataCount(), 302);
    }
}

void TstThirtySecondChart::averageLineOverWindow()
{
    ThirtySecondChart chart(nullptr, 100);
    feed(chart, 1, 1000);
    // One sample is enough for the average line, drawn at 1000 across the whole window.
    QCOMPARE(pointsOf(chart.averageGraph()), (Points{{0, 1000}, {300, 1000}}));

    // The first, high sample leaves the window with sample 301.
    for (uint32_t sample = 2; sample <= 301; ++sample)
        feed(chart, sample, sample % 2 ? 101 : 100);
    // Samples 2 to 301 fill all 300 slots, alternating 100 and 101: 30150 / 300 = 100.5, drawn as
    // 100, with the line's two points at the window's ends.
    QCOMPARE(pointsOf(chart.averageGraph()), (Points{{1, 100}, {301, 100}}));
    // Sample 302 swaps a 100 for 400: 30450 / 300 = 101.5, drawn as 101.
    feed(chart, 302, 400);
    QCOMPARE(pointsOf(chart.averageGraph()), (Points{{2, 101}, {302, 101}}));
}

void TstThirtySecondChart::automaticHighGrowsFromSamples()
{
    ThirtySecondChart chart(nullptr, 100);
    chart.on_setAutoCadenceHighValue(true);
    chart.on_setAutoPowerHighValue(true);
    // A live power of 250 is expected to lift the power axis to 300, and a cadence of 140 the
    // cadence axis to 280.
    feed(chart, 1, 250, 140);
    QCOMPARE(chart.cadenceAxis()->range().upper, 280.0);
    QCOMPARE(chart.powerAxis()->range().upper, 300.0);
    // Lower samples leave the highs where they are.
    feed(chart, 2, 100, 100);
    QCOMPARE(chart.cadenceAxis()->range().upper, 280.0);
    QCOMPARE(chart.powerAxis()->range().upper, 300.0);
}

void TstThirtySecondChart::resetRestartsWindow()
{
    ThirtySecondChart chart(nullptr, 100);
    chart.on_setAutoCadenceHighValue(true);
    for (uint32_t sample = 1; sample <= 450; ++sample)
        feed(chart, sample, 200, 140);
    // After 450 samples the window covers the last 300.
    QCOMPARE(chart.timeAxis()->range(), QCPRange(150, 450));

    chart.reset();
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 300));
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
    QCOMPARE(chart.torqueGraph()->dataCount(), 0);
    QCOMPARE(chart.averageGraph()->dataCount(), 0);
    // The automatic highs are forgotten: switching on again shows none.
    chart.on_setAutoCadenceHighValue(true);
    QVERIFY(chart.cadenceAxis()->range().upper < 280.0);

    // Ten samples of 150 after reset() average to exactly 150, so none of the earlier 200s remain
    // in the average.
    for (uint32_t sample = 1; sample <= 10; ++sample)
        feed(chart, sample, 150);
    QCOMPARE(chart.timeAxis()->range(), QCPRange(0, 300));
    QCOMPARE(pointsOf(chart.averageGraph()), (Points{{0, 150}, {300, 150}}));
}

void TstThirtySecondChart::workoutGivesAxisHighs_data()
{
    QTest::addColumn<bool>("switchesOnFirst");
    QTest::newRow("switches on before the workout") << true;
    QTest::newRow("switches on after the workout") << false;
}

void TstThirtySecondChart::workoutGivesAxisHighs()
{
    QFETCH(bool, switchesOnFirst);

    ThirtySecondChart chart(nullptr, 100);
    if (switchesOnFirst) {
        chart.on_setAutoPowerHighValue(true);
        chart.on_setAutoCadenceHighValue(true);
    }
    // Steps are {seconds, power, cadence, kind}; the largest power target is 250 and the cadence
    // target 95.
    auto workout = workoutOf({{60, 150, 0, kPower}, {60, 250, 0, kPower}, {60, 0, 95, kCadence}});
    chart.setTest(workout.get(), true);
    if (!switchesOnFirst) {
        chart.on_setAutoPowerHighValue(true);
        chart.on_setAutoCadenceHighValue(true);
    }
    // Both rows expect the largest target plus a tenth, fraction dropped: 250 gives 275, 95 gives
    // 104.5 and so 104. The order of setTest() and switching on makes no difference.
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 275));
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(0, 104));
    // setTest() draws no live points.
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
}

void TstThirtySecondChart::manualHighsWaitForAutomaticOff()
{
    ThirtySecondChart chart(nullptr, 100);
    chart.on_setAutoPowerHighValue(true);
    // A manual high set while the automatic one is on is kept but not shown until the automatic
    // high is switched off.
    chart.on_setPowerHighValue(500);
    QVERIFY(chart.powerAxis()->range().upper != 500.0);
    chart.on_setAutoPowerHighValue(false);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 500));

    chart.on_setHeartrateHighValue(190);
    chart.on_setSpeedHighValue(70.0f);
    chart.on_setTorqueHighValue(90.0f);
    chart.on_setCadenceHighValue(150);
    // Every sample exceeds the manual highs (power 900, cadence 200, speed 99, heart rate 220,
    // torque 150), and no axis moves.
    for (uint32_t sample = 1; sample <= 5; ++sample)
        chart.addSample(sample, 900, 200, 99.0f, 220, 150.0f);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 500));
    QCOMPARE(chart.heartrateAxis()->range(), QCPRange(0, 190));
    QCOMPARE(chart.speedAxis()->range(), QCPRange(0, 70));
    QCOMPARE(chart.torqueAxis()->range(), QCPRange(0, 90));
    QCOMPARE(chart.cadenceAxis()->range(), QCPRange(0, 150));
}

void TstThirtySecondChart::averageLineFollowsPowerChannel()
{
    ThirtySecondChart chart(nullptr, 100);
    const QColor orange(255, 140, 0);
    // The average line takes the power colour but keeps its own 2-pixel dotted pen.
    chart.on_setPowerColor(orange);
    QCOMPARE(chart.averageGraph()->pen().color(), orange);
    QCOMPARE(chart.averageGraph()->pen().width(), 2);
    QCOMPARE(chart.averageGraph()->pen().style(), Qt::DotLine);
    QCOMPARE(chart.powerGraph()->pen().color(), orange);

    // Switching power off hides the average line along with the power graph; switching on shows it
    // again.
    chart.on_setPowerEnabled(false);
    QVERIFY(!chart.averageGraph()->visible());
    QVERIFY(!chart.powerGraph()->visible());
    chart.on_setPowerEnabled(true);
    QVERIFY(chart.averageGraph()->visible());
}

void TstThirtySecondChart::liveImage()
{
    ThirtySecondChart chart(nullptr, 100);
    chart.on_setAxisLabelsEnabled(false);
    chart.on_setAutoPowerHighValue(true);
    chart.on_setHeartrateHighValue(200);
    chart.on_setCadenceEnabled(false);
    chart.on_setSpeedEnabled(false);
    chart.on_setTorqueEnabled(false);
    // 420 samples slide the window to 120..420. Power swings between 175 and 224 and steps up by
    // 60 after sample 300, while heart rate climbs from 130 to 144.
    for (uint32_t sample = 1; sample <= 420; ++sample)
        chart.addSample(sample, uint16_t(200 + (sample % 50) - 25 + (sample > 300 ? 60 : 0)), 90,
                        30.0f, uint8_t(130 + sample / 30), 25.0f);
    saveChartImage(chart, "thirtysecondchart-live");
}

// The replot draws into an opaque buffer copied to the screen: what shows
// is what the usual blended buffer shows, which a background that is not
// quite opaque still gets.
void TstThirtySecondChart::screenShowsTheUsualPicture()
{
    // The chart sits in a shown 900 x 380 window, and 320 samples have slid its time axis before
    // the grabs.
    QWidget host;
    host.resize(900, 380);
    ThirtySecondChart chart(&host, 100);
    chart.on_setAutoPowerHighValue(true);
    host.show();
    for (uint32_t sample = 1; sample <= 320; ++sample)
        feed(chart, sample, uint16_t(150 + sample % 60), uint8_t(80 + sample % 20));
    // Sets the background alpha, replots at once and grabs the widget; converting to RGB32 drops
    // alpha so only colour is compared.
    auto picture = [&](int alpha) {
        QColor background = ChartColorPalette::paletteBackground;
        background.setAlpha(alpha);
        chart.setBackground(QBrush(background));
        chart.replot(QCustomPlot::rpImmediateRefresh);
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage opaque = picture(255);
    const QImage usual = picture(254);
    QCOMPARE(opaque.size(), usual.size());
    int differing = 0;
    for (int y = 0; y < usual.height(); ++y)
        for (int x = 0; x < usual.width(); ++x) {
            const QRgb a = opaque.pixel(x, y);
            const QRgb b = usual.pixel(x, y);
            // A pixel counts as differing only when some channel is off by more than 2.
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                || std::abs(qBlue(a) - qBlue(b)) > 2)
                ++differing;
        }
    QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ").arg(differing)));
}

ZAV_TEST_MAIN(TstThirtySecondChart)
#include "tst_thirtysecondchart.moc"
