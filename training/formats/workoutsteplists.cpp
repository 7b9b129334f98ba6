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
    // Target values up to this are zones of the rider ("power zone"), not the unit.
    uint32_t zones;
    const char *zone;
};

namespace {
// The published profile keeps time durations in milliseconds.
constexpr uint32_t kFitDurationScale = 1000;
// The heart rate has no editor; a step holds it in 8 bits.
constexpr uint32_t kMaxStepHeartRate = 255;

bool isControlByCode(uint8_t code)
{
    using S = ScmIndoor;
    return code == S::Idle || code == S::Power || code == S::Cadence || code == S::HeartRate || code == S::Offset;
}

// FIT marks a field without a value with its type's invalid value (all bits
// set), which the maker's step also holds for a field its message leaves
// out: such a field sets no target.
template <typename T>
uint32_t targetOrZero(T field)
{
    static_assert(std::is_unsigned_v<T>);
    return field == std::numeric_limits<T>::max() ? 0 : uint32_t(field);
}

// A step as problems name it: "step 2" or "step 2 "Sprint"".
QString stepWords(const WorkoutStepLists::Place &place)
{
    QString step = QStringLiteral("step %1").arg(place.number);
    if (!place.name.isEmpty())
        step += QStringLiteral(" \"%1\"").arg(place.name);
    return step;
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
    overflowWords.clear();
}

void WorkoutStepLists::append(uint64_t seconds, uint64_t power, uint64_t cadence, uint64_t heartRate,
                              float value, uint8_t controlBy, const QString &comment)
{
    append(nextPlace(), seconds, power, cadence, heartRate, value, controlBy, comment);
}

void WorkoutStepLists::append(const Place &place, uint64_t seconds, uint64_t power, uint64_t cadence,
                              uint64_t heartRate, float value, uint8_t controlBy, const QString &comment)
{
    // A file of more steps than a workout holds is refused: the step that
    // passes the bound is kept, to tell so, and nothing after it.
    if (!ErgoTestModel::canHold(size()))
        return;
    if (size() == ErgoTestModel::kMaxSteps)
        overflowWords = QStringLiteral("adds %1, which makes %2 steps; a workout holds at most %3 steps")
                            .arg(stepWords(place))
                            .arg(size() + 1)
                            .arg(ErgoTestModel::kMaxSteps);
    noteBeyondLimit(place, seconds, ErgoTestModel::kMaxStepSeconds, "s");
    noteBeyondLimit(place, power, ErgoTestModel::kMaxStepPower, "W");
    noteBeyondLimit(place, cadence, ErgoTestModel::kMaxStepCadence, "rpm");
    noteBeyondLimit(place, heartRate, kMaxStepHeartRate, "bpm");
    durations.append(ErgoTestModel::stepDurationTime(uint32_t(qMin<uint64_t>(seconds, UINT32_MAX))));
    powers.append(uint16_t(power));
    cadences.append(uint8_t(cadence));
    heartRates.append(uint8_t(heartRate));
    values.append(value);
    controlByCodes.append(controlBy);
    comments.append(comment);
}

void WorkoutStepLists::noteBeyondLimit(const Place &place, uint64_t value, uint32_t limit, const char *unit)
{
    if (value > limit)
        noteProblem(place, QStringLiteral("%1 %2").arg(value).arg(QLatin1String(unit)),
                    QStringLiteral("a workout step takes at most %1 %2").arg(limit).arg(QLatin1String(unit)));
}

void WorkoutStepLists::noteProblem(const Place &place, const QString &setting, const QString &why)
{
    if (!firstProblem.isEmpty())
        return;
    firstProblem = QStringLiteral("sets %1 to %2; %3").arg(stepWords(place), setting, why);
}

// The maker's own files write every field; a duration of 0xFFFF is a step
// held to its longest, as written. A control-by the program cannot send
// is named, so the page refuses the file.
void WorkoutStepLists::appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg, const Place &place)
{
    const uint8_t controlBy = uint8_t(targetOrZero(msg.controlBy));
    if (!isControlByCode(controlBy))
        noteProblem(place, QStringLiteral("control by %1").arg(controlBy),
                    QStringLiteral("the program controls a step by 0 (idle), 1 (power), 2 (cadence), "
                                   "3 (heart rate) or 6 (offset)"));
    append(place, msg.duration, targetOrZero(msg.power), targetOrZero(msg.cadence), targetOrZero(msg.heartRate),
           float(targetOrZero(msg.value)) / 10.0f, controlBy, FixedText::read(msg.comment, sizeof msg.comment));
}

bool WorkoutStepLists::appendFitStep(const FIT_WORKOUT_STEP_MSG &msg, const Place &place)
{
    if (msg.durationType != kFitDurationTime)
        return false;
    const uint32_t seconds = uint32_t((uint64_t(msg.durationValue) + kFitDurationScale / 2) / kFitDurationScale);
    const QString name = FixedText::read(msg.wktStepName, sizeof msg.wktStepName);
    static constexpr FitCustomRange kFitPowerRange{1000, "W", "threshold power", 7, "power zone"};
    static constexpr FitCustomRange kFitHeartRateRange{100, "bpm", "maximum heart rate", 5, "heart-rate zone"};
    static constexpr FitCustomRange kFitCadenceRange{0, "rpm", "", 0, ""};
    switch (msg.targetType) {
    case TargetHeartRate:
        append(place, seconds, 0, 0, fitTarget(msg, kFitHeartRateRange, place), 0.0f, ScmIndoor::HeartRate, name);
        break;
    case TargetCadence:
        append(place, seconds, 0, fitTarget(msg, kFitCadenceRange, place), 0, 0.0f, ScmIndoor::Cadence, name);
        break;
    case TargetPower:
        append(place, seconds, fitTarget(msg, kFitPowerRange, place), 0, 0, 0.0f, ScmIndoor::Power, name);
        break;
    default:
        append(place, seconds, 0, 0, 0, 0.0f, ScmIndoor::Idle, name);
        break;
    }
    return true;
}

// A range the step does not set (0 to 0) sets no target.
uint32_t WorkoutStepLists::fitTarget(const FIT_WORKOUT_STEP_MSG &msg, const FitCustomRange &range,
                                     const Place &place)
{
    const uint32_t value = targetOrZero(msg.targetValue);
    if (value != 0 && value <= range.zones) {
        noteProblem(place, QStringLiteral("%1 %2").arg(QLatin1String(range.zone)).arg(value),
                    QStringLiteral("a workout step takes its target in %1, and the program knows no %2s")
                        .arg(QLatin1String(range.unit), QLatin1String(range.zone)));
        return 0;
    }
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
        noteProblem(place, QStringLiteral("%1 of the %2").arg(percentages.join(QStringLiteral(" to ")),
                                                       QLatin1String(range.percentOf)),
                    QStringLiteral("a workout step takes its target in %1, and the program knows no %2")
                        .arg(QLatin1String(range.unit), QLatin1String(range.percentOf)));
        return 0;
    }
    // The middle, a half rounded up.
    return uint32_t((uint64_t(low) + high + 1) / 2 - range.offset);
}

void WorkoutStepLists::repeatFrom(qsizetype from, uint32_t passes, const Place &place)
{
    // FIT's invalid value gives no count: the one pass already laid out.
    passes = targetOrZero(passes);
    const qsizetype block = size() - from;
    if (from < 0 || block <= 0 || passes <= 1)
        return;
    uint64_t more = passes - 1;
    const uint64_t total = uint64_t(size()) + uint64_t(block) * more;
    if (total > uint64_t(ErgoTestModel::kMaxSteps)) {
        noteProblem(place, QStringLiteral("%1 passes, which make %2 steps").arg(passes).arg(total),
                    QStringLiteral("a workout holds at most %1 steps").arg(ErgoTestModel::kMaxSteps));
        // The room left, taken only where the steps still fit.
        const uint64_t room = ErgoTestModel::canHold(size()) ? uint64_t(ErgoTestModel::kMaxSteps - size()) : 0;
        more = room / uint64_t(block);
    }
    if (more == 0)
        return;
    const auto passOf = [from, block](const auto &list) { return list.mid(from, block); };
    const QList<QTime> blockDurations = passOf(durations);
    const QList<uint16_t> blockPowers = passOf(powers);
    const QList<uint8_t> blockCadences = passOf(cadences);
    const QList<uint8_t> blockHeartRates = passOf(heartRates);
    const QList<float> blockValues = passOf(values);
    const QList<uint8_t> blockControlBy = passOf(controlByCodes);
    const QList<QString> blockComments = passOf(comments);
    for (uint64_t pass = 0; pass < more; ++pass) {
        durations.append(blockDurations);
        powers.append(blockPowers);
        cadences.append(blockCadences);
        heartRates.append(blockHeartRates);
        values.append(blockValues);
        controlByCodes.append(blockControlBy);
        comments.append(blockComments);
    }
}

bool WorkoutStepLists::applyTo(ErgoTestModel *model) const
{
    return model->setSteps(durations, powers, cadences, heartRates, values, controlByCodes, comments);
}
