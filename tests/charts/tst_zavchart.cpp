/*
 * Checks ZAVChart, which derives from QCustomPlot, by building it and reading back its layers,
 * axes, graphs, colours, ranges and plot layout. Most tests build a parentless chart on the stack.
 * The header-strip and axis-text tests give the chart a host widget, show the host and wait until
 * it is exposed, because real geometry and tick placement exist only after layout. The kChannels
 * table of member-function pointers lets data-driven tests pick a channel by an integer index and
 * call its getters and slots without a switch, so each row's index must follow that table's order.
 * Rendered colours are read through cornerColor, which draws the chart off screen.
 */
#include "charts/chartcolorpalette.h"
#include "charts/zavchart.h"
#include "tests/charts/chartsupport.h"
#include "tests/support/axistextlayout.h"
#include "tests/support/testmain.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Holds member-function pointers to one channel's graph and axis getters and to its colour,
// pen-width and enable slots; a test calls them on any ZAVChart as (chart.*ptr)(args).
struct Channel {
    QCPGraph *(ZAVChart::*graph)() const;
    QCPAxis *(ZAVChart::*axis)() const;
    void (ZAVChart::*setColor)(QColor);
    void (ZAVChart::*setPenWidth)(uint32_t);
    void (ZAVChart::*setEnabled)(bool);
};

// Indexed by the data rows' channel column: 0 power, 1 cadence, 2 speed, 3 heart rate, 4 torque.
// Reordering these entries silently points rows at other channels; for example, axisStyle's "heart
// rate" row passes 3.
const Channel kChannels[] = {
    {&ZAVChart::powerGraph, &ZAVChart::powerAxis, &ZAVChart::on_setPowerColor,
     &ZAVChart::on_setPowerPenWidth, &ZAVChart::on_setPowerEnabled},
    {&ZAVChart::cadenceGraph, &ZAVChart::cadenceAxis, &ZAVChart::on_setCadenceColor,
     &ZAVChart::on_setCadencePenWidth, &ZAVChart::on_setCadenceEnabled},
    {&ZAVChart::speedGraph, &ZAVChart::speedAxis, &ZAVChart::on_setSpeedColor,
     &ZAVChart::on_setSpeedPenWidth, &ZAVChart::on_setSpeedEnabled},
    {&ZAVChart::heartrateGraph, &ZAVChart::heartrateAxis, &ZAVChart::on_setHeartrateColor,
     &ZAVChart::on_setHeartratePenWidth, &ZAVChart::on_setHeartrateEnabled},
    {&ZAVChart::torqueGraph, &ZAVChart::torqueAxis, &ZAVChart::on_setTorqueColor,
     &ZAVChart::on_setTorquePenWidth, &ZAVChart::on_setTorqueEnabled},
};

// Lists names from layer index 0 upward, which is QCustomPlot's drawing order from bottom to top,
// so comparing against a list checks both that each layer exists and how the layers stack.
QStringList layerNames(const QCustomPlot &chart)
{
    QStringList names;
    for (int i = 0; i < chart.layerCount(); ++i)
        names << chart.layer(i)->name();
    return names;
}

// The plot's own background shows in its top-left corner, outside the axes.
QColor cornerColor(QCustomPlot &chart)
{
    // Rendering to a fixed 400 x 300 pixmap makes the result independent of the widget's size;
    // pixel (2, 2) falls inside the outer margin.
    return chart.toPixmap(400, 300).toImage().pixelColor(2, 2);
}

// Collects keys in the data container's iteration order, which is sorted by key, so comparing with
// an ascending list also checks the order.
QList<double> keysOf(QCPGraph *graph)
{
    QList<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        keys << it->key;
    return keys;
}
} // namespace

class TstZavChart : public QObject
{
    Q_OBJECT

private slots:
    void layersInOrder();
    void axesPerSideAndVisibility();
    void axisStyle_data();
    void axisStyle();
    void timeAxisShowsClockTime();
    void graphsOnTheirAxesAndLayers();
    void headerStripOnHost();
    void standsAloneWithoutParent();
    void channelColourAndPenWidth_data();
    void channelColourAndPenWidth();
    void hidingChannelHidesGraphAndAxis_data();
    void hidingChannelHidesGraphAndAxis();
    void tickAndGridColours();
    void explicitBoundsStay();
    void axisKeepsHeight_data();
    void axisKeepsHeight();
    void axisLabelsSwitch();
    void removeBeforeKeepsEqualKey();
    void titleIsDrawnWhenSet();
    void slotsReachOverrides();
    void axisTextsApartAndWhole_data();
    void axisTextsApartAndWhole();
};

// A parentless chart already has thirteen named layers from bottom to top. The four channel layers
// sit between abovemain and axes, so channel graphs draw above main-layer items and below the
// axes. Torque has no layer of its own.
void TstZavChart::layersInOrder()
{
    ZAVChart chart(nullptr);
    const QStringList expected{"background", "grid",       "lowest",         "belowmain",
                               "main",       "abovemain",  "speedLayer",     "heartRateLayer",
                               "cadenceLayer", "powerLayer", "axes",         "legend",
                               "overlay"};
    QCOMPARE(layerNames(chart), expected);
}

// The single axis rect holds 1 bottom, 1 top, 2 left and 5 right axes. The top axis and the first
// two right axes stay hidden, so the visible right value axes start at index 2.
void TstZavChart::axesPerSideAndVisibility()
{
    ZAVChart chart(nullptr);
    QCPAxisRect *rect = chart.axisRect();
    QCOMPARE(chart.axisRectCount(), 1);
    QCOMPARE(rect->axisCount(QCPAxis::atBottom), 1);
    QCOMPARE(rect->axisCount(QCPAxis::atTop), 1);
    QCOMPARE(rect->axisCount(QCPAxis::atLeft), 2);
    QCOMPARE(rect->axisCount(QCPAxis::atRight), 5);

    QCOMPARE(chart.timeAxis(), rect->axis(QCPAxis::atBottom, 0));
    QCOMPARE(chart.powerAxis(), rect->axis(QCPAxis::atLeft, 0));
    QCOMPARE(chart.heartrateAxis(), rect->axis(QCPAxis::atLeft, 1));
    QCOMPARE(chart.cadenceAxis(), rect->axis(QCPAxis::atRight, 2));
    QCOMPARE(chart.speedAxis(), rect->axis(QCPAxis::atRight, 3));
    QCOMPARE(chart.torqueAxis(), rect->axis(QCPAxis::atRight, 4));

    QVERIFY(!rect->axis(QCPAxis::atTop)->visible());
    QVERIFY(!rect->axis(QCPAxis::atRight, 0)->visible());
    QVERIFY(!rect->axis(QCPAxis::atRight, 1)->visible());
    for (QCPAxis *axis : {chart.timeAxis(), chart.powerAxis(), chart.heartrateAxis(),
                          chart.cadenceAxis(), chart.speedAxis(), chart.torqueAxis()})
        QVERIFY(axis->visible());
}

// Rows follow display order rather than kChannels order, which is why the channel indices run 0,
// 3, 1, 2, 4. Torque differs from the rest: its axis draws on "axes" and its grid on "abovemain"
// instead of a channel layer.
void TstZavChart::axisStyle_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("axisLayer");
    QTest::addColumn<QString>("gridLayer");

    QTest::newRow("power") << 0 << "Power [W]" << ChartColorPalette::palettePower
                           << "powerLayer" << "powerLayer";
    QTest::newRow("heart rate") << 3 << "Heart rate [bpm]"
                                << ChartColorPalette::paletteHeartRate << "heartRateLayer"
                                << "heartRateLayer";
    QTest::newRow("cadence") << 1 << "Cadence [rpm]"
                             << ChartColorPalette::paletteCadence << "cadenceLayer"
                             << "cadenceLayer";
    QTest::newRow("speed") << 2 << "Speed [km/h]"
                           << ChartColorPalette::paletteSpeed << "speedLayer" << "speedLayer";
    QTest::newRow("torque") << 4 << "Torque [Nm]"
                            << ChartColorPalette::paletteTorque << "axes" << "abovemain";
}

// Each value axis starts at 0..10 with a spike arrow at its upper end. Outward ticks are 5 px,
// there are no inward ticks, and sub-ticks are 2 px. Label and tick text take the channel colour,
// while the axis line keeps the neutral axis colour.
void TstZavChart::axisStyle()
{
    QFETCH(int, channel);
    QFETCH(QString, label);
    QFETCH(QColor, color);
    QFETCH(QString, axisLayer);
    QFETCH(QString, gridLayer);

    ZAVChart chart(nullptr);
    QCPAxis *valueAxis = (chart.*kChannels[channel].axis)();
    QCOMPARE(valueAxis->label(), label);
    QCOMPARE(valueAxis->labelColor(), color);
    QCOMPARE(valueAxis->tickLabelColor(), color);
    QCOMPARE(valueAxis->layer()->name(), axisLayer);
    QCOMPARE(valueAxis->grid()->layer()->name(), gridLayer);
    QCOMPARE(valueAxis->range(), QCPRange(0, 10));
    QCOMPARE(valueAxis->upperEnding().style(), QCPLineEnding::esSpikeArrow);
    QCOMPARE(valueAxis->tickLengthOut(), 5);
    QCOMPARE(valueAxis->tickLengthIn(), 0);
    QCOMPARE(valueAxis->subTickLengthOut(), 2);
    QCOMPARE(valueAxis->basePen().color(), ChartColorPalette::paletteAxis);
}

// The bottom axis uses a date-time ticker formatted as hh:mm:ss. Its dotted grid sits on "lowest",
// below every channel grid.
void TstZavChart::timeAxisShowsClockTime()
{
    ZAVChart chart(nullptr);
    QCPAxis *time = chart.timeAxis();
    QCOMPARE(time->label(), QString("Time [s]"));
    QCOMPARE(time->labelColor(), ChartColorPalette::paletteAxis);
    QCOMPARE(time->range(), QCPRange(0, 10));
    QCOMPARE(time->grid()->layer()->name(), QString("lowest"));
    QCOMPARE(time->grid()->pen().style(), Qt::DotLine);
    auto ticker = time->ticker().dynamicCast<QCPAxisTickerDateTime>();
    QVERIFY(ticker);
    QCOMPARE(ticker->dateTimeFormat(), QString("hh:mm:ss"));
    // Keys are seconds from the start: read in UTC they are a plain clock.
    QCOMPARE(ticker->dateTimeSpec(), Qt::UTC);
    // Worked case: 3725 s is 1 h 2 min 5 s, so formatting in UTC gives 01:02:05 with no shift from
    // the local zone.
    QCOMPARE(QCPAxisTickerDateTime::keyToDateTime(3725).toUTC().toString("hh:mm:ss"),
             QString("01:02:05"));
}

void TstZavChart::graphsOnTheirAxesAndLayers()
{
    ZAVChart chart(nullptr);
    QCOMPARE(chart.graphCount(), 5);
    // Every graph takes the time axis as its key axis and its own value axis for values, with a 2
    // px pen in its channel colour, no fill and no antialiasing. Heart rate is checked against an
    // explicit RGB value rather than a palette constant, and the torque graph sits on abovemain.
    const struct {
        QCPGraph *graph;
        QCPAxis *axis;
        QString layer;
        QColor color;
    } expected[] = {
        {chart.powerGraph(), chart.powerAxis(), "powerLayer", ChartColorPalette::palettePower},
        {chart.cadenceGraph(), chart.cadenceAxis(), "cadenceLayer",
         ChartColorPalette::paletteCadence},
        {chart.heartrateGraph(), chart.heartrateAxis(), "heartRateLayer", QColor(204, 0, 0)},
        {chart.speedGraph(), chart.speedAxis(), "speedLayer", ChartColorPalette::paletteSpeed},
        {chart.torqueGraph(), chart.torqueAxis(), "abovemain", ChartColorPalette::paletteTorque},
    };
    for (const auto &row : expected) {
        QCOMPARE(row.graph->keyAxis(), chart.timeAxis());
        QCOMPARE(row.graph->valueAxis(), row.axis);
        QCOMPARE(row.graph->layer()->name(), row.layer);
        QCOMPARE(row.graph->pen().color(), row.color);
        QCOMPARE(row.graph->pen().widthF(), 2.0);
        QCOMPARE(row.graph->brush().style(), Qt::NoBrush);
        QVERIFY(!row.graph->antialiased());
    }
}

// Given a parent, the constructor installs a QVBoxLayout on the host with the header strip above
// the chart and no spacing between them, and it copies the host's style sheet onto the chart.
void TstZavChart::headerStripOnHost()
{
    QWidget host;
    host.setStyleSheet("QWidget { color: white; }");
    auto *chart = new ZAVChart(&host);
    QCOMPARE(chart->styleSheet(), host.styleSheet());
    auto *layout = qobject_cast<QVBoxLayout *>(host.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(0)->widget(), chart->headerStrip());
    QCOMPARE(layout->itemAt(1)->widget(), chart);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(chart->headerStrip()->minimumHeight(), 20);
    QCOMPARE(chart->headerStrip()->maximumHeight(), 20);
    QVERIFY(chart->headerStrip()->styleSheet().contains("rgb(50, 50, 50)"));
    // The host's white text style does not reach the plot background: the palette background still
    // shows in the rendered corner.
    QCOMPARE(cornerColor(*chart), ChartColorPalette::paletteBackground);

    // Showing the host makes the layout assign real geometry; qWaitForWindowExposed must succeed
    // before any height can be compared.
    host.resize(900, 500);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(chart->headerStrip()->height(), 20);
    // QRect::bottom() is the last pixel row, so a chart that starts at bottom() + 1 touches the
    // strip with neither a gap nor an overlap.
    QCOMPARE(chart->geometry().top(), chart->headerStrip()->geometry().bottom() + 1);
}

// Without a parent there is no header strip and the accessor returns null, yet data can still be
// added and the chart replotted.
void TstZavChart::standsAloneWithoutParent()
{
    ZAVChart chart(nullptr);
    QVERIFY(!chart.headerStrip());
    chart.addPowerData(1, 100);
    chart.replot();
    QCOMPARE(chart.powerGraph()->dataCount(), 1);
}

void TstZavChart::channelColourAndPenWidth_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("power") << 0;
    QTest::newRow("cadence") << 1;
    QTest::newRow("speed") << 2;
    QTest::newRow("heart rate") << 3;
    QTest::newRow("torque") << 4;
}

// Setting a colour recolours the pen and the axis label and tick text, and it resets the pen to 2
// px with square caps and bevel joins. A width set afterwards keeps the colour.
void TstZavChart::channelColourAndPenWidth()
{
    QFETCH(int, channel);
    const Channel &c = kChannels[channel];
    ZAVChart chart(nullptr);
    QCPGraph *graph = (chart.*c.graph)();
    QCPAxis *axis = (chart.*c.axis)();

    const QColor orange(255, 140, 0);
    (chart.*c.setColor)(orange);
    QCOMPARE(graph->pen().color(), orange);
    QCOMPARE(graph->pen().width(), 2);
    QCOMPARE(graph->pen().capStyle(), Qt::SquareCap);
    QCOMPARE(graph->pen().joinStyle(), Qt::BevelJoin);
    QCOMPARE(axis->labelColor(), orange);
    QCOMPARE(axis->tickLabelColor(), orange);

    (chart.*c.setPenWidth)(5);
    QCOMPARE(graph->pen().width(), 5);
    QCOMPARE(graph->pen().color(), orange);

    // The width of 5 is not kept: the next colour change rebuilds the pen at width 2, as the
    // checks below show.
    const QColor teal(0, 128, 128);
    (chart.*c.setColor)(teal);
    QCOMPARE(graph->pen().width(), 2);
    QCOMPARE(graph->pen().color(), teal);
}

void TstZavChart::hidingChannelHidesGraphAndAxis_data()
{
    // Reuses the five channel rows, so both tests cover every channel.
    channelColourAndPenWidth_data();
}

// Disabling one channel hides its graph and its value axis while the other four graphs stay
// visible; enabling it again restores both.
void TstZavChart::hidingChannelHidesGraphAndAxis()
{
    QFETCH(int, channel);
    const Channel &c = kChannels[channel];
    ZAVChart chart(nullptr);

    (chart.*c.setEnabled)(false);
    QVERIFY(!(chart.*c.graph)()->visible());
    QVERIFY(!(chart.*c.axis)()->visible());
    for (const Channel &other : kChannels) {
        if (&other != &c)
            QVERIFY((chart.*other.graph)()->visible());
    }
    (chart.*c.setEnabled)(true);
    QVERIFY((chart.*c.graph)()->visible());
    QVERIFY((chart.*c.axis)()->visible());
}

// One call sets the tick, sub-tick, base and grid pens on all six axes. Grid pens stay dotted at
// width 1 and base lines stay solid.
void TstZavChart::tickAndGridColours()
{
    ZAVChart chart(nullptr);
    const QColor tick(10, 20, 30);
    const QColor grid(40, 50, 60);
    chart.on_setTickAndGridColor(tick, grid);
    for (QCPAxis *axis : {chart.timeAxis(), chart.powerAxis(), chart.cadenceAxis(),
                          chart.speedAxis(), chart.heartrateAxis(), chart.torqueAxis()}) {
        QCOMPARE(axis->tickPen().color(), tick);
        QCOMPARE(axis->subTickPen().color(), tick);
        QCOMPARE(axis->basePen().color(), tick);
        QCOMPARE(axis->basePen().style(), Qt::SolidLine);
        QCOMPARE(axis->grid()->pen().color(), grid);
        QCOMPARE(axis->grid()->pen().style(), Qt::DotLine);
        QCOMPARE(axis->grid()->pen().width(), 1);
    }
    chart.on_setBackgroundColor(QColor(1, 2, 3));
    QCOMPARE(cornerColor(chart), QColor(1, 2, 3));
    // The time colour also applies to the title element's text, even while the title is not in the
    // layout.
    chart.on_setTimeColor(QColor(9, 9, 9));
    QCOMPARE(chart.timeAxis()->labelColor(), QColor(9, 9, 9));
    QCOMPARE(chart.timeAxis()->tickLabelColor(), QColor(9, 9, 9));
    QCOMPARE(chart.titleElement()->textColor(), QColor(9, 9, 9));
}

// Bounds set through the high and low slots fix the axis range, and added data never rescales it,
// not even 200 bpm above a high of 180. Setting low 40 after high 180 gives 40..180, and float
// bounds pass through unrounded.
void TstZavChart::explicitBoundsStay()
{
    ZAVChart chart(nullptr);
    chart.on_setPowerHighValue(400);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 400));

    // Data inside or outside the bounds does not move them.
    chart.addPowerData(0, 100);
    chart.addPowerData(1, 250);
    chart.on_setPowerHighValue(400);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 400));
    chart.on_setHeartrateHighValue(180);
    chart.addHeartrateData(0, 60);
    chart.addHeartrateData(1, 200);
    chart.on_setHeartrateLowValue(40);
    QCOMPARE(chart.heartrateAxis()->range(), QCPRange(40, 180));
    chart.on_setSpeedLowValue(5.5f);
    chart.on_setSpeedHighValue(45.5f);
    QCOMPARE(chart.speedAxis()->range(), QCPRange(5.5, 45.5));
}

// Each row gives the range the slots must produce when low is not below high: the axis widens to
// low..low + 1. For example, low 100 with high 50 gives 100..101.
void TstZavChart::axisKeepsHeight_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<bool>("lowLast");
    QTest::addColumn<QCPRange>("range");

    QTest::newRow("high of 0") << 0 << 0 << false << QCPRange(0, 1);
    QTest::newRow("high below low") << 100 << 50 << false << QCPRange(100, 101);
    QTest::newRow("low above high") << 300 << 200 << true << QCPRange(300, 301);
    QTest::newRow("low equal to high") << 200 << 200 << true << QCPRange(200, 201);
}

void TstZavChart::axisKeepsHeight()
{
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(bool, lowLast);
    QFETCH(QCPRange, range);

    ZAVChart chart(nullptr);
    // lowLast picks the call order, so the widening is checked both when low is set against an
    // existing high and when high is set against an existing low.
    if (lowLast) {
        chart.on_setPowerHighValue(uint16_t(high));
        chart.on_setPowerLowValue(uint16_t(low));
    } else {
        chart.on_setPowerLowValue(uint16_t(low));
        chart.on_setPowerHighValue(uint16_t(high));
    }
    QCOMPARE(chart.powerAxis()->range(), range);
    // Holds for every row: the range never collapses to zero height.
    QVERIFY(chart.powerAxis()->range().upper > chart.powerAxis()->range().lower);
}

// Disabling labels empties only the five value-axis labels; the time axis keeps "Time [s]".
// Enabling them again restores each label's text.
void TstZavChart::axisLabelsSwitch()
{
    ZAVChart chart(nullptr);
    chart.on_setAxisLabelsEnabled(false);
    for (QCPAxis *axis : {chart.powerAxis(), chart.cadenceAxis(), chart.speedAxis(),
                          chart.heartrateAxis(), chart.torqueAxis()})
        QVERIFY(axis->label().isEmpty());
    QCOMPARE(chart.timeAxis()->label(), QString("Time [s]"));

    chart.on_setAxisLabelsEnabled(true);
    QCOMPARE(chart.powerAxis()->label(), QString("Power [W]"));
    QCOMPARE(chart.cadenceAxis()->label(), QString("Cadence [rpm]"));
    QCOMPARE(chart.speedAxis()->label(), QString("Speed [km/h]"));
    QCOMPARE(chart.heartrateAxis()->label(), QString("Heartrate [bpm]"));
    QCOMPARE(chart.torqueAxis()->label(), QString("Torque [Nm]"));
}

// Keys 10 and 29.9 are removed and 30.0 is kept, because removal is strictly before the given key.
// The same holds for all five channels.
void TstZavChart::removeBeforeKeepsEqualKey()
{
    ZAVChart chart(nullptr);
    for (double key : {10.0, 29.9, 30.0, 31.0}) {
        chart.addPowerData(key, 1);
        chart.addCadenceData(key, 1);
        chart.addHeartrateData(key, 1);
        chart.addSpeedData(key, 1.0f);
        chart.addTorqueData(key, 1.0f);
    }
    chart.removePowerDataBefore(30.0);
    chart.removeCadenceDataBefore(30.0);
    chart.removeHeartrateDataBefore(30.0);
    chart.removeSpeedDataBefore(30.0);
    chart.removeTorqueDataBefore(30.0);
    for (QCPGraph *graph : {chart.powerGraph(), chart.cadenceGraph(), chart.heartrateGraph(),
                            chart.speedGraph(), chart.torqueGraph()})
        QCOMPARE(keysOf(graph), (QList<double>{30.0, 31.0}));

    // Clearing one channel empties only that channel's graph; cadence keeps its two points.
    chart.clearPowerData();
    QCOMPARE(chart.powerGraph()->dataCount(), 0);
    QCOMPARE(chart.cadenceGraph()->dataCount(), 2);
}

// The title element exists from construction but stays outside the plot layout until a non-empty
// title is set. setTitle then places it in row 0 above the axis rect, a second title reuses that
// row, and an empty title removes the row again.
void TstZavChart::titleIsDrawnWhenSet()
{
    ZAVChart chart(nullptr);
    QCOMPARE(chart.plotLayout()->elementCount(), 1);
    QVERIFY(!chart.titleElement()->layout());

    chart.setTitle("01.02.2024 10:00 - Anna Muster - Ramp");
    QCOMPARE(chart.titleElement()->text(), QString("01.02.2024 10:00 - Anna Muster - Ramp"));
    QCOMPARE(chart.plotLayout()->element(0, 0), chart.titleElement());
    QCOMPARE(chart.plotLayout()->element(1, 0), chart.axisRect());

    chart.setTitle("Second title");
    QCOMPARE(chart.plotLayout()->rowCount(), 2);
    // Adds 361 power points, one every 10 s over an hour. The values cycle through 150..260 W,
    // which stays inside the 0..300 axis set below.
    for (int second = 0; second <= 3600; second += 10)
        chart.addPowerData(second, uint16_t(150 + second % 120));
    chart.timeAxis()->setRange(0, 3600);
    chart.on_setPowerHighValue(300);
    saveChartImage(chart, "zavchart-title");

    chart.setTitle(QString());
    QCOMPARE(chart.plotLayout()->rowCount(), 1);
    QCOMPARE(chart.plotLayout()->element(0, 0), chart.axisRect());
}

namespace {
// Stands for a subclass: a slot connected through the base must reach it.
class CountingChart : public ZAVChart
{
public:
    CountingChart() : ZAVChart(nullptr) {}
    // The override does not call the base, so only received changes and the power axis keeps its
    // 0..10 default.
    void on_setPowerHighValue(uint16_t value) override { received = value; }
    // -1 means no value has arrived yet.
    int received = -1;
};

class HighSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // Its uint16_t parameter matches the slot, so the pointer-to-member connect compiles.
    void sig_setPowerHighValue(uint16_t power);
};
} // namespace

// Connecting to &ZAVChart::on_setPowerHighValue must dispatch virtually. The value 321 reaching
// received, together with the unchanged 0..10 range, shows that the override ran instead of the
// base.
void TstZavChart::slotsReachOverrides()
{
    CountingChart chart;
    HighSource source;
    QObject::connect(&source, &HighSource::sig_setPowerHighValue, &chart,
                     &ZAVChart::on_setPowerHighValue);
    emit source.sig_setPowerHighValue(321);
    QCOMPARE(chart.received, 321);
    QCOMPARE(chart.powerAxis()->range(), QCPRange(0, 10));
}

// Host sizes range from squeezed to large. Rows with titlesWhole false check only overlap and tick
// counts, not label text. hiddenChannels holds kChannels indices: {1, 2, 4} hides cadence, speed
// and torque, which are all on the right; {0, 3} hides power and heart rate, which are on the
// left.
void TstZavChart::axisTextsApartAndWhole_data()
{
    QTest::addColumn<QSize>("hostSize");
    QTest::addColumn<bool>("titlesWhole");
    QTest::addColumn<QList<int>>("hiddenChannels");
    const QList<int> none;
    // The test page's workout chart squeezed to the height it once had in
    // the smallest window, where no title can be whole.
    QTest::newRow("squeezed 918 x 100") << QSize(918, 100) << false << none;
    QTest::newRow("short 918 x 200") << QSize(918, 200) << true << none;
    QTest::newRow("low 1160 x 150") << QSize(1160, 150) << false << none;
    QTest::newRow("narrow 440 x 300") << QSize(440, 300) << true << none;
    QTest::newRow("laptop 1000 x 560") << QSize(1000, 560) << true << none;
    QTest::newRow("exported 1920 x 1200") << QSize(1920, 1200) << true << none;
    // The analysis page's switches can leave a side without a value axis.
    QTest::newRow("no right axis") << QSize(1000, 560) << true << QList<int>{1, 2, 4};
    QTest::newRow("no left axis") << QSize(1000, 560) << true << QList<int>{0, 3};
}

// In whatever room a page gives it, no text of any axis lies on another or
// is cut at the chart's edge, each value axis keeps at least two tick
// labels, and where the axes are long enough the titles read whole.
void TstZavChart::axisTextsApartAndWhole()
{
    QFETCH(QSize, hostSize);
    QFETCH(bool, titlesWhole);
    QFETCH(QList<int>, hiddenChannels);
    QWidget host;
    auto *chart = new ZAVChart(&host);
    for (int channel : hiddenChannels)
        (chart->*kChannels[channel].setEnabled)(false);
    // Every value axis gets an uneven upper bound and the time axis spans an hour, all before the
    // host is shown and laid out.
    chart->on_setPowerHighValue(381);
    chart->on_setCadenceHighValue(132);
    chart->on_setSpeedHighValue(44.0f);
    chart->on_setHeartrateHighValue(198);
    chart->on_setTorqueHighValue(60.0f);
    chart->timeAxis()->setRange(0, 3600);
    host.resize(hostSize);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Replotting after exposure makes tick vectors and label positions reflect the final size
    // before they are checked.
    chart->replot();
    // The image name comes from the data tag with spaces turned into hyphens, for example
    // axis-texts-short-918-x-200.
    saveWidgetImage(host.grab().toImage(),
                    QStringLiteral("axis-texts-%1").arg(QTest::currentDataTag()).replace(' ', '-'));

    // faults returns one description per problem; joining them into the failure message shows
    // every fault at once.
    const QStringList faults = AxisTextLayout::faults(*chart, QStringLiteral("chart"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    const QList<QPair<QCPAxis *, QString>> titles = {
        {chart->timeAxis(), "Time [s]"},        {chart->powerAxis(), "Power [W]"},
        {chart->cadenceAxis(), "Cadence [rpm]"}, {chart->speedAxis(), "Speed [km/h]"},
        {chart->heartrateAxis(), "Heart rate [bpm]"}, {chart->torqueAxis(), "Torque [Nm]"}};
    // Hidden axes are skipped, and the time axis is exempt from the two-tick rule.
    for (const auto &[axis, title] : titles) {
        if (!axis->visible())
            continue;
        if (axis != chart->timeAxis())
            QVERIFY2(axis->tickVector().size() >= 2, qPrintable(title));
        if (titlesWhole)
            QCOMPARE(axis->label(), title);
    }
}

ZAV_TEST_MAIN(TstZavChart)
#include "tst_zavchart.moc"
