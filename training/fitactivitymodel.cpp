/*
 * Keeps one ride in two forms, a list of ActivitySamples at any rate and a list of FIT records one
 * per second, and rebuilds either list from the other. A live test calls startRecording, which
 * resets the state and stamps the profile, comment and session start from one clock reading;
 * insertRecord then appends samples, and stopRecording condenses them into records through
 * forEachInterval before summarise fills the session and activity messages from those records.
 * Importers set the session first and then the samples or the records, since record timestamps and
 * sample times both count from the session's start. Every placement of a sample in time goes
 * through the stance, and the binary searches expect the samples in time order. The channel
 * structs let one mean and one max template run over samples and records alike.
 */
#include "training/fitactivitymodel.h"

#include "training/clamp.h"
#include "training/ergotestmodel.h"
#include "training/fixedtext.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {
// The kind written into the comment message by fillCommentMessage, whose text then holds the
// workout's name.
constexpr uint8_t kCommentKindWorkoutName = 1;
// Beyond this a time cannot be a second count of a ride (and would not
// convert to an integer safely).
constexpr double kMaxSampleSeconds = 1e12;

// A T with every byte set to 0, so each message starts from zeros before the fill functions set
// the fields they know; memset requires T to be a plain struct.
template <typename T>
T zeroed()
{
    T record;
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    return record;
}

// Each channel's value in a sample and in a FIT record, and whether the item
// has a reading of it (in). FIT files mark a value they lack with the
// field's invalid value (valid is false), and a sample made from such a
// record notes it.
struct PowerChannel {
    static qint64 of(const ActivitySample &s) { return s.power; }
    static bool in(const ActivitySample &s) { return s.hasReading(ActivitySample::Power); }
    static qint64 of(const FIT_REC_MSG &r) { return r.power; }
    static bool valid(const FIT_REC_MSG &r) { return r.power != kFitInvalidUInt16; }
    static bool in(const FIT_REC_MSG &r) { return valid(r); }
};
struct CadenceChannel {
    static qint64 of(const ActivitySample &s) { return s.cadence; }
    static bool in(const ActivitySample &s) { return s.hasReading(ActivitySample::Cadence); }
    static qint64 of(const FIT_REC_MSG &r) { return r.cadence; }
    static bool valid(const FIT_REC_MSG &r) { return r.cadence != kFitInvalidUInt8; }
    static bool in(const FIT_REC_MSG &r) { return valid(r); }
};
struct HeartRateChannel {
    static qint64 of(const ActivitySample &s) { return s.heartRate; }
    static bool in(const ActivitySample &s) { return s.hasReading(ActivitySample::HeartRate); }
    static qint64 of(const FIT_REC_MSG &r) { return r.heartRate; }
    static bool valid(const FIT_REC_MSG &r) { return r.heartRate != kFitInvalidUInt8; }
    // 0 bpm is no reading either (see ActivitySample::hasReading).
    static bool in(const FIT_REC_MSG &r) { return valid(r) && r.heartRate != 0; }
};
struct SpeedChannel {
    static qint64 of(const ActivitySample &s) { return s.speed; }
    static bool in(const ActivitySample &s) { return s.hasReading(ActivitySample::Speed); }
    static qint64 of(const FIT_REC_MSG &r) { return r.speed; }
    static bool valid(const FIT_REC_MSG &r) { return r.speed != kFitInvalidUInt16; }
    static bool in(const FIT_REC_MSG &r) { return valid(r); }
};
// Read only from FIT records, and every record counts as a reading, so a temperature mean takes
// every record, unlike the other channels.
struct TemperatureChannel {
    static qint64 of(const FIT_REC_MSG &r) { return r.temperature; }
    static bool in(const FIT_REC_MSG &) { return true; }
};

// Sums in 64 bits whatever the field width, so long rides never wrap; 0
// when no item has a reading.
template <typename Channel, typename List>
qint64 meanOf(const List &list)
{
    qint64 sum = 0, count = 0;
    for (const auto &item : list) {
        if (Channel::in(item)) {
            sum += Channel::of(item);
            ++count;
        }
    }
    // Integer division truncates: readings 200 and 101 give 150, and an item without a reading
    // counts in neither sum nor count.
    return count ? sum / count : 0;
}

// The largest reading among items that have one, 0 when none does; the first flag makes the first
// reading the result even where it is below the 0 that largest starts from.
template <typename Channel, typename List>
qint64 maxOf(const List &list)
{
    qint64 largest = 0;
    bool first = true;
    for (const auto &item : list) {
        if (!Channel::in(item))
            continue;
        if (first || Channel::of(item) > largest)
            largest = Channel::of(item);
        first = false;
    }
    return largest;
}

// A record's value as a sample takes it: 0, noted as no reading, for an
// invalid one.
template <typename Channel>
qint64 readingOf(const FIT_REC_MSG &record, ActivitySample::Channel channel, uint8_t *missing)
{
    // missing is a bit set: each invalid channel ORs its own flag in, so one record can note
    // several channels.
    if (Channel::valid(record))
        return Channel::of(record);
    *missing |= channel;
    return 0;
}

// Now in FIT seconds; stopRecording passes it to summarise as the moment the ride stopped.
uint32_t currentFitTime()
{
    return FitActivityModel::dateTimeToFitTime(QDateTime::currentDateTimeUtc());
}

bool isUsableTime(double time)
{
    // Refuses NaN, infinities and magnitudes of kMaxSampleSeconds or more; a negative time inside
    // that bound is usable.
    return std::isfinite(time) && std::fabs(time) < kMaxSampleSeconds;
}

// The first point of the grid at or after the time; 0 for the start itself
// and anything before it.
qint64 pointAtOrAfter(qint64 tenths, qint64 stepTenths)
{
    // Rounds up to a multiple of stepTenths, which must be positive: 23 with step 10 gives 30, 30
    // stays 30, and -5 gives 0.
    return tenths > 0 ? (tenths + stepTenths - 1) / stepTenths * stepTenths : 0;
}
} // namespace

FitActivityModel::FitActivityModel(QObject *parent)
    : QObject(parent), workoutCopy(new ErgoTestModel())
{
    // Registered under its name so ActivitySample can travel in QVariants and queued signals;
    // resetMessages gives a new model defined message fields.
    qRegisterMetaType<ActivitySample>("ActivitySample");
    registerFitMessageTypes();
    resetMessages();
}

FitActivityModel::~FitActivityModel()
{
    // The model owns the workout copy it made in the constructor.
    delete workoutCopy;
}

uint32_t FitActivityModel::localFitTime(uint32_t fitSeconds)
{
    // Adds the UTC offset in force at that moment, so daylight saving is taken per date: an offset
    // of 3600 gives fitSeconds + 3600, held to the uint32 range.
    return clampTo<uint32_t>(qint64(fitSeconds) + fitTimeToDateTime(fitSeconds).toLocalTime().offsetFromUtc());
}

uint32_t FitActivityModel::dateTimeToFitTime(const QDateTime &dateTime)
{
    const qint64 seconds = dateTime.toSecsSinceEpoch();
    // The FIT epoch and anything before it become 0, which summarise reads as a ride with no start
    // time; far future times are held to the uint32 range.
    if (seconds <= kFitEpochOffset)
        return 0;
    return clampTo<uint32_t>(seconds - kFitEpochOffset);
}

QDateTime FitActivityModel::fitTimeToDateTime(uint32_t fitSeconds)
{
    // A uint32 plus the offset always fits qint64, so no range check is needed.
    return QDateTime::fromSecsSinceEpoch(qint64(fitSeconds) + kFitEpochOffset);
}

void FitActivityModel::resetMessages()
{
    userProfile = zeroed<FIT_USER_PROF_MSG>();
    commentMessage = zeroed<FIT_ZAV_COMMENT_MSG>();
    session = zeroed<FIT_SESSION_MSG>();
    activity = zeroed<FIT_ACTIVITY_MSG>();
}

void FitActivityModel::clear()
{
    // start is left as it was; workoutCopy is cleared in place, so a pointer taken from workout()
    // stays valid.
    recording = false;
    athlete.clear();
    workoutComment.clear();
    identifier.clear();
    interval = 1;
    stance = SampleStance::endingAtEach();
    records.clear();
    activitySamples.clear();
    workoutCopy->clear();
    resetMessages();
}

void FitActivityModel::startRecording(const QString &athleteName, uint8_t age, uint8_t gender,
                                      const QString &workoutName, const ErgoTestModel *workout)
{
    // A null workout leaves the activity with an empty one.
    if (workout)
        workoutCopy->copyFrom(workout);
    else
        workoutCopy->clear();
    resetMessages();
    records.clear();
    activitySamples.clear();
    interval = 1;
    identifier.clear();
    stance = SampleStance::endingAtEach();

    // One reading of the clock: the records count from the start's whole second.
    start = QDateTime::currentDateTime();
    // start keeps milliseconds and local time, while the FIT start is the whole UTC second;
    // profile, comment and session all share this one value.
    const uint32_t now = dateTimeToFitTime(start);
    session.startTime = now;
    athlete = athleteName;
    fillUserProfile(athleteName, age, gender, now);
    workoutComment = workoutName;
    fillCommentMessage(workoutName, now);
    recording = true;
}

void FitActivityModel::fillUserProfile(const QString &athleteName, uint8_t age, uint8_t gender,
                                       uint32_t now)
{
    // The length is in UTF-8 bytes, not characters, and must leave room for the terminator: a
    // 16-byte field takes 15 bytes.
    const QByteArray name = athleteName.toUtf8();
    userProfile.timestamp = now;
    // A name that does not fit the field with its terminator is marked, not cut.
    FixedText::store(userProfile.friendlyName, sizeof userProfile.friendlyName,
                     name.size() < int(sizeof userProfile.friendlyName) ? name : QByteArray("inv"));
    userProfile.gender = gender;
    userProfile.age = age;
    // Unknown profile fields get the FIT invalid value; left at the zero from resetMessages they
    // would read as real settings of 0.
    userProfile.height = kFitInvalidUInt8;
    userProfile.language = kFitInvalidUInt8;
    userProfile.restingHeartRate = kFitInvalidUInt8;
    userProfile.defaultMaxBikingHeartRate = kFitInvalidUInt8;
    userProfile.defaultMaxHeartRate = kFitInvalidUInt8;
    userProfile.powerSetting = kFitInvalidUInt8;
    userProfile.elevationSetting = kFitInvalidUInt8;
    userProfile.weightSetting = kFitInvalidUInt8;
    userProfile.speedSetting = kFitInvalidUInt8;
    userProfile.distanceSetting = kFitInvalidUInt8;
    userProfile.temperatureSetting = kFitInvalidUInt8;
    userProfile.heightSetting = kFitInvalidUInt8;
    userProfile.weight = kFitInvalidUInt16;
    userProfile.localId = kFitInvalidUInt16;
}

void FitActivityModel::fillCommentMessage(const QString &workoutName, uint32_t now)
{
    // Same length rule as the profile name: a name whose UTF-8 bytes fill the field is stored as
    // the marker.
    const QByteArray name = workoutName.toUtf8();
    commentMessage.timestamp = now;
    commentMessage.kind = kCommentKindWorkoutName;
    FixedText::store(commentMessage.text, sizeof commentMessage.text,
                     name.size() < int(sizeof commentMessage.text) ? name : QByteArray("inv"));
}

void FitActivityModel::insertRecord(double time, uint16_t power, uint8_t cadence, uint8_t heartRate,
                                    float speed, float temperatureValue, uint16_t altitudeValue,
                                    uint16_t torqueValue, uint8_t cadenceEvents)
{
    // Readings that arrive before startRecording or after stopRecording are dropped.
    if (!recording)
        return;
    qDebug() << "insert Record cadevnt: " << int(cadenceEvents) << "torqueValues: " << 0
             << "torquq: " << torqueValue << "\n";
    ActivitySample sample;
    sample.time = toTheTenth(time);
    sample.power = power;
    sample.cadence = cadence;
    sample.heartRate = heartRate;
    // km/h to mm/s: multiply by 1,000,000 / 3600, that is 10000 / 36, so 36 km/h becomes 10000.
    sample.speed = roundedTo<int32_t>(double(speed * 10000.0f / 36.0f));
    // Held to the int16 range: 40000 m is stored as 32767.
    sample.altitude = clampTo<int16_t>(qint64(altitudeValue));
    // Truncated toward zero before the int8 clamp: -3.7 becomes -3.
    sample.temperature = clampTo<int8_t>(std::trunc(double(temperatureValue)));
    activitySamples.append(sample);
}

void FitActivityModel::stopRecording()
{
    // Cleared first so any insertRecord arriving during the rebuild is ignored.
    recording = false;
    rebuildFitRecords();
    // A live ride's records hold a second each.
    summarise(currentFitTime(), qint64(records.size()) * 1000);
}

void FitActivityModel::summarise(uint32_t stoppedAt, qint64 timerMs)
{
    // Worked case: start 1000 and 600 ridden seconds give a last record at 1600; a stop reported
    // at 1595 still ends the session at 1600.
    const qint64 start = session.startTime;
    const qint64 lastRecordAt = start + riddenSeconds();
    const qint64 end = std::max<qint64>(stoppedAt, lastRecordAt);
    // A clock set back during the ride leaves the span its records give.
    const qint64 stoppedAfterMs = std::max<qint64>(0, qint64(stoppedAt) - start) * 1000;
    session.timestamp = clampTo<uint32_t>(end);
    session.sport = kFitSportCycling;
    session.subSport = kFitInvalidUInt8;
    // The averages and maxima come from the per-second records, not the raw samples, so they match
    // what the file holds.
    session.avgPower = fitAveragePower();
    session.avgCadence = fitAverageCadence();
    session.avgHeartRate = fitAverageHeartRate();
    // The km/h mean is turned back into mm/s for the FIT field, through float rounding both ways.
    session.avgSpeed = kmhToFitSpeed(fitAverageSpeed());
    // The later of the stop and the samples' reach: stop after 595 s and a reach of 599.8 s give
    // 599800 ms.
    session.totalElapsedTime = clampTo<uint32_t>(std::max(stoppedAfterMs, std::llround(rideEnd() * 1000.0)));
    session.totalMovingTime = clampTo<uint32_t>(timerMs);
    session.totalTimerTime = session.totalMovingTime;
    session.numLaps = 0;
    session.firstLapIndex = 0;
    session.totalDistance = 0;
    session.totalWork = 0;
    session.maxSpeed = kmhToFitSpeed(fitMaxSpeed());
    session.maxPower = fitMaxPower();
    session.maxCadence = fitMaxCadence();
    session.maxHeartRate = fitMaxHeartRate();
    // Not derived from this ride, so they carry the field's invalid value rather than 0.
    session.maxAltitude = kFitInvalidUInt16;
    session.minAltitude = kFitInvalidUInt16;
    session.normalizedPower = kFitInvalidUInt16;
    session.trainingStressScore = kFitInvalidUInt16;
    session.intensityFactor = kFitInvalidUInt16;
    session.totalAscent = kFitInvalidUInt16;
    session.totalDescent = kFitInvalidUInt16;
    // Records hold whole degrees Celsius, as does the session field.
    session.avgTemperature = clampTo<int8_t>(meanOf<TemperatureChannel>(records));
    session.event = kFitEventSession;
    session.eventType = kFitEventTypeStop;
    session.thresholdPower = kFitInvalidUInt16;

    activity.numSessions = 1;
    // A ride that started before the FIT epoch has no time to name.
    activity.timestamp = start == 0 ? 0 : session.timestamp;
    activity.totalTimerTime = session.totalTimerTime;
    // Local time, as the profile has it: UTC plus the offset of the moment.
    activity.localTimestamp = start == 0 ? 0 : localFitTime(activity.timestamp);
    // Written as 0 on every summary.
    activity.type = 0;
    activity.event = kFitEventActivity;
    activity.eventType = kFitEventTypeStop;
}

void FitActivityModel::setSamples(const QList<ActivitySample> &samples, SampleStance stance)
{
    activitySamples = samples;
    // Stored before the rebuild, since forEachInterval reads the stance to place each sample.
    this->stance = stance;
    rebuildFitRecords();
}

void FitActivityModel::setFitRecords(const QList<FIT_REC_MSG> &records, SampleStance stance)
{
    // rebuildSamples takes its base from the current session, which must be set before this call.
    this->records = records;
    this->stance = stance;
    rebuildSamples();
}

qint64 FitActivityModel::heldUntilTenths(const ActivitySample &sample) const
{
    // Both pass the time in tenths to the stance, so a change of stance moves every sample without
    // touching the list.
    return stance.heldUntil(tenthsOf(sample.time));
}

qint64 FitActivityModel::standingTenth(const ActivitySample &sample) const
{
    return stance.standsIn(tenthsOf(sample.time));
}

// The first sample whose tenth, as tenthOfSample gives it, is past the
// one given; samples are kept in time order.
template <typename Tenth>
qsizetype FitActivityModel::firstSampleFrom(qint64 tenth, Tenth tenthOfSample) const
{
    // partition_point expects the predicate true over a leading run of the list and false after
    // it, which time order provides; the result counts that leading run.
    const auto found = std::partition_point(
        activitySamples.cbegin(), activitySamples.cend(),
        [this, tenth, tenthOfSample](const ActivitySample &sample) { return (this->*tenthOfSample)(sample) < tenth; });
    // The sample count when every sample's tenth is below the one given.
    return found - activitySamples.cbegin();
}

qsizetype FitActivityModel::indexHolding(double seconds) const
{
    // The sample holds the tenth it holds the ride up to the end of.
    return firstSampleFrom(tenthAt(seconds) + 1, &FitActivityModel::heldUntilTenths);
}

qsizetype FitActivityModel::firstStandingFrom(qint64 tenth) const
{
    return firstSampleFrom(tenth, &FitActivityModel::standingTenth);
}

double FitActivityModel::rideEnd() const
{
    // Starts at 0, so reaches before the start give 0; scanning all samples rather than the last
    // finds the latest reach even if times repeat or go back.
    qint64 latest = 0;
    for (const ActivitySample &sample : activitySamples) {
        if (isUsableTime(sample.time))
            latest = std::max(latest, heldUntilTenths(sample));
    }
    return double(latest) / double(kTenthsPerSecond);
}

qint64 FitActivityModel::pointOf(const ActivitySample &sample, qint64 stepTenths) const
{
    // On a grid counted from tenth 0.
    return pointOf(sample, stepTenths, 0);
}

qint64 FitActivityModel::pointOf(const ActivitySample &sample, qint64 stepTenths, qint64 gridFrom) const
{
    // Step 10 from 0: reach 23 gives 30 and reach 10 gives 10; reach 0 or below gives 10, the
    // first point. From gridFrom 5, reach 23 gives 5 + 20 = 25.
    return gridFrom + std::max(stepTenths, pointAtOrAfter(heldUntilTenths(sample) - gridFrom, stepTenths));
}

// Two answers of the same tenth (the poll and the test clock are two
// timers) both weigh into their interval.
void FitActivityModel::forEachInterval(
    qint64 stepTenths, GridStart gridStart,
    const std::function<void(qint64, const ActivitySample &, const ActivitySums &)> &take) const
{
    // Records of the interval step, as a file holds them; live answers, and
    // records of another interval, keep the grid of the ride's start.
    const bool runsStartTheGrid = gridStart == GridStart::AtEachRun && stance == SampleStance::beginningEach(stepTenths);
    ActivitySums sums;
    qint64 openPoint = 0;
    qint64 gridFrom = 0;
    const ActivitySample *closing = nullptr;
    for (const ActivitySample &sample : activitySamples) {
        // The comparison is with the last kept sample, so one earlier sample is skipped and the
        // next ordered one is taken again.
        if (!isUsableTime(sample.time) || (closing && tenthsOf(sample.time) < tenthsOf(closing->time)))
            continue;
        qint64 point = pointOf(sample, stepTenths, gridFrom);
        // A new run begins at the first sample or after a whole empty interval: with step 10 and
        // an open point of 30, a point of 40 stays on the grid, and 50 regrids from the sample's
        // standing tenth.
        if (runsStartTheGrid && (!closing || point > openPoint + stepTenths)) {
            gridFrom = std::max<qint64>(0, standingTenth(sample));
            point = pointOf(sample, stepTenths, gridFrom);
        }
        // A change of point closes the open interval; samples of one point, even of one tenth, are
        // summed together before take sees them.
        if (closing && point != openPoint) {
            take(openPoint, *closing, sums);
            sums = ActivitySums();
        }
        openPoint = point;
        sums.add(sample);
        closing = &sample;
    }
    // Flushes the last open interval; no usable sample means take is never called.
    if (closing)
        take(openPoint, *closing, sums);
}

// One record per second ridden, at the end of the second it holds, as a
// live ride's: FIT's readers take the records of a file that does not
// start at its session's start to end their seconds.
void FitActivityModel::rebuildFitRecords()
{
    records.clear();
    // A capacity guess of ten samples per second; records still grow past it.
    records.reserve(activitySamples.size() / 10 + 1);
    // FIT records stand on whole seconds.
    forEachInterval(kTenthsPerSecond, GridStart::AtTheStart, [this](qint64 point, const ActivitySample &last, const ActivitySums &sums) {
        // Points are at least one step, so seconds start at 1: point 30 is second 3, timestamped
        // session start + 3.
        records.append(fitRecordOf(last, point / kTenthsPerSecond, sums));
    });
}

// A second without any reading of a channel keeps the channel's invalid
// value; a heart rate read as 0 is written as it was read.
FIT_REC_MSG FitActivityModel::fitRecordOf(const ActivitySample &sample, qint64 second,
                                          const ActivitySums &sums) const
{
    FIT_REC_MSG record;
    // Held to uint32 where the session start plus the second count overflows it.
    record.timestamp = clampTo<uint32_t>(qint64(session.startTime) + second);
    record.positionLat = sample.latitude;
    record.positionLong = sample.longitude;
    // Metres plus 100, times 5: 0 m is stored as 500, and below -100 m the clamp gives 0;
    // rebuildSamples reverses this.
    record.altitude = clampTo<uint16_t>((qint64(sample.altitude) + 100) * 5);
    // Heart rate comes from the interval's last sample, not a mean of the interval.
    record.heartRate = (sample.missing & ActivitySample::HeartRate) ? kFitInvalidUInt8 : sample.heartRate;
    record.cadence = clampTo<uint8_t>(sums.cadence.mean(kFitInvalidUInt8));
    record.speed = clampTo<uint16_t>(sums.speed.mean(kFitInvalidUInt16));
    record.power = clampTo<uint16_t>(sums.power.mean(kFitInvalidUInt16));
    // A negative distance is written as 0.
    record.distance = uint32_t(std::max<int32_t>(0, sample.distance));
    record.temperature = sample.temperature;
    // Fixed at 0 for every record.
    record.leftRightBalance = 0;
    record.gpsAccuracy = 0;
    return record;
}

void FitActivityModel::rebuildSamples()
{
    activitySamples.clear();
    activitySamples.reserve(records.size());
    // A record without a timestamp (0) keeps the time of the record before it.
    const qint64 base = rideStartOf(session.startTime, records);
    double time = 0.0;
    for (const FIT_REC_MSG &record : std::as_const(records)) {
        // Zero timestamps before any real one keep time 0.0.
        if (record.timestamp != 0)
            time = double(qint64(record.timestamp) - base);
        ActivitySample sample;
        sample.time = time;
        sample.latitude = record.positionLat;
        sample.longitude = record.positionLong;
        sample.heartRate = readingOf<HeartRateChannel>(record, ActivitySample::HeartRate, &sample.missing);
        sample.cadence = readingOf<CadenceChannel>(record, ActivitySample::Cadence, &sample.missing);
        sample.distance = clampTo<int32_t>(qint64(record.distance));
        sample.power = readingOf<PowerChannel>(record, ActivitySample::Power, &sample.missing);
        // Copied as it stands, with no invalid check or bit in missing.
        sample.temperature = record.temperature;
        sample.speed = readingOf<SpeedChannel>(record, ActivitySample::Speed, &sample.missing);
        // The reverse of fitRecordOf's altitude: 1000 becomes 100 m.
        sample.altitude = clampTo<int16_t>((qint64(record.altitude) - 500) / 5);
        activitySamples.append(sample);
    }
}

uint32_t FitActivityModel::firstTimestampOf(const QList<FIT_REC_MSG> &records)
{
    for (const FIT_REC_MSG &record : records) {
        if (record.timestamp != 0)
            return record.timestamp;
    }
    return 0;
}

uint32_t FitActivityModel::rideStartOf(uint32_t sessionStart, const QList<FIT_REC_MSG> &records)
{
    const uint32_t first = firstTimestampOf(records);
    // Session 0 takes the first record's time, no stamped record keeps the session's start, and
    // both 0 give 0.
    return first != 0 && (sessionStart == 0 || first < sessionStart) ? first : sessionStart;
}

void FitActivityModel::setSessionMsg(const FIT_SESSION_MSG &session)
{
    this->session = session;
    // A finer start, if known, must be set with setStartTime after this call, which replaces it.
    start = fitTimeToDateTime(session.startTime);
}

void FitActivityModel::setUserProfileMsg(const FIT_USER_PROF_MSG &profile)
{
    userProfile = profile;
    // The athlete name follows the profile, read back from the fixed field.
    athlete = FixedText::read(profile.friendlyName, sizeof profile.friendlyName);
}

float FitActivityModel::speedToKmh(qint64 millimetresPerSecond)
{
    // The reverse of the sample conversion: 10000 mm/s is 36.0 km/h.
    return float(millimetresPerSecond) * 36.0f / 10000.0f;
}

uint16_t FitActivityModel::kmhToFitSpeed(float kmh)
{
    // Rounded, then held to uint16: 10 km/h is 2777.8 mm/s, stored as 2778.
    return roundedTo<uint16_t>(double(kmh * 10000.0f / 36.0f));
}

const ActivitySample *FitActivityModel::sampleAt(int index) const
{
    // Out of range gives nullptr, which every accessor below turns into 0.
    if (index < 0 || index >= activitySamples.size())
        return nullptr;
    return &activitySamples.at(index);
}

qint64 FitActivityModel::riddenSeconds() const
{
    // Samples without a usable time are left out of the ride's length.
    const bool ridden = std::any_of(activitySamples.cbegin(), activitySamples.cend(),
                                    [](const ActivitySample &sample) { return isUsableTime(sample.time); });
    if (!ridden)
        return 0;
    const qint64 endTenths = tenthsOf(rideEnd());
    // A reach of 599.3 s is 5993 tenths, rounded up to 6000, so 600 s; a reach of 0 still counts
    // one second.
    return std::max<qint64>(1, pointAtOrAfter(endTenths, kTenthsPerSecond) / kTenthsPerSecond);
}

uint16_t FitActivityModel::averagePower() const
{
    // hasReading leaves out samples noted as missing, and the clamp holds the 64-bit mean to the
    // return type.
    return clampTo<uint16_t>(meanOf<PowerChannel>(activitySamples));
}

uint16_t FitActivityModel::maxPower() const
{
    return clampTo<uint16_t>(maxOf<PowerChannel>(activitySamples));
}

uint8_t FitActivityModel::averageCadence() const
{
    return clampTo<uint8_t>(meanOf<CadenceChannel>(activitySamples));
}

uint8_t FitActivityModel::maxCadence() const
{
    return clampTo<uint8_t>(maxOf<CadenceChannel>(activitySamples));
}

uint8_t FitActivityModel::averageHeartRate() const
{
    return clampTo<uint8_t>(meanOf<HeartRateChannel>(activitySamples));
}

uint8_t FitActivityModel::maxHeartRate() const
{
    return clampTo<uint8_t>(maxOf<HeartRateChannel>(activitySamples));
}

float FitActivityModel::averageSpeed() const
{
    return speedToKmh(meanOf<SpeedChannel>(activitySamples));
}

uint16_t FitActivityModel::powerAt(int index) const
{
    const ActivitySample *sample = sampleAt(index);
    return sample ? sample->power : 0;
}

uint8_t FitActivityModel::cadenceAt(int index) const
{
    const ActivitySample *sample = sampleAt(index);
    return sample ? sample->cadence : 0;
}

uint8_t FitActivityModel::heartRateAt(int index) const
{
    const ActivitySample *sample = sampleAt(index);
    return sample ? sample->heartRate : 0;
}

double FitActivityModel::timeAt(int index) const
{
    const ActivitySample *sample = sampleAt(index);
    return sample ? sample->time : 0.0;
}

float FitActivityModel::speedAt(int index) const
{
    const ActivitySample *sample = sampleAt(index);
    return sample ? speedToKmh(sample->speed) : 0.0f;
}

uint16_t FitActivityModel::fitAveragePower() const
{
    // Over the records, where a channel's invalid value counts as no reading; temperature takes
    // every record.
    return clampTo<uint16_t>(meanOf<PowerChannel>(records));
}

uint16_t FitActivityModel::fitMaxPower() const
{
    return clampTo<uint16_t>(maxOf<PowerChannel>(records));
}

uint8_t FitActivityModel::fitAverageCadence() const
{
    return clampTo<uint8_t>(meanOf<CadenceChannel>(records));
}

uint8_t FitActivityModel::fitMaxCadence() const
{
    return clampTo<uint8_t>(maxOf<CadenceChannel>(records));
}

uint8_t FitActivityModel::fitAverageHeartRate() const
{
    return clampTo<uint8_t>(meanOf<HeartRateChannel>(records));
}

uint8_t FitActivityModel::fitMaxHeartRate() const
{
    return clampTo<uint8_t>(maxOf<HeartRateChannel>(records));
}

float FitActivityModel::fitAverageSpeed() const
{
    return speedToKmh(meanOf<SpeedChannel>(records));
}

float FitActivityModel::fitMaxSpeed() const
{
    return speedToKmh(maxOf<SpeedChannel>(records));
}

float FitActivityModel::fitAverageTemperature() const
{
    return float(meanOf<TemperatureChannel>(records));
}
