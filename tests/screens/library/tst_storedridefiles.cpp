#include "tests/screens/library/storedridebench.h"
#include "screens/library/activityexport.h"
#include "screens/library/analysisform.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/fitsdkscripts.h"
#include "tests/training/formats/zavfixture.h"

#include <QJsonArray>
#include <QJsonObject>

// Files of other programs and devices, written here from the format's
// description, and FIT rides of a record a second, taken along every path
// a stored ride travels (see StoredRideBench); what each path must give
// back is worked out from the file's description.
namespace {
// A file as another program writes it from the format's description: three
// steps of 100 W, 200 W and 150 W, 14 s, 42 s and 14 s long. In the second
// the records of 14 s are missing (a new block begins after each gap); the
// ride stopped after four records of the third, which the file closes with
// a record of nothing ridden at its end.
struct OtherFile {
    char version;
    uint8_t numerator;
    uint8_t denominator;
    int firstBlockHundredths; // after 10:00:00
    bool outageAfterFirst;    // no record for 1.5 s after the first
};

constexpr uint32_t kTenOClock = 3600000; // hundredths of a second
const QDate kOtherDay(2024, 5, 14);
constexpr int kOtherStepSeconds[] = {14, 42, 14};
constexpr int kOtherStepWatts[] = {100, 200, 150};
constexpr int kGapFromSecond = 28;
constexpr int kGapToSecond = 42;
constexpr int kRecordsOfLastStep = 4;
constexpr int kOutageTenths = 15;

int tenthsOfInterval(const OtherFile &file)
{
    return 10 * file.numerator / file.denominator;
}

struct OtherRecord {
    int tenth; // from the first block
    int watts;
};

QList<OtherRecord> recordsOf(const OtherFile &file)
{
    const int every = tenthsOfInterval(file);
    const int stepTwoEnd = (kOtherStepSeconds[0] + kOtherStepSeconds[1]) * 10;
    QList<OtherRecord> records;
    for (int tenth = 0; tenth < stepTwoEnd + kRecordsOfLastStep * every; tenth += every) {
        if ((tenth >= kGapFromSecond * 10 && tenth < kGapToSecond * 10)
            || (file.outageAfterFirst && tenth > 0 && tenth <= kOutageTenths))
            continue;
        const int step = tenth < kOtherStepSeconds[0] * 10 ? 0 : tenth < stepTwoEnd ? 1 : 2;
        records << OtherRecord{tenth, kOtherStepWatts[step]};
    }
    return records;
}

int indexAt(const QList<OtherRecord> &records, int tenth)
{
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).tenth >= tenth)
            return i;
    }
    return int(records.size()); // the record closing the last step
}

QByteArray bytesOf(const OtherFile &file)
{
    using namespace ZavFixture;
    const char v = file.version;
    const QList<OtherRecord> records = recordsOf(file);
    const int closing = int(records.size());
    const uint32_t first = kTenOClock + uint32_t(file.firstBlockHundredths);
    const int stepEnds[] = {indexAt(records, kOtherStepSeconds[0] * 10),
                            indexAt(records, (kOtherStepSeconds[0] + kOtherStepSeconds[1]) * 10), closing};
    // A block is a run of records without a gap; the closing record has one of its own.
    QList<QPair<int, int>> blocks; // first tenth, record count
    for (int i = 0; i < records.size(); ++i) {
        if (i == 0 || records.at(i).tenth - records.at(i - 1).tenth > tenthsOfInterval(file))
            blocks.append({records.at(i).tenth, 0});
        ++blocks.last().second;
    }
    blocks.append({(kOtherStepSeconds[0] + kOtherStepSeconds[1] + kOtherStepSeconds[2]) * 10, 1});
    QByteArray bytes = header(v, uint16_t(blocks.size()), 3, QByteArray("ERGOTEST: \0Stufen", 17), 17,
                              file.numerator, file.denominator, uint16_t(QDate(1880, 1, 1).daysTo(kOtherDay)));
    bytes += marker(v, "Eva", 1, 0, uint32_t(closing - 1), {150, 140, 90, 30, 0});
    int from = 0;
    for (int step = 0; step < 3; ++step) {
        bytes += marker(v, "", 1, uint32_t(from), uint32_t(stepEnds[step]),
                        {uint16_t(kOtherStepWatts[step]), 140, 90, 30, 0});
        from = stepEnds[step];
    }
    for (const auto &[tenth, count] : std::as_const(blocks))
        bytes += block(v, first + uint32_t(tenth * 10), uint32_t(count));
    bytes += calibration() + dataCount(v, uint32_t(closing + 1));
    for (const OtherRecord &each : records) {
        bytes += v < '7' ? packedRecord(260, uint16_t(each.watts), kCadence, kHeartRate)
                         : record(v, uint16_t(each.watts), kCadence, kHeartRate, 8333, 0, 210);
    }
    bytes += v < '7' ? packedRecord(0, 0, 0, 0) : record(v, 0, 0, 0, 0, 0, 210);
    return bytes;
}

// From the file's description: the ride starts at its first block and
// lasts to the end of its last record's interval.
Expected expectedOf(const OtherFile &file)
{
    const QList<OtherRecord> records = recordsOf(file);
    Expected expected;
    expected.start = QDateTime(kOtherDay, QTime(10, 0).addMSecs(file.firstBlockHundredths * 10));
    expected.length = ceilDiv(records.last().tenth + tenthsOfInterval(file), 10);
    int stepStart = 0;
    for (int step = 0; step < 3; ++step) {
        expected.stepSeconds << std::min(kOtherStepSeconds[step], expected.length - stepStart);
        expected.stepWatts << kOtherStepWatts[step];
        stepStart += kOtherStepSeconds[step];
    }
    qint64 sum = 0;
    for (const OtherRecord &record : records)
        sum += record.watts;
    expected.meanWatts = sum / records.size();
    expected.maxWatts = 200;
    return expected;
}

// A file written from the format's description as a device writes one:
// its records in blocks, each block at its own time of day (an outage lies
// between two), and a marker per step naming the step's records by index:
// its first record, and the record that begins the next step or, for the
// step the ride ended in, one past the last record.
struct DeviceBlock {
    int startSeconds; // where its first record stands, from the first block
    int records;
    // A device clock set back by this much before the block was written.
    int clockShiftSeconds = 0;
};

struct DeviceStep {
    int firstIndex;
    int lastIndex;
    int watts;
};

struct DeviceFile {
    char version;
    int intervalTenths;
    QDateTime firstBlock;
    QList<DeviceBlock> blocks;
    QList<DeviceStep> steps;
    int dataCount = -1; // the number of records where -1
    // Past midnight a block's time of day starts again from 0; our own
    // exporter counts on past 24 hours instead.
    bool timeOfDayWraps = true;
    bool checkedBySdk = false;
    QByteArray zone = QByteArray(); // read, stored and opened under this zone, where given
};

int recordCountOf(const DeviceFile &file)
{
    int count = 0;
    for (const DeviceBlock &block : file.blocks)
        count += block.records;
    return count;
}

// Where a record stands, in tenths from the first block: its block's start
// plus its place in the block times the interval; one past the last record
// is where the last record's interval ends.
int tenthOfRecord(const DeviceFile &file, int index)
{
    int passed = 0;
    for (const DeviceBlock &block : file.blocks) {
        if (index < passed + block.records)
            return block.startSeconds * 10 + (index - passed) * file.intervalTenths;
        passed += block.records;
    }
    const DeviceBlock &last = file.blocks.last();
    return last.startSeconds * 10 + last.records * file.intervalTenths;
}

int wattsOfRecord(const DeviceFile &file, int index)
{
    for (const DeviceStep &step : file.steps) {
        if (index >= step.firstIndex && index < step.lastIndex)
            return step.watts;
    }
    return 0;
}

// The time of day a block is written with, in hundredths of a second.
uint32_t writtenStartOf(const DeviceFile &file, const DeviceBlock &block)
{
    constexpr qint64 kDay = 8640000;
    qint64 hundredths = file.firstBlock.time().msecsSinceStartOfDay() / 10
                        + qint64(block.startSeconds + block.clockShiftSeconds) * 100;
    if (file.timeOfDayWraps)
        hundredths = (hundredths % kDay + kDay) % kDay;
    return uint32_t(hundredths);
}

// A reader of the format word for word places every block at its time of
// day on the first block's date.
bool readWordForWord(const DeviceFile &file)
{
    const qint64 first = file.firstBlock.time().msecsSinceStartOfDay() / 10;
    for (const DeviceBlock &block : file.blocks) {
        if (writtenStartOf(file, block) != first + qint64(block.startSeconds) * 100)
            return false;
    }
    return true;
}

QByteArray bytesOf(const DeviceFile &file)
{
    using namespace ZavFixture;
    const char v = file.version;
    const int count = recordCountOf(file);
    QByteArray bytes = header(v, uint16_t(file.blocks.size()), uint16_t(file.steps.size()),
                              QByteArray("ERGOTEST: \0Ger\xc3\xa4t", 17), 17, uint8_t(file.intervalTenths), 10,
                              uint16_t(QDate(1880, 1, 1).daysTo(file.firstBlock.date())));
    bytes += marker(v, "Eva", 1, 0, uint32_t(count - 1), {150, 140, 90, 30, 0});
    for (const DeviceStep &step : file.steps)
        bytes += marker(v, "", 1, uint32_t(step.firstIndex), uint32_t(step.lastIndex),
                        {uint16_t(step.watts), 140, 90, 30, 0});
    for (const DeviceBlock &block : file.blocks)
        bytes += ZavFixture::block(v, writtenStartOf(file, block), uint32_t(block.records));
    bytes += calibration() + dataCount(v, uint32_t(file.dataCount < 0 ? count : file.dataCount));
    for (int i = 0; i < count; ++i) {
        const uint16_t watts = uint16_t(wattsOfRecord(file, i));
        bytes += v < '7' ? packedRecord(260, watts, kCadence, kHeartRate)
                         : record(v, watts, kCadence, kHeartRate, 8333, 0, 210);
    }
    return bytes;
}

// From the file's description: the ride starts at its first block and
// lasts to the end of its last record; each step runs from where its first
// record stands to where the record its marker ends at does.
Expected expectedOf(const DeviceFile &file)
{
    const int count = recordCountOf(file);
    Expected expected;
    expected.start = file.firstBlock;
    expected.length = ceilDiv(tenthOfRecord(file, count), 10);
    for (const DeviceStep &step : file.steps) {
        expected.stepSeconds << (tenthOfRecord(file, step.lastIndex) - tenthOfRecord(file, step.firstIndex)) / 10;
        expected.stepWatts << step.watts;
    }
    qint64 sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += wattsOfRecord(file, i);
        expected.maxWatts = std::max(expected.maxWatts, wattsOfRecord(file, i));
    }
    expected.meanWatts = sum / count;
    return expected;
}

// A ride of three steps, 20 s of 100 W, 40 s of 200 W with an outage after
// its first 10 s, and 16 s of 150 W in which the ride ended.
DeviceFile outageBeforeTheLastStep(char version, int intervalTenths, int outageSeconds)
{
    const int perTen = 100 / intervalTenths; // records in ten seconds
    DeviceFile file{version, intervalTenths, QDateTime(kOtherDay, QTime(9, 30)), {}, {}};
    file.blocks = {{0, 3 * perTen}, {30 + outageSeconds, 46 * perTen / 10}};
    file.steps = {{0, 2 * perTen, 100}, {2 * perTen, 6 * perTen, 200}, {6 * perTen, 76 * perTen / 10, 150}};
    return file;
}
} // namespace

Q_DECLARE_METATYPE(OtherFile)
Q_DECLARE_METATYPE(DeviceFile)

class TstStoredRideFiles : public QObject, private StoredRideBench
{
    Q_OBJECT

private slots:
    void init() { setUpLibrary(); }
    void cleanup() { tearDownLibrary(); }
    void cleanupTestCase();
    void otherProgramsFiles_data();
    void otherProgramsFiles();
    void filesAsDevicesWriteThem_data();
    void filesAsDevicesWriteThem();
    void fitRideKeepsItsSeconds_data();
    void fitRideKeepsItsSeconds();

private:
    void checkFitSummary(const FitActivityModel &activity, const DeviceFile &file);
    void checkFitSummaryInTheSdk(FitActivityModel &activity, const DeviceFile &file);
};

void TstStoredRideFiles::cleanupTestCase()
{
    qunsetenv("TZ");
    tzset();
}

void TstStoredRideFiles::otherProgramsFiles_data()
{
    QTest::addColumn<OtherFile>("file");
    const struct {
        const char *name;
        uint8_t numerator;
        uint8_t denominator;
    } intervals[] = {{"0.1 s", 1, 10}, {"0.2 s", 1, 5}, {"0.5 s", 1, 2}, {"0.7 s", 7, 10}, {"1.0 s", 1, 1}, {"2.0 s", 2, 1}};
    for (char version : {'5', '6', '7', '9'}) {
        for (const auto &interval : intervals) {
            for (int hundredths : {0, 35}) {
                const QString name = QStringLiteral("version %1, %2, first block at 10:00:%3")
                                         .arg(version).arg(interval.name)
                                         .arg(hundredths ? "00.35" : "00");
                QTest::newRow(qPrintable(name))
                    << OtherFile{version, interval.numerator, interval.denominator, hundredths, false};
            }
        }
    }
    QTest::newRow("version 7, 0.1 s, an outage after the first record") << OtherFile{'7', 1, 10, 0, true};
    QTest::newRow("version 7, 1.0 s, an outage after the first record") << OtherFile{'7', 1, 1, 0, true};
}

void TstStoredRideFiles::otherProgramsFiles()
{
    QFETCH(OtherFile, file);
    const QString path = exports.filePath("other.zav");
    QVERIFY(writeAll(path, bytesOf(file)));
    const Expected expected = expectedOf(file);

    FitActivityModel imported;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &imported), 0);
    checkRide(imported, hms(int(imported.riddenSeconds())), expected);
    checkLiteralReading(imported, path);
    imported.setUuid(QString());
    QString listed;
    FitActivityModel &library = store(imported, &listed);
    checkRide(library, listed, expected);
    binaryRoundTrip(library, QStringLiteral("other"), expected);

    // FIT keeps whole seconds: a second holds the records that end in it.
    // Records longer than a second come back a second each with a gap
    // before each, in which a step's end cannot be told.
    Expected asFit = expected;
    asFit.start = expected.start.addMSecs(-expected.start.time().msec());
    asFit.meanWatts = -1;
    asFit.stepsKept = tenthsOfInterval(file) <= 10;
    fitRoundTrip(library, asFit);
}

void TstStoredRideFiles::filesAsDevicesWriteThem_data()
{
    QTest::addColumn<DeviceFile>("file");
    // Two blocks of 100 and 50 records and a data count of 120: the records
    // of both blocks are read. The second block starts 20 s after the
    // first ends.
    DeviceFile twoBlocks{'7', 10, QDateTime(kOtherDay, QTime(10, 0)), {{0, 100}, {120, 50}},
                         {{0, 100, 150}, {100, 150, 250}}};
    twoBlocks.dataCount = 120;
    QTest::newRow("100 and 50 records, a data count of 120, 20 s apart") << twoBlocks;

    for (char version : {'5', '6', '7', '9'})
        QTest::newRow(qPrintable(QStringLiteral("version %1, 1.0 s, 61 s outage, the last step closed by "
                                                "its index").arg(version)))
            << outageBeforeTheLastStep(version, 10, 61);
    for (int outage : {3, 600})
        QTest::newRow(qPrintable(QStringLiteral("version 7, 1.0 s, %1 s outage, the last step closed by its "
                                                "index").arg(outage)))
            << outageBeforeTheLastStep('7', 10, outage);
    DeviceFile inLondon = outageBeforeTheLastStep('7', 10, 61);
    inLondon.zone = "Europe/London";
    QTest::newRow("version 7, 1.0 s, 61 s outage, the last step closed by its index, in London") << inLondon;
    for (int interval : {1, 5, 20})
        QTest::newRow(qPrintable(QStringLiteral("version 7, %1 s, 61 s outage, the last step closed by its "
                                                "index").arg(interval / 10.0, 0, 'f', 1)))
            << outageBeforeTheLastStep('7', interval, 61);

    // From 23:55 with an outage from 23:59 to 00:02: 10 minutes of 100 W,
    // then 10 of 200 W.
    DeviceFile midnight{'7', 10, QDateTime(kOtherDay, QTime(23, 55)), {{0, 240}, {420, 780}},
                        {{0, 420, 100}, {420, 1020, 200}}};
    QTest::newRow("over midnight, the block after it at its time of day") << midnight;
    midnight.zone = "Europe/Berlin";
    QTest::newRow("over midnight, the block after it at its time of day, in Berlin") << midnight;
    midnight.timeOfDayWraps = false;
    midnight.version = '9';
    midnight.zone = "Asia/Kolkata";
    QTest::newRow("over midnight, the block after it counted past 24 hours, in Kolkata") << midnight;
    midnight.zone.clear();
    QTest::newRow("over midnight, the block after it counted past 24 hours") << midnight;

    // A block whose time of day lies half a day or more before the end of
    // the block before follows it at once: the device's clock was set back.
    DeviceFile setBack{'7', 10, QDateTime(kOtherDay, QTime(2, 50)), {{0, 600}, {600, 300, -3600}},
                       {{0, 600, 100}, {600, 900, 200}}};
    QTest::newRow("the clock set back an hour between two blocks") << setBack;

    // 30 minutes with 11 minutes of outages: the FIT summary spans it all.
    DeviceFile outages{'7', 10, QDateTime(kOtherDay, QTime(18, 0)), {{0, 600}, {900, 300}, {1560, 240}},
                       {{0, 600, 150}, {600, 1140, 200}}};
    outages.checkedBySdk = true;
    QTest::newRow("30 minutes with 11 minutes of outages") << outages;
}

void TstStoredRideFiles::filesAsDevicesWriteThem()
{
    QFETCH(DeviceFile, file);
    if (!file.zone.isEmpty())
        useZone(file.zone);
    const QString path = exports.filePath("device.zav");
    QVERIFY(writeAll(path, bytesOf(file)));
    const Expected expected = expectedOf(file);

    FitActivityModel imported;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &imported), 0);
    checkRide(imported, hms(int(imported.riddenSeconds())), expected);
    if (readWordForWord(file))
        checkLiteralReading(imported, path);
    checkFitSummary(imported, file);
    imported.setUuid(QString());
    QString listed;
    FitActivityModel &library = store(imported, &listed);
    checkRide(library, listed, expected);
    checkFitSummary(library, file);
    if (file.checkedBySdk)
        checkFitSummaryInTheSdk(library, file);
    binaryRoundTrip(library, QStringLiteral("device"), expected);

    Expected asFit = expected;
    asFit.meanWatts = -1;
    asFit.stepsKept = file.intervalTenths <= 10;
    fitRoundTrip(library, asFit);
}

// The session spans the ride, from its start to the end of its last
// record; its timer counts the time the records cover; neither summary
// ends before the last record.
void TstStoredRideFiles::checkFitSummary(const FitActivityModel &activity, const DeviceFile &file)
{
    const int count = recordCountOf(file);
    const FIT_SESSION_MSG &session = activity.sessionMsg();
    QCOMPARE(session.startTime, FitActivityModel::dateTimeToFitTime(file.firstBlock));
    QCOMPARE(qint64(session.totalElapsedTime), qint64(tenthOfRecord(file, count)) * 100);
    QCOMPARE(qint64(session.totalTimerTime), qint64(count) * file.intervalTenths * 100);
    QCOMPARE(session.totalMovingTime, session.totalTimerTime);
    QVERIFY(!activity.fitRecords().isEmpty());
    const uint32_t lastRecord = activity.fitRecords().last().timestamp;
    QVERIFY(session.timestamp >= lastRecord);
    QVERIFY(activity.activityMsg().timestamp >= lastRecord);
    QCOMPARE(activity.activityMsg().totalTimerTime, session.totalTimerTime);
}

// The same, as the official FIT SDK reads the exported file.
void TstStoredRideFiles::checkFitSummaryInTheSdk(FitActivityModel &activity, const DeviceFile &file)
{
    FitSdkScripts sdk;
    const QString missing = sdk.locate();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString path = exports.filePath("summary.fit");
    QVERIFY(ActivityExport::write(path, ActivityExport::kFitFilter, &activity, {}));
    const QJsonObject result = sdk.run("fitsdk_decode.mjs", {path});
    QVERIFY(result.value("integrity").toBool());
    QVERIFY(result.value("errors").toArray().isEmpty());
    const QJsonObject messages = result.value("messages").toObject();
    const QJsonArray records = messages.value("recordMesgs").toArray();
    QVERIFY(!records.isEmpty());
    const qint64 lastRecord = records.last().toObject().value("timestamp").toInteger();
    const QJsonObject session = messages.value("sessionMesgs").toArray().first().toObject();
    const QJsonObject summary = messages.value("activityMesgs").toArray().first().toObject();
    const int count = recordCountOf(file);
    QCOMPARE(session.value("totalElapsedTime").toInteger(), qint64(tenthOfRecord(file, count)) * 100);
    QCOMPARE(session.value("totalTimerTime").toInteger(), qint64(count) * file.intervalTenths * 100);
    QVERIFY(session.value("timestamp").toInteger() >= lastRecord);
    QVERIFY(summary.value("timestamp").toInteger() >= lastRecord);
}

// A FIT file of a record a second from its start: each record holds the
// second that begins at it, and no record that closes a step not reached
// counts, stored in the library or taken along the FIT path again.
void TstStoredRideFiles::fitRideKeepsItsSeconds_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("stepSeconds"); // of the workout
    QTest::addColumn<QStringList>("rows");       // duration and mean power of each row shown
    QTest::newRow("4 records on 5 s, 1 s, 2 s") << 4 << QList<int>{5, 1, 2}
                                                << QStringList{"00:00:04 150 W", "00:00:04 150 W"};
    QTest::newRow("3,600 records on an hour") << 3600 << QList<int>{3600}
                                              << QStringList{"01:00:00 150 W", "01:00:00 150 W"};
}

void TstStoredRideFiles::fitRideKeepsItsSeconds()
{
    QFETCH(int, records);
    QFETCH(QList<int>, stepSeconds);
    FitActivityModel source;
    fillFitRide(source, 1000000000, records);
    QList<QTime> durations;
    for (int seconds : stepSeconds)
        durations << QTime(0, 0).addSecs(seconds);
    const int steps = int(stepSeconds.size());
    QVERIFY(source.workout()->setSteps(durations, QList<uint16_t>(steps, 100), QList<uint8_t>(steps, 0),
                                       QList<uint8_t>(steps, 0), QList<float>(steps, 0.0f),
                                       QList<uint8_t>(steps, 1), QStringList(steps, QString())));
    QString fitPath = exports.filePath("device.fit");
    QCOMPARE(ActivityFitFileExporter().exportActivity(fitPath, &source), 0);

    // The device's file, then the stored ride exported as FIT again.
    for (int pass = 0; pass < 2; ++pass) {
        FitActivityModel imported;
        QCOMPARE(ActivityFitFileImporter().importActivity(fitPath, &imported), 0);
        QString listed;
        FitActivityModel &back = store(imported, &listed);
        QCOMPARE(listed, hms(records));
        QCOMPARE(back.averagePower(), uint16_t(150));
        AnalysisForm page(nullptr, analysis.get(), settings.get());
        page.setActivity(&back);
        QStringList rows;
        for (int row = 0; row < analysis->rowCount(); ++row)
            rows << analysis->index(row, AnalysisTableModel::DurationColumn).data().toString() + " "
                        + analysis->index(row, AnalysisTableModel::AvgPowerColumn).data().toString();
        QTEST(rows, "rows");
        fitPath = exports.filePath(QStringLiteral("again%1.fit").arg(pass));
        QVERIFY(ActivityExport::write(fitPath, ActivityExport::kFitFilter, &back, {}));
    }
}

ZAV_TEST_MAIN(TstStoredRideFiles)
#include "tst_storedridefiles.moc"
