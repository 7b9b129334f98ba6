#pragma once

#include "tests/charts/workoutfixture.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QList>
#include <QString>
#include <memory>

// Hand-made rides for the page tests: a workout of a few steps and the
// samples recorded on it.
namespace RideFixture {

struct Step {
    int seconds;
    int target;
    int controlBy;
    QString comment;
};

inline ActivitySample sampleAt(double time, uint16_t power, uint8_t cadence = 90,
                               uint8_t heartRate = 140)
{
    ActivitySample sample;
    sample.time = time;
    sample.power = power;
    sample.cadence = cadence;
    sample.heartRate = heartRate;
    sample.speed = 8333; // 30 km/h
    return sample;
}

// One sample every `every` seconds from `from` up to and including `to`.
inline QList<ActivitySample> samplesFromTo(double from, double to, double every, uint16_t power)
{
    QList<ActivitySample> samples;
    for (int i = 0; from + i * every <= to + 1e-9; ++i)
        samples << sampleAt(from + i * every, power);
    return samples;
}

// As samplesFromTo, with cadence and heart rate varying by the second:
// cadence 80 to 89 rpm over each ten seconds, heart rate 120 bpm plus the
// second.
inline QList<ActivitySample> varyingFromTo(double from, double to, double every, uint16_t power)
{
    QList<ActivitySample> samples = samplesFromTo(from, to, every, power);
    for (ActivitySample &sample : samples) {
        const int second = int(sample.time);
        sample.cadence = uint8_t(80 + second % 10);
        sample.heartRate = uint8_t(120 + second);
    }
    return samples;
}

// interval: the recording interval in tenths of a second; the samples
// stand as live answers do unless the stance says otherwise.
inline std::unique_ptr<FitActivityModel> ride(const QString &athlete, const QList<Step> &steps,
                                              const QList<ActivitySample> &samples,
                                              uint8_t interval = 10,
                                              SampleStance stance = SampleStance::endingAtEach())
{
    QList<WorkoutStep> workoutSteps;
    for (const Step &step : steps)
        workoutSteps << WorkoutStep{step.seconds, step.controlBy == 1 ? step.target : 0,
                                    step.controlBy == 2 ? step.target : 0, step.controlBy};
    const std::unique_ptr<ErgoTestModel> workout = workoutOf(workoutSteps);
    workout->setWorkoutName(QStringLiteral("Fixture workout"));
    for (int i = 0; i < steps.size(); ++i)
        workout->setData(workout->index(i, ErgoTestModel::CommentColumn), steps.at(i).comment);
    auto activity = std::make_unique<FitActivityModel>();
    activity->startRecording(athlete, 40, 1, workout->workoutName(), workout.get());
    activity->setSamples(samples, stance);
    activity->stopRecording();
    activity->setRecordingInterval(interval);
    return activity;
}

// A 10-minute ride answered once a second on one 10-minute step of 200 W,
// cadence and heart rate rising.
inline std::unique_ptr<FitActivityModel> tenMinutes(const QString &athlete)
{
    QList<ActivitySample> samples;
    for (int second = 1; second <= 600; ++second)
        samples << sampleAt(second, 200, uint8_t(80 + second % 15), uint8_t(100 + second / 10));
    return ride(athlete, {{600, 200, 1, QStringLiteral("steady")}}, samples);
}

} // namespace RideFixture
