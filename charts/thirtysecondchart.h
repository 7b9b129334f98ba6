#pragma once

#include "charts/zavchart.h"

#include <QList>
#include <algorithm>
#include <cstdint>

class ErgoTestModel;

// The live chart of the last 30 seconds: keys are sample numbers, the
// window scrolls by one sample and a dotted line marks the window's mean
// power.
class ThirtySecondChart : public ZAVChart
{
    Q_OBJECT

public:
    static constexpr int kDefaultSampleIntervalMs = 100;
    static constexpr uint32_t kWindowMs = 30000;

    // An interval of 0 or less is taken as the default 100 ms.
    ThirtySecondChart(QWidget *parent, int sampleIntervalMs);

    void reset();
    // sampleNumber is the caller's running count (1, 2, 3 … from a reset).
    void addSample(uint32_t sampleNumber, uint16_t power, uint8_t cadence, float speed,
                   uint8_t heartrate, float torque);
    // Takes the axis highs from a workout's targets.
    void setTest(ErgoTestModel *model, bool redraw);

    QCPGraph *averageGraph() const { return averageLine; }
    // At least one sample, so that the window always has a width.
    uint32_t windowSamples() const { return std::max<uint32_t>(windowMs / sampleIntervalMs, 1); }

public slots:
    void on_setPowerColor(QColor color) override;
    void on_setPowerEnabled(bool enabled) override;
    void on_setAutoPowerHighValue(bool value);
    void on_setAutoCadenceHighValue(bool value);
    void on_setAutoHeartrateHighValue(bool value);
    void on_setAutoSpeedHighValue(bool value);
    void on_setAutoTorqueHighValue(bool value);
    void on_setPowerHighValue(uint16_t value) override;
    void on_setCadenceHighValue(uint8_t value) override;
    void on_setSpeedHighValue(float value) override;
    void on_setHeartrateHighValue(uint8_t value) override;
    void on_setTorqueHighValue(float value) override;

private:
    void clearChannels();
    void slideWindowTo(double key);
    uint16_t recentPowerMean() const;
    void drawAverageLine(uint16_t mean);
    void takeWorkoutHighs(const ErgoTestModel *model);

    QCPGraph *averageLine = nullptr;
    QList<uint16_t> recentPowers;

    uint32_t sampleIntervalMs = kDefaultSampleIntervalMs;
    uint32_t windowMs = kWindowMs;
};
