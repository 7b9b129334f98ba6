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

    void append(uint32_t seconds, uint16_t power, uint8_t cadence, uint8_t heartRate, float value,
                uint8_t controlBy, const QString &comment);
    void appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg);
    // Only steps that last a time are taken; false for any other.
    bool appendFitStep(const FIT_WORKOUT_STEP_MSG &msg);

    // The model's setSteps with the lists; false when it refused them.
    bool applyTo(ErgoTestModel *model) const;

private:
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences;
    QList<uint8_t> heartRates;
    QList<float> values;
    QList<uint8_t> controlByCodes;
    QList<QString> comments;
};
