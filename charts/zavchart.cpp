/*
 * Builds the common chart: one axis rect with a time axis below and five value axes (power and
 * heart rate on the left; cadence, speed and torque on the right), each with its own graph and
 * drawing layer, then routes data, style and limit settings to them. The constructor's order
 * matters: layers must exist before the axes and graphs that name them, and axes are styled before
 * their limits and text fits wrap them. Each layout first reserves room at the plot's edges, then
 * lets the text fits adjust ticks and titles and lays out again while they still change something.
 * Most setters replot at once; data, pen widths, background, tick and grid colors and axis titles
 * wait for the next replot.
 */
#include "charts/zavchart.h"

#include "charts/chartcolorpalette.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Height of the header strip; createHeaderStrip sets it as both minimum and maximum.
constexpr int kHeaderHeight = 20;
// The value axes' spike arrows: 8 wide, 10 long.
constexpr int kArrowWidth = 8;
constexpr int kArrowLength = 10;
// What the plot keeps at a side without a value axis when nothing reaches there.
constexpr int kPlainSideRoom = 15;
// A fit changes margins and with them the other axes' lengths; these passes
// settle it.
constexpr int kLayoutFitPasses = 3;

// Every channel line uses this 2 px solid pen with square caps and bevel joins. colorChannel
// builds a fresh one, so after a recolor the width is 2 again until setPenWidth runs.
QPen channelPen(const QColor &color)
{
    return QPen(QBrush(color), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

ZAVChart::ZAVChart(QWidget *parent) : QCustomPlot(parent)
{
    // A chart inside a host takes on the host's style sheet.
    if (parent)
        setStyleSheet(parent->styleSheet());
    setBackground(QBrush(ChartColorPalette::paletteBackground));
    // Nothing is antialiased; each channel graph also turns it off for itself.
    setNotAntialiasedElements(QCP::aeAll);
    // Wide solid pens stroked as one polyline cost several times a replot
    // over long rides; drawn segment by segment they stay cheap.
    setPlottingHint(QCP::phFastPolylines, true);

    // Drops the axis rect QCustomPlot creates by default, so chartRect is the only one and later
    // takes cell (0,0).
    plotLayout()->clear();
    chartRect = new QCPAxisRect(this, true);
    // With connected ranges the top axis follows the bottom one and the first right axis the first
    // left one; both are hidden, so only the time axis and the five value axes show.
    chartRect->setupFullAxesBox(true);
    chartRect->axis(QCPAxis::atTop)->setVisible(false);

    // Layers come first: styleValueAxis and createChannelGraph place items on them by name.
    addLayers();
    // The box already holds one axis per side; this adds a second left axis and right axes 1 to 4.
    // Right axis 0 mirrors power and right axis 1 is hidden too, so cadence, speed and torque take
    // right indexes 2 to 4.
    chartRect->addAxis(QCPAxis::atLeft);
    for (int i = 0; i < 4; ++i)
        chartRect->addAxis(QCPAxis::atRight);

    QPen gridPen;
    gridPen.setColor(ChartColorPalette::paletteAxis);
    gridPen.setStyle(Qt::DotLine);
    const QPen basePen(QBrush(ChartColorPalette::paletteAxis), 1.0, Qt::SolidLine, Qt::SquareCap,
                       Qt::BevelJoin);
    const QPen tickPen = basePen;
    // One font for the tick labels and titles of every axis; the chart title gets a larger bold
    // one.
    const QFont font(QStringLiteral("Segoe UI"), 12);

    timeKeyAxis = chartRect->axis(QCPAxis::atBottom, 0);
    powerValueAxis = chartRect->axis(QCPAxis::atLeft, 0);
    heartrateValueAxis = chartRect->axis(QCPAxis::atLeft, 1);
    cadenceValueAxis = chartRect->axis(QCPAxis::atRight, 2);
    speedValueAxis = chartRect->axis(QCPAxis::atRight, 3);
    torqueValueAxis = chartRect->axis(QCPAxis::atRight, 4);
    chartRect->axis(QCPAxis::atRight, 0)->setVisible(false);
    chartRect->axis(QCPAxis::atRight, 1)->setVisible(false);

    styleTimeAxis(font, basePen, tickPen, gridPen);
    styleValueAxis(powerValueAxis, QStringLiteral("Power [W]"), ChartColorPalette::palettePower,
                   QStringLiteral("powerLayer"), QStringLiteral("powerLayer"), font, basePen,
                   tickPen);
    // Only the power and time axes get the dotted grid pen here; on_setTickAndGridColor later sets
    // the grid pen of all six axes.
    powerValueAxis->grid()->setPen(gridPen);
    styleValueAxis(heartrateValueAxis, QStringLiteral("Heart rate [bpm]"),
                   ChartColorPalette::paletteHeartRate, QStringLiteral("heartRateLayer"),
                   QStringLiteral("heartRateLayer"), font, basePen, tickPen);
    styleValueAxis(cadenceValueAxis, QStringLiteral("Cadence [rpm]"),
                   ChartColorPalette::paletteCadence, QStringLiteral("cadenceLayer"),
                   QStringLiteral("cadenceLayer"), font, basePen, tickPen);
    styleValueAxis(speedValueAxis, QStringLiteral("Speed [km/h]"), ChartColorPalette::paletteSpeed,
                   QStringLiteral("speedLayer"), QStringLiteral("speedLayer"), font, basePen,
                   tickPen);
    // Torque's axis sits on the axes layer and its grid on abovemain, the layer its graph is drawn
    // on.
    styleValueAxis(torqueValueAxis, QStringLiteral("Torque [Nm]"),
                   ChartColorPalette::paletteTorque, QStringLiteral("axes"),
                   QStringLiteral("abovemain"), font, basePen, tickPen);

    // Created without text and kept out of the layout until setTitle gives it text.
    title = new QCPTextElement(this, QString());
    title->setTextColor(ChartColorPalette::paletteAxis);
    title->setFont(QFont(QStringLiteral("Segoe UI"), 14, QFont::Bold));
    // The axis rect takes the top cell; setTitle inserts a row above it when a title is shown.
    plotLayout()->addElement(0, 0, chartRect);

    powerChannel = createChannelGraph(powerValueAxis, ChartColorPalette::palettePower,
                                      QStringLiteral("powerLayer"));
    cadenceChannel = createChannelGraph(cadenceValueAxis, ChartColorPalette::paletteCadence,
                                        QStringLiteral("cadenceLayer"));
    heartrateChannel = createChannelGraph(heartrateValueAxis, QColor(204, 0, 0, 255),
                                          QStringLiteral("heartRateLayer"));
    speedChannel = createChannelGraph(speedValueAxis, ChartColorPalette::paletteSpeed,
                                      QStringLiteral("speedLayer"));
    torqueChannel = createChannelGraph(torqueValueAxis, ChartColorPalette::paletteTorque,
                                       QStringLiteral("abovemain"));
    // The limits and text fits wrap axes that are already styled.
    createAxisLimits();
    axisTextFits = {AxisTextFit(timeKeyAxis),     AxisTextFit(powerValueAxis),
                    AxisTextFit(heartrateValueAxis), AxisTextFit(cadenceValueAxis),
                    AxisTextFit(speedValueAxis),    AxisTextFit(torqueValueAxis)};

    if (parent)
        createHeaderStrip(parent);
    // With rpRefreshHint the repaint is immediate or queued depending on the phImmediateRefresh
    // plotting hint; the setters below use the same priority.
    replot(QCustomPlot::rpRefreshHint);
}

// A live value raises power and heart rate by a fifth, cadence twofold and
// speed and torque by half.
void ZAVChart::createAxisLimits()
{
    powerAxisLimits = AxisLimits(powerValueAxis, AxisLimits::Units::Whole, 20);
    cadenceAxisLimits = AxisLimits(cadenceValueAxis, AxisLimits::Units::Whole, 100);
    heartrateAxisLimits = AxisLimits(heartrateValueAxis, AxisLimits::Units::Whole, 20);
    speedAxisLimits = AxisLimits(speedValueAxis, AxisLimits::Units::Fractional, 50);
    torqueAxisLimits = AxisLimits(torqueValueAxis, AxisLimits::Units::Fractional, 50);
}

// The ticks and titles that fit depend on the lengths this layout gave the
// axes; what changed is laid out again before anything is drawn.
void ZAVChart::updateLayout()
{
    // Minimum margins are set before the layout so the first pass already leaves the edge room.
    keepRoomAtTheEdges();
    QCustomPlot::updateLayout();
    // Another layout runs only while some fit reports a change, at most kLayoutFitPasses times.
    // Example: the first fit changes a tick step, the next finds nothing to change, so two layouts
    // run in all.
    for (int pass = 0; pass < kLayoutFitPasses && fitAxisTexts(); ++pass)
        QCustomPlot::updateLayout();
}

bool ZAVChart::fitAxisTexts()
{
    bool changed = false;
    for (AxisTextFit &fit : axisTextFits)
        changed = fit.fit() || changed;
    return changed;
}

// Room at the plot's edges for what reaches past them, since the plot
// leaves out a tick label the chart's edge would cut: above, the value axes'
// arrows and half of a label at the top of their range; at a side without a
// value axis shown, half of the first or last time label where there are any.
void ZAVChart::keepRoomAtTheEdges()
{
    const QFontMetrics valueLabels(powerValueAxis->tickLabelFont());
    const QFontMetrics timeLabels(timeKeyAxis->tickLabelFont());
    // Example: value labels 22 px high give max(10, 14) = 14 px above the plot.
    const int top = qMax(kArrowLength, valueLabels.height() / 2 + 3);
    int side = kPlainSideRoom;
    // With time tick labels hidden nothing overhangs the sides, so the fixed room stays.
    if (timeKeyAxis->tickLabels())
        side = timeLabels.horizontalAdvance(QStringLiteral("00:00:00")) / 2 + 2;
    // These are minimum margins: a side whose axes need more still gets more; the bottom is left
    // to the time axis.
    chartRect->setMinimumMargins(QMargins(side, top, side, 0));
}

void ZAVChart::addLayers()
{
    // Each layer is placed relative to one added before it, so the order of these calls matters.
    // From the bottom the result is lowest, belowmain, main, abovemain, speed, heart rate,
    // cadence, power: power draws over every other channel, torque on abovemain under the other
    // four.
    addLayer(QStringLiteral("abovemain"), layer(QStringLiteral("main")), limAbove);
    addLayer(QStringLiteral("belowmain"), layer(QStringLiteral("main")), limBelow);
    addLayer(QStringLiteral("lowest"), layer(QStringLiteral("belowmain")), limBelow);
    addLayer(QStringLiteral("powerLayer"), layer(QStringLiteral("abovemain")), limAbove);
    addLayer(QStringLiteral("cadenceLayer"), layer(QStringLiteral("powerLayer")), limBelow);
    addLayer(QStringLiteral("heartRateLayer"), layer(QStringLiteral("cadenceLayer")), limBelow);
    addLayer(QStringLiteral("speedLayer"), layer(QStringLiteral("heartRateLayer")), limBelow);
}

void ZAVChart::styleTimeAxis(const QFont &font, const QPen &basePen, const QPen &tickPen,
                             const QPen &gridPen)
{
    timeKeyAxis->setTickLabelFont(font);
    timeKeyAxis->setLabelFont(font);
    timeKeyAxis->setTickLabelColor(ChartColorPalette::paletteAxis);
    timeKeyAxis->setLabelColor(ChartColorPalette::paletteAxis);
    timeKeyAxis->setBasePen(basePen);
    timeKeyAxis->setSubTickPen(tickPen);
    timeKeyAxis->setTickPen(tickPen);
    // The value axes' lowest tick labels reach half their height below the
    // plot; the time labels start under them.
    timeKeyAxis->setTickLabelPadding(QFontMetrics(font).height() / 2 + 2
                                     - timeKeyAxis->tickLengthOut());
    // Initial span of ten seconds.
    timeKeyAxis->setRange(0, 10);
    // On the lowest layer the time grid lies under every channel and under the power grid.
    timeKeyAxis->grid()->setLayer(QStringLiteral("lowest"));
    timeKeyAxis->grid()->setPen(gridPen);
    timeKeyAxis->setLabel(QStringLiteral("Time [s]"));
    // The title sits as close to the labels and the chart's lower edge as
    // the value axes' titles sit to theirs: the room goes to the value axes.
    timeKeyAxis->setLabelPadding(1);
    timeKeyAxis->setPadding(1);
    // Keys are seconds since the start; shown as a clock in UTC so that no
    // time zone shifts them.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    ticker->setDateTimeSpec(Qt::UTC);
    timeKeyAxis->setTicker(ticker);
}

void ZAVChart::styleValueAxis(QCPAxis *axis, const QString &label, const QColor &color,
                              const QString &axisLayer, const QString &gridLayer,
                              const QFont &font, const QPen &basePen, const QPen &tickPen)
{
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
    axis->setTickLabelColor(color);
    axis->setBasePen(basePen);
    axis->setTickPen(tickPen);
    axis->setSubTickPen(tickPen);
    axis->setTickLabels(true);
    // Every value axis starts at 0 to 10.
    axis->setRangeLower(0);
    axis->setRangeUpper(10);
    axis->grid()->setLayer(gridLayer);
    axis->setLayer(axisLayer);
    // The arrow at the top end has the size keepRoomAtTheEdges reserves above the plot.
    axis->setUpperEnding(QCPLineEnding(QCPLineEnding::esSpikeArrow, kArrowWidth, kArrowLength));
    axis->setLabel(label);
    axis->setLabelColor(color);
    // Ticks reach 5 px outward and none inward; subticks 2 px.
    axis->setTickLength(0, 5);
    axis->setSubTickLength(0, 2);
    axis->setLabelPadding(1);
}

QCPGraph *ZAVChart::createChannelGraph(QCPAxis *valueAxis, const QColor &color,
                                       const QString &layerName)
{
    auto *graph = new QCPGraph(timeKeyAxis, valueAxis);
    // Lines only, with no fill under the curve.
    graph->setBrush(QBrush(Qt::NoBrush));
    graph->setPen(channelPen(color));
    graph->rescaleAxes(false);
    // The layer decides which channel draws over which; see addLayers.
    graph->setLayer(layerName);
    graph->setAntialiased(false);
    return graph;
}

void ZAVChart::createHeaderStrip(QWidget *host)
{
    parentLayout = new QVBoxLayout;
    headerLabel = new QLabel(QString());
    const QColor &strip = ChartColorPalette::paletteBackground;
    // The strip is painted in the chart's background color so it reads as part of the chart.
    headerLabel->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(%1, %2, %3); border: 0px;}")
                                   .arg(strip.red())
                                   .arg(strip.green())
                                   .arg(strip.blue()));
    headerLabel->setMinimumHeight(kHeaderHeight);
    headerLabel->setMaximumHeight(kHeaderHeight);
    parentLayout->addWidget(headerLabel);
    // Adding the chart to the layout that is set on the host makes it a child of the host, below
    // the strip.
    parentLayout->addWidget(this);
    parentLayout->setSpacing(0);
    // The host is a place in a page's layout already; a frame around the
    // chart would only take the room its axes need.
    parentLayout->setContentsMargins(0, 0, 0, 0);
    host->setLayout(parentLayout);
}

// The add, clear and remove calls change a channel's data only; nothing replots until the caller
// asks.
void ZAVChart::addPowerData(double key, uint16_t value) { powerChannel->addData(key, value); }
void ZAVChart::addCadenceData(double key, uint16_t value) { cadenceChannel->addData(key, value); }
void ZAVChart::addHeartrateData(double key, uint16_t value)
{
    heartrateChannel->addData(key, value);
}
void ZAVChart::addSpeedData(double key, float value) { speedChannel->addData(key, value); }
void ZAVChart::addTorqueData(double key, float value) { torqueChannel->addData(key, value); }

void ZAVChart::clearPowerData() { powerChannel->data()->clear(); }
void ZAVChart::clearCadenceData() { cadenceChannel->data()->clear(); }
void ZAVChart::clearHeartrateData() { heartrateChannel->data()->clear(); }
void ZAVChart::clearSpeedData() { speedChannel->data()->clear(); }
void ZAVChart::clearTorqueData() { torqueChannel->data()->clear(); }

void ZAVChart::removePowerDataBefore(double key) { powerChannel->data()->removeBefore(key); }
void ZAVChart::removeCadenceDataBefore(double key) { cadenceChannel->data()->removeBefore(key); }
void ZAVChart::removeHeartrateDataBefore(double key)
{
    heartrateChannel->data()->removeBefore(key);
}
void ZAVChart::removeSpeedDataBefore(double key) { speedChannel->data()->removeBefore(key); }
void ZAVChart::removeTorqueDataBefore(double key) { torqueChannel->data()->removeBefore(key); }

void ZAVChart::setTitle(const QString &text)
{
    title->setText(text);
    // The title has a layout only while it sits in the plot layout, which tells whether it is
    // shown.
    const bool shown = title->layout() != nullptr;
    // Rows are inserted only when the title is not yet shown, so repeated calls with text add no
    // extra rows.
    if (!text.isEmpty() && !shown) {
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, title);
    } else if (text.isEmpty() && shown) {
        plotLayout()->take(title);
        // simplify removes the row left empty by take, giving its room back to the axis rect.
        plotLayout()->simplify();
    }
}

void ZAVChart::on_setBackgroundColor(QColor color) { setBackground(QBrush(color)); }

void ZAVChart::on_setTickAndGridColor(QColor tickColor, QColor gridColor)
{
    // Ticks, subticks and base lines take the tick color and every axis grid takes the grid color;
    // nothing replots here.
    QPen tickPen;
    tickPen.setWidth(1);
    tickPen.setColor(tickColor);
    const QPen gridPen(QBrush(gridColor), 1, Qt::DotLine);
    const QPen basePen(QBrush(tickColor), 1, Qt::SolidLine);
    for (QCPAxis *axis : {timeKeyAxis, powerValueAxis, cadenceValueAxis, speedValueAxis,
                          heartrateValueAxis, torqueValueAxis}) {
        axis->setTickPen(tickPen);
        axis->setSubTickPen(tickPen);
        axis->grid()->setPen(gridPen);
        axis->setBasePen(basePen);
    }
}

// The title is text of the chart as the time labels are: on a light export
// background both turn dark together.
void ZAVChart::on_setTimeColor(QColor color)
{
    title->setTextColor(color);
    timeKeyAxis->setLabelColor(color);
    timeKeyAxis->setTickLabelColor(color);
    replot(QCustomPlot::rpRefreshHint);
}

// The line and the axis texts change together; the axis base line and ticks keep the colors from
// on_setTickAndGridColor.
void ZAVChart::colorChannel(QCPGraph *graph, QCPAxis *axis, const QColor &color)
{
    graph->setPen(channelPen(color));
    axis->setLabelColor(color);
    axis->setTickLabelColor(color);
    replot(QCustomPlot::rpRefreshHint);
}

void ZAVChart::on_setPowerColor(QColor color) { colorChannel(powerChannel, powerValueAxis, color); }
void ZAVChart::on_setCadenceColor(QColor color)
{
    colorChannel(cadenceChannel, cadenceValueAxis, color);
}
void ZAVChart::on_setSpeedColor(QColor color) { colorChannel(speedChannel, speedValueAxis, color); }
void ZAVChart::on_setHeartrateColor(QColor color)
{
    colorChannel(heartrateChannel, heartrateValueAxis, color);
}
void ZAVChart::on_setTorqueColor(QColor color)
{
    colorChannel(torqueChannel, torqueValueAxis, color);
}

void ZAVChart::setPenWidth(QCPGraph *graph, uint32_t width)
{
    // Starts from the current pen so color, style, caps and joins stay; only the width changes,
    // and nothing replots.
    QPen pen = graph->pen();
    pen.setWidth(int(width));
    graph->setPen(pen);
}

void ZAVChart::on_setPowerPenWidth(uint32_t width) { setPenWidth(powerChannel, width); }
void ZAVChart::on_setCadencePenWidth(uint32_t width) { setPenWidth(cadenceChannel, width); }
void ZAVChart::on_setSpeedPenWidth(uint32_t width) { setPenWidth(speedChannel, width); }
void ZAVChart::on_setHeartratePenWidth(uint32_t width) { setPenWidth(heartrateChannel, width); }
void ZAVChart::on_setTorquePenWidth(uint32_t width) { setPenWidth(torqueChannel, width); }

void ZAVChart::showChannel(QCPGraph *graph, QCPAxis *axis, bool enabled)
{
    // Axis and graph are hidden together, so a hidden channel leaves no axis behind and the margin
    // on its side can shrink.
    axis->setVisible(enabled);
    graph->setVisible(enabled);
    replot(QCustomPlot::rpRefreshHint);
}

void ZAVChart::on_setPowerEnabled(bool enabled)
{
    showChannel(powerChannel, powerValueAxis, enabled);
}
void ZAVChart::on_setCadenceEnabled(bool enabled)
{
    showChannel(cadenceChannel, cadenceValueAxis, enabled);
}
void ZAVChart::on_setSpeedEnabled(bool enabled)
{
    showChannel(speedChannel, speedValueAxis, enabled);
}
void ZAVChart::on_setHeartrateEnabled(bool enabled)
{
    showChannel(heartrateChannel, heartrateValueAxis, enabled);
}
void ZAVChart::on_setTorqueEnabled(bool enabled)
{
    showChannel(torqueChannel, torqueValueAxis, enabled);
}

void ZAVChart::setChartShown(bool shown)
{
    // Only a chart inside a host is shown or hidden; without a parent the call does nothing.
    if (parentWidget())
        setVisible(shown);
}

// A bound from the settings stays as given: rescaling to the data would undo it.
void ZAVChart::showAxisUpper(QCPAxis *axis, double upper)
{
    AxisLimits::setUpper(axis, upper);
    replot(QCustomPlot::rpRefreshHint);
}

void ZAVChart::showAxisLower(QCPAxis *axis, double lower)
{
    AxisLimits::setLower(axis, lower);
    replot(QCustomPlot::rpRefreshHint);
}

void ZAVChart::on_setPowerHighValue(uint16_t value) { showAxisUpper(powerValueAxis, value); }
void ZAVChart::on_setCadenceHighValue(uint8_t value) { showAxisUpper(cadenceValueAxis, value); }
void ZAVChart::on_setSpeedHighValue(float value) { showAxisUpper(speedValueAxis, double(value)); }
void ZAVChart::on_setHeartrateHighValue(uint8_t value)
{
    showAxisUpper(heartrateValueAxis, value);
}
void ZAVChart::on_setTorqueHighValue(float value)
{
    showAxisUpper(torqueValueAxis, double(value));
}

void ZAVChart::on_setPowerLowValue(uint16_t value) { showAxisLower(powerValueAxis, value); }
void ZAVChart::on_setCadenceLowValue(uint8_t value) { showAxisLower(cadenceValueAxis, value); }
void ZAVChart::on_setSpeedLowValue(float value) { showAxisLower(speedValueAxis, double(value)); }
void ZAVChart::on_setHeartrateLowValue(uint8_t value)
{
    showAxisLower(heartrateValueAxis, value);
}
void ZAVChart::on_setTorqueLowValue(float value)
{
    showAxisLower(torqueValueAxis, double(value));
}

void ZAVChart::setAutomaticHigh(AxisLimits &limits, bool on)
{
    limits.setAutomatic(on);
    replot(QCustomPlot::rpRefreshHint);
}

// The caller may pick the replot priority; the default is the refresh hint used elsewhere.
void ZAVChart::setManualHigh(AxisLimits &limits, double high,
                             QCustomPlot::RefreshPriority priority)
{
    limits.setHigh(high);
    replot(priority);
}

void ZAVChart::setManualLowUnlessAutomatic(AxisLimits &limits, double low)
{
    limits.setLowUnlessAutomatic(low);
    replot(QCustomPlot::rpRefreshHint);
}

std::array<AxisLimits *, 5> ZAVChart::everyAxisLimits()
{
    return {&powerAxisLimits, &cadenceAxisLimits, &heartrateAxisLimits, &speedAxisLimits,
            &torqueAxisLimits};
}

void ZAVChart::showAutomaticHighs()
{
    // Applies to all five channels, in power, cadence, heart rate, speed, torque order.
    for (AxisLimits *limits : everyAxisLimits())
        limits->showAutomaticHigh();
}

void ZAVChart::raiseAutomaticHighs(uint16_t power, uint8_t cadence, float speed,
                                   uint8_t heartrate, float torque)
{
    powerAxisLimits.raiseAutomaticHigh(power);
    cadenceAxisLimits.raiseAutomaticHigh(cadence);
    heartrateAxisLimits.raiseAutomaticHigh(heartrate);
    // Float values are widened to double for the limits.
    speedAxisLimits.raiseAutomaticHigh(double(speed));
    torqueAxisLimits.raiseAutomaticHigh(double(torque));
}

void ZAVChart::clearAutomaticHighs()
{
    // Resets the automatic high of all five channels to zero.
    for (AxisLimits *limits : everyAxisLimits())
        limits->setAutomaticHigh(0.0);
}

void ZAVChart::on_setAxisLabelsEnabled(bool value)
{
    // Only the value axes' titles switch; the time axis keeps its title, and no replot follows.
    powerValueAxis->setLabel(value ? QStringLiteral("Power [W]") : QString());
    cadenceValueAxis->setLabel(value ? QStringLiteral("Cadence [rpm]") : QString());
    speedValueAxis->setLabel(value ? QStringLiteral("Speed [km/h]") : QString());
    heartrateValueAxis->setLabel(value ? QStringLiteral("Heartrate [bpm]") : QString());
    torqueValueAxis->setLabel(value ? QStringLiteral("Torque [Nm]") : QString());
}
