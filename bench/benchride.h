#pragma once

// The ride the activity benchmarks time: 4 hours (or the samples asked for)
// recorded at 10 Hz, with values that vary so that nothing compresses into a
// few repeated samples.
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

class BenchRide
{
public:
    static constexpr int kSamples = 4 * 3600 * 10;

    static void record(FitActivityModel &activity, const ErgoTestModel &workout, int samples = kSamples)
    {
        activity.startRecording(QStringLiteral("Bench Rider"), 40, 1, workout.workoutName(), &workout);
        for (int tenth = 0; tenth < samples; ++tenth) {
            const int second = tenth / 10;
            activity.insertRecord(tenth / 10.0, uint16_t(150 + second % 200), uint8_t(70 + tenth % 30),
                                  uint8_t(110 + second % 60), 25.0f + float(tenth % 50) * 0.1f, 21.5f,
                                  uint16_t(100 + second % 150), 30, uint8_t(tenth));
        }
        activity.stopRecording();
    }
};
