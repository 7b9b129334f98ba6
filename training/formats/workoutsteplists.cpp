#include "training/formats/workoutsteplists.h"

#include "link/scmindoor.h"
#include "training/ergotestmodel.h"
#include "training/fixedtext.h"

namespace {
// The published profile keeps time durations in milliseconds.
constexpr uint32_t kFitDurationScale = 1000;
} // namespace

void WorkoutStepLists::clear()
{
    durations.clear();
    powers.clear();
    cadences.clear();
    heartRates.clear();
    values.clear();
    controlByCodes.clear();
    comments.clear();
}

void WorkoutStepLists::append(uint32_t seconds, uint16_t power, uint8_t cadence, uint8_t heartRate,
                              float value, uint8_t controlBy, const QString &comment)
{
    durations.append(ErgoTestModel::stepDurationTime(seconds));
    powers.append(power);
    cadences.append(cadence);
    heartRates.append(heartRate);
    values.append(value);
    controlByCodes.append(controlBy);
    comments.append(comment);
}

void WorkoutStepLists::appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg)
{
    append(msg.duration, msg.power, msg.cadence, msg.heartRate, float(msg.value) / 10.0f, msg.controlBy,
           FixedText::read(msg.comment, sizeof msg.comment));
}

bool WorkoutStepLists::appendFitStep(const FIT_WORKOUT_STEP_MSG &msg)
{
    if (msg.durationType != kFitDurationTime)
        return false;
    const uint32_t seconds = uint32_t((uint64_t(msg.durationValue) + kFitDurationScale / 2) / kFitDurationScale);
    const QString name = FixedText::read(msg.wktStepName, sizeof msg.wktStepName);
    switch (msg.targetType) {
    case TargetHeartRate:
        append(seconds, 0, 0, uint8_t(msg.targetValue), 0.0f, ScmIndoor::HeartRate, name);
        break;
    case TargetCadence:
        append(seconds, 0, uint8_t(msg.targetValue), 0, 0.0f, ScmIndoor::Cadence, name);
        break;
    case TargetPower:
        append(seconds, uint16_t(msg.targetValue), 0, 0, 0.0f, ScmIndoor::Power, name);
        break;
    default:
        append(seconds, 0, 0, 0, 0.0f, ScmIndoor::Idle, name);
        break;
    }
    return true;
}

bool WorkoutStepLists::applyTo(ErgoTestModel *model) const
{
    return model->setSteps(durations, powers, cadences, heartRates, values, controlByCodes, comments);
}
