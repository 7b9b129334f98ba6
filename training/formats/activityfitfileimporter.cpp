#include "training/formats/activityfitfileimporter.h"

#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/zavfitdecoder.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace {
// An activity file holds a record a second.
constexpr uint8_t kTenthsPerRecord = kTenthsPerSecond;

// Messages a file does not carry stay all zero, as in a cleared activity.
template <typename Msg>
void zero(Msg &msg)
{
    std::memset(static_cast<void *>(&msg), 0, sizeof msg);
}
} // namespace

ActivityFitFileImporter::ActivityFitFileImporter(QObject *parent)
    : QObject(parent)
{
    reset();
}

void ActivityFitFileImporter::reset()
{
    reason.clear();
    workoutCollector.clear();
    zero(userProfile);
    zero(session);
    sessionCount = 0;
    zero(activityMsg);
    zero(comment);
    records.clear();
}

int ActivityFitFileImporter::importActivity(const QString &path, FitActivityModel *activity)
{
    reset();
    if (!activity)
        return 1;
    const int status = decode(path);
    if (status != ZAVFitDecoder::StatusOk)
        reason = ZAVFitDecoder::statusText(status);
    else if (records.isEmpty())
        reason = QStringLiteral("holds no ride: it has no records");
    else if (!putRecordsInTimeOrder())
        reason = QStringLiteral("holds no ride: all its records stand at one time");
    else if (!ErgoTestModel::canHold(workoutCollector.steps().size()) || !fill(activity))
        reason = QStringLiteral("holds a workout of more than %1 steps, the steps a workout holds")
                     .arg(ErgoTestModel::kMaxSteps);
    return reason.isEmpty() ? 0 : 1;
}

// A clock set back, or a file written out of order, leaves records behind
// the ones before them; a ride keeps them all, in time order (stable, so
// records of one second keep theirs). A record without a timestamp (0)
// stays behind the one before it. Several records that all stand at one
// time are no ride of a record a second: false.
bool ActivityFitFileImporter::putRecordsInTimeOrder()
{
    QList<uint32_t> times;
    times.reserve(records.size());
    uint32_t time = 0;
    for (const FIT_REC_MSG &record : std::as_const(records)) {
        if (record.timestamp != 0 || times.isEmpty())
            time = record.timestamp;
        times.append(time);
    }
    const auto [earliest, latest] = std::minmax_element(times.cbegin(), times.cend());
    if (records.size() > 1 && *earliest == *latest)
        return false;
    if (std::is_sorted(times.cbegin(), times.cend()))
        return true;
    QList<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&times](qsizetype a, qsizetype b) { return times.at(a) < times.at(b); });
    QList<FIT_REC_MSG> sorted;
    sorted.reserve(records.size());
    for (qsizetype index : std::as_const(order))
        sorted.append(records.at(index));
    records = sorted;
    return true;
}

int ActivityFitFileImporter::decode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ZAVFitDecoder::StatusBadHeader;
    ZAVFitDecoder decoder;
    using D = ZAVFitDecoder;
    using I = ActivityFitFileImporter;
    connect(&decoder, &D::sig_fitFileIdMsg, this, &I::on_fitFileIdMsg);
    workoutCollector.listenTo(&decoder);
    connect(&decoder, &D::sig_fitRecordMsg, this, &I::on_fitRecordMsg);
    connect(&decoder, &D::sig_fitSessionMsg, this, &I::on_fitSessionMsg);
    connect(&decoder, &D::sig_fitActivityMsg, this, &I::on_fitActivityMsg);
    connect(&decoder, &D::sig_fitUserProfileMsg, this, &I::on_fitUserProfileMsg);
    connect(&decoder, &D::sig_zavCommentMsg, this, &I::on_zavCommentMsg);
    return decoder.decodeDevice(&file);
}

// Where the first session starts, or its first record where that is earlier.
uint32_t ActivityFitFileImporter::rideStart() const
{
    return FitActivityModel::rideStartOf(sessionCount > 0 ? session.startTime : 0, records);
}

// A record at the ride's start instant cannot hold time before it: then
// each record holds the second that begins at it, as a device writes them.
// Records that start later hold the second that ends at each, as ours.
SampleStance ActivityFitFileImporter::stanceOfRecords() const
{
    const uint32_t first = FitActivityModel::firstTimestampOf(records);
    return first == 0 || first == rideStart() ? SampleStance::beginningEach(kTenthsPerRecord)
                                               : SampleStance::endingAtEach();
}

bool ActivityFitFileImporter::fill(FitActivityModel *activity) const
{
    activity->clear();
    FIT_SESSION_MSG first = session;
    first.startTime = rideStart();
    activity->setSessionMsg(first);
    activity->setFitRecords(records, stanceOfRecords());
    activity->setActivityMsg(activityMsg);
    activity->setUserProfileMsg(userProfile);
    activity->setCommentMsg(comment);
    const WorkoutStepLists &steps = workoutCollector.steps();
    if (!steps.isEmpty() && !steps.applyTo(activity->workout()))
        return false;
    activity->workout()->setWorkoutName(workoutCollector.workoutName());
    // The list names the workout ridden, as for a recorded ride.
    activity->setComment(workoutCollector.workoutName());
    activity->setRecordingInterval(kTenthsPerRecord);
    return true;
}

void ActivityFitFileImporter::on_fitFileIdMsg(FIT_FILE_ID_MSG)
{
    // Any maker's activity is taken; the decoder keeps the maker's own
    // messages to the maker's files.
}

void ActivityFitFileImporter::on_fitRecordMsg(FIT_REC_MSG msg)
{
    records.append(msg);
}

// A file of several rides is one ride here: it starts with the first.
void ActivityFitFileImporter::on_fitSessionMsg(FIT_SESSION_MSG msg)
{
    if (sessionCount++ == 0)
        session = msg;
}

void ActivityFitFileImporter::on_fitActivityMsg(FIT_ACTIVITY_MSG msg)
{
    activityMsg = msg;
}

void ActivityFitFileImporter::on_fitUserProfileMsg(FIT_USER_PROF_MSG msg)
{
    userProfile = msg;
}

void ActivityFitFileImporter::on_zavCommentMsg(FIT_ZAV_COMMENT_MSG msg)
{
    comment = msg;
}
