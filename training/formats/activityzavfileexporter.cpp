#include "training/formats/activityzavfileexporter.h"

#include "link/scmindoor.h"
#include "training/clamp.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/fixedtext.h"
#include "training/formats/stagedfile.h"
#include "training/formats/zavzavdecoder.h"
#include "training/formats/zavzavencoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr uint8_t kIntervalDenominator = 10;
constexpr int kMarkerCommentBytes = 255;
constexpr int kMaxCommentCharacters = 254;
// Days before each month, indexed by month 1 to 12.
constexpr int kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// A sample time beyond this (about 31 years) is not a ride.
constexpr double kMaxSampleSeconds = 1e9;
const char kCommentPrefix[] = "ERGOTEST: "; // stored with its terminating zero

bool isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 0001-01-01 of the Gregorian calendar, for years from 1.
qint64 gregorianDayNumber(int year, int month, int day)
{
    const qint64 yearsBefore = year - 1;
    qint64 days = yearsBefore * 365 + yearsBefore / 4 - yearsBefore / 100 + yearsBefore / 400;
    days += kDaysBeforeMonth[month] + day - 1;
    if (month > 2 && isLeapYear(year))
        ++days;
    return days;
}

// The latest time shown as a date: four-digit years.
const QDate kLastShownDate(9999, 12, 31);

qint64 msSinceMidnight(const QDateTime &time)
{
    return time.time().isValid() ? time.time().msecsSinceStartOfDay() : 0;
}

// "4259775 s (49 d 07:16:15)".
QString lengthText(uint32_t seconds)
{
    constexpr uint32_t kSecondsPerDay = 24 * 3600;
    return QStringLiteral("%1 s (%2 d %3)")
        .arg(seconds)
        .arg(seconds / kSecondsPerDay)
        .arg(QTime(0, 0).addSecs(int(seconds % kSecondsPerDay)).toString(QStringLiteral("hh:mm:ss")));
}

double semicirclesToDegrees(int32_t semicircles)
{
    return double(semicircles) * 180.0 / kZavPositionScale;
}
} // namespace

ActivityZavFileExporter::ActivityZavFileExporter(QObject *parent)
    : QObject(parent)
{
}

int ActivityZavFileExporter::fileDate(const QDate &date)
{
    if (!date.isValid() || date < QDate(1880, 1, 1))
        return kDateBefore1880;
    const qint64 days = gregorianDayNumber(date.year(), date.month(), date.day())
                        - gregorianDayNumber(1880, 1, 1);
    return days < kDateBefore1880 ? int(days) : -1;
}

int ActivityZavFileExporter::exportActivity(const QString &path, const FitActivityModel *activity)
{
    fileFailure.clear();
    rideFailure = layOut(activity);
    if (!rideFailure.isEmpty())
        return 1;
    fileFailure = write(path, buildHeader(activity, fileVersion, fileDay));
    return fileFailure.isEmpty() ? 0 : 1;
}

QString ActivityZavFileExporter::problemOf(const FitActivityModel *activity)
{
    return ActivityZavFileExporter().layOut(activity);
}

// Everything the file holds is worked out before a byte is written, so a
// ride the format cannot hold is refused with nothing written.
QString ActivityZavFileExporter::layOut(const FitActivityModel *activity)
{
    grid.clear();
    markers.clear();
    blocks.clear();
    if (!activity)
        return QStringLiteral("is missing");
    QString problem = samplesProblem(*activity);
    if (problem.isEmpty())
        problem = layOutRecords(*activity);
    if (problem.isEmpty())
        problem = placeRecords(*activity);
    return problem;
}

QString ActivityZavFileExporter::layOutRecords(const FitActivityModel &activity)
{
    resample(&activity, activity.recordingInterval());
    if (grid.isEmpty())
        return noRecordProblem(activity.startTime().toLocalTime());
    buildMarkers(&activity);
    // A ride our own reader would refuse is not written.
    if (grid.size() > qsizetype(ZAVZavDecoder::kMaxRecords))
        return ZAVZavDecoder::statusText(ZAVZavDecoder::StatusTooManyRecords);
    fileVersion = chooseVersion();
    if (fileVersion == 0)
        return QStringLiteral("has more than 65535 workout steps, more than a binary activity file holds");
    return QString();
}

// Blocks are kept as times of day on this machine's clock, on which a
// file read on its own is read.
QString ActivityZavFileExporter::placeRecords(const FitActivityModel &activity)
{
    const QDateTime start = activity.startTime().toLocalTime();
    const int day = fileDate(start.date());
    if (day < 0)
        return QStringLiteral("starts on %1, after the last day a binary activity file holds, %2")
            .arg(start.toString(QStringLiteral("dd.MM.yyyy")),
                 QDate(1880, 1, 1).addDays(kDateBefore1880 - 1).toString(QStringLiteral("dd.MM.yyyy")));
    fileDay = uint16_t(day);
    if (!buildBlocks(start, activity.recordingInterval()))
        return tooLateProblem(activity);
    if (blocks.size() > 0xFFFF)
        return QStringLiteral("has more than 65535 runs of records apart, more than a binary "
                              "activity file holds");
    return QString();
}

// A ride whose every answer came before its start has nothing to store,
// and a time beyond kMaxSampleSeconds is no ride's.
QString ActivityZavFileExporter::samplesProblem(const FitActivityModel &activity)
{
    if (activity.recordingInterval() == 0)
        return QStringLiteral("has a recording interval of 0 s");
    if (activity.samples().isEmpty())
        return QStringLiteral("has no records");
    const QDateTime start = activity.startTime().toLocalTime();
    bool anyFromTheStart = false;
    for (const ActivitySample &sample : activity.samples()) {
        if (!std::isfinite(sample.time) || sample.time < -kMaxSampleSeconds)
            return QStringLiteral("has a record without a valid time");
        if (sample.time > kMaxSampleSeconds)
            return tooLateProblem(activity);
        anyFromTheStart = anyFromTheStart || tenthsOf(sample.time) >= 0;
    }
    return anyFromTheStart ? QString() : noRecordProblem(start);
}

// Every block's start is a time after the midnight before the ride's start,
// in milliseconds of 32 bits as every reader announces it. Where the ride's
// records lie within that, the records that close the steps it did not
// reach lie past it: its workout ends too late.
QString ActivityZavFileExporter::tooLateProblem(const FitActivityModel &activity)
{
    double lastSeconds = 0.0;
    for (const ActivitySample &sample : activity.samples()) {
        if (std::isfinite(sample.time))
            lastSeconds = std::max(lastSeconds, sample.time);
    }
    const QDateTime start = activity.startTime().toLocalTime();
    const QDateTime from = ZavLayout::blocksCountFrom(start, kLayout);
    const qint64 fromMs = msSinceMidnight(from);
    const QString shown = QLatin1String(kShownTime);
    const QString bound = QStringLiteral("later than a binary activity file can hold for that start (up to %1)")
                              .arg(from.addMSecs(kMaxBlockStartMs - fromMs).toString(shown));
    const QString started = QStringLiteral("starts at %1 and ").arg(start.toString(shown));
    const uint32_t workoutSeconds = activity.workout()->totalDuration();
    if (double(fromMs) + lastSeconds * 1000.0 <= double(kMaxBlockStartMs) && workoutSeconds > 0)
        return started + QStringLiteral("its workout ends at %1, ").arg(start.addSecs(workoutSeconds).toString(shown))
               + bound;
    // Bounded before it becomes milliseconds, which past 2^63 no integer holds.
    if (lastSeconds > double(start.secsTo(kLastShownDate.endOfDay())))
        return started + QStringLiteral("ends %1 s after it, past what a date can hold and ")
                             .arg(QString::number(lastSeconds, 'g', 6))
               + bound;
    return started + QStringLiteral("ends at %1, ").arg(start.addMSecs(qint64(lastSeconds * 1000.0)).toString(shown))
           + bound;
}

QString ActivityZavFileExporter::workoutProblem(const ErgoTestModel &workout)
{
    const uint32_t seconds = workout.totalDuration();
    if (seconds <= kMaxWorkoutSeconds)
        return QString();
    return QStringLiteral("lasts %1, longer than a ride of it can be stored for every start: a binary activity "
                          "file holds at most %2 of a workout for a ride started at any time of day")
        .arg(lengthText(seconds), lengthText(kMaxWorkoutSeconds));
}

QString ActivityZavFileExporter::noRecordProblem(const QDateTime &start)
{
    return QStringLiteral("has no record at or after its start at %1")
        .arg(start.toString(QLatin1String(kShownTime)));
}

// The grid is kept in whole tenths of a second, so it never drifts however
// long the ride. Each record holds the means of the samples of its
// interval, as the ride's FIT records hold theirs, and stands where the
// format places it: at the beginning of that interval. A file's records
// after an outage start a block of their own at the first of them, which
// lies off the first block's grid as often as not.
void ActivityZavFileExporter::resample(const FitActivityModel *activity, qint64 step)
{
    grid.reserve(activity->sampleCount());
    activity->forEachInterval(step, FitActivityModel::GridStart::AtEachRun,
                              [this, step](qint64 point, const ActivitySample &last, const ActivitySums &sums) {
                                  grid.append(gridPoint(last, point - step, sums));
                              });
}

// The means of the samples since the last point; the file knows no missing
// value, so a channel without any reading is written as 0.
ActivityZavFileExporter::GridSample ActivityZavFileExporter::gridPoint(const ActivitySample &sample,
                                                                      qint64 tenths, const ActivitySums &sums)
{
    GridSample point;
    point.tenths = tenths;
    point.values = sample;
    point.values.time = double(tenths) / 10.0;
    point.values.heartRate = clampTo<uint8_t>(sums.heartRate.mean(0));
    point.values.cadence = clampTo<uint8_t>(sums.cadence.mean(0));
    point.values.speed = clampTo<int32_t>(sums.speed.mean(0));
    point.values.power = clampTo<uint16_t>(sums.power.mean(0));
    point.values.missing = 0;
    return point;
}

void ActivityZavFileExporter::buildMarkers(const FitActivityModel *activity)
{
    ZAV_FILE_MARKER_MSG marker;
    marker.active = 1;
    marker.firstIndex = 0;
    marker.lastIndex = uint32_t(grid.size() - 1);
    marker.values[ZavMarkerPower] = activity->averagePower();
    marker.values[ZavMarkerHeartRate] = activity->averageHeartRate();
    marker.values[ZavMarkerCadence] = activity->averageCadence();
    // Whole km/h, cut as other readers of the format take it.
    marker.values[ZavMarkerSpeed] = clampTo<uint16_t>(double(activity->averageSpeed()));
    marker.values[ZavMarkerStepValue] = 0;
    const QByteArray friendlyName = FixedText::read(activity->userProfileMsg().friendlyName,
                                                    sizeof activity->userProfileMsg().friendlyName).toUtf8();
    FixedText::store(marker.comment, sizeof marker.comment, friendlyName);
    markers.append(marker);

    const ErgoTestModel *workout = activity->workout();
    qint64 index = 0;
    qint64 endTenths = 0;
    for (int row = 0; row < workout->rowCount(); ++row) {
        const uint16_t step = uint16_t(row);
        const QString comment = workout->stepComment(step);
        FixedText::store(marker.comment, sizeof marker.comment,
                         comment.size() > kMaxCommentCharacters
                             ? QByteArray() : FixedText::utf8Prefix(comment, kMarkerCommentBytes));
        marker.active = workout->stepControlBy(step);
        marker.values[ZavMarkerPower] = workout->stepPower(step);
        marker.values[ZavMarkerHeartRate] = workout->stepHeartrate(step);
        marker.values[ZavMarkerCadence] = workout->stepCadence(step);
        marker.values[ZavMarkerStepValue] = roundedTo<uint16_t>(double(workout->stepExtraValue(step)) * 10.0);
        marker.firstIndex = uint32_t(index);
        endTenths += qint64(workout->stepDuration(step)) * 10;
        index = closeStep(index, endTenths);
        marker.lastIndex = uint32_t(index);
        if (!(marker.active == ScmIndoor::Power && marker.values[ZavMarkerPower] == 0))
            markers.append(marker);
    }
}

// The index at which a step that ends at endTenths ends: the first record
// that begins at or after that, which begins the next step. A ride that
// stops before the step ends gets a record at the step's end, with nothing
// ridden, as the format closes a step.
qint64 ActivityZavFileExporter::closeStep(qint64 index, qint64 endTenths)
{
    const qint64 last = grid.size() - 1;
    while (index < last && grid.at(index).tenths < endTenths)
        ++index;
    if (index != last || grid.at(index).tenths >= endTenths)
        return index;
    GridSample filler;
    filler.tenths = endTenths;
    filler.values = grid.at(index).values;
    filler.values.time = double(endTenths) / 10.0;
    filler.values.heartRate = 0;
    filler.values.cadence = 0;
    filler.values.speed = 0;
    filler.values.power = 0;
    grid.append(filler);
    return index + 1;
}

// A new block begins after a gap in the grid, or where a block is full.
// Every block, the first too, starts at the ride's start plus its first
// record's time, and every block holds records: another program takes the
// ride's start from the first block and its first record as lying there.
bool ActivityZavFileExporter::buildBlocks(const QDateTime &start, qint64 step)
{
    const qint64 startOfDayMs = msSinceMidnight(ZavLayout::blocksCountFrom(start, kLayout));
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const qint64 gap = i == 0 ? 0 : grid.at(i).tenths - grid.at(i - 1).tenths;
        if (i == 0 || gap > step || blocks.last().recordCount == kMaxBlockRecords) {
            const qint64 startMs = startOfDayMs + grid.at(i).tenths * 100;
            if (startMs > kMaxBlockStartMs)
                return false;
            blocks.append(Block{startMs, 0});
        }
        ++blocks.last().recordCount;
    }
    return true;
}

// 7 when every count and index fits its 16-bit field, else 9; 0 when the
// 16-bit marker count in the header cannot hold the markers.
int ActivityZavFileExporter::chooseVersion() const
{
    if (markers.size() - 1 > 0xFFFF)
        return 0;
    const bool fitsVersion7 = ZAVZavEncoder::fitsIndex(7, uint64_t(grid.size()))
        && std::all_of(markers.cbegin(), markers.cend(), [](const ZAV_FILE_MARKER_MSG &m) {
               return ZAVZavEncoder::fitsIndex(7, m.lastIndex) && ZAVZavEncoder::fitsIndex(7, m.firstIndex);
           });
    return fitsVersion7 ? 7 : 9;
}

ZAV_FILE_HEADER_MSG ActivityZavFileExporter::buildHeader(const FitActivityModel *activity,
                                                         int versionNumber, uint16_t date) const
{
    ZAV_FILE_HEADER_MSG header;
    std::memcpy(header.magic, "ZAV", 3);
    header.version = char('0' + versionNumber);
    header.versionNumber = int16_t(versionNumber);
    header.date = date;
    header.wheelCircumference = 0;
    header.intervalNumerator = activity->recordingInterval();
    header.intervalDenominator = kIntervalDenominator;
    header.blockCount = uint16_t(blocks.size());
    header.markerCountMinus1 = uint16_t(markers.size() - 1);

    QByteArray comment(kCommentPrefix, sizeof kCommentPrefix);
    const QByteArray name = activity->workout()->workoutName().toUtf8();
    if (name.size() < kMaxNameBytes)
        comment.append(name).append('\0');
    header.commentLength = uint8_t(sizeof kCommentPrefix + (name.size() < kMaxNameBytes ? name.size() : 0));
    FixedText::store(header.comment, ZAVZavDecoder::kCommentSize, comment);
    return header;
}

QList<ZAV_FILE_BLOCK_MSG> ActivityZavFileExporter::dataRecords() const
{
    QList<ZAV_FILE_BLOCK_MSG> records;
    records.reserve(grid.size());
    for (const GridSample &point : grid) {
        const ActivitySample &sample = point.values;
        ZAV_FILE_BLOCK_MSG record;
        record.cadence = sample.cadence;
        record.heartRate = sample.heartRate;
        record.power = sample.power;
        record.speed = sample.speed;
        // The channel is 16 bits unsigned in every file written so far.
        record.altitude = double(uint16_t(sample.altitude));
        record.temperature = double(sample.temperature);
        record.latitude = semicirclesToDegrees(sample.latitude);
        record.longitude = semicirclesToDegrees(sample.longitude);
        records.append(record);
    }
    return records;
}

// Written beside the target and put in its place only when whole: a failed
// write neither destroys the file it replaces nor leaves a partial one.
QString ActivityZavFileExporter::write(const QString &path, const ZAV_FILE_HEADER_MSG &header) const
{
    StagedFile staged(path);
    if (!staged.isReady())
        return staged.problem();
    ZAVZavEncoder encoder;
    if (encoder.open(staged.stagingPath()) != ZAVZavEncoder::StatusOk)
        return QStringLiteral("cannot be made: %1").arg(encoder.errorString());
    // The system's words for a failed write are taken before the file closes.
    QString failure = writePieces(encoder, header) == ZAVZavEncoder::StatusOk ? QString()
                                                                              : encoder.errorString();
    if (encoder.close() != ZAVZavEncoder::StatusOk && failure.isEmpty())
        failure = encoder.errorString();
    if (!failure.isEmpty())
        return QStringLiteral("could not be written: %1").arg(failure);
    return staged.commit() ? QString() : staged.problem();
}

int ActivityZavFileExporter::writePieces(ZAVZavEncoder &encoder, const ZAV_FILE_HEADER_MSG &header) const
{
    int status = encoder.writeHeader(header);
    for (int i = 0; status == ZAVZavEncoder::StatusOk && i < markers.size(); ++i)
        status = encoder.writeMarker(markers.at(i));
    for (int i = 0; status == ZAVZavEncoder::StatusOk && i < blocks.size(); ++i)
        status = encoder.writeBlock(uint32_t(blocks.at(i).startMs), blocks.at(i).recordCount);
    if (status == ZAVZavEncoder::StatusOk)
        status = encoder.writeCalibration(kZeroOffset, kSlope);
    if (status == ZAVZavEncoder::StatusOk)
        status = encoder.writeData(dataRecords());
    return status;
}
