#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/zavzavdecoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/filesizelimit.h"
#include "tests/training/formats/zavfixture.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

using namespace ZavFixture;

namespace {
struct Step {
    int seconds;
    uint16_t power;
    uint8_t cadence;
    uint8_t heartRate;
    float value;
    uint8_t controlBy;
    QString comment;
};

void setWorkout(ErgoTestModel *workout, const QString &name, const QList<Step> &steps)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> values;
    QList<QString> comments;
    for (const Step &s : steps) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(s.seconds));
        powers << s.power;
        cadences << s.cadence;
        heartRates << s.heartRate;
        values << s.value;
        controlBy << s.controlBy;
        comments << s.comment;
    }
    QVERIFY(workout->setSteps(durations, powers, cadences, heartRates, values, controlBy, comments));
    workout->setWorkoutName(name);
}

ActivitySample sampleAt(double time, uint16_t power, int32_t speed = 5000)
{
    ActivitySample sample;
    sample.time = time;
    sample.power = power;
    sample.cadence = 90;
    sample.heartRate = 140;
    sample.speed = speed;
    sample.altitude = 200;
    sample.temperature = 21;
    return sample;
}

// An activity of samples every `spacing` seconds over the given span.
QList<ActivitySample> samplesFromTo(double from, double to, double spacing = 1.0)
{
    QList<ActivitySample> samples;
    for (int i = 0; from + i * spacing <= to + 1e-9; ++i)
        samples << sampleAt(std::round((from + i * spacing) * 10.0) / 10.0, uint16_t(100 + i));
    return samples;
}

const QDateTime kStart(QDate(2024, 2, 19), QTime(12, 34, 56, 780));

// Samples as a live ride holds them, or records each a second from their time on.
void fill(FitActivityModel &model, const QList<ActivitySample> &samples, uint8_t interval,
          SampleStance stance = SampleStance::endingAtEach(), const QDateTime &start = kStart)
{
    FIT_SESSION_MSG session;
    session.startTime = FitActivityModel::dateTimeToFitTime(start);
    model.setSessionMsg(session);
    model.setSamples(samples, stance);
    model.setRecordingInterval(interval);
}

const SampleStance kSecondEach = SampleStance::beginningEach(10);

// A second each, up to 1 s, 2 s, and so on.
QList<qint64> reachesOfSeconds(int seconds)
{
    QList<qint64> reaches;
    for (int second = 1; second <= seconds; ++second)
        reaches << second * 10;
    return reaches;
}

// The tenth up to which each sample holds the ride.
QList<qint64> reachesOf(const FitActivityModel &model)
{
    QList<qint64> reaches;
    for (const ActivitySample &sample : model.samples())
        reaches << model.heldUntilTenths(sample);
    return reaches;
}

// Everything the decoder announces for a written file.
struct Decoded {
    int status = -1;
    ZAV_FILE_HEADER_MSG header;
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<ZAV_FILE_BLOCK_HEADER_MSG> blocks;
    QList<ZAV_FILE_BLOCK_MSG> records;
};

Decoded decode(const QString &path)
{
    Decoded decoded;
    ZAVZavDecoder decoder;
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavHeaderMsg, [&](ZAV_FILE_HEADER_MSG m) { decoded.header = m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavMarkerMsg, [&](ZAV_FILE_MARKER_MSG m) { decoded.markers << m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockHeaderMsg,
                     [&](ZAV_FILE_BLOCK_HEADER_MSG m) { decoded.blocks << m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg, [&](ZAV_FILE_BLOCK_MSG m) { decoded.records << m; });
    decoded.status = decoder.decodeFile(path);
    return decoded;
}

QList<double> timesOf(const FitActivityModel &model)
{
    QList<double> times;
    for (const ActivitySample &sample : model.samples())
        times << sample.time;
    return times;
}

QString stepsOf(const ErgoTestModel *workout)
{
    QStringList steps;
    for (int i = 0; i < workout->rowCount(); ++i) {
        const uint16_t s = uint16_t(i);
        steps << QStringLiteral("%1s %2W %3rpm %4bpm v%5 c%6 '%7'")
                     .arg(workout->stepDuration(s)).arg(workout->stepPower(s)).arg(workout->stepCadence(s))
                     .arg(workout->stepHeartrate(s)).arg(double(workout->stepExtraValue(s)))
                     .arg(workout->stepControlBy(s)).arg(workout->stepComment(s));
    }
    return steps.join(QStringLiteral(" | "));
}

// A version 7 file of the given records, one block, marker 0 only.
QByteArray deviceFile(char version, const QByteArray &records, uint32_t count, uint8_t numerator = 1,
                      uint8_t denominator = 10, const QByteArray &comment = QByteArray("ERGOTEST: \0Ramp", 15))
{
    QByteArray bytes = header(version, 1, 0, comment, uint8_t(comment.size()), numerator, denominator, 52000);
    bytes += marker(version, "Anna Berg", 1, 0, count - 1);
    bytes += block(version, 360000, count) + calibration() + dataCount(version, count) + records;
    return bytes;
}
} // namespace

class TestActivityZavFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void export_resamplesOntoTheInterval();
    void export_gapsStartBlocks();
    void export_fileRecordsStartTheirBlocks_data();
    void export_fileRecordsStartTheirBlocks();
    void export_stepsBecomeMarkers_data();
    void export_stepsBecomeMarkers();
    void export_wholeRideSpeedIsCut();
    void export_powerlessStepLeavesNoMarker();
    void export_headerComment_data();
    void export_headerComment();
    void export_fileDate_data();
    void export_fileDate();
    void export_refuses_data();
    void export_refuses();
    void export_blockCountBound_data();
    void export_blockCountBound();
    void export_longestWorkoutForEveryStart_data();
    void export_longestWorkoutForEveryStart();
    void export_failedWriteKeepsTheOlderFile();
    void export_valuesAFitFileLacks();
    void import_deviceFiles_data();
    void import_deviceFiles();
    void import_blockTimes();
    void import_knownStart_data();
    void import_knownStart();
    void import_recordingInterval_data();
    void import_recordingInterval();
    void roundTrip_tenMinutesAtOneSecondStaysOneBlock();
    void import_refuses_data();
    void import_refuses();
    void import_summaries();
    void import_summarySpansTheRide_data();
    void import_summarySpansTheRide();
    void roundTrip_twoHourRideWithWorkout();
    void roundTrip_threeHourRideFromTheFirstTick();
    void roundTrip_stampsThatRepeatAndSkip();
    void roundTrip_rideBeyondAFullWorkout();
    void export_sameTimeAnswersWeighIn_data();
    void export_sameTimeAnswersWeighIn();

private:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

void TestActivityZavFile::export_resamplesOntoTheInterval()
{
    FitActivityModel model;
    fill(model, {sampleAt(0.0, 100), sampleAt(0.5, 200), sampleAt(1.0, 300), sampleAt(1.5, 400), sampleAt(2.0, 500)}, 10);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("a.zav"), &model), 0);
    const Decoded file = decode(path("a.zav"));
    QCOMPARE(file.status, 0);
    QCOMPARE(file.header.version, '7');
    QCOMPARE(file.header.intervalNumerator, uint8_t(10));
    QCOMPARE(file.header.intervalDenominator, uint8_t(10));
    // The answer at the start instant is followed within the first second:
    // as in the FIT records, it weighs into the first second's record.
    QCOMPARE(file.records.size(), 2);
    QCOMPARE(file.records[0].power, 200u); // 0.0 s, 0.5 s and 1.0 s
    QCOMPARE(file.records[1].power, 450u); // 1.5 s and 2.0 s
    QCOMPARE(file.records[0].altitude, 200.0);
    QCOMPARE(file.records[0].temperature, 21.0);
    QCOMPARE(file.blocks.size(), 1);
    QCOMPARE(file.blocks[0].startTime, 45296000u); // 12:34:56, the ride's start
    QCOMPARE(file.blocks[0].recordCount, 2u);
}

void TestActivityZavFile::export_gapsStartBlocks()
{
    FitActivityModel model;
    fill(model, samplesFromTo(0, 9) + samplesFromTo(20, 29), 10, kSecondEach);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("gap.zav"), &model), 0);
    const Decoded file = decode(path("gap.zav"));
    QCOMPARE(file.blocks.size(), 2);
    QCOMPARE(file.blocks[0].recordCount, 10u);
    QCOMPARE(file.blocks[1].recordCount, 10u);
    QCOMPARE(file.blocks[1].startTime - file.blocks[0].startTime, 20000u);

    // Read on its own, the ride begins at its first block; the gap stays
    // as it was.
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("gap.zav"), &back), 0);
    QCOMPARE(timesOf(back), timesOf(model));
    QCOMPARE(back.startTime(), kStart.addMSecs(-780));
}

// Records of a file, each beginning the interval it holds, are written
// where they stand: each run of them starts its block at its first record,
// off the first run's grid or not; two records of one tenth share it.
void TestActivityZavFile::export_fileRecordsStartTheirBlocks_data()
{
    QTest::addColumn<int>("intervalTenths");
    QTest::addColumn<QList<ActivitySample>>("records");
    QTest::addColumn<QList<uint32_t>>("blockStarts"); // ms after the first block's
    QTest::addColumn<QList<uint32_t>>("blockCounts");
    QTest::addColumn<QList<int>>("powers");
    const QList<ActivitySample> firstRun = {sampleAt(0, 100), sampleAt(2, 110), sampleAt(4, 120)};
    const QList<ActivitySample> secondRun = {sampleAt(65, 140), sampleAt(67, 150)};
    QTest::newRow("2.0 s, a run off the grid")
        << 20 << firstRun + secondRun << QList<uint32_t>{0, 65000} << QList<uint32_t>{3, 2}
        << QList<int>{100, 110, 120, 140, 150};
    QTest::newRow("2.0 s, two records of one tenth")
        << 20 << firstRun + QList<ActivitySample>{sampleAt(4, 130)} + secondRun
        << QList<uint32_t>{0, 65000} << QList<uint32_t>{3, 2} << QList<int>{100, 110, 125, 140, 150};
    QTest::newRow("1.0 s, a run from the half second")
        << 10 << QList<ActivitySample>{sampleAt(0, 100), sampleAt(1, 110), sampleAt(10.5, 120), sampleAt(11.5, 130)}
        << QList<uint32_t>{0, 10500} << QList<uint32_t>{2, 2} << QList<int>{100, 110, 120, 130};
}

void TestActivityZavFile::export_fileRecordsStartTheirBlocks()
{
    QFETCH(int, intervalTenths);
    QFETCH(QList<ActivitySample>, records);
    QFETCH(QList<uint32_t>, blockStarts);
    QFETCH(QList<uint32_t>, blockCounts);
    FitActivityModel model;
    fill(model, records, uint8_t(intervalTenths), SampleStance::beginningEach(intervalTenths));
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("runs.zav"), &model), 0);
    const Decoded file = decode(path("runs.zav"));
    QCOMPARE(file.status, 0);
    QList<uint32_t> starts, counts;
    for (const ZAV_FILE_BLOCK_HEADER_MSG &block : file.blocks) {
        starts << block.startTime - file.blocks.first().startTime;
        counts << block.recordCount;
    }
    QCOMPARE(starts, blockStarts);
    QCOMPARE(counts, blockCounts);
    QList<int> powers;
    for (const ZAV_FILE_BLOCK_MSG &record : file.records)
        powers << int(record.power);
    QTEST(powers, "powers");
}

// Marker 0 keeps the ride's mean speed in whole km/h, cut as other
// readers of the format take it: 8330 mm/s is 29.988 km/h, kept as 29.
void TestActivityZavFile::export_wholeRideSpeedIsCut()
{
    QList<ActivitySample> samples = samplesFromTo(0, 9);
    for (ActivitySample &sample : samples)
        sample.speed = 8330;
    FitActivityModel model;
    fill(model, samples, 10, kSecondEach);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("speed.zav"), &model), 0);
    const Decoded file = decode(path("speed.zav"));
    QCOMPARE(file.status, 0);
    QCOMPARE(file.markers[0].values[ZavMarkerSpeed], uint16_t(29));
}

// Records at 0 to 9 s, as a file's or a device's FIT ride holds them, and
// answers at 1 to 10 s, each holding the second up to it, are one file.
void TestActivityZavFile::export_stepsBecomeMarkers_data()
{
    QTest::addColumn<QList<ActivitySample>>("samples");
    QTest::addColumn<bool>("live");
    QTest::newRow("records at 0 to 9 s") << samplesFromTo(0, 9) << false;
    QTest::newRow("answers at 1 to 10 s") << samplesFromTo(1, 10) << true;
}

void TestActivityZavFile::export_stepsBecomeMarkers()
{
    QFETCH(QList<ActivitySample>, samples);
    QFETCH(bool, live);
    FitActivityModel model;
    fill(model, samples, 10, live ? SampleStance::endingAtEach() : kSecondEach);
    setWorkout(model.workout(), QStringLiteral("Two"),
               {{5, 150, 85, 0, 1.5f, 1, QStringLiteral("first")}, {5, 90, 95, 0, 0.3f, 2, QStringLiteral("second")}});
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("steps.zav"), &model), 0);
    const Decoded file = decode(path("steps.zav"));
    QCOMPARE(file.markers.size(), 3);
    QCOMPARE(file.markers[0].firstIndex, 0u);
    QCOMPARE(file.markers[0].lastIndex, 9u);
    QCOMPARE(file.markers[1].firstIndex, 0u);
    QCOMPARE(file.markers[1].lastIndex, 5u); // the record at 5 s begins the second step
    QCOMPARE(file.markers[2].firstIndex, 5u);
    QCOMPARE(file.markers[2].lastIndex, 10u);
    QCOMPARE(file.markers[2].values[ZavMarkerStepValue], uint16_t(3)); // 0.3 in tenths, rounded
    // A step marker repeats marker 0's mean speed (5000 mm/s = 18 km/h).
    QCOMPARE(file.markers[2].values[ZavMarkerSpeed], uint16_t(18));
    // The scan for the second step reached the last record: one more closes it.
    QCOMPARE(file.records.size(), 11);
    QCOMPARE(file.records.last().power, 0u);

    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("steps.zav"), &back), 0);
    QCOMPARE(stepsOf(back.workout()), QStringLiteral("5s 150W 85rpm 0bpm v1.5 c1 'first' | 5s 90W 95rpm 0bpm v0.3 c2 'second'"));
    QCOMPARE(back.workout()->workoutName(), QStringLiteral("Two"));
    // Read back: the ten records ridden; the record closing the second step
    // lies past the whole ride's marker and is no part of the ride.
    QCOMPARE(timesOf(back), (QList<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(reachesOf(back), reachesOf(model));
    QCOMPARE(back.powerAt(9), uint16_t(109));
    QCOMPARE(back.averagePower(), uint16_t(104));
    QCOMPARE(back.speedAt(4), 18.0f);
    QCOMPARE(back.maxHeartRate(), uint8_t(140));
    QCOMPARE(back.samples().at(9).altitude, int16_t(200));
    QCOMPARE(back.riddenSeconds(), qint64(10));
}

void TestActivityZavFile::export_powerlessStepLeavesNoMarker()
{
    FitActivityModel model;
    fill(model, samplesFromTo(0, 14), 10, kSecondEach);
    setWorkout(model.workout(), QStringLiteral("W"),
               {{5, 100, 80, 0, 0.0f, 1, QStringLiteral("a")}, {5, 0, 80, 0, 0.0f, 1, QStringLiteral("rest")},
                {5, 120, 80, 0, 0.0f, 1, QStringLiteral("b")}});
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("rest.zav"), &model), 0);
    QCOMPARE(decode(path("rest.zav")).markers.size(), 3);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("rest.zav"), &back), 0);
    QCOMPARE(stepsOf(back.workout()),
             QStringLiteral("5s 100W 80rpm 0bpm v0 c1 'a' | 5s 0W 0rpm 0bpm v0 c1 '' | 5s 120W 80rpm 0bpm v0 c1 'b'"));
}

void TestActivityZavFile::export_headerComment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("importedName");
    QTest::newRow("four letters") << QStringLiteral("Ramp") << 15 << QByteArray("ERGOTEST: \0Ramp\0", 16)
                                  << QStringLiteral("Ramp");
    QTest::newRow("UTF-8") << QStringLiteral("Stufen Ü") << 20 << QByteArray("ERGOTEST: \0Stufen \xc3\x9c\0", 21)
                           << QStringLiteral("Stufen Ü");
    const QString name59(59, QLatin1Char('n'));
    QTest::newRow("59 bytes") << name59 << 70 << (QByteArray("ERGOTEST: \0", 11) + name59.toLatin1())
                              << name59;
    QTest::newRow("60 bytes") << QString(60, QLatin1Char('n')) << 11 << QByteArray("ERGOTEST: \0\0", 12)
                              << QString();
    QTest::newRow("none") << QString() << 11 << QByteArray("ERGOTEST: \0\0", 12) << QString();
}

void TestActivityZavFile::export_headerComment()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, comment);
    FitActivityModel model;
    fill(model, samplesFromTo(0, 3), 10);
    model.workout()->setWorkoutName(name);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("name.zav"), &model), 0);
    const QByteArray bytes = readAll(path("name.zav"));
    QTEST(int(uint8_t(bytes.at(15))), "length");
    QCOMPARE(bytes.mid(16, comment.size()), comment);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("name.zav"), &back), 0);
    QTEST(back.workout()->workoutName(), "importedName");
}

void TestActivityZavFile::export_fileDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("days");
    QTest::newRow("1880-01-01") << QDate(1880, 1, 1) << 0;
    QTest::newRow("1879-12-31") << QDate(1879, 12, 31) << 0xFFFF;
    QTest::newRow("1880-03-01, leap year") << QDate(1880, 3, 1) << 60;
    QTest::newRow("1900-03-01, no leap day") << QDate(1900, 3, 1) << int(QDate(1880, 1, 1).daysTo(QDate(1900, 3, 1)));
    QTest::newRow("2024-02-19") << QDate(2024, 2, 19) << int(QDate(1880, 1, 1).daysTo(QDate(2024, 2, 19)));
    QTest::newRow("2059-06-05, last") << QDate(2059, 6, 5) << 0xFFFE;
    QTest::newRow("2059-06-06, beyond") << QDate(2059, 6, 6) << -1;
}

void TestActivityZavFile::export_fileDate()
{
    QFETCH(QDate, date);
    QTEST(ActivityZavFileExporter::fileDate(date), "days");
}

void TestActivityZavFile::export_refuses_data()
{
    QTest::addColumn<QList<ActivitySample>>("samples");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("reason"); // the words that follow the ride's name
    QTest::addColumn<QList<int>>("stepSeconds"); // of the workout ridden, if any
    const QDateTime start(QDate(2024, 2, 19), QTime(10, 0));
    QTest::newRow("no samples") << QList<ActivitySample>() << 1 << start << "has no records" << QList<int>();
    QTest::newRow("interval 0") << samplesFromTo(0, 5) << 0 << start << "has a recording interval of 0 s"
                                << QList<int>();
    QTest::newRow("not a number") << (samplesFromTo(0, 5) << sampleAt(std::nan(""), 1)) << 1 << start
                                  << "has a record without a valid time" << QList<int>();
    // The blocks' starts count from the midnight before the start, in
    // milliseconds of 32 bits.
    const auto shown = [](const QDateTime &time) { return time.toString("dd.MM.yyyy - hh:mm:ss"); };
    const auto upTo = [&shown](const QDateTime &from) {
        return "later than a binary activity file can hold for that start (up to "
               + shown(from.date().startOfDay().addMSecs(0xFFFFFFFFLL)) + ")";
    };
    const QString tooLate = "starts at " + shown(start) + " and ends at %1, " + upTo(start);
    // Past any date, the time is named as it is.
    const QString pastDates = "starts at " + shown(start) + " and ends %1 s after it, past what a date can hold and "
                              + upTo(start);
    QTest::newRow("absurd time") << (samplesFromTo(0, 5) << sampleAt(1e15, 1)) << 1 << start
                                 << pastDates.arg("1e+15") << QList<int>();
    QTest::newRow("a time past every date") << (samplesFromTo(0, 5) << sampleAt(1e300, 1)) << 1 << start
                                            << pastDates.arg("1e+300") << QList<int>();
    QTest::newRow("beyond a billion seconds") << (samplesFromTo(0, 5) << sampleAt(1e9 + 1, 1)) << 1 << start
                                              << tooLate.arg(shown(start.addSecs(1000000001))) << QList<int>();
    // A block starting 50 days in no longer fits 32-bit milliseconds.
    QTest::newRow("block too late") << (samplesFromTo(0, 5) << sampleAt(50 * 86400.0, 1)) << 10 << start
                                    << tooLate.arg(shown(start.addSecs(50 * 86400))) << QList<int>();
    // Ten minutes ridden of a workout whose steps end past the bound: the
    // file closes each step not reached at its end, and the workout's end
    // is what lies too late.
    const QDateTime midnight(QDate(2021, 6, 1), QTime(0, 0));
    QTest::newRow("a workout that ends too late")
        << samplesFromTo(0, 599) << 10 << midnight
        << "starts at " + shown(midnight) + " and its workout ends at " + shown(midnight.addSecs(66 * 65535))
               + ", " + upTo(midnight)
        << QList<int>(66, 65535);
    QTest::newRow("only before the start") << QList<ActivitySample>{sampleAt(-3.0, 1)} << 1 << start
                                           << "has no record at or after its start at " + shown(start)
                                           << QList<int>();
    QTest::newRow("date beyond the field") << samplesFromTo(0, 5) << 1 << QDateTime(QDate(2060, 1, 1), QTime(10, 0))
                                           << "starts on 01.01.2060, after the last day a binary activity "
                                              "file holds, 05.06.2059"
                                           << QList<int>();
}

void TestActivityZavFile::export_refuses()
{
    QFETCH(QList<ActivitySample>, samples);
    QFETCH(int, interval);
    QFETCH(QDateTime, start);
    QFETCH(QString, reason);
    QFETCH(QList<int>, stepSeconds);
    FitActivityModel model;
    fill(model, samples, uint8_t(interval), SampleStance::endingAtEach(), start);
    QList<Step> steps;
    for (const int seconds : std::as_const(stepSeconds))
        steps << Step{seconds, 200, 0, 0, 0.0f, 1, QString()};
    if (!steps.isEmpty())
        setWorkout(model.workout(), QStringLiteral("Long"), steps);
    const QString file = path("refused.zav");
    QVERIFY(writeAll(file, "an older file"));
    ActivityZavFileExporter exporter;
    QCOMPARE(exporter.exportActivity(file, &model), 1);
    QCOMPARE(exporter.rideProblem(), reason);
    QCOMPARE(exporter.fileProblem(), QString());
    QCOMPARE(ActivityZavFileExporter::problemOf(&model), reason);
    // Refused before anything was written.
    QCOMPARE(readAll(file), QByteArray("an older file"));
    QCOMPARE(ActivityZavFileExporter().exportActivity(file, nullptr), 1);
}

void TestActivityZavFile::export_blockCountBound_data()
{
    QTest::addColumn<int>("blocks");
    QTest::newRow("as many as the 16-bit count holds") << 0xFFFF;
    // Its count would wrap to 0, and no reader could read the file.
    QTest::newRow("one block more") << 0x10000;
}

// A second ridden every 2 s at an interval of 1 s: each record a block of its own.
void TestActivityZavFile::export_blockCountBound()
{
    QFETCH(int, blocks);
    QList<ActivitySample> samples;
    samples.reserve(blocks);
    for (int i = 0; i < blocks; ++i)
        samples << sampleAt(2.0 * i + 1.0, 200);
    FitActivityModel model;
    fill(model, samples, 10);
    const QString file = dir.filePath(QString("blocks%1.zav").arg(blocks));
    ActivityZavFileExporter exporter;
    if (blocks > 0xFFFF) {
        QCOMPARE(exporter.exportActivity(file, &model), 1);
        QCOMPARE(exporter.rideProblem(),
                 QString("has more than 65535 runs of records apart, more than a binary activity file holds"));
        QVERIFY(!QFile::exists(file));
        return;
    }
    QCOMPARE(exporter.exportActivity(file, &model), 0);
    const Decoded written = decode(file);
    QCOMPARE(written.status, 0);
    QCOMPARE(written.header.blockCount, uint16_t(blocks));
    QCOMPARE(written.blocks.size(), blocks);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(file, &back), 0);
    QCOMPARE(back.sampleCount(), blocks);
    QCOMPARE(back.samples().last().time, 2.0 * (blocks - 1));
}

void TestActivityZavFile::export_longestWorkoutForEveryStart_data()
{
    QTest::addColumn<QTime>("startOfRide");
    QTest::addColumn<int>("workoutSeconds");
    QTest::addColumn<bool>("stored");
    const int longest = int(ActivityZavFileExporter::kMaxWorkoutSeconds);
    QTest::newRow("the longest, at the day's last hundredth") << QTime(23, 59, 59, 990) << longest << true;
    QTest::newRow("a second longer, at the day's last hundredth") << QTime(23, 59, 59, 990) << longest + 1 << false;
    // Stored from a start early in the day, but not from every start.
    QTest::newRow("a second longer, at midnight") << QTime(0, 0) << longest + 1 << true;
}

// Ten seconds ridden: the file closes each step after them at its end.
void TestActivityZavFile::export_longestWorkoutForEveryStart()
{
    QFETCH(QTime, startOfRide);
    QFETCH(int, workoutSeconds);
    QFETCH(bool, stored);
    QList<Step> steps(workoutSeconds / 65535, Step{65535, 200, 0, 0, 0.0f, 1, QString()});
    steps << Step{workoutSeconds % 65535, 200, 0, 0, 0.0f, 1, QString()};
    const QDateTime start(QDate(2024, 2, 19), startOfRide);
    FitActivityModel model;
    fill(model, samplesFromTo(1, 10), 10, SampleStance::endingAtEach(), start);
    model.setStartTime(start);
    setWorkout(model.workout(), QStringLiteral("Long"), steps);
    QCOMPARE(ActivityZavFileExporter().exportActivity(dir.filePath("long.zav"), &model), stored ? 0 : 1);
    const bool alwaysStored = workoutSeconds <= int(ActivityZavFileExporter::kMaxWorkoutSeconds);
    QCOMPARE(ActivityZavFileExporter::workoutProblem(*model.workout()).isEmpty(), alwaysStored);
    if (!alwaysStored)
        QCOMPARE(ActivityZavFileExporter::workoutProblem(*model.workout()),
                 QString("lasts 4208568 s (48 d 17:02:48), longer than a ride of it can be stored for every start: "
                         "a binary activity file holds at most 4208567 s (48 d 17:02:47) of a workout for a ride "
                         "started at any time of day"));
}

void TestActivityZavFile::export_failedWriteKeepsTheOlderFile()
{
    const QByteArray older(500, 'o');
    QVERIFY(writeAll(path("a.zav"), older));
    FitActivityModel model;
    fill(model, samplesFromTo(0, 300, 0.1), 1);
    {
        FileSizeLimit limit(2000);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        ActivityZavFileExporter exporter;
        QCOMPARE(exporter.exportActivity(path("a.zav"), &model), 1);
        QCOMPARE(exporter.fileProblem(), QString("could not be written: File too large"));
    }
    QCOMPARE(readAll(path("a.zav")), older);
    QCOMPARE(QDir(dir.path()).entryList({"a.zav*"}, QDir::Files), QStringList{"a.zav"});
}

// A FIT file from another program marks the values it lacks invalid: they
// enter no mean, and the binary file, which knows no missing value, holds 0.
void TestActivityZavFile::export_valuesAFitFileLacks()
{
    QList<FIT_REC_MSG> records(4);
    const uint16_t powers[] = {100, 0xFFFF, 300, 0xFFFF};
    for (int i = 0; i < 4; ++i) {
        records[i].timestamp = uint32_t(1000000000 + i);
        records[i].power = powers[i];
        records[i].heartRate = 0xFF;
        records[i].cadence = 90;
        records[i].speed = 0xFFFF;
    }
    FitActivityModel model;
    model.setFitRecords(records, kSecondEach); // from the ride's first record on
    model.setRecordingInterval(10);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("other.zav"), &model), 0);
    const Decoded file = decode(path("other.zav"));
    QCOMPARE(file.records.size(), 4);
    QCOMPARE(file.records[1].power, 0u);
    QCOMPARE(file.records[2].power, 300u);
    QCOMPARE(file.records[0].heartRate, 0u);
    QCOMPARE(file.records[0].speed, 0);
    QCOMPARE(file.markers[0].values[ZavMarkerPower], uint16_t(200));
    QCOMPARE(file.markers[0].values[ZavMarkerHeartRate], uint16_t(0));

    // Read back, a heart rate of 0 is no reading, as the missing one was.
    // Without a start the ride was kept from midnight, and begins there.
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("other.zav"), &back), 0);
    QCOMPARE(timesOf(back), (QList<double>{0, 1, 2, 3}));
    QCOMPARE(back.powerAt(2), uint16_t(300));
    QCOMPARE(back.cadenceAt(3), uint8_t(90));
    QCOMPARE(back.averageHeartRate(), uint8_t(0));
    QCOMPARE(back.maxHeartRate(), uint8_t(0));
    QCOMPARE(back.averageCadence(), uint8_t(90));
    QCOMPARE(back.fitRecords()[0].heartRate, uint8_t(0));
    QCOMPARE(back.sessionMsg().avgHeartRate, uint8_t(0));
}

void TestActivityZavFile::import_deviceFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("lastTime");
    QTest::addColumn<uint>("lastPower");
    QTest::addColumn<int>("lastSpeed");
    QTest::addColumn<int>("lastAltitude");
    QTest::addColumn<int>("lastTemperature");
    QTest::addColumn<int>("lastLatitude");
    QTest::addColumn<int>("lastDistance");
    QTest::addColumn<QString>("workoutName");
    QTest::addColumn<QString>("athlete");
    QTest::addColumn<int>("interval"); // tenths of a second
    QTest::addColumn<QTime>("start");
    // Version 5 at 1 s: 236 mm/s, no temperature (held at -128).
    QTest::newRow("5") << deviceFile('5', QByteArray::fromHex("7FF3125A82").repeated(4), 4, 1, 1) << 4 << 3.0
                       << 291u << 236 << 0 << -128 << 0 << 94 << QStringLiteral("Ramp")
                       << QStringLiteral("Ann") << 10 << QTime(1, 0); // three comment bytes in version 5
    // Version 7 at 0.5 s, 10000 mm/s: 5 m a record. 23.5 degrees round to 24;
    // 65486 is the 16-bit form of -50.
    QTest::newRow("7") << deviceFile('7', record('7', 250, 90, 140, 10000, 65486, 235).repeated(3), 3, 1, 2)
                       << 3 << 1.0 << 250u << 10000 << -50 << 24 << 0 << 1500 << QStringLiteral("Ramp")
                       << QStringLiteral("Anna Berg") << 5 << QTime(1, 0);
    QTest::newRow("9") << deviceFile('9', record('9', 300, 90, 140, 0, -20, -55, 1073741824, 5).repeated(2), 2, 1,
                                     10, QByteArray("Trainingslog"))
                       << 2 << 0.1 << 300u << 0 << -20 << -6 << 1073741824 << 0 << QString()
                       << QStringLiteral("Anna Berg") << 1 << QTime(1, 0);
}

void TestActivityZavFile::import_deviceFiles()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeAll(path("device.zav"), bytes));
    FitActivityModel model;
    QCOMPARE(ActivityZavFileImporter().importFile(path("device.zav"), &model), 0);
    QTEST(model.sampleCount(), "count");
    const ActivitySample last = model.samples().last();
    QTEST(last.time, "lastTime");
    QTEST(uint(last.power), "lastPower");
    QTEST(int(last.speed), "lastSpeed");
    QTEST(int(last.altitude), "lastAltitude");
    QTEST(int(last.temperature), "lastTemperature");
    QTEST(int(last.latitude), "lastLatitude");
    QTEST(int(last.distance), "lastDistance");
    QTEST(model.workout()->workoutName(), "workoutName");
    QTEST(model.comment(), "workoutName"); // as a recorded ride has it
    QTEST(model.athleteName(), "athlete");
    // Date 52000 days after 1880-01-01, first block at 01:00:00.
    QFETCH(QTime, start);
    QCOMPARE(model.startTime(), QDateTime(QDate(1880, 1, 1).addDays(52000), start));
    QTEST(int(model.recordingInterval()), "interval");
    // Each record holds its interval from its own time on.
    QCOMPARE(model.heldUntilTenths(last), qint64(std::llround(last.time * 10)) + model.recordingInterval());
}

// Block starts decide the times between blocks; a block without records,
// or one that starts before the previous one ends, never runs time backwards.
void TestActivityZavFile::import_blockTimes()
{
    QByteArray bytes = header('7', 4, 0) + marker('7', "A", 1, 0, 5);
    bytes += block('7', 1000, 2);  // 10 s: records at 0.0 and 0.1
    bytes += block('7', 2000, 0);  // empty
    bytes += block('7', 3000, 2);  // 30 s: records at 20.0 and 20.1
    bytes += block('7', 100, 2);   // back in time: right after the previous block
    bytes += calibration() + dataCount('7', 6) + record('7', 1, 1, 1, 1, 1, 1).repeated(6);
    QVERIFY(writeAll(path("blocks.zav"), bytes));
    FitActivityModel model;
    QCOMPARE(ActivityZavFileImporter().importFile(path("blocks.zav"), &model), 0);
    QList<double> times;
    for (const ActivitySample &sample : model.samples())
        times << sample.time;
    QCOMPARE(times, (QList<double>{0.0, 0.1, 20.0, 20.1, 20.2, 20.3}));
}

// A ride at 1 s, its first record a second after the start, as written
// with a block of no records at the start and as written without one. Read
// on its own it starts at its first block; where the library knows the
// ride's start, the records are timed from it as the layout that stored
// them counts. A start after the first block, or a day before it, is no
// start of this file.
void TestActivityZavFile::import_knownStart_data()
{
    const QDate date = QDate(1880, 1, 1).addDays(52000);
    QTest::addColumn<bool>("leadIn");
    QTest::addColumn<int>("records"); // ZavLayout::Records
    QTest::addColumn<QDateTime>("known");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<double>("firstTime");
    const int ours = int(ZavLayout::Records::BeginTheirInterval);
    const int earlier = int(ZavLayout::Records::EndTheirIntervalOrBeginAtTheStart);
    const QDateTime ten(date, QTime(10, 0));
    const QDateTime tenPast(date, QTime(10, 0, 0, 370));
    QTest::newRow("lead-in, on its own") << true << ours << QDateTime() << ten << 1.0;
    QTest::newRow("lead-in, start known") << true << earlier << tenPast << ten << 1.0;
    QTest::newRow("first block first, on its own") << false << ours << QDateTime() << ten.addSecs(1) << 0.0;
    QTest::newRow("first block first, start known") << false << earlier << tenPast << ten << 1.0;
    QTest::newRow("first block first, start known to the hundredth") << false << ours << ten << ten << 1.0;
    QTest::newRow("first block first, late start") << false << earlier << ten.addSecs(5) << ten.addSecs(1) << 0.0;
    QTest::newRow("first block first, day before") << false << earlier << ten.addDays(-1) << ten.addSecs(1) << 0.0;
}

void TestActivityZavFile::import_knownStart()
{
    QFETCH(bool, leadIn);
    QFETCH(int, records);
    QFETCH(QDateTime, known);
    QByteArray bytes = header('7', leadIn ? 2 : 1, 0, QByteArray("ERGOTEST: \0Ramp", 15), 15, 10, 10)
                       + marker('7', "A", 1, 0, 4);
    if (leadIn)
        bytes += block('7', 3600000, 0); // 10:00:00 in hundredths of a second
    bytes += block('7', 3600100, 5) + calibration() + dataCount('7', 5)
             + record('7', 200, 90, 140, 0, 0, 0).repeated(5);
    QVERIFY(writeAll(path("known.zav"), bytes));
    FitActivityModel model;
    const ZavLayout layout{ZavLayout::Records(records), known};
    QCOMPARE(ActivityZavFileImporter().importFile(path("known.zav"), &model, layout), 0);
    QTEST(model.startTime(), "start");
    QFETCH(double, firstTime);
    QCOMPARE(timesOf(model), (QList<double>{firstTime, firstTime + 1, firstTime + 2, firstTime + 3, firstTime + 4}));
}

void TestActivityZavFile::import_recordingInterval_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("tenths");
    QTest::newRow("0.1 s") << 1 << 10 << 1;
    QTest::newRow("1 s") << 1 << 1 << 10;
    QTest::newRow("1/3 s, rounded") << 1 << 3 << 3;
    QTest::newRow("2/3 s, rounded") << 2 << 3 << 7;
    QTest::newRow("below a tenth") << 1 << 100 << 1;
    QTest::newRow("beyond the byte") << 255 << 1 << 255;
}

void TestActivityZavFile::import_recordingInterval()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    const QByteArray records = record('7', 100, 90, 140, 0, 0, 0).repeated(2);
    QVERIFY(writeAll(path("interval.zav"), deviceFile('7', records, 2, uint8_t(numerator), uint8_t(denominator))));
    FitActivityModel model;
    QCOMPARE(ActivityZavFileImporter().importFile(path("interval.zav"), &model), 0);
    QTEST(int(model.recordingInterval()), "tenths");
}

// Read back, a ride recorded at 1 s keeps its interval: written again it is
// still one block, and its records stay as they were.
void TestActivityZavFile::roundTrip_tenMinutesAtOneSecondStaysOneBlock()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    FitActivityModel model;
    model.startRecording(QStringLiteral("Anna Berg"), 30, 0, QStringLiteral("Zehn"), nullptr);
    for (int tenth = 1; tenth <= 6000; ++tenth)
        model.insertRecord(tenth / 10.0, 200, 90, 140, 30.0f, 21.0f, 0, 0, 0);
    model.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    model.setRecordingInterval(10);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("ten.zav"), &model), 0);
    const Decoded file = decode(path("ten.zav"));
    // The first record holds the first second and its block starts with it,
    // at the ride's start.
    QCOMPARE(file.blocks.size(), 1);
    const QDateTime start = model.startTime().addMSecs(-(model.startTime().time().msec() % 10));
    QCOMPARE(qint64(file.blocks[0].startTime), start.time().msecsSinceStartOfDay());

    // Without the ride's start the file starts at its first block, which is
    // where the ride began.
    FitActivityModel alone;
    QCOMPARE(ActivityZavFileImporter().importFile(path("ten.zav"), &alone), 0);
    QCOMPARE(alone.startTime(), start);
    QCOMPARE(alone.timeAt(0), 0.0);
    QCOMPARE(reachesOf(alone), reachesOfSeconds(600));

    const ZavLayout stored{ZavLayout::Records::BeginTheirInterval, model.startTime()};
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("ten.zav"), &back, stored), 0);
    QCOMPARE(back.recordingInterval(), uint8_t(10));
    QCOMPARE(back.startTime(), start);
    QCOMPARE(reachesOf(back), reachesOfSeconds(600));
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("again.zav"), &back), 0);
    const Decoded again = decode(path("again.zav"));
    QCOMPARE(again.blocks.size(), 1);
    QCOMPARE(again.records.size(), 600);
    QCOMPARE(readAll(path("again.zav")), readAll(path("ten.zav")));
    FitActivityModel twice;
    QCOMPARE(ActivityZavFileImporter().importFile(path("again.zav"), &twice, stored), 0);
    QCOMPARE(twice.fitRecords().size(), model.fitRecords().size());
    QCOMPARE(twice.fitRecords().first().timestamp, model.fitRecords().first().timestamp);
    QCOMPARE(twice.fitRecords().last().timestamp, model.fitRecords().last().timestamp);
}

void TestActivityZavFile::import_refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // the words that follow the file's name
    const QByteArray oneRecord = record('7', 1, 1, 1, 1, 1, 1);
    const QString noInterval = QStringLiteral("has a recording interval of 0 s: its records have no times");
    QTest::newRow("no records") << deviceFile('7', QByteArray(), 0) << "holds no records";
    QTest::newRow("denominator 0") << deviceFile('7', oneRecord, 1, 1, 0) << noInterval;
    QTest::newRow("numerator 0") << deviceFile('7', oneRecord, 1, 0, 10) << noInterval;
    QTest::newRow("short record") << deviceFile('7', oneRecord.chopped(1), 1)
                                  << "is cut short: it ends before the records it counts";
    QTest::newRow("short marker") << deviceFile('7', oneRecord, 1).left(200)
                                  << "is cut short: it ends inside its markers";
    QTest::newRow("not a zav file") << QByteArray("ZAV")
                                    << "is not a binary activity file of version 5, 6, 7 or 9";
    // Markers that alternate between a late and an early record: a filler
    // and a step for every other one, 98,303 steps in all.
    QByteArray manySteps = header('5', 1, 0xFFFF) + marker('5', "m", 1, 0, 0);
    for (int i = 1; i <= 0xFFFF; ++i)
        manySteps += i % 2 ? marker('5', "", 1, 60000, 60000, {100}) : marker('5', "", 1, 0, 0, {100});
    manySteps += block('5', 0, 1) + calibration() + dataCount('5', 1) + QByteArray("\x20\x1F\x09\x5A\x82", 5);
    QTest::newRow("more steps than a workout holds")
        << manySteps << "holds markers for more than 65535 steps, the steps a workout holds";
}

void TestActivityZavFile::import_refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(writeAll(path("bad.zav"), bytes));
    FitActivityModel model;
    model.setSamples(samplesFromTo(0, 3), SampleStance::endingAtEach());
    model.setUuid(QStringLiteral("kept?"));
    ActivityZavFileImporter importer;
    QCOMPARE(importer.importFile(path("bad.zav"), &model), 1);
    QCOMPARE(importer.failureReason(), reason);
    QCOMPARE(model.sampleCount(), 0);
    QCOMPARE(model.uuid(), QString());
    QCOMPARE(ActivityZavFileImporter().importFile(path("missing.zav"), &model), 1);
}

// A ride that goes on after a workout of as many steps as one holds: the
// time after it is no step of the workout, which comes back whole.
void TestActivityZavFile::roundTrip_rideBeyondAFullWorkout()
{
    const int steps = ErgoTestModel::kMaxSteps;
    FitActivityModel ride;
    fill(ride, samplesFromTo(1, 70000), 10);
    QVERIFY(ride.workout()->setSteps(QList<QTime>(steps, QTime(0, 0, 1)), QList<uint16_t>(steps, 150),
                                     QList<uint8_t>(steps, 90), QList<uint8_t>(steps, 0),
                                     QList<float>(steps, 0.0f), QList<uint8_t>(steps, 1),
                                     QList<QString>(steps, QString())));
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("long.zav"), &ride), 0);
    FitActivityModel imported;
    QCOMPARE(ActivityZavFileImporter().importFile(path("long.zav"), &imported), 0);
    QCOMPARE(imported.sampleCount(), 70000);
    QCOMPARE(imported.workout()->rowCount(), steps);
    QCOMPARE(imported.workout()->stepPower(uint16_t(steps - 1)), uint16_t(150));
    QCOMPARE(imported.workout()->stepDuration(0), 1u); // the record at 1 s begins the next step
    QCOMPARE(imported.workout()->totalDuration(), uint32_t(steps));
}

void TestActivityZavFile::import_summaries()
{
    QByteArray records;
    for (int i = 0; i < 20; ++i)
        records += record('7', uint16_t(100 + 10 * i), 90, uint8_t(120 + i), 10000, 0, 210);
    const QByteArray longName = QString(16, QChar(0xC4)).toUtf8(); // 32 bytes
    QByteArray bytes = header('7', 1, 0) + marker('7', longName, 1, 0, 19) + block('7', 0, 20);
    bytes += calibration() + dataCount('7', 20) + records;
    QVERIFY(writeAll(path("summary.zav"), bytes));
    FitActivityModel model;
    QCOMPARE(ActivityZavFileImporter().importFile(path("summary.zav"), &model), 0);

    QCOMPARE(model.fitRecords().size(), 2); // the seconds of 0.0 to 0.9 and of 1.0 to 1.9
    const FIT_SESSION_MSG session = model.sessionMsg();
    QCOMPARE(session.totalTimerTime, 2000u);
    QCOMPARE(session.totalElapsedTime, 2000u);
    QCOMPARE(session.avgSpeed, uint16_t(10000));
    QCOMPARE(session.maxSpeed, uint16_t(10000));
    QCOMPARE(session.avgTemperature, int8_t(21)); // degrees, not tenths of them
    QCOMPARE(session.timestamp, session.startTime + 2);
    QCOMPARE(session.sport, uint8_t(2));
    QCOMPARE(model.activityMsg().timestamp, session.timestamp);
    QCOMPARE(model.activityMsg().event, uint8_t(26));
    // At most 29 bytes, cut between characters.
    QCOMPARE(model.athleteName(), QString(14, QChar(0xC4)));
    QCOMPARE(model.userProfileMsg().weight, uint16_t(0xFFFF));
    QCOMPARE(model.userProfileMsg().timestamp, 0u);
    QCOMPARE(model.workout()->rowCount(), 0);
}

// Blocks by their start in hundredths of a second and their record count.
using Blocks = QList<QPair<int, int>>;

// The session spans the ride from its start to the end of its last record,
// outages included; its timer counts the time the records cover; session
// and activity end with the last FIT record, which holds the second the
// ride ends in.
void TestActivityZavFile::import_summarySpansTheRide_data()
{
    QTest::addColumn<int>("intervalTenths");
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<int>("endSecond");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("timerMs");
    QTest::newRow("1.0 s") << 10 << Blocks{{0, 20}} << 20 << 20000 << 20000;
    QTest::newRow("1.0 s, outage of 61 s") << 10 << Blocks{{0, 10}, {7100, 10}} << 81 << 81000
                                          << 20000;
    QTest::newRow("2.0 s") << 20 << Blocks{{0, 10}} << 20 << 20000 << 20000;
    QTest::newRow("0.7 s") << 7 << Blocks{{0, 10}} << 7 << 7000 << 7000;
    // Up to 4.5 s: the FIT record of the second from 4 s to 5 s ends it.
    QTest::newRow("0.5 s") << 5 << Blocks{{0, 9}} << 5 << 4500 << 4500;
    QTest::newRow("0.5 s, outage of 3 s") << 5 << Blocks{{0, 4}, {500, 4}} << 7 << 7000 << 4000;
}

void TestActivityZavFile::import_summarySpansTheRide()
{
    QFETCH(int, intervalTenths);
    QFETCH(Blocks, blocks);
    QFETCH(int, endSecond);
    int count = 0;
    QByteArray blockBytes;
    for (const auto &[start, records] : blocks) {
        blockBytes += block('7', uint32_t(start), uint32_t(records));
        count += records;
    }
    QByteArray bytes = header('7', uint16_t(blocks.size()), 0, QByteArray("ERGOTEST: \0", 11), 11,
                              uint8_t(intervalTenths), 10)
                       + marker('7', "Eva", 1, 0, uint32_t(count - 1)) + blockBytes + calibration()
                       + dataCount('7', uint32_t(count));
    for (int i = 0; i < count; ++i)
        bytes += record('7', 150, 90, 130, 8333, 0, 210);
    QVERIFY(writeAll(path("span.zav"), bytes));
    FitActivityModel model;
    QCOMPARE(ActivityZavFileImporter().importFile(path("span.zav"), &model), 0);

    const FIT_SESSION_MSG &session = model.sessionMsg();
    const FIT_ACTIVITY_MSG &activity = model.activityMsg();
    QCOMPARE(session.startTime, FitActivityModel::dateTimeToFitTime(model.startTime()));
    QCOMPARE(session.timestamp, session.startTime + uint32_t(endSecond));
    QCOMPARE(model.fitRecords().last().timestamp, session.timestamp);
    QCOMPARE(activity.timestamp, session.timestamp);
    QCOMPARE(activity.localTimestamp, FitActivityModel::localFitTime(session.timestamp));
    QTEST(int(session.totalElapsedTime), "elapsedMs");
    QTEST(int(session.totalTimerTime), "timerMs");
    QTEST(int(session.totalMovingTime), "timerMs");
    QTEST(int(activity.totalTimerTime), "timerMs");
}

// The ride a user cares about most: a long test recorded at 10 Hz must come
// back whole, every sample and every step.
void TestActivityZavFile::roundTrip_twoHourRideWithWorkout()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    ErgoTestModel workout;
    setWorkout(&workout, QStringLiteral("Zwei Stunden"),
               {{600, 100, 80, 110, 0.5f, 1, QStringLiteral("Einfahren")},
                {1800, 200, 90, 140, 1.3f, 1, QStringLiteral("Stufe 1")},
                {1200, 0, 95, 150, 2.7f, 2, QStringLiteral("Kadenz")},
                {2400, 250, 85, 160, 0.0f, 1, QString(254, QLatin1Char('k'))},
                {1200, 80, 70, 120, 12.5f, 0, QStringLiteral(" ")}});
    FitActivityModel model;
    model.startRecording(QStringLiteral("Anna Berg"), 30, 0, workout.workoutName(), &workout);
    QList<ActivitySample> recorded;
    for (int tenth = 0; tenth < 72000; ++tenth) {
        const int second = tenth / 10;
        model.insertRecord(tenth / 10.0, uint16_t(100 + second % 300), uint8_t(60 + tenth % 40),
                           uint8_t(100 + second % 80), float(20 + tenth % 17) * 0.5f, 21.0f + float(second % 3),
                           uint16_t(100 + second % 150), 0, 0);
    }
    model.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(model.sampleCount(), 72000);
    QCOMPARE(model.fitRecords().size(), 7200);

    QCOMPARE(ActivityZavFileExporter().exportActivity(path("long.zav"), &model), 0);
    const Decoded file = decode(path("long.zav"));
    QCOMPARE(file.status, 0);
    // Indexes past 65535 need the 32-bit fields of version 9.
    QCOMPARE(file.header.version, '9');
    // The answer at the start instant weighs into the first tenth, so the
    // ride reaches 7199.9 s; one record closes the last step at 7200 s, in
    // a block of its own.
    QCOMPARE(file.records.size(), 72000);
    QCOMPARE(file.blocks.size(), 3);
    QCOMPARE(file.blocks[0].recordCount, 65535u);
    QCOMPARE(file.blocks[2].recordCount, 1u);
    QCOMPARE(file.markers.size(), 6);

    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("long.zav"), &back), 0);
    QCOMPARE(back.sampleCount(), 71999);
    QCOMPARE(back.timeAt(0), 0.0);
    QCOMPARE(back.cadenceAt(0), uint8_t((model.cadenceAt(0) + model.cadenceAt(1)) / 2));
    for (int i = 1; i < 71999; ++i) {
        const ActivitySample &a = model.samples().at(i + 1);
        const ActivitySample &b = back.samples().at(i);
        if (model.heldUntilTenths(a) != back.heldUntilTenths(b) || a.power != b.power || a.cadence != b.cadence
            || a.heartRate != b.heartRate || a.speed != b.speed || a.altitude != b.altitude
            || a.temperature != b.temperature)
            QFAIL(qPrintable(QStringLiteral("sample %1 differs: %2 s %3 W back as %4 s %5 W")
                                 .arg(i).arg(a.time).arg(a.power).arg(b.time).arg(b.power)));
    }
    QCOMPARE(back.timeAt(71998), 7199.8);
    QCOMPARE(stepsOf(back.workout()), stepsOf(&workout));
    QCOMPARE(back.workout()->workoutName(), QStringLiteral("Zwei Stunden"));
    QCOMPARE(back.athleteName(), QStringLiteral("Anna Berg"));
    QCOMPARE(back.startTime().toSecsSinceEpoch(), model.startTime().toSecsSinceEpoch());
    QCOMPARE(back.fitRecords().size(), 7200);
    QCOMPARE(back.riddenSeconds(), qint64(7200));
}

// The first answer of a test comes a tick after its start. Every sample,
// record and step must come back where it was, across the block that a
// full 16-bit record count closes.
void TestActivityZavFile::roundTrip_threeHourRideFromTheFirstTick()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    ErgoTestModel workout;
    setWorkout(&workout, QStringLiteral("Drei Stunden"),
               {{3600, 150, 80, 0, 0.0f, 1, QStringLiteral("eins")},
                {3600, 200, 90, 0, 0.0f, 1, QStringLiteral("zwei")},
                {3600, 0, 95, 0, 0.0f, 2, QStringLiteral("drei")}});
    FitActivityModel model;
    model.startRecording(QStringLiteral("Anna Berg"), 30, 0, workout.workoutName(), &workout);
    for (int tenth = 1; tenth <= 108000; ++tenth)
        model.insertRecord(tenth / 10.0, uint16_t(100 + tenth % 300), 90, 140, 30.0f, 21.0f, 200, 0, 0);
    model.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(model.fitRecords().size(), 10800);

    QCOMPARE(ActivityZavFileExporter().exportActivity(path("three.zav"), &model), 0);
    const Decoded file = decode(path("three.zav"));
    QCOMPARE(file.blocks.size(), 2);
    // The first record begins at the ride's start, which the block keeps to the hundredth.
    const QDateTime start = model.startTime().addMSecs(-(model.startTime().time().msec() % 10));
    QCOMPARE(qint64(file.blocks[0].startTime), start.time().msecsSinceStartOfDay());
    QCOMPARE(file.blocks[0].recordCount, 65535u);

    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("three.zav"), &back), 0);
    QCOMPARE(back.startTime(), start);
    QCOMPARE(back.sampleCount(), 108000);
    for (int i = 0; i < 108000; ++i) {
        const qint64 reach = back.heldUntilTenths(back.samples().at(i));
        if (reach != model.heldUntilTenths(model.samples().at(i)) || back.powerAt(i) != model.powerAt(i))
            QFAIL(qPrintable(QStringLiteral("sample %1 at %2 s back at %3 s").arg(i).arg(model.timeAt(i)).arg(back.timeAt(i))));
    }
    QCOMPARE(back.fitRecords().size(), 10800);
    QCOMPARE(back.fitRecords().first().timestamp, model.fitRecords().first().timestamp);
    QCOMPARE(back.fitRecords().last().timestamp, model.fitRecords().last().timestamp);
    QCOMPARE(stepsOf(back.workout()), stepsOf(&workout));
}

// The test page stamps answers with the last tick's time: a stamp can repeat
// or skip a tenth. A skipped tenth is a gap of the 0.1 s grid (a block of
// its own begins); a repeated one weighs into its tenth. Every
// sample comes back at its time, every second too. Each second's answers
// share one power, so every second's mean comes back as it was.
void TestActivityZavFile::roundTrip_stampsThatRepeatAndSkip()
{
    QList<ActivitySample> samples;
    QList<double> distinct;
    for (int t = 1; t <= 600; ++t) {
        if (t % 10 == 0 && t % 30 != 0)
            continue; // most whole seconds skipped
        const uint16_t power = uint16_t(100 + (t + 9) / 10);
        samples << sampleAt(t / 10.0, power);
        distinct << t / 10.0;
        // Answered twice in one tick; the tenth after it lies in the same second.
        if (t % 7 == 3 && t % 10 != 0 && t % 10 != 9)
            samples << sampleAt(t / 10.0, power);
    }
    FitActivityModel model;
    fill(model, samples, 1);
    QCOMPARE(model.fitRecords().size(), 60);
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("jitter.zav"), &model), 0);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path("jitter.zav"), &back), 0);
    QList<qint64> reaches;
    for (double time : std::as_const(distinct))
        reaches << std::llround(time * 10);
    QCOMPARE(reachesOf(back), reaches);
    QCOMPARE(back.fitRecords().size(), 60);
    for (int i = 0; i < 60; ++i) {
        QCOMPARE(back.fitRecords()[i].timestamp, model.fitRecords()[i].timestamp);
        QCOMPARE(back.fitRecords()[i].power, model.fitRecords()[i].power);
    }
}

// Paused answers never reach the activity; two answers of the same tenth
// while riding are both answers ridden. Both weigh into the grid point
// that holds their tenth, and no answer is left out of the file.
void TestActivityZavFile::export_sameTimeAnswersWeighIn_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("index"); // of the record the second answer weighs into
    QTest::addColumn<uint>("power");
    QTest::newRow("0.1 s") << 1 << 40 << 14 << 310u;     // 1.5 s: 200 W and 420 W
    QTest::newRow("1 s") << 10 << 4 << 1 << 220u;        // 2 s: ten of 200 W, one of 420 W
}

void TestActivityZavFile::export_sameTimeAnswersWeighIn()
{
    QFETCH(int, interval);
    QFETCH(int, index);
    QList<ActivitySample> samples;
    for (int t = 1; t <= 40; ++t) {
        samples << sampleAt(t / 10.0, 200);
        if (t == 15)
            samples << sampleAt(t / 10.0, 420);
    }
    FitActivityModel model;
    fill(model, samples, uint8_t(interval));
    QCOMPARE(ActivityZavFileExporter().exportActivity(path("twice.zav"), &model), 0);
    const Decoded file = decode(path("twice.zav"));
    QCOMPARE(file.blocks.size(), 1);
    QTEST(int(file.records.size()), "records");
    for (int i = 0; i < file.records.size(); ++i) {
        if (i != index)
            QCOMPARE(file.records[i].power, 200u);
    }
    QTEST(file.records[index].power, "power");
}

ZAV_TEST_MAIN(TestActivityZavFile)
#include "tst_activityzavfile.moc"
