#include "training/formats/workoutsteplists.h"

#include "link/scmindoor.h"
#include "training/ergotestmodel.h"
#include "training/fixedtext.h"

#include <QStringList>
#include <limits>
#include <type_traits>

// How a standard step's custom range gives its target: values above the
// offset are the unit plus the offset, those up to it a percentage of the
// rider's value named (an offset of 0: every value is in the unit).
struct WorkoutStepLists::FitCustomRange {
    uint32_t offset;
    const char *unit;
    const char *percentOf;
};

namespace {
// The published profile keeps time durations in milliseconds.
constexpr uint32_t kFitDurationScale = 1000;
// The heart rate has no editor; a step holds it in 8 bits.
constexpr uint32_t kMaxStepHeartRate = 255;

// FIT marks a field without a value with its type's invalid value (all bits
// set), which the maker's step also holds for a field its message leaves
// out: such a field sets no target.
template <typename T>
uint32_t targetOrZero(T field)
{
    static_assert(std::is_unsigned_v<T>);
    return field == std::numeric_limits<T>::max() ? 0 : uint32_t(field);
}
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
    noteBeyondLimit(seconds, ErgoTestModel::kMaxStepSeconds, "s");
    noteBeyondLimit(power, ErgoTestModel::kMaxStepPower, "W");
    noteBeyondLimit(cadence, ErgoTestModel::kMaxStepCadence, "rpm");
    noteBeyondLimit(heartRate, kMaxStepHeartRate, "bpm");
    durations.append(ErgoTestModel::stepDurationTime(seconds));
    powers.append(uint16_t(power));
    cadences.append(uint8_t(cadence));
    heartRates.append(uint8_t(heartRate));
    values.append(value);
    controlByCodes.append(controlBy);
    comments.append(comment);
}

void WorkoutStepLists::noteBeyondLimit(uint32_t value, uint32_t limit, const char *unit)
{
    if (value > limit)
        noteProblem(QStringLiteral("%1 %2").arg(value).arg(QLatin1String(unit)),
                    QStringLiteral("a workout step takes at most %1 %2").arg(limit).arg(QLatin1String(unit)));
}

// Called before the step is appended: it is step size() + 1 to the user.
void WorkoutStepLists::noteProblem(const QString &setting, const QString &why)
{
    if (firstProblem.isEmpty())
        firstProblem = QStringLiteral("sets step %1 to %2; %3").arg(QString::number(size() + 1), setting, why);
}

// The maker's own files write every field; a duration of 0xFFFF is a step
// held to its longest, as written.
void WorkoutStepLists::appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg)
{
    append(msg.duration, targetOrZero(msg.power), targetOrZero(msg.cadence), msg.heartRate,
           float(msg.value) / 10.0f, msg.controlBy, FixedText::read(msg.comment, sizeof msg.comment));
}

bool WorkoutStepLists::appendFitStep(const FIT_WORKOUT_STEP_MSG &msg)
{
    if (msg.durationType != kFitDurationTime)
        return false;
    const uint32_t seconds = uint32_t((uint64_t(msg.durationValue) + kFitDurationScale / 2) / kFitDurationScale);
    const QString name = FixedText::read(msg.wktStepName, sizeof msg.wktStepName);
    static constexpr FitCustomRange kFitPowerRange{1000, "W", "threshold power"};
    static constexpr FitCustomRange kFitHeartRateRange{100, "bpm", "maximum heart rate"};
    static constexpr FitCustomRange kFitCadenceRange{0, "rpm", ""};
    switch (msg.targetType) {
    case TargetHeartRate:
        append(seconds, 0, 0, fitTarget(msg, kFitHeartRateRange), 0.0f, ScmIndoor::HeartRate, name);
        break;
    case TargetCadence:
        append(seconds, 0, fitTarget(msg, kFitCadenceRange), 0, 0.0f, ScmIndoor::Cadence, name);
        break;
    case TargetPower:
        append(seconds, fitTarget(msg, kFitPowerRange), 0, 0, 0.0f, ScmIndoor::Power, name);
        break;
    default:
        append(seconds, 0, 0, 0, 0.0f, ScmIndoor::Idle, name);
        break;
    }
    return true;
}

// A range the step does not set (0 to 0) sets no target.
uint32_t WorkoutStepLists::fitTarget(const FIT_WORKOUT_STEP_MSG &msg, const FitCustomRange &range)
{
    const uint32_t value = targetOrZero(msg.targetValue);
    if (value != 0)
        return value;
    const uint32_t low = targetOrZero(msg.customTargetValueLow);
    const uint32_t high = targetOrZero(msg.customTargetValueHigh);
    if (low == 0 && high == 0)
        return 0;
    QStringList percentages;
    for (const uint32_t end : {low, high}) {
        const QString percentage = QStringLiteral("%1 %").arg(end);
        if (range.offset > 0 && end <= range.offset && !percentages.contains(percentage))
            percentages << percentage;
    }
    if (!percentages.isEmpty()) {
        noteProblem(QStringLiteral("%1 of the %2").arg(percentages.join(QStringLiteral(" to ")),
                                                       QLatin1String(range.percentOf)),
                    QStringLiteral("a workout step takes its target in %1, and the program knows no %2")
                        .arg(QLatin1String(range.unit), QLatin1String(range.percentOf)));
        return 0;
    }
    // The middle, a half rounded up.
    return uint32_t((uint64_t(low) + high + 1) / 2 - range.offset);
}

bool WorkoutStepLists::applyTo(ErgoTestModel *model) const
{
    return model->setSteps(durations, powers, cadences, heartRates, values, controlByCodes, comments);
}
