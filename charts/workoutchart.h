#pragma once

#include "charts/movingaveragebuffer.h"
#include "charts/zavchart.h"

#include <cstdint>
#include <memory>

class ErgoTestModel;
class QTimer;

// The chart of one workout: its target profile as filled step graphs, an
// optional highlighted span and, during a test, the live data as block
// means, over the whole test or a moving window. Live points are replotted
// at most once a second.
class WorkoutChart : public ZAVChart
{
    Q_OBJECT

public:
    static constexpr int kReplotIntervalMs = 1000;

    explicit WorkoutChart(QWidget *parent);
    ~WorkoutChart() override;

    // Shows a workout's profile; the chart keeps a copy of it. An empty
    // workout clears the profile but keeps the previous copy.
    void setTest(ErgoTestModel *model, bool redraw);
    // One live sample, once per whole second of test time.
    void addLiveSample(uint32_t seconds, uint16_t power, uint8_t cadence, float speed,
                       uint8_t heartrate, float torque);
    void resetLiveData();
    // Marks a span in seconds; equal ends remove the mark.
    void setHighlightRange(float from, float to);

    QCPGraph *targetPowerGraph() const { return targetPowerProfile; }
    QCPGraph *targetCadenceGraph() const { return targetCadenceProfile; }
    QCPGraph *highlightGraph() const { return highlightSpan; }
    const ErgoTestModel *workout() const { return test.get(); }
    uint16_t pointBlockLength() const { return samplesPerPoint; }
    QTimer *liveReplotTimer() const { return replotTimer; }

public slots:
    void on_setShowEntireTest(bool value);
    void on_setTestTimeWindow(uint32_t seconds);
    void on_setAutoPowerHighValue(bool value);
    void on_setAutoCadenceHighValue(bool value);
    void on_setAutoHeartrateHighValue(bool value);
    void on_setAutoSpeedHighValue(bool value);
    void on_setAutoTorqueHighValue(bool value);
    void on_setPowerHighValue(uint16_t value) override;
    void on_setPowerLowValue(uint16_t value) override;
    void on_setCadenceHighValue(uint8_t value) override;
    void on_setCadenceLowValue(uint8_t value) override;
    void on_setSpeedHighValue(float value) override;
    void on_setHeartrateHighValue(uint8_t value) override;
    void on_setTorqueHighValue(float value) override;

private slots:
    void on_replotTimerTimeout();

private:
    QCPGraph *createProfileGraph(QCPAxis *valueAxis, const QColor &line, const QColor &fill);
    void clearChannels();
    void drawTargetProfile();
    void showTimeSpan();
    void moveWindowTo(uint32_t seconds);
    void addLivePoint(uint32_t seconds);
    void resizeAverages();

    QCPGraph *targetPowerProfile = nullptr;
    QCPGraph *targetCadenceProfile = nullptr;
    QCPGraph *highlightSpan = nullptr;
    std::unique_ptr<ErgoTestModel> test;
    uint32_t testTimeWindow = 0;
    bool showEntireTest = true;

    QTimer *replotTimer = nullptr;
    bool replotPending = false;
    uint16_t sampleCounter = 0;
    uint16_t samplesPerPoint = 1;
    // Time of the latest live sample: the window is placed around it.
    uint32_t lastLiveSeconds = 0;

    uint16_t lastPower = 0;
    uint8_t lastCadence = 0;
    float lastSpeed = 0.0f;
    uint8_t lastHeartrate = 0;
    float lastTorque = 0.0f;

    MovingAverageBuffer<uint16_t> powerAverage;
    MovingAverageBuffer<uint8_t> cadenceAverage;
    MovingAverageBuffer<float> speedAverage;
    MovingAverageBuffer<uint8_t> heartrateAverage;
    MovingAverageBuffer<float> torqueAverage;
};
