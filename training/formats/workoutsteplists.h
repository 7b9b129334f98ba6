#pragma once

#include "training/formats/fitmessages.h"

#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>

class ErgoTestModel;

// The seven step lists a workout reader collects before handing them to
// ErgoTestModel::setSteps in one go, so a failed read leaves the model as it
// was. Also turns the FIT step messages into steps.
class WorkoutStepLists
{
public:
    // Target types of the standard workout_step message.
    enum FitTargetType : uint8_t { TargetHeartRate = 1, TargetCadence = 3, TargetPower = 4 };
    static constexpr uint8_t kFitDurationTime = 0;

    void clear();
    bool isEmpty() const { return durations.isEmpty(); }
    qsizetype size() const { return durations.size(); }

    // The values as the file holds them; a step keeps what of them the
    // workout can hold (durations held, targets cut to their width).
    void append(uint32_t seconds, uint32_t power, uint32_t cadence, uint32_t heartRate, float value,
                uint8_t controlBy, const QString &comment);
    // A power or cadence the step does not set (FIT's invalid value) is none: 0.
    void appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg);
    // Only steps that last a time are taken; false for any other. A target
    // value of 0 leaves the target to the step's custom range: its middle
    // where the range is in W, bpm or rpm; a range in percent of the rider's
    // threshold power or maximum heart rate is a problem, the step holds 0.
    bool appendFitStep(const FIT_WORKOUT_STEP_MSG &msg);

    // The model's setSteps with the lists; false when it refused them.
    bool applyTo(ErgoTestModel *model) const;

    // The first value read beyond what a workout step takes (the workout
    // editor's limits), or the first target in percent, as words that follow
    // the file's name ("sets step 2 to 5000 W; ..."); empty when every value
    // fits.
    const QString &problem() const { return firstProblem; }

private:
    struct FitCustomRange;

    uint32_t fitTarget(const FIT_WORKOUT_STEP_MSG &msg, const FitCustomRange &range);
    void noteBeyondLimit(uint32_t value, uint32_t limit, const char *unit);
    void noteProblem(const QString &setting, const QString &why);

    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences;
    QList<uint8_t> heartRates;
    QList<float> values;
    QList<uint8_t> controlByCodes;
    QList<QString> comments;
    QString firstProblem;
};
