#include "training/formats/workoutsteplists.h"

#include "link/scmindoor.h"
#include "training/ergotestmodel.h"
#include "training/fixedtext.h"

namespace {
// The published profile keeps time durations in milliseconds.
constexpr uint32_t kFitDurationScale = 1000;
// The heart rate has no editor; a step holds it in 8 bits.
constexpr uint32_t kMaxStepHeartRate = 255;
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
    firstProblem.clear();
}

void WorkoutStepLists::append(uint32_t seconds, uint32_t power, uint32_t cadence, uint32_t heartRate,
                              float value, uint8_t controlBy, const QString &comment)
{
    noteProblem(seconds, ErgoTestModel::kMaxStepSeconds, "s");
    noteProblem(power, ErgoTestModel::kMaxStepPower, "W");
    noteProblem(cadence, ErgoTestModel::kMaxStepCadence, "rpm");
    noteProblem(heartRate, kMaxStepHeartRate, "bpm");
    durations.append(ErgoTestModel::stepDurationTime(seconds));
    powers.append(uint16_t(power));
    cadences.append(uint8_t(cadence));
    heartRates.append(uint8_t(heartRate));
    values.append(value);
    controlByCodes.append(controlBy);
    comments.append(comment);
}

// Called before the step is appended: it is step size() + 1 to the user.
void WorkoutStepLists::noteProblem(uint32_t value, uint32_t limit, const char *unit)
{
    if (value <= limit || !firstProblem.isEmpty())
        return;
    firstProblem = QStringLiteral("sets step %1 to %2 %3; a workout step takes at most %4 %3")
                       .arg(size() + 1)
                       .arg(value)
                       .arg(QLatin1String(unit))
                       .arg(limit);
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
        append(seconds, 0, 0, msg.targetValue, 0.0f, ScmIndoor::HeartRate, name);
        break;
    case TargetCadence:
        append(seconds, 0, msg.targetValue, 0, 0.0f, ScmIndoor::Cadence, name);
        break;
    case TargetPower:
        append(seconds, msg.targetValue, 0, 0, 0.0f, ScmIndoor::Power, name);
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
