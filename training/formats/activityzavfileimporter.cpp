#include "training/formats/activityzavfileimporter.h"

#include "link/scmindoor.h"
#include "training/clamp.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/fixedtext.h"
#include "training/formats/zavzavdecoder.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr int kFriendlyNameBytes = 29;
// Record times are held in tenths of a second.
constexpr double kHalfTenth = 0.05;
constexpr qint64 kMsPerDay = 86400000;
const char kCommentPrefix[] = "ERGOTEST: ";
constexpr int kCommentPrefixLength = sizeof kCommentPrefix - 1;

// The channel is written as 16 bits unsigned: its upper half reads back as
// the negative values it came from; anything further out is held.
int16_t altitudeOf(double stored)
{
    const qint64 value = roundedTo<int32_t>(stored);
    if (value > std::numeric_limits<int16_t>::max() && value <= std::numeric_limits<uint16_t>::max())
        return int16_t(uint16_t(value));
    return clampTo<int16_t>(value);
}

// The workout name follows "ERGOTEST: " and its terminating zero.
QString workoutNameOf(const ZAV_FILE_HEADER_MSG &header)
{
    const int length = header.commentLength;
    if (length <= kCommentPrefixLength
        || std::memcmp(header.comment, kCommentPrefix, kCommentPrefixLength) != 0)
        return QString();
    int from = kCommentPrefixLength;
    if (header.comment[from] == 0)
        ++from;
    return length > from ? FixedText::read(header.comment + from, length - from) : QString();
}

template <typename T>
T zeroed()
{
    T record;
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    return record;
}
} // namespace

ActivityZavFileImporter::ActivityZavFileImporter(QObject *parent)
    : QObject(parent)
{
}

void ActivityZavFileImporter::reset()
{
    workoutName.clear();
    steps.clear();
    samples.clear();
    fileDate = QDate();
    startDateTime = QDateTime();
    stance = SampleStance::endingAtEach();
    markers.clear();
    blockHeaders.clear();
    calibration = ZAV_FILE_CALIBRATION_DATA_MSG();
    headerRead = false;
    intervalSeconds = 0.0;
    intervalMs = 0;
    intervalTenths = 1;
    currentBlock = 0;
    recordsInBlock = 0;
    blockOffsetSeconds = 0.0;
    dayShiftMs = 0;
    leadSeconds = 0.0;
    runningMetres = 0.0;
}

int ActivityZavFileImporter::importFile(const QString &path, FitActivityModel *activity,
                                        const ZavLayout &layout)
{
    this->layout = layout;
    const int status = import(activity, [&path](ZAVZavDecoder &decoder) { return decoder.decodeFile(path); });
    this->layout = ZavLayout();
    return status;
}

int ActivityZavFileImporter::importDevice(QIODevice *device, FitActivityModel *activity)
{
    return import(activity, [device](ZAVZavDecoder &decoder) { return decoder.decodeDevice(device); });
}

template <typename Decode>
int ActivityZavFileImporter::import(FitActivityModel *activity, Decode decode)
{
    reset();
    reason.clear();
    if (!activity)
        return 1;
    activity->clear();
    ZAVZavDecoder decoder;
    connect(&decoder, &ZAVZavDecoder::sig_zavHeaderMsg, this, &ActivityZavFileImporter::on_zavHeaderMsg);
    connect(&decoder, &ZAVZavDecoder::sig_zavMarkerMsg, this, &ActivityZavFileImporter::on_zavMarkerMsg);
    connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockHeaderMsg, this,
            &ActivityZavFileImporter::on_zavFileBlockHeaderMsg);
    connect(&decoder, &ZAVZavDecoder::sig_zavFileCalibrationDataMsg, this,
            &ActivityZavFileImporter::on_zavFileCalibrationDataMsg);
    connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg, this, &ActivityZavFileImporter::on_zavFileBlockMsg);
    // Without a sample spacing the records have no times.
    const int status = decode(decoder);
    if (status != ZAVZavDecoder::StatusOk || intervalMs <= 0 || samples.isEmpty()) {
        if (status != ZAVZavDecoder::StatusOk)
            reason = ZAVZavDecoder::statusText(status);
        else if (intervalMs <= 0)
            reason = QStringLiteral("has a recording interval of 0 s: its records have no times");
        else
            reason = QStringLiteral("holds no records");
        reset();
        return 1;
    }
    placeRecords();
    buildSteps();
    // Markers for more steps than a workout holds are no workout of ours.
    if (!ErgoTestModel::canHold(steps.size())) {
        reset();
        reason = QStringLiteral("holds markers for more than %1 steps, the steps a workout holds")
                     .arg(ErgoTestModel::kMaxSteps);
        return 1;
    }
    dropStepEndRecords();
    fillActivity(activity);
    reset();
    return 0;
}

void ActivityZavFileImporter::on_zavHeaderMsg(ZAV_FILE_HEADER_MSG msg)
{
    headerRead = true;
    if (msg.intervalDenominator != 0) {
        intervalSeconds = double(msg.intervalNumerator) / double(msg.intervalDenominator);
        intervalMs = std::llround(intervalSeconds * 1000.0);
        // The activity keeps it in tenths, so a ride written again keeps its spacing.
        intervalTenths = std::max<uint8_t>(1, roundedTo<uint8_t>(intervalSeconds * 10.0));
    }
    fileDate = QDate(1880, 1, 1).addDays(msg.date);
    workoutName = workoutNameOf(msg);
}

void ActivityZavFileImporter::on_zavMarkerMsg(ZAV_FILE_MARKER_MSG msg)
{
    markers.append(msg);
}

void ActivityZavFileImporter::on_zavFileBlockHeaderMsg(ZAV_FILE_BLOCK_HEADER_MSG msg)
{
    blockHeaders.append(msg);
}

void ActivityZavFileImporter::on_zavFileCalibrationDataMsg(ZAV_FILE_CALIBRATION_DATA_MSG msg)
{
    calibration = msg;
}

// A file read on its own names no start before its first block: the ride
// starts there, on this machine's clock. The library knows when a ride
// began: its records are timed from the moment its layout counts the blocks
// from, by the time from it to the first block, counted on the clock the
// blocks were written on (and so across a change of the clocks, and in any
// zone the library is opened in).
void ActivityZavFileImporter::takeStart()
{
    const qint64 firstBlockMs = blockHeaders.isEmpty() ? 0 : blockHeaders.first().startTime;
    if (layout.rideStart.isValid()) {
        const QDateTime from = ZavLayout::blocksCountFrom(layout.rideStart, layout.records);
        const qint64 leadMs = from.date().daysTo(fileDate) * kMsPerDay + firstBlockMs
                              - from.time().msecsSinceStartOfDay();
        if (leadMs >= 0 && leadMs < kMsPerDay) {
            startDateTime = from;
            leadSeconds = double(leadMs) / 1000.0;
            return;
        }
    }
    startDateTime = wallClockTime(fileDate, firstBlockMs);
    leadSeconds = 0.0;
}

// The records were timed from the first block; now from the ride's start,
// in tenths of a second.
void ActivityZavFileImporter::placeRecords()
{
    takeStart();
    for (ActivitySample &sample : samples)
        sample.time = toTheTenth(leadSeconds + sample.time);
    stance = stanceOfRecords();
}

SampleStance ActivityZavFileImporter::stanceOfRecords() const
{
    switch (layout.records) {
    case ZavLayout::Records::BeginTheirInterval:
        return SampleStance::beginningEach(intervalTenths);
    case ZavLayout::Records::EndTheirIntervalOrBeginAtTheStart:
        if (intervalMs == 1000 && tenthsOf(samples.first().time) == 0)
            return SampleStance::beginningEach(kTenthsPerSecond);
        break;
    }
    return SampleStance::endingAtEach();
}

// The time of day read on the clock of that date, however long the day was
// (the clocks change on two days a year). A time the clocks skipped counts
// from midnight instead.
QDateTime ActivityZavFileImporter::wallClockTime(const QDate &date, qint64 msSinceMidnight)
{
    const QDate day = date.addDays(msSinceMidnight / kMsPerDay);
    const int msOfDay = int(msSinceMidnight % kMsPerDay);
    const QDateTime onTheClock(day, QTime::fromMSecsSinceStartOfDay(msOfDay));
    return onTheClock.isValid() ? onTheClock : QDateTime(day, QTime(0, 0)).addMSecs(msOfDay);
}

// Moves past full blocks (and blocks of no records). The next block starts
// at its own start time, or right after this one where that lies earlier.
// A start time of day earlier than this block's end lies on the next day
// where that puts it less than half a day later (midnight passed);
// otherwise the device's clock was set back, and the block follows at once.
void ActivityZavFileImporter::enterNextBlocks()
{
    while (currentBlock + 1 < blockHeaders.size()
           && recordsInBlock >= qint64(blockHeaders.at(currentBlock).recordCount)) {
        const qint64 thisStartMs = qint64(blockHeaders.at(currentBlock).startTime) + dayShiftMs;
        const qint64 thisEndMs = thisStartMs + std::llround(double(recordsInBlock) * intervalSeconds * 1000.0);
        qint64 nextStartMs = qint64(blockHeaders.at(currentBlock + 1).startTime) + dayShiftMs;
        if (nextStartMs < thisEndMs && nextStartMs + kMsPerDay - thisEndMs < kMsPerDay / 2) {
            dayShiftMs += kMsPerDay;
            nextStartMs += kMsPerDay;
        }
        blockOffsetSeconds += std::max(double(recordsInBlock) * intervalSeconds,
                                       double(nextStartMs - thisStartMs) / 1000.0);
        ++currentBlock;
        recordsInBlock = 0;
    }
}

void ActivityZavFileImporter::on_zavFileBlockMsg(ZAV_FILE_BLOCK_MSG msg)
{
    if (!headerRead || intervalMs <= 0)
        return;
    enterNextBlocks();
    const double time = blockOffsetSeconds + double(recordsInBlock) * intervalSeconds;
    runningMetres += (msg.speed < 0 ? 0.0 : double(msg.speed) / 1000.0) * intervalSeconds;

    ActivitySample sample;
    sample.time = time;
    sample.latitude = roundedTo<int32_t>(msg.latitude / 180.0 * kZavPositionScale);
    sample.longitude = roundedTo<int32_t>(msg.longitude / 180.0 * kZavPositionScale);
    sample.altitude = altitudeOf(msg.altitude);
    sample.heartRate = clampTo<uint8_t>(qint64(msg.heartRate));
    sample.cadence = clampTo<uint8_t>(qint64(msg.cadence));
    sample.speed = msg.speed;
    // FIT distances are centimetres.
    sample.distance = roundedTo<int32_t>(runningMetres * 100.0);
    sample.power = clampTo<uint16_t>(qint64(msg.power));
    sample.temperature = roundedTo<int8_t>(msg.temperature);
    samples.append(sample);
    ++recordsInBlock;
}

// A marker's index names a record: it stands where that record does. One
// past the last record is where the last record's interval ends (a device
// closes the step a ride ended in so), and each further index an interval
// later.
qint64 ActivityZavFileImporter::tenthsAtIndex(uint32_t index) const
{
    if (index < uint32_t(samples.size()))
        return tenthsOf(samples.at(index).time);
    const qint64 pastTheLast = qint64(index) - qint64(samples.size());
    return stance.heldUntil(tenthsOf(samples.last().time)) + tenthsOf(double(pastTheLast) * intervalSeconds);
}

// The whole second at which the step that ends at this record's index
// ends: the writer ends a step at the first record at or after its end (or
// closes it with a record at its end), so the end lies after the record
// before, and steps last whole seconds.
qint64 ActivityZavFileImporter::stepEndTenths(uint32_t index) const
{
    const qint64 at = tenthsAtIndex(index);
    const qint64 wholeSecond = at / kTenthsPerSecond * kTenthsPerSecond;
    if (index == 0 || wholeSecond > tenthsAtIndex(index - 1))
        return wholeSecond;
    return (at + kTenthsPerSecond / 2) / kTenthsPerSecond * kTenthsPerSecond;
}

// A last index of 0 reaches us as 1: a step that ends where the next one
// begins, at record 0, ended there.
uint32_t ActivityZavFileImporter::lastIndexOf(int marker) const
{
    const uint32_t last = markers.at(marker).lastIndex;
    const bool nextBeginsAtZero = marker + 1 < markers.size() && markers.at(marker + 1).firstIndex == 0;
    return last == 1 && nextBeginsAtZero ? 0 : last;
}

// Marker 0 is the whole ride; every further marker is a step, and the time
// between steps becomes a step without a target (a step of 0 W has no
// marker). The first step begins with the ride, however late its first
// record came.
void ActivityZavFileImporter::buildSteps()
{
    qint64 stepEnd = 0;
    for (int i = 1; i < markers.size(); ++i) {
        const ZAV_FILE_MARKER_MSG &marker = markers.at(i);
        const qint64 from = i == 1 && marker.firstIndex == 0 ? 0 : stepEndTenths(marker.firstIndex);
        const qint64 to = stepEndTenths(lastIndexOf(i));
        if (from > stepEnd)
            appendStep(stepEnd, from, nullptr);
        if (from <= to) {
            appendStep(from, to, &marker);
            stepEnd = to;
        }
    }
    // The ride after the last step is a step of its own where the workout
    // has room for it; it is no step of the workout that was ridden. It
    // ends where the last record closes a step (past the whole ride's
    // marker), else where that record holds the ride up to.
    if (!markers.isEmpty() && qint64(markers.last().lastIndex) < qint64(samples.size()) - 1
        && ErgoTestModel::canHold(steps.size() + 1)) {
        const qint64 last = tenthsOf(samples.last().time);
        const bool closesAStep = samples.size() - 1 > qsizetype(markers.first().lastIndex);
        appendStep(stepEnd, closesAStep ? last : stance.heldUntil(last), nullptr);
    }
}

// The format closes each step a ride did not reach with a record at the
// step's end in which nothing was ridden. Such records at the end of a file
// are no part of the ride: we write them after the last record of the whole
// ride's marker; other programs may count them in it, and then they lie
// more than an interval after the record before. A step ends where a step
// marker begins or ends; steps of 0 W have no marker, so past the last
// marker's end every record closes one.
void ActivityZavFileImporter::dropStepEndRecords()
{
    if (markers.size() < 2)
        return;
    QSet<qint64> stepEnds;
    for (int i = 1; i < markers.size(); ++i)
        stepEnds << qint64(markers.at(i).firstIndex) << qint64(markers.at(i).lastIndex);
    const qint64 wholeRideEnd = markers.first().lastIndex;
    const qint64 lastMarkerEnd = markers.last().lastIndex;
    while (samples.size() > 1) {
        const qsizetype last = samples.size() - 1;
        const ActivitySample &sample = samples.at(last);
        const bool nothingRidden = sample.power == 0 && sample.cadence == 0 && sample.heartRate == 0
                                   && sample.speed == 0;
        const bool endsAStep = last > lastMarkerEnd || stepEnds.contains(last);
        const bool outsideTheRide = last > wholeRideEnd
                                    || sample.time - samples.at(last - 1).time > intervalSeconds + kHalfTenth;
        if (!nothingRidden || !endsAStep || !outsideTheRide)
            return;
        samples.removeLast();
    }
}

void ActivityZavFileImporter::appendStep(qint64 fromTenths, qint64 toTenths,
                                         const ZAV_FILE_MARKER_MSG *marker)
{
    // Whole seconds, rounded: a step boundary can fall a tick either side.
    const qint64 seconds = (std::max<qint64>(0, toTenths - fromTenths) + kTenthsPerSecond / 2) / kTenthsPerSecond;
    const uint32_t duration = clampTo<uint32_t>(seconds);
    if (!marker) {
        steps.append(duration, 0, 0, 0, 0.0f, ScmIndoor::Power, QString());
        return;
    }
    steps.append(duration, marker->values[ZavMarkerPower], clampTo<uint8_t>(qint64(marker->values[ZavMarkerCadence])),
                 clampTo<uint8_t>(qint64(marker->values[ZavMarkerHeartRate])),
                 float(marker->values[ZavMarkerStepValue]) / 10.0f, marker->active,
                 FixedText::read(marker->comment, sizeof marker->comment));
}

void ActivityZavFileImporter::fillActivity(FitActivityModel *activity) const
{
    FIT_USER_PROF_MSG profile = zeroed<FIT_USER_PROF_MSG>();
    if (!markers.isEmpty()) {
        const QString name = FixedText::read(markers.first().comment, sizeof markers.first().comment);
        FixedText::store(profile.friendlyName, sizeof profile.friendlyName,
                         FixedText::utf8Prefix(name, kFriendlyNameBytes));
        profile.gender = profile.age = profile.height = kFitInvalidUInt8;
        profile.weight = kFitInvalidUInt16;
        profile.language = profile.restingHeartRate = kFitInvalidUInt8;
        profile.defaultMaxBikingHeartRate = profile.defaultMaxHeartRate = kFitInvalidUInt8;
        profile.powerSetting = kFitInvalidUInt8;
        profile.localId = kFitInvalidUInt16;
        profile.elevationSetting = profile.weightSetting = profile.speedSetting = kFitInvalidUInt8;
        profile.distanceSetting = profile.temperatureSetting = profile.heightSetting = kFitInvalidUInt8;
    }

    const uint32_t start = FitActivityModel::dateTimeToFitTime(startDateTime);
    FIT_SESSION_MSG session = zeroed<FIT_SESSION_MSG>();
    session.startTime = start;
    // The records take their timestamps from the session's start time.
    activity->setSessionMsg(session);
    activity->setSamples(samples, stance);

    // The records cover an interval each.
    activity->summarise(0, std::llround(double(samples.size()) * intervalSeconds * 1000.0));
    activity->setUserProfileMsg(profile);
    // The session keeps whole seconds; the samples count from the moment.
    activity->setStartTime(startDateTime.toLocalTime());
    if (!steps.isEmpty())
        steps.applyTo(activity->workout());
    activity->workout()->setWorkoutName(workoutName);
    activity->setComment(workoutName);
    activity->setRecordingInterval(intervalTenths);
}
