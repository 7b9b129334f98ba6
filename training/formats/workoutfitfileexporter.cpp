/*
 * Writes a workout model as a FIT workout file of the maker's messages: one workout info message
 * with the name, then one step message per model row, all under local type 0. The encoder writes
 * into a StagedFile beside the target. The target is replaced by commit only after every message
 * and the file's finish succeeded; otherwise the staged file is removed when staged goes out of
 * scope.
 */
#include "training/formats/workoutfitfileexporter.h"

#include "training/ergotestmodel.h"
#include "training/fixedtext.h"
#include "training/formats/stagedfile.h"
#include "training/formats/zavfitencoder.h"

#include <cmath>

namespace {
constexpr uint8_t kFileKindWorkout = 5;
constexpr uint8_t kLocalType = 0;
} // namespace

WorkoutFitFileExporter::WorkoutFitFileExporter(QObject *parent)
    : QObject(parent)
{
}

// Text longer than kMaxTextCharacters characters or kMaxTextBytes bytes is cut by FixedText::cut
// before it reaches a fixed-size field.
QString WorkoutFitFileExporter::keptText(const QString &text)
{
    return QString::fromUtf8(FixedText::cut(text, kMaxTextCharacters, kMaxTextBytes));
}

bool WorkoutFitFileExporter::exportWorkout(const QString &path, const ErgoTestModel *model)
{
    if (!model || model->rowCount() == 0)
        return true;
    StagedFile staged(path);
    if (!staged.isReady())
        return true;
    ZAVFitEncoder encoder;
    int status = encoder.openFile(staged.stagingPath(), kFileKindWorkout, kProduct, kSerialNumber);
    if (status == ZAVFitEncoder::StatusOk)
        status = writeMessages(encoder, model);
    // The file is finished even after a failed write, and either status failing leaves the target
    // as it was.
    const int finishStatus = encoder.finishFile();
    if (status != ZAVFitEncoder::StatusOk || finishStatus != ZAVFitEncoder::StatusOk)
        return true;
    return !staged.commit();
}

int WorkoutFitFileExporter::writeMessages(ZAVFitEncoder &encoder, const ErgoTestModel *model)
{
    FIT_ZAV_WORKOUT_INFO_MSG info;
    info.timestamp = 0;
    info.kind = kWorkoutInfoKind;
    FixedText::store(info.name, sizeof info.name,
                     FixedText::cut(model->workoutName(), kMaxTextCharacters, kMaxTextBytes));
    int status = encoder.writeZavWorkoutInfoDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavWorkoutInfoData(&info, kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavWorkoutStepDefinition(kLocalType);
    // Definitions precede their data; the loop stops at the first status that is not StatusOk and
    // returns it.
    for (int i = 0; status == ZAVFitEncoder::StatusOk && i < model->rowCount(); ++i) {
        const QString comment = model->stepComment(uint16_t(i));
        const FIT_ZAV_WORKOUT_STEP_MSG step =
            stepMessage(model, i, FixedText::cut(comment, kMaxTextCharacters, kMaxTextBytes));
        status = encoder.writeZavWorkoutStepData(&step, kLocalType);
    }
    return status;
}

FIT_ZAV_WORKOUT_STEP_MSG WorkoutFitFileExporter::stepMessage(const ErgoTestModel *model, int index,
                                                             const QByteArray &comment)
{
    const uint16_t step = uint16_t(index);
    FIT_ZAV_WORKOUT_STEP_MSG msg;
    msg.timestamp = 0;
    msg.power = model->stepPower(step);
    msg.cadence = model->stepCadence(step);
    msg.heartRate = model->stepHeartrate(step);
    msg.value = valueInTenths(model->stepExtraValue(step));
    msg.controlBy = model->stepControlBy(step);
    msg.duration = model->stepDuration(step);
    FixedText::store(msg.comment, sizeof msg.comment, comment);
    return msg;
}

uint16_t WorkoutFitFileExporter::valueInTenths(float value)
{
    // Rounded, so that 0.7 is stored as 7 and not as 6.
    if (!std::isfinite(value))
        return 0;
    // The tenths wrap at 65536 before conversion: 2.5 is stored as 25, 6553.7 as 1.
    return uint16_t(std::llround(std::fmod(double(value) * 10.0, 65536.0)));
}
