#pragma once

#include "charts/movingaveragebuffer.h"
#include "charts/workoutchart.h"

#include <cstdint>

class FitActivityModel;

// A recorded activity: the target profile of the workout that was ridden
// under the smoothed power, cadence, speed and heart rate of every sample.
class ActivityChart : public WorkoutChart
{
    Q_OBJECT

public:
    explicit ActivityChart(QWidget *parent);

    // Not owned: the caller keeps the activity alive while it is shown and
    // calls this again after refilling it. A null activity is ignored.
    void setActivity(FitActivityModel *activity);
    void redraw();

    const FitActivityModel *shownActivity() const { return activity; }
    int smoothingLength() const { return smoothingPower.length(); }

public slots:
    // Window length in samples; 0 is taken as 1 (no smoothing).
    void on_smoothingValueChanged(uint32_t value);

private:
    void rearmSmoothing(int length);
    void drawSamples();
    void showActivityTime();

    MovingAverageBuffer<uint16_t> smoothingPower;
    MovingAverageBuffer<uint8_t> smoothingCadence;
    MovingAverageBuffer<float> smoothingSpeed;
    MovingAverageBuffer<uint8_t> smoothingHeartrate;
    FitActivityModel *activity = nullptr;
};
