/*
 * Writes an activity to a FIT file in a fixed order: user profile and comment, one record per FIT
 * record, the workout's information and steps, then session and activity. exportActivity first
 * refuses a ride whose message count passes what the decoder accepts. write then stages the file,
 * runs writeMessages through one encoder, and commits only when the writes and the close all
 * returned StatusOk. Each writer stops at the first status other than StatusOk and hands it back,
 * so later messages are skipped.
 */
#include "training/formats/activityfitfileexporter.h"

#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/fixedtext.h"
#include "training/formats/stagedfile.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavfitencoder.h"

namespace {
constexpr uint8_t kFileKindActivity = 3;
// Every definition uses local type 0, so each one replaces the one before it; that is why each
// message's data follows its own definition directly.
constexpr uint8_t kLocalType = 0;
constexpr int kTextBytes = 99;
// The data messages besides records and steps: file_id, user profile,
// comment, workout information, session and activity.
constexpr qint64 kFixedMessages = 6;
// Timestamp, altitude, cadence, power, heart rate, speed, distance, temperature.
constexpr uint8_t kRecordFieldNumbers[] = {253, 2, 4, 7, 3, 6, 5, 13};
} // namespace

ActivityFitFileExporter::ActivityFitFileExporter(QObject *parent)
    : QObject(parent)
{
}

qint64 ActivityFitFileExporter::messageCount(const FitActivityModel *activity)
{
    // Example: 3600 records and a workout of 5 rows give 6 + 3600 + 5 = 3611 messages.
    return kFixedMessages + activity->fitRecords().size() + activity->workout()->rowCount();
}

int ActivityFitFileExporter::exportActivity(const QString &path, const FitActivityModel *activity)
{
    rideFailure.clear();
    fileFailure.clear();
    // A null activity fails with both problems left empty.
    if (!activity)
        return 1;
    // A file our own reader would refuse is no export.
    const qint64 messages = messageCount(activity);
    // This is checked before anything is staged, so a ride too long for the reader writes nothing
    // and leaves any file at path as it was.
    if (messages > ZAVFitDecoder::kMaxRecords) {
        rideFailure = QStringLiteral("needs %1 messages, more than the %2 a FIT file holds")
                          .arg(messages)
                          .arg(ZAVFitDecoder::kMaxRecords);
        return 1;
    }
    fileFailure = write(path, activity);
    return fileFailure.isEmpty() ? 0 : 1;
}

// Written beside the target and put in its place only when whole; gives
// why it was not, or an empty text.
QString ActivityFitFileExporter::write(const QString &path, const FitActivityModel *activity)
{
    StagedFile staged(path);
    if (!staged.isReady())
        return staged.problem();
    ZAVFitEncoder encoder;
    const int opened =
        encoder.openFile(staged.stagingPath(), kFileKindActivity, kProduct, kSerialNumber);
    // Any status other than a failed open still reaches finishFile below, so an opened file is
    // closed.
    if (opened == ZAVFitEncoder::StatusOpenFailed)
        return QStringLiteral("cannot be made: %1").arg(encoder.errorString());
    // The system's words for a failed write are taken before the file closes.
    const bool written = opened == ZAVFitEncoder::StatusOk
                         && writeMessages(encoder, activity) == ZAVFitEncoder::StatusOk;
    QString failure = written ? QString() : encoder.errorString();
    // A write error keeps priority; an error on closing is reported only when the writes
    // succeeded.
    if (encoder.finishFile() != ZAVFitEncoder::StatusOk && failure.isEmpty())
        failure = encoder.errorString();
    if (!failure.isEmpty())
        return QStringLiteral("could not be written: %1").arg(failure);
    // Only a complete, closed file is committed over path.
    return staged.commit() ? QString() : staged.problem();
}

int ActivityFitFileExporter::writeMessages(ZAVFitEncoder &encoder, const FitActivityModel *activity)
{
    // The order of these groups is the order of the messages in the file; each group runs only if
    // every one before it succeeded.
    int status = writeSummaryHead(encoder, activity);
    if (status == ZAVFitEncoder::StatusOk)
        status = writeRecords(encoder, activity);
    if (status == ZAVFitEncoder::StatusOk)
        status = writeWorkout(encoder, activity);
    if (status == ZAVFitEncoder::StatusOk)
        status = writeSummaryTail(encoder, activity);
    return status;
}

FIT_FIELD_LIST ActivityFitFileExporter::recordFields()
{
    FIT_FIELD_LIST list;
    fitFieldListClear(&list);
    // The definition and every record use this one list, so the fields lie in kRecordFieldNumbers
    // order throughout.
    for (uint8_t number : kRecordFieldNumbers)
        fitFieldListAppend(&list, number);
    return list;
}

QByteArray ActivityFitFileExporter::textOrNothing(const QString &text)
{
    // A text over kMaxTextCharacters code points gives no bytes, so store leaves the field all
    // zero. A shorter one must still fit kTextBytes bytes, so 99 three-byte characters keep only
    // 33.
    if (FixedText::characterCount(text) > kMaxTextCharacters)
        return QByteArray();
    return FixedText::cut(text, kMaxTextCharacters, kTextBytes);
}

int ActivityFitFileExporter::writeSummaryHead(ZAVFitEncoder &encoder, const FitActivityModel *activity)
{
    int status = encoder.writeUserProfileDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeUserProfileData(&activity->userProfileMsg(), kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavCommentDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavCommentData(&activity->commentMsg(), kLocalType);
    return status;
}

int ActivityFitFileExporter::writeRecords(ZAVFitEncoder &encoder, const FitActivityModel *activity)
{
    // If the definition fails, the loop writes no record and returns that status.
    const FIT_FIELD_LIST fields = recordFields();
    int status = encoder.writeRecordDefinition(&fields, kLocalType);
    for (const FIT_REC_MSG &record : activity->fitRecords()) {
        if (status != ZAVFitEncoder::StatusOk)
            break;
        status = encoder.writeRecordData(&record, &fields, kLocalType);
    }
    return status;
}

int ActivityFitFileExporter::writeWorkout(ZAVFitEncoder &encoder, const FitActivityModel *activity)
{
    const ErgoTestModel *workout = activity->workout();
    FIT_ZAV_WORKOUT_INFO_MSG info;
    // The information message carries no time; its timestamp is written as 0.
    info.timestamp = 0;
    info.kind = WorkoutFitFileExporter::kWorkoutInfoKind;
    FixedText::store(info.name, sizeof info.name, textOrNothing(workout->workoutName()));
    int status = encoder.writeZavWorkoutInfoDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavWorkoutInfoData(&info, kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeZavWorkoutStepDefinition(kLocalType);
    // Steps are written in row order; a failed step skips the remaining rows and the summary tail.
    for (int i = 0; status == ZAVFitEncoder::StatusOk && i < workout->rowCount(); ++i) {
        const FIT_ZAV_WORKOUT_STEP_MSG step = WorkoutFitFileExporter::stepMessage(
            workout, i, textOrNothing(workout->stepComment(uint16_t(i))));
        status = encoder.writeZavWorkoutStepData(&step, kLocalType);
    }
    return status;
}

int ActivityFitFileExporter::writeSummaryTail(ZAVFitEncoder &encoder, const FitActivityModel *activity)
{
    int status = encoder.writeSessionDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeSessionData(&activity->sessionMsg(), kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeActivityDefinition(kLocalType);
    if (status == ZAVFitEncoder::StatusOk)
        status = encoder.writeActivityData(&activity->activityMsg(), kLocalType);
    return status;
}
