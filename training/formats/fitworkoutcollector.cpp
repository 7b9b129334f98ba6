#include "training/formats/fitworkoutcollector.h"

#include "training/ergotestmodel.h"
#include "training/fixedtext.h"
#include "training/formats/zavfitdecoder.h"

#include <algorithm>

namespace {
constexpr uint8_t kRepeatUntilStepsComplete = 6;
// A message_index keeps the index in its low 12 bits and marks a selected
// step with its top bit, which gives no place. Writers of longer workouts
// number their steps on into bits 12 to 14.
constexpr uint16_t kMessageIndexMask = 0x0FFF;
constexpr uint16_t kNumberedOnBits = 0x7000;
constexpr uint16_t kSelectedBit = 0x8000;
constexpr uint16_t kNoMessageIndex = 0xFFFF;
constexpr uint16_t kAllIndexBits = 0xFFFF;

// The repeats that end on a condition met while riding, which no table of
// steps can lay out; nullptr for any other duration type.
const char *conditionalRepeat(uint8_t durationType)
{
    switch (durationType) {
    case 7: return "until a time";
    case 8: return "until a distance";
    case 9: return "until a number of calories";
    case 10: return "until the heart rate is below a value";
    case 11: return "until the heart rate is above a value";
    case 12: return "until the power is below a value";
    case 13: return "until the power is above a value";
    case 17: return "until the last lap's power is below a value";
    case 18: return "until the last lap's maximum power is below a value";
    case 27: return "until a training stress score";
    default: return nullptr;
    }
}

// Each standard step's message_index under mask; where the file gives none,
// its place among the standard steps, which the profile's order makes the same.
QList<uint32_t> indicesUnder(const QList<FIT_WORKOUT_STEP_MSG> &steps, uint16_t mask)
{
    QList<uint32_t> indices;
    indices.reserve(steps.size());
    for (qsizetype entry = 0; entry < steps.size(); ++entry) {
        const uint16_t index = steps.at(entry).messageIndex;
        indices.append(index == kNoMessageIndex ? uint32_t(entry) : uint32_t(index & mask));
    }
    return indices;
}

// The bits of a message_index that number the steps of this file: the low
// 12, or all but the selected bit where any index is numbered past them.
// Steps without an index go by their place, which a repeat names whole.
uint16_t numberingMask(const QList<FIT_WORKOUT_STEP_MSG> &steps)
{
    bool indexed = false;
    bool numberedOn = false;
    for (const FIT_WORKOUT_STEP_MSG &step : steps) {
        if (step.messageIndex == kNoMessageIndex)
            continue;
        indexed = true;
        numberedOn = numberedOn || (step.messageIndex & kNumberedOnBits) != 0;
    }
    if (!indexed)
        return kAllIndexBits;
    return numberedOn ? uint16_t(~kSelectedBit) : kMessageIndexMask;
}
} // namespace

FitWorkoutCollector::FitWorkoutCollector(QObject *parent)
    : QObject(parent)
{
}

void FitWorkoutCollector::listenTo(ZAVFitDecoder *decoder)
{
    using D = ZAVFitDecoder;
    using C = FitWorkoutCollector;
    connect(decoder, &D::sig_zavWorkoutStepMsg, this, &C::on_zavWorkoutStepMsg);
    connect(decoder, &D::sig_zavWorkoutInfoMsg, this, &C::on_zavWorkoutInfoMsg);
    connect(decoder, &D::sig_fitWorkoutMsg, this, &C::on_fitWorkoutMsg);
    connect(decoder, &D::sig_fitWorkoutStepMsg, this, &C::on_fitWorkoutStepMsg);
}

void FitWorkoutCollector::clear()
{
    name.clear();
    makerSteps.clear();
    standardSteps.clear();
    fileSteps.clear();
    stepLists.clear();
    laidOut = true;
}

const WorkoutStepLists &FitWorkoutCollector::steps() const
{
    if (!laidOut) {
        layOut();
        laidOut = true;
    }
    return stepLists;
}

void FitWorkoutCollector::on_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg)
{
    fileSteps.append({true, makerSteps.size(), fileSteps.size() + 1});
    makerSteps.append(msg);
    laidOut = false;
}

void FitWorkoutCollector::on_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg)
{
    name = FixedText::read(msg.name, sizeof msg.name);
}

void FitWorkoutCollector::on_fitWorkoutMsg(FIT_WORKOUT_MSG msg)
{
    name = FixedText::read(msg.wktName, sizeof msg.wktName);
}

void FitWorkoutCollector::on_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg)
{
    fileSteps.append({false, standardSteps.size(), fileSteps.size() + 1});
    standardSteps.append(msg);
    laidOut = false;
}

// Equal indices keep the file's order among them.
FitWorkoutCollector::StepIndices FitWorkoutCollector::stepIndices() const
{
    const uint16_t mask = numberingMask(standardSteps);
    return {indicesUnder(standardSteps, mask), mask};
}

// The standard steps sorted by their index into the places standard steps
// hold in the file; the maker's steps, which have no index, stay where they are.
QList<FitWorkoutCollector::FileStep> FitWorkoutCollector::inMessageIndexOrder(const StepIndices &indices) const
{
    QList<qsizetype> standardPlaces;
    QList<FileStep> standard;
    for (qsizetype i = 0; i < fileSteps.size(); ++i) {
        if (!fileSteps.at(i).maker) {
            standardPlaces.append(i);
            standard.append(fileSteps.at(i));
        }
    }
    std::stable_sort(standard.begin(), standard.end(), [&indices](const FileStep &a, const FileStep &b) {
        return indices.ofEntry.at(a.entry) < indices.ofEntry.at(b.entry);
    });
    QList<FileStep> order = fileSteps;
    for (qsizetype k = 0; k < standardPlaces.size(); ++k)
        order[standardPlaces.at(k)] = standard.at(k);
    return order;
}

void FitWorkoutCollector::layOut() const
{
    stepLists.clear();
    const StepIndices indices = stepIndices();
    const QList<FileStep> order = inMessageIndexOrder(indices);
    // Where the steps of the message last laid out of each index begin in
    // the lists, for the repeats that return to it.
    QHash<uint32_t, qsizetype> startOfIndex;
    // Past the steps a workout holds the file is refused: nothing more is laid out.
    for (qsizetype at = 0; at < order.size() && ErgoTestModel::canHold(stepLists.size()); ++at) {
        const FileStep &step = order.at(at);
        if (step.maker) {
            stepLists.appendZavStep(makerSteps.at(step.entry), {step.place, QString()});
            continue;
        }
        const qsizetype start = stepLists.size();
        const FIT_WORKOUT_STEP_MSG &msg = standardSteps.at(step.entry);
        const WorkoutStepLists::Place place{step.place, FixedText::read(msg.wktStepName, sizeof msg.wktStepName)};
        if (msg.durationType == kRepeatUntilStepsComplete)
            layOutRepeat(msg, indices, startOfIndex, place);
        else if (const char *condition = conditionalRepeat(msg.durationType))
            stepLists.noteProblem(place, QStringLiteral("repeat %1").arg(QLatin1String(condition)),
                                  QStringLiteral("the program lays out only repeats of a number of passes"));
        else
            stepLists.appendFitStep(msg, place);
        startOfIndex.insert(indices.ofEntry.at(step.entry), start);
    }
}

// A repeat returns to the nearest step before it of the message_index its
// duration value names, read as the steps' indices are; nested repeats
// inside were laid out already. A value past 16 bits is no message_index.
void FitWorkoutCollector::layOutRepeat(const FIT_WORKOUT_STEP_MSG &msg, const StepIndices &indices,
                                       const QHash<uint32_t, qsizetype> &startOfIndex,
                                       const WorkoutStepLists::Place &place) const
{
    const auto from = msg.durationValue > kAllIndexBits
                          ? startOfIndex.cend()
                          : startOfIndex.constFind(msg.durationValue & indices.mask);
    if (from != startOfIndex.cend()) {
        stepLists.repeatFrom(*from, msg.targetValue, place);
        return;
    }
    stepLists.noteProblem(place, QStringLiteral("repeat from message_index %1").arg(msg.durationValue),
                          QStringLiteral("no step before it has that index"));
}
