/*
 * Keeps a 30-second live window on top of ZAVChart. addSample appends every channel with the
 * running sample number as its key, slides the time axis when a key passes the axis' end, and
 * redraws a flat line at the mean power of the last windowSamples samples. reset clears the data,
 * the mean's history and the range. setTest draws no profile; it only sets the automatic power and
 * cadence highs from a workout's steps. The constructor replaces the plot's paint buffers with a
 * single opaque one, which makes each frequent replot cheaper.
 */
#include "charts/thirtysecondchart.h"

#include "charts/chartcolorpalette.h"
#include "link/scmindoor.h"
#include "training/ergotestmodel.h"

#include <algorithm>

namespace {
// The chart's one paint buffer, filled with the chart's background rather
// than with transparency: a replot draws the same picture into it, and the
// screen takes it as a plain copy instead of blending it over a background
// painted first. A background with transparency keeps the usual way.
class OpaquePaintBuffer : public QCPPaintBufferPixmap
{
public:
    // The buffer keeps a pointer to the chart's background brush, so the brush must outlive the
    // buffer. A later change of background takes effect at the next clear.
    OpaquePaintBuffer(const QSize &size, double devicePixelRatio, const QBrush *background)
        : QCPPaintBufferPixmap(size, devicePixelRatio), background(background)
    {
    }

    void clear(const QColor &color) override
    {
        // Once it is filled with the opaque background, the buffer already holds the chart's
        // backdrop, so the colour the replot passes in is not used.
        mBuffer.fill(isOpaque() ? background->color() : color);
    }

    void draw(QCPPainter *painter) const override
    {
        if (!painter || !painter->isActive())
            return;
        const QPainter::CompositionMode mode = painter->compositionMode();
        // Source mode copies the buffer's pixels over the target instead of blending them. The
        // painter's previous mode is then restored, so later drawing blends as before.
        if (isOpaque())
            painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawPixmap(0, 0, mBuffer);
        painter->setCompositionMode(mode);
    }

private:
    bool isOpaque() const
    {
        // Only a solid brush at alpha 255 qualifies. A gradient or a translucent colour falls back
        // to the colour the replot asks for and to normal blending.
        return background->style() == Qt::SolidPattern && background->color().alpha() == 255;
    }

    const QBrush *background;
};

// Builds the dotted pen for the mean line: width 1 at construction, and width 2 once a power
// colour comes in through the slot.
QPen averagePen(const QColor &color, int width)
{
    QPen pen;
    pen.setColor(color);
    pen.setStyle(Qt::DotLine);
    pen.setWidth(width);
    return pen;
}
} // namespace

ThirtySecondChart::ThirtySecondChart(QWidget *parent, int sampleInterval) : ZAVChart(parent)
{
    // A window needs a positive interval to have a length at all.
    if (sampleInterval > 0)
        sampleIntervalMs = uint32_t(sampleInterval);
    // Keys are sample numbers, not seconds, so with the default 100 ms the axis spans 0 to 300.
    timeAxis()->setRangeUpper(windowSamples());
    timeAxis()->setLabel(QStringLiteral("30s time window"));
    timeAxis()->setTickLabels(false);

    // The mean line shares the power axis, so its height reads on the same scale as the power
    // graph.
    averageLine = new QCPGraph(timeAxis(), powerAxis());
    averageLine->setBrush(QBrush(Qt::NoBrush));
    averageLine->rescaleAxes(false);
    averageLine->setPen(averagePen(ChartColorPalette::paletteTargetPowerLine, 1));
    averageLine->setLayer(QStringLiteral("abovemain"));
    averageLine->setAntialiased(false);
    averageLine->setAntialiasedFill(false);
    averageLine->setLineStyle(QCPGraph::lsStepLeft);

    // Replotted ten times a second: nothing is drawn on the overlay, so one
    // opaque buffer holds every layer (a quarter less work per replot).
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    // The plot's own buffers are dropped and replaced by one opaque buffer at the viewport's size;
    // the refresh replot that follows draws into it.
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new OpaquePaintBuffer(viewport().size(), mBufferDevicePixelRatio, &mBackgroundBrush)));
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::clearChannels()
{
    clearPowerData();
    clearCadenceData();
    clearSpeedData();
    clearHeartrateData();
    clearTorqueData();
}

void ThirtySecondChart::reset()
{
    clearChannels();
    recentPowers.clear();
    // A line left from the last run would stand over an empty window.
    averageLine->data()->clear();
    // The range returns to 0 through windowSamples, as after construction, so sample 1 again
    // starts at the left edge.
    timeAxis()->setRange(QCPRange(0, windowSamples()));
    clearAutomaticHighs();
}

void ThirtySecondChart::addSample(uint32_t sampleNumber, uint16_t power, uint8_t cadence,
                                  float speed, uint8_t heartrate, float torque)
{
    const double key = sampleNumber;
    addPowerData(key, power);
    addCadenceData(key, cadence);
    addHeartrateData(key, heartrate);
    addSpeedData(key, speed);
    addTorqueData(key, torque);
    // Only a key past the window's end moves the window; keys inside the range leave it where it
    // is.
    if (key > timeAxis()->range().upper)
        slideWindowTo(key);

    recentPowers.append(power);
    // The mean covers at most one window: with 300 samples, the 301st pushes out the oldest.
    if (uint32_t(recentPowers.size()) > windowSamples())
        recentPowers.removeFirst();
    // The mean line is redrawn after any slide, so its two points span the window's current range.
    drawAverageLine(recentPowerMean());
    raiseAutomaticHighs(power, cadence, speed, heartrate, torque);
    // A refresh-hint replot draws at once rather than waiting for the event loop, since every
    // sample changes the picture.
    replot(QCustomPlot::rpRefreshHint);
}

// The window ends at the newest sample: one step per sample for a running
// count; points left of the old window go.
void ThirtySecondChart::slideWindowTo(double key)
{
    const QCPRange range = timeAxis()->range();
    // Points left of the old lower bound are removed before the shift. Points that the shift
    // itself pushes off the left stay until the next slide.
    removePowerDataBefore(range.lower);
    removeCadenceDataBefore(range.lower);
    removeHeartrateDataBefore(range.lower);
    removeSpeedDataBefore(range.lower);
    removeTorqueDataBefore(range.lower);
    // For example, a range of 0 to 300 and key 301 give a shift of 1 and a range of 1 to 301; a
    // key that jumps to 310 moves the window by 10.
    const double shift = key - range.upper;
    timeAxis()->setRange(QCPRange(range.lower + shift, range.upper + shift));
}

uint16_t ThirtySecondChart::recentPowerMean() const
{
    // The mean is 0 when there are no samples; otherwise it is the sum divided by the count,
    // truncated toward zero.
    if (recentPowers.isEmpty())
        return 0;
    double sum = 0.0;
    for (uint16_t power : recentPowers)
        sum += power;
    return uint16_t(sum / double(recentPowers.size()));
}

void ThirtySecondChart::drawAverageLine(uint16_t mean)
{
    const QCPRange range = timeAxis()->range();
    // Two points at the window's ends, joined with lsStepLeft, make one flat line across the whole
    // width.
    averageLine->data()->clear();
    averageLine->addData(range.lower, mean);
    averageLine->addData(range.upper, mean);
}

void ThirtySecondChart::setTest(ErgoTestModel *model, bool redraw)
{
    if (!model)
        return;
    // When redrawing, the chart is hidden while its data changes and shown again only after the
    // replot.
    if (redraw)
        setChartShown(false);
    clearChannels();
    // An empty workout clears the channels but leaves the highs as they were, and the chart is
    // shown and redrawn at once.
    if (model->totalDuration() == 0) {
        setChartShown(true);
        replot(QCustomPlot::rpRefreshHint);
        return;
    }
    // The highs are stored first, so that showAutomaticHighs can apply them to the axes.
    takeWorkoutHighs(model);
    showAutomaticHighs();
    if (redraw) {
        replot(QCustomPlot::rpRefreshHint);
        setChartShown(true);
    }
}

void ThirtySecondChart::takeWorkoutHighs(const ErgoTestModel *model)
{
    // Only Power steps count toward the power high and only Cadence steps toward the cadence high;
    // a workout with neither kind leaves that high at 0.
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    const int stepCount = model->rowCount();
    for (int step = 0; step < stepCount; ++step) {
        const uint8_t controlBy = model->stepControlBy(uint16_t(step));
        if (controlBy == ScmIndoor::Power)
            maxPower = std::max(maxPower, model->stepPower(uint16_t(step)));
        else if (controlBy == ScmIndoor::Cadence)
            maxCadence = std::max(maxCadence, model->stepCadence(uint16_t(step)));
    }
    powerLimits().setAutomaticHigh(maxPower);
    cadenceLimits().setAutomaticHigh(maxCadence);
}

void ThirtySecondChart::on_setPowerColor(QColor color)
{
    ZAVChart::on_setPowerColor(color);
    // The mean line follows the user's power colour, twice as wide as the starting pen.
    averageLine->setPen(averagePen(color, 2));
}

void ThirtySecondChart::on_setPowerEnabled(bool enabled)
{
    ZAVChart::on_setPowerEnabled(enabled);
    // Hiding power hides its mean line too.
    averageLine->setVisible(enabled);
}

// Switching on shows the automatic high as setTest does, headroom included.
void ThirtySecondChart::on_setAutoPowerHighValue(bool value)
{
    setAutomaticHigh(powerLimits(), value);
}
void ThirtySecondChart::on_setAutoCadenceHighValue(bool value)
{
    setAutomaticHigh(cadenceLimits(), value);
}
void ThirtySecondChart::on_setAutoHeartrateHighValue(bool value)
{
    setAutomaticHigh(heartrateLimits(), value);
}
void ThirtySecondChart::on_setAutoSpeedHighValue(bool value)
{
    setAutomaticHigh(speedLimits(), value);
}
void ThirtySecondChart::on_setAutoTorqueHighValue(bool value)
{
    setAutomaticHigh(torqueLimits(), value);
}

void ThirtySecondChart::on_setPowerHighValue(uint16_t value)
{
    // Each manual high goes to setManualHigh on its channel's limits; speed and torque are widened
    // to double first.
    setManualHigh(powerLimits(), value);
}
void ThirtySecondChart::on_setCadenceHighValue(uint8_t value)
{
    setManualHigh(cadenceLimits(), value);
}
void ThirtySecondChart::on_setSpeedHighValue(float value)
{
    setManualHigh(speedLimits(), double(value));
}
void ThirtySecondChart::on_setHeartrateHighValue(uint8_t value)
{
    setManualHigh(heartrateLimits(), value);
}
void ThirtySecondChart::on_setTorqueHighValue(float value)
{
    setManualHigh(torqueLimits(), double(value));
}
