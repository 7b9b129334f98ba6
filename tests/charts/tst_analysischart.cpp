#include "charts/analysischart.h"
#include "charts/chartcolorpalette.h"
#include "tests/charts/chartsupport.h"
#include "tests/charts/workoutfixture.h"
#include "tests/support/testmain.h"
#include "training/fitactivitymodel.h"

#include <QSignalSpy>

namespace {
constexpr int kPower = 1;

void fillRide(FitActivityModel &activity, int seconds)
{
    QList<ActivitySample> samples;
    for (int second = 0; second < seconds; ++second) {
        ActivitySample sample;
        sample.time = second;
        sample.power = uint16_t(second < 300 ? 150 + second % 17 : 240 + second % 23);
        sample.cadence = uint8_t(85 + second % 9);
        sample.heartRate = uint8_t(110 + second / 10);
        sample.speed = 8333 + (second % 11) * 50;
        samples << sample;
    }
    activity.setSamples(samples, SampleStance::endingAtEach());
    activity.workout()->copyFrom(workoutOf({{300, 150, 0, kPower}, {300, 250, 0, kPower}}).get());
}

void moveMouse(QWidget &widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

void turnWheel(QWidget &widget, QPoint position, int notches)
{
    QWheelEvent wheel(position, widget.mapToGlobal(position), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}
} // namespace

class TstAnalysisChart : public QObject
{
    Q_OBJECT

private:
    FitActivityModel activity;
    AnalysisChart *chart = nullptr;

private slots:
    void init();
    void cleanup();
    void wheelZoomsTimeAxisOnly();
    void rangeHeldToActivity_data();
    void rangeHeldToActivity();
    void rightClickRestoresSpan();
    void cursorFollowsMouse();
    void cursorMoveRedrawsOnlyItsLayer();
    void analysisImage();
};

void TstAnalysisChart::init()
{
    fillRide(activity, 600);
    chart = new AnalysisChart(nullptr);
    chart->resize(900, 500);
    // Shown, so that the plot lays itself out at this size before any mouse
    // position is turned into a time.
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    chart->setActivity(&activity);
    chart->setXRange(0, 600);
    chart->replot(QCustomPlot::rpImmediateRefresh);
}

void TstAnalysisChart::cleanup()
{
    delete chart;
    chart = nullptr;
}

void TstAnalysisChart::wheelZoomsTimeAxisOnly()
{
    const QCPRange power = chart->powerAxis()->range();
    const QPoint middle = chart->axisRect()->rect().center();

    turnWheel(*chart, middle, 2);
    const QCPRange zoomed = chart->timeAxis()->range();
    QVERIFY(zoomed.size() < 600.0);
    QVERIFY(zoomed.lower > 0.0 && zoomed.upper < 600.0);
    QCOMPARE(chart->powerAxis()->range(), power);

    // Zooming out beyond the ride stops at its ends.
    turnWheel(*chart, middle, -10);
    QCOMPARE(chart->timeAxis()->range(), QCPRange(0, 600));
    QCOMPARE(chart->powerAxis()->range(), power);
}

void TstAnalysisChart::rangeHeldToActivity_data()
{
    QTest::addColumn<QCPRange>("asked");
    QTest::addColumn<QCPRange>("shown");
    QTest::newRow("inside") << QCPRange(100, 200) << QCPRange(100, 200);
    QTest::newRow("both ends beyond") << QCPRange(-100, 700) << QCPRange(0, 600);
    QTest::newRow("upper beyond") << QCPRange(500, 900) << QCPRange(500, 600);
    QTest::newRow("lower beyond") << QCPRange(-50, 20) << QCPRange(0, 20);
    QTest::newRow("wholly after the ride") << QCPRange(700, 800) << QCPRange(0, 600);
}

void TstAnalysisChart::rangeHeldToActivity()
{
    QFETCH(QCPRange, asked);
    QFETCH(QCPRange, shown);
    chart->timeAxis()->setRange(asked);
    QCOMPARE(chart->timeAxis()->range(), shown);
}

void TstAnalysisChart::rightClickRestoresSpan()
{
    QSignalSpy presses(chart, &QCustomPlot::mousePress);
    chart->timeAxis()->setRange(120, 180);
    const QPoint middle = chart->axisRect()->rect().center();

    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(chart->timeAxis()->range(), QCPRange(120, 180));

    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, middle);
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, middle);
    QCOMPARE(chart->timeAxis()->range(), QCPRange(0, 600));
    QCOMPARE(presses.count(), 2);

    chart->setXRange(60, 240);
    chart->timeAxis()->setRange(0, 600);
    QCOMPARE(chart->timeAxis()->range(), QCPRange(60, 240));
}

void TstAnalysisChart::cursorFollowsMouse()
{
    QCPItemLine *cursor = chart->cursor();
    QVERIFY(!cursor->visible());
    QCOMPARE(cursor->pen().style(), Qt::DotLine);
    QCOMPARE(cursor->pen().color(), ChartColorPalette::paletteSpeed);
    QCOMPARE(cursor->pen().width(), 1);
    QCOMPARE(cursor->layer()->name(), AnalysisChart::kCursorLayer);
    QCOMPARE(cursor->layer()->mode(), QCPLayer::lmBuffered);
    QCOMPARE(chart->layer(chart->layerCount() - 1), cursor->layer());

    for (int x : {200, 450, 700}) {
        moveMouse(*chart, QPoint(x, 240));
        QVERIFY(cursor->visible());
        const double key = chart->timeAxis()->pixelToCoord(x);
        QCOMPARE(cursor->start->coords().x(), key);
        QCOMPARE(cursor->end->coords().x(), key);
        QCOMPARE(cursor->start->coords().y(), chart->powerAxis()->pixelToCoord(0));
        QCOMPARE(cursor->end->coords().y(), chart->powerAxis()->pixelToCoord(chart->height()));
    }
}

void TstAnalysisChart::cursorMoveRedrawsOnlyItsLayer()
{
    QCoreApplication::processEvents();
    QSignalSpy replots(chart, &QCustomPlot::afterReplot);
    const int x = 450;
    moveMouse(*chart, QPoint(x, 240));
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), 0);

    // The cursor still reaches the screen: its dots run down the plot.
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->axisRect()->rect();
    int dots = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int column = x - 1; column <= x + 1; ++column)
            dots += image.pixelColor(column, y) == ChartColorPalette::paletteSpeed ? 1 : 0;
    QVERIFY2(dots > plot.height() / 4, qPrintable(QString::number(dots)));
}

void TstAnalysisChart::analysisImage()
{
    chart->setHighlightRange(250.0f, 420.0f);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    moveMouse(*chart, QPoint(520, 200));
    saveChartImage(*chart, "analysischart-cursor");
}

ZAV_TEST_MAIN(TstAnalysisChart)
#include "tst_analysischart.moc"
