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

// The event types that stop the timer: stop, stop all, stop and disable,
// stop and disable all.
bool stopsTheTimer(uint8_t eventType)
{
    return eventType == 1 || eventType == 4 || eventType == 8 || eventType == 9;
}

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
    sessionsTimerMs = 0;
    sessionsEnd = 0;
    timerEvents.clear();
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
    else if (!ErgoTestModel::canHold(workoutCollector.steps().size()))
        reason = workoutCollector.steps().overflow();
    else if (!holdRecordsWhileTheTimerRuns())
        reason = QStringLiteral("holds more than %1 records once every second its timer ran has one; "
                                "a FIT file holds at most %1")
                     .arg(ZAVFitDecoder::kMaxRecords);
    else if (!fill(activity))
        reason = workoutCollector.steps().overflow();
    return reason.isEmpty() ? 0 : 1;
}

// Devices that record when a value changes leave seconds without a record
// while their timer runs, and then their sessions time more than a second
// a record. Their readers take each record to hold the ride up to the next
// one, or to a timer stop before it: each such second gets the record
// before it again, so the ride keeps its timer and its means are over time.
// A file whose timer counts its records keeps its gaps as outages. False,
// with the records as they were, where they would pass what a file holds.
bool ActivityFitFileImporter::holdRecordsWhileTheTimerRuns()
{
    if (sessionsTimerMs <= qint64(records.size()) * 1000)
        return true;
    std::stable_sort(timerEvents.begin(), timerEvents.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<FIT_REC_MSG> held;
    qsizetype nextEvent = 0;
    bool running = true;
    const auto runsAt = [&](uint32_t time) {
        for (; nextEvent < timerEvents.size() && timerEvents.at(nextEvent).first <= time; ++nextEvent)
            running = timerEvents.at(nextEvent).second;
        return running;
    };
    // No more than a file may hold.
    const auto hold = [&held](const FIT_REC_MSG &record) {
        if (held.size() >= ZAVFitDecoder::kMaxRecords)
            return false;
        held.append(record);
        return true;
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const FIT_REC_MSG &record = records.at(i);
        if (!hold(record))
            return false;
        // The last record holds the ride up to the end of the sessions.
        const uint32_t next = i + 1 < records.size() ? records.at(i + 1).timestamp : sessionsEnd;
        if (record.timestamp == 0)
            continue;
        runsAt(record.timestamp);
        for (uint32_t time = record.timestamp + 1; time < next && runsAt(time); ++time) {
            FIT_REC_MSG again = record;
            again.timestamp = time;
            if (!hold(again))
                return false;
        }
    }
    records = held;
    return true;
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
    connect(&decoder, &D::sig_fitEventMsg, this, &I::on_fitEventMsg);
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
    if (msg.totalTimerTime != kFitInvalidUInt32)
        sessionsTimerMs += msg.totalTimerTime;
    if (msg.timestamp != kFitInvalidUInt32)
        sessionsEnd = std::max(sessionsEnd, msg.timestamp);
}

void ActivityFitFileImporter::on_fitEventMsg(FIT_EVENT_MSG msg)
{
    if (msg.event != kFitEventTimer || msg.timestamp == 0)
        return;
    if (msg.eventType == kFitEventTypeStart || stopsTheTimer(msg.eventType))
        timerEvents.append({msg.timestamp, msg.eventType == kFitEventTypeStart});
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
