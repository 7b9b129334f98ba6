#include "charts/thirtysecondchart.h"

#include "charts/chartcolorpalette.h"
#include "training/ergotestmodel.h"

#include <algorithm>

namespace {
constexpr uint8_t kControlByPower = 1;
constexpr uint8_t kControlByCadence = 2;

uint16_t held16(int value)
{
    return uint16_t(std::clamp(value, 0, 65535));
}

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
    timeAxis()->setRangeUpper(windowSamples());
    timeAxis()->setLabel(QStringLiteral("30s time window"));
    timeAxis()->setTickLabels(false);

    averageLine = new QCPGraph(timeAxis(), powerAxis());
    averageLine->setBrush(QBrush(Qt::NoBrush));
    averageLine->rescaleAxes(false);
    averageLine->setPen(averagePen(ChartColorPalette::paletteTargetPowerLine, 1));
    averageLine->setLayer(QStringLiteral("abovemain"));
    averageLine->setAntialiased(false);
    averageLine->setAntialiasedFill(false);
    averageLine->setLineStyle(QCPGraph::lsStepLeft);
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
    timeAxis()->setRange(QCPRange(0, windowSamples()));
    autoPowerHigh = 0;
    autoCadenceHigh = 0;
    autoHeartrateHigh = 0;
    autoSpeedHigh = 0.0f;
    autoTorqueHigh = 0.0f;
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
    if (key > timeAxis()->range().upper)
        slideWindowTo(key);

    recentPowers.append(power);
    if (uint32_t(recentPowers.size()) > windowSamples())
        recentPowers.removeFirst();
    drawAverageLine(recentPowerMean());
    growAutomaticHighs(power, cadence, speed, heartrate, torque);
    replot(QCustomPlot::rpRefreshHint);
}

// The window ends at the newest sample: one step per sample for a running
// count; points left of the old window go.
void ThirtySecondChart::slideWindowTo(double key)
{
    const QCPRange range = timeAxis()->range();
    removePowerDataBefore(range.lower);
    removeCadenceDataBefore(range.lower);
    removeHeartrateDataBefore(range.lower);
    removeSpeedDataBefore(range.lower);
    removeTorqueDataBefore(range.lower);
    const double shift = key - range.upper;
    timeAxis()->setRange(QCPRange(range.lower + shift, range.upper + shift));
}

uint16_t ThirtySecondChart::recentPowerMean() const
{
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
    averageLine->data()->clear();
    averageLine->addData(range.lower, mean);
    averageLine->addData(range.upper, mean);
}

void ThirtySecondChart::growAutomaticHighs(uint16_t power, uint8_t cadence, float speed,
                                           uint8_t heartrate, float torque)
{
    if (autoPowerHighOn) {
        const int candidate = power + power * 20 / 100;
        if (candidate > powerAxis()->range().upper) {
            autoPowerHigh = held16(candidate);
            setAxisUpper(powerAxis(), candidate);
        }
    }
    if (autoCadenceHighOn) {
        const int candidate = 2 * cadence;
        if (candidate > cadenceAxis()->range().upper) {
            autoCadenceHigh = held16(candidate);
            setAxisUpper(cadenceAxis(), candidate);
        }
    }
    if (autoHeartrateHighOn) {
        const int candidate = heartrate + heartrate * 20 / 100;
        if (candidate > heartrateAxis()->range().upper) {
            autoHeartrateHigh = held16(candidate);
            setAxisUpper(heartrateAxis(), candidate);
        }
    }
    if (autoSpeedHighOn) {
        const float candidate = speed * 50.0f / 100.0f + speed;
        if (double(candidate) > speedAxis()->range().upper) {
            autoSpeedHigh = candidate;
            setAxisUpper(speedAxis(), double(candidate));
        }
    }
    if (autoTorqueHighOn) {
        const float candidate = torque * 50.0f / 100.0f + torque;
        if (double(candidate) > torqueAxis()->range().upper) {
            autoTorqueHigh = candidate;
            setAxisUpper(torqueAxis(), double(candidate));
        }
    }
}

void ThirtySecondChart::setTest(ErgoTestModel *model, bool redraw)
{
    if (!model)
        return;
    if (redraw)
        setChartShown(false);
    clearChannels();
    if (model->totalDuration() == 0) {
        setChartShown(true);
        replot(QCustomPlot::rpRefreshHint);
        return;
    }
    takeWorkoutHighs(model);
    applyWorkoutHighs();
    if (redraw) {
        replot(QCustomPlot::rpRefreshHint);
        setChartShown(true);
    }
}

void ThirtySecondChart::takeWorkoutHighs(const ErgoTestModel *model)
{
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    const int stepCount = model->rowCount();
    for (int step = 0; step < stepCount; ++step) {
        const uint8_t controlBy = model->stepControlBy(uint16_t(step));
        if (controlBy == kControlByPower)
            maxPower = std::max(maxPower, model->stepPower(uint16_t(step)));
        else if (controlBy == kControlByCadence)
            maxCadence = std::max(maxCadence, model->stepCadence(uint16_t(step)));
    }
    autoPowerHigh = maxPower;
    autoCadenceHigh = maxCadence;
}

void ThirtySecondChart::applyWorkoutHighs()
{
    if (autoPowerHighOn)
        setAxisUpper(powerAxis(), withHeadroom(int(autoPowerHigh)));
    if (autoCadenceHighOn)
        setAxisUpper(cadenceAxis(), withHeadroom(int(autoCadenceHigh)));
    if (autoHeartrateHighOn)
        setAxisUpper(heartrateAxis(), withHeadroom(int(autoHeartrateHigh)));
    if (autoSpeedHighOn)
        setAxisUpper(speedAxis(), withHeadroom(autoSpeedHigh));
    if (autoTorqueHighOn)
        setAxisUpper(torqueAxis(), withHeadroom(autoTorqueHigh));
}

void ThirtySecondChart::on_setPowerColor(QColor color)
{
    ZAVChart::on_setPowerColor(color);
    averageLine->setPen(averagePen(color, 2));
}

void ThirtySecondChart::on_setPowerEnabled(bool enabled)
{
    ZAVChart::on_setPowerEnabled(enabled);
    averageLine->setVisible(enabled);
}

// Switching on shows the automatic high as setTest does, headroom included.
void ThirtySecondChart::on_setAutoPowerHighValue(bool value)
{
    autoPowerHighOn = value;
    setAxisUpper(powerAxis(), value ? withHeadroom(int(autoPowerHigh)) : powerHigh);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setAutoCadenceHighValue(bool value)
{
    autoCadenceHighOn = value;
    setAxisUpper(cadenceAxis(), value ? withHeadroom(int(autoCadenceHigh)) : cadenceHigh);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setAutoHeartrateHighValue(bool value)
{
    autoHeartrateHighOn = value;
    setAxisUpper(heartrateAxis(), value ? withHeadroom(int(autoHeartrateHigh)) : heartrateHigh);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setAutoSpeedHighValue(bool value)
{
    autoSpeedHighOn = value;
    setAxisUpper(speedAxis(), value ? withHeadroom(autoSpeedHigh) : double(speedHigh));
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setAutoTorqueHighValue(bool value)
{
    autoTorqueHighOn = value;
    setAxisUpper(torqueAxis(), value ? withHeadroom(autoTorqueHigh) : double(torqueHigh));
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setPowerHighValue(uint16_t value)
{
    powerHigh = value;
    if (!autoPowerHighOn)
        setAxisUpper(powerAxis(), value);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setCadenceHighValue(uint8_t value)
{
    cadenceHigh = value;
    if (!autoCadenceHighOn)
        setAxisUpper(cadenceAxis(), value);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setSpeedHighValue(float value)
{
    speedHigh = value;
    if (!autoSpeedHighOn)
        setAxisUpper(speedAxis(), double(value));
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setHeartrateHighValue(uint8_t value)
{
    heartrateHigh = value;
    if (!autoHeartrateHighOn)
        setAxisUpper(heartrateAxis(), value);
    replot(QCustomPlot::rpRefreshHint);
}

void ThirtySecondChart::on_setTorqueHighValue(float value)
{
    torqueHigh = value;
    if (!autoTorqueHighOn)
        setAxisUpper(torqueAxis(), double(value));
    replot(QCustomPlot::rpRefreshHint);
}
