#include "screens/library/activityexport.h"
#include "screens/library/analysisform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/support/databasefolder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/fitsdkscripts.h"
#include "tests/training/formats/literalzavreader.h"
#include "tests/training/formats/zavfixture.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>

// One table of rides taken along every path a stored ride travels: opened
// from the library, exported as a binary file and imported again, exported
// as FIT and imported again. The rides are ridden as a test records them,
// or are files of other programs written here from the format's
// description. What each path must give back is worked out here from the
// ride as ridden (the answers, their times and the workout) or from the
// file's description.
namespace {
struct PlanStep {
    int seconds;
    int watts;
};

// 20 s, then a run of 1 s steps (one of 0 W), then two longer steps.
const QList<PlanStep> kWorkout = {{20, 100}, {1, 0}, {1, 150}, {20, 200}, {10, 120}};
constexpr int kCadence = 90;
constexpr int kHeartRate = 140;
constexpr float kSpeed = 30.0f;
// A link outage: no answer with a time in (8 s, 13 s].
constexpr int kStallFromTenth = 80;
constexpr int kStallToTenth = 130;

struct Answer {
    int tenth;
    int watts;
};

struct Plan {
    int intervalTenths;
    int firstTenth;
    int everyTenths;
    bool stall;
    int stopTenth;
};

int ceilDiv(int value, int by)
{
    return (value + by - 1) / by;
}

// The step an answer at this tenth was ridden in: a step holds the
// answers after its start up to its end, the first also the start itself.
int stepAt(int tenth)
{
    int end = 0;
    for (int i = 0; i < kWorkout.size(); ++i) {
        end += kWorkout.at(i).seconds * 10;
        if (tenth <= end)
            return i;
    }
    return int(kWorkout.size()) - 1;
}

QList<Answer> answersOf(const Plan &plan)
{
    QList<Answer> answers;
    for (int tenth = plan.firstTenth; tenth <= plan.stopTenth; tenth += plan.everyTenths) {
        if (plan.stall && tenth > kStallFromTenth && tenth <= kStallToTenth)
            continue;
        answers << Answer{tenth, kWorkout.at(stepAt(tenth)).watts};
    }
    return answers;
}

std::unique_ptr<ErgoTestModel> workoutModel()
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> values;
    QStringList comments;
    for (const PlanStep &step : kWorkout) {
        durations << QTime(0, 0).addSecs(step.seconds);
        powers << uint16_t(step.watts);
        cadences << 0;
        heartRates << 0;
        values << 0.0f;
        controlBy << 1;
        comments << QStringLiteral("step %1 W").arg(step.watts);
    }
    auto workout = std::make_unique<ErgoTestModel>();
    workout->setSteps(durations, powers, cadences, heartRates, values, controlBy, comments);
    workout->setWorkoutName(QStringLiteral("Short steps"));
    return workout;
}

// Ridden as the test page records a test: each answer stamped with the
// test time when it came.
std::unique_ptr<FitActivityModel> ride(const Plan &plan)
{
    const std::unique_ptr<ErgoTestModel> workout = workoutModel();
    auto activity = std::make_unique<FitActivityModel>();
    QLoggingCategory::setFilterRules("default.debug=false");
    activity->startRecording(QStringLiteral("Erika Muster"), 40, 1, workout->workoutName(), workout.get());
    for (const Answer &answer : answersOf(plan))
        activity->insertRecord(answer.tenth / 10.0, uint16_t(answer.watts), kCadence, kHeartRate,
                               kSpeed, 21.0f, uint16_t(answer.watts), 0, 0);
    activity->stopRecording();
    QLoggingCategory::setFilterRules(QString());
    activity->setRecordingInterval(uint8_t(plan.intervalTenths));
    return activity;
}

// What a path must give back.
struct Expected {
    QDateTime start;
    int length = 0; // whole seconds
    // False where the steps' bounds fall inside records: only their sum
    // is known then.
    bool stepsKept = true;
    QList<int> stepSeconds; // the steps shown, the last one as far as it was ridden
    QList<int> stepWatts;   // each step's mean and maximum
    qint64 meanWatts = -1;  // the integer mean; -1 where not known
    int maxWatts = 0;
    // Where the steps' bounds fall inside records: each step row's figures
    // are those of the records the file's markers put in the step.
    bool judgeByMarkers = false;
    QList<QPair<qint64, int>> stepFigures; // mean and maximum watts of each step row
};

// A file's blocks keep the start to the hundredth of a second.
QDateTime toTheHundredth(const QDateTime &start)
{
    return start.addMSecs(-(start.time().msec() % 10));
}

// The interval of a grid of gridTenths that holds an answer: each answer
// holds the time up to it, so it falls in the interval that ends at or
// after it; one at the start instant falls in the first.
int intervalOf(int tenth, int gridTenths)
{
    return std::max(0, ceilDiv(tenth, gridTenths) - 1);
}

// A file keeps one record per interval of its grid that holds answers,
// the mean of those answers; the ride's mean is the mean of its records.
qint64 meanOfRecords(const QList<Answer> &answers, int gridTenths)
{
    QMap<int, QPair<qint64, qint64>> records; // interval: sum, count
    for (const Answer &answer : answers) {
        auto &record = records[intervalOf(answer.tenth, gridTenths)];
        record.first += answer.watts;
        ++record.second;
    }
    qint64 sum = 0;
    for (const auto &record : std::as_const(records))
        sum += record.first / record.second;
    return sum / records.size();
}

// The steps as far as the ride reached, from its first record on where the
// time before that is lost.
void expectSteps(Expected &expected, int lostTenths)
{
    expected.stepsKept = lostTenths % 10 == 0;
    int stepStart = -lostTenths / 10;
    for (const PlanStep &step : kWorkout) {
        const int from = std::max(stepStart, 0);
        const int to = std::min(stepStart + step.seconds, expected.length);
        stepStart += step.seconds;
        if (from >= expected.length)
            break;
        expected.stepSeconds << to - from;
        expected.stepWatts << step.watts;
    }
}

// A ride on a grid of gridTenths lasts to the end of the last answer's
// interval, rounded up to a whole second; the time before lostTenths is
// not kept.
Expected expectedOf(const Plan &plan, const QDateTime &start, int lostTenths, int gridTenths)
{
    const QList<Answer> answers = answersOf(plan);
    Expected expected;
    expected.start = start.addMSecs(lostTenths * 100);
    const int reach = std::max(1, ceilDiv(answers.last().tenth, gridTenths)) * gridTenths;
    expected.length = ceilDiv(reach - lostTenths, 10);
    expectSteps(expected, lostTenths);
    for (const Answer &answer : answers)
        expected.maxWatts = std::max(expected.maxWatts, answer.watts);
    expected.meanWatts = meanOfRecords(answers, gridTenths);
    return expected;
}

// Read on its own, a binary file starts at its first record, which begins
// the interval that holds the first answer: the time before it is lost.
int lostByBinaryFile(const Plan &plan, int gridTenths)
{
    return intervalOf(plan.firstTenth, gridTenths) * gridTenths;
}

QString hms(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString("hh:mm:ss");
}

void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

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

// The records of each step row, as the file's markers name them: the step
// markers, and the records between two of them as a step of their own; up
// to the whole ride's last record.
QList<QPair<qint64, int>> figuresOfMarkers(const QString &path)
{
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<int> watts;
    ZAVZavDecoder decoder;
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavMarkerMsg, [&](ZAV_FILE_MARKER_MSG m) { markers << m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg,
                     [&](ZAV_FILE_BLOCK_MSG m) { watts << int(m.power); });
    if (decoder.decodeFile(path) != 0 || markers.isEmpty())
        return {};
    const int ridden = int(markers.first().lastIndex) + 1;
    QList<QPair<int, int>> spans;
    int previous = 0;
    for (int i = 1; i < markers.size(); ++i) {
        const int first = int(markers.at(i).firstIndex);
        if (first > previous)
            spans << qMakePair(previous, first);
        spans << qMakePair(first, int(markers.at(i).lastIndex));
        previous = int(markers.at(i).lastIndex);
    }
    QList<QPair<qint64, int>> figures;
    for (const auto &[from, to] : std::as_const(spans)) {
        const int end = std::min(to, ridden);
        if (from >= end)
            break;
        qint64 sum = 0;
        int largest = 0;
        for (int i = from; i < end; ++i) {
            sum += watts.at(i);
            largest = std::max(largest, watts.at(i));
        }
        figures << qMakePair(sum / (end - from), largest);
    }
    return figures;
}

// A FIT ride of a record a second at 150 W from its session's start.
void fillFitRide(FitActivityModel &ride, uint32_t start, int seconds)
{
    QList<FIT_REC_MSG> records;
    for (int second = 0; second < seconds; ++second) {
        FIT_REC_MSG record{};
        record.timestamp = start + uint32_t(second);
        record.power = 150;
        record.cadence = kCadence;
        record.heartRate = kHeartRate;
        record.speed = 8333;
        record.altitude = 500;
        records << record;
    }
    FIT_SESSION_MSG session{};
    session.startTime = start;
    ride.setSessionMsg(session);
    ride.setFitRecords(records, SampleStance::beginningEach(10));
}
} // namespace

Q_DECLARE_METATYPE(Plan)
Q_DECLARE_METATYPE(OtherFile)
Q_DECLARE_METATYPE(DeviceFile)

class TstStoredRideTiming : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void everyPathGivesTheRideBack_data();
    void everyPathGivesTheRideBack();
    void exportedAtEveryInterval_data();
    void exportedAtEveryInterval();
    void otherProgramsFiles_data();
    void otherProgramsFiles();
    void filesAsDevicesWriteThem_data();
    void filesAsDevicesWriteThem();
    void aroundTheClockChange_data();
    void aroundTheClockChange();
    void openedInAnotherZone_data();
    void openedInAnotherZone();
    void lengthAsRidden_data();
    void lengthAsRidden();
    void fitRideKeepsItsSeconds_data();
    void fitRideKeepsItsSeconds();

private:
    FitActivityModel &store(FitActivityModel &ride, QString *listedLength);
    FitActivityModel &reopen(int row);
    void checkRide(FitActivityModel &activity, const QString &listedLength, const Expected &expected);
    void checkLiteralReading(const FitActivityModel &activity, const QString &path);
    void checkFitSummary(const FitActivityModel &activity, const DeviceFile &file);
    void checkFitSummaryInTheSdk(FitActivityModel &activity, const DeviceFile &file);
    FitActivityModel &binaryRoundTrip(FitActivityModel &activity, const QString &name, const Expected &expected);
    FitActivityModel &fitRoundTrip(FitActivityModel &activity, const Expected &expected);
    std::unique_ptr<FitActivityModel> rideOnceASecond(const QDateTime &start, int seconds);
    std::unique_ptr<FitActivityModel> recordsFromTheStart(const QDateTime &start, int seconds);

    QTemporaryDir exports;
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AnalysisTableModel> analysis;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::list<std::unique_ptr<FitActivityModel>> loaded;
    int readAlone = 0;
};

void TstStoredRideTiming::init()
{
    QVERIFY(exports.isValid());
    folder = std::make_unique<DatabaseFolder>();
    settings = std::make_unique<AppSettings>();
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    folder->open();
}

void TstStoredRideTiming::cleanup()
{
    loaded.clear();
    activities.reset();
    analysis.reset();
    settings.reset();
    folder.reset();
    qunsetenv("TZ");
    tzset();
}

void TstStoredRideTiming::cleanupTestCase()
{
    qunsetenv("TZ");
    tzset();
}

// Stored as a finished test or an import is, and opened from the list.
FitActivityModel &TstStoredRideTiming::store(FitActivityModel &ride, QString *listedLength)
{
    uint32_t id = 0;
    [&] { QVERIFY(!activities->addActivity(&ride, &id)); }();
    const int row = activities->rowOfId(id);
    *listedLength = activities->index(row, ActivitiesTableModel::DurationColumn).data().toString();
    return reopen(row);
}

FitActivityModel &TstStoredRideTiming::reopen(int row)
{
    loaded.push_back(std::make_unique<FitActivityModel>());
    [&] { QVERIFY(activities->loadActivity(activities->index(row, 0), loaded.back().get())); }();
    return *loaded.back();
}

// The analysis page's rows, the list's length and the samples themselves.
void TstStoredRideTiming::checkRide(FitActivityModel &activity, const QString &listedLength,
                                    const Expected &expected)
{
    // A ride read from a file on its own has no row yet: its analysis rows
    // are kept under a name of its own.
    if (activity.uuid().isEmpty())
        activity.setUuid(QStringLiteral("read on its own %1").arg(++readAlone));
    QCOMPARE(activity.startTime(), expected.start);
    QCOMPARE(listedLength, hms(expected.length));
    for (const ActivitySample &sample : activity.samples()) {
        if (activity.heldUntilTenths(sample) > expected.length * 10)
            QFAIL(qPrintable(QStringLiteral("a record at %1 s past the ride's end").arg(sample.time)));
    }

    AnalysisForm page(nullptr, analysis.get(), settings.get());
    page.setActivity(&activity);
    QList<int> rowsOfRide;
    for (int row = 0; row < analysis->rowCount(); ++row) {
        if (analysis->index(row, AnalysisTableModel::DescriptionColumn).data().toString() == "Total Ride")
            rowsOfRide.clear();
        rowsOfRide << row;
    }
    const auto cell = [this](int row, int column) { return analysis->index(row, column).data().toString(); };
    const auto watts = [](qint64 value) { return QStringLiteral("%1 W").arg(value); };
    QVERIFY(!rowsOfRide.isEmpty());
    const int total = rowsOfRide.first();
    QCOMPARE(cell(total, AnalysisTableModel::DurationColumn), hms(expected.length));
    if (expected.meanWatts >= 0)
        QCOMPARE(cell(total, AnalysisTableModel::AvgPowerColumn), watts(expected.meanWatts));
    QCOMPARE(cell(total, AnalysisTableModel::MaxPowerColumn), watts(expected.maxWatts));

    int sum = 0;
    for (int i = 1; i < rowsOfRide.size(); ++i)
        sum += QTime(0, 0).secsTo(QTime::fromString(cell(rowsOfRide.at(i), AnalysisTableModel::DurationColumn)));
    // A last record that holds the ride's end and the time after it
    // lengthens the ride by up to a second, not the step it stands in.
    if (expected.judgeByMarkers)
        QVERIFY(sum <= expected.length && sum >= expected.length - 1);
    else
        QCOMPARE(sum, expected.length);
    if (expected.judgeByMarkers) {
        QCOMPARE(rowsOfRide.size(), expected.stepFigures.size() + 1);
        for (int i = 0; i < expected.stepFigures.size(); ++i) {
            const int row = rowsOfRide.at(i + 1);
            QCOMPARE(cell(row, AnalysisTableModel::AvgPowerColumn), watts(expected.stepFigures.at(i).first));
            QCOMPARE(cell(row, AnalysisTableModel::MaxPowerColumn), watts(expected.stepFigures.at(i).second));
        }
    }
    if (!expected.stepsKept)
        return;
    QCOMPARE(rowsOfRide.size(), expected.stepSeconds.size() + 1);
    int start = 0;
    for (int i = 0; i < expected.stepSeconds.size(); ++i) {
        const int row = rowsOfRide.at(i + 1);
        QCOMPARE(cell(row, AnalysisTableModel::StartTimeColumn), hms(start));
        QCOMPARE(cell(row, AnalysisTableModel::DurationColumn), hms(expected.stepSeconds.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::DescriptionColumn), watts(expected.stepWatts.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::AvgPowerColumn), watts(expected.stepWatts.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::MaxPowerColumn), watts(expected.stepWatts.at(i)));
        start += expected.stepSeconds.at(i);
    }
}

// Another program that reads the format word for word places every record
// of the file at the moment we do.
void TstStoredRideTiming::checkLiteralReading(const FitActivityModel &activity, const QString &path)
{
    for (const auto reach : {LiteralZavReader::Reach::Equals, LiteralZavReader::Reach::AtLeast}) {
        const LiteralZavReader::Placed placed = LiteralZavReader::read(path, reach);
        QCOMPARE(placed.status, 0);
        // Behind the ride's own records come those that close the steps not reached.
        QVERIFY(placed.recordTimes.size() >= activity.sampleCount());
        for (int i = 0; i < activity.sampleCount(); ++i) {
            const QDateTime ours = activity.startTime().addMSecs(std::llround(activity.timeAt(i) * 1000.0));
            if (ours != placed.recordTimes.at(i))
                QFAIL(qPrintable(QStringLiteral("record %1 read at %2 ms from ours")
                                     .arg(i).arg(ours.msecsTo(placed.recordTimes.at(i)))));
        }
    }
}

// Exported from the activities page as a binary file and imported again,
// as the page imports one: read on its own, then stored and opened.
FitActivityModel &TstStoredRideTiming::binaryRoundTrip(FitActivityModel &activity, const QString &name,
                                                        const Expected &expected)
{
    const QString path = exports.filePath(name + ".zav");
    [&] { QVERIFY(ActivityExport::write(path, ActivityExport::kZavFilter, &activity, {})); }();
    Expected judged = expected;
    if (judged.judgeByMarkers)
        judged.stepFigures = figuresOfMarkers(path);
    FitActivityModel &alone = *loaded.emplace_back(std::make_unique<FitActivityModel>());
    [&] { QCOMPARE(ActivityZavFileImporter().importFile(path, &alone), 0); }();
    checkRide(alone, hms(int(alone.riddenSeconds())), judged);
    checkLiteralReading(alone, path);
    alone.setUuid(QString());
    QString listed;
    FitActivityModel &stored = store(alone, &listed);
    checkRide(stored, listed, judged);
    return stored;
}

FitActivityModel &TstStoredRideTiming::fitRoundTrip(FitActivityModel &activity, const Expected &expected)
{
    const QString path = exports.filePath("ride.fit");
    [&] { QVERIFY(ActivityExport::write(path, ActivityExport::kFitFilter, &activity, {})); }();
    FitActivityModel fromFit;
    [&] { QCOMPARE(ActivityFitFileImporter().importActivity(path, &fromFit), 0); }();
    QString listed;
    FitActivityModel &back = store(fromFit, &listed);
    checkRide(back, listed, expected);
    return back;
}

void TstStoredRideTiming::everyPathGivesTheRideBack_data()
{
    QTest::addColumn<Plan>("plan");
    struct Answers {
        const char *name;
        int first;
        int every;
    };
    const Answers answers[] = {{"10 a second from 0.1 s", 1, 1},
                               {"10 a second from 0.9 s", 9, 1},
                               {"10 a second from 3.0 s", 30, 1},
                               {"once a second at .7 s", 7, 10},
                               {"once a second at .5 s", 5, 10}};
    const struct {
        const char *name;
        int tenth;
    } stops[] = {{"stopped after the 1 s steps", 220}, {"stopped just into 20 s", 224}, {"stopped in 20 s", 353}};
    for (int interval : {1, 5, 10}) {
        for (const Answers &a : answers) {
            for (bool stall : {false, true}) {
                for (const auto &stop : stops) {
                    const QString name = QStringLiteral("%1 s, %2%3, %4")
                                             .arg(interval / 10.0, 0, 'f', 1)
                                             .arg(a.name, stall ? ", 5 s stall" : "", stop.name);
                    QTest::newRow(qPrintable(name)) << Plan{interval, a.first, a.every, stall, stop.tenth};
                }
            }
        }
    }
}

void TstStoredRideTiming::everyPathGivesTheRideBack()
{
    QFETCH(Plan, plan);
    std::unique_ptr<FitActivityModel> ridden = ride(plan);
    const QDateTime start = toTheHundredth(ridden->startTime());

    QString listed;
    FitActivityModel &library = store(*ridden, &listed);
    checkRide(library, listed, expectedOf(plan, start, 0, plan.intervalTenths));
    checkLiteralReading(library, folder->db()->activitiesPath() + library.uuid() + ".zav");

    // Exported and imported again, twice: what the file cannot hold is lost
    // once, and nothing moves further.
    const Expected fromBinaryFile =
        expectedOf(plan, start, lostByBinaryFile(plan, plan.intervalTenths), plan.intervalTenths);
    FitActivityModel *exported = &library;
    for (int pass = 0; pass < 2; ++pass)
        exported = &binaryRoundTrip(*exported, QStringLiteral("ride%1").arg(pass), fromBinaryFile);

    // FIT keeps whole seconds, a record each.
    const QDateTime wholeSecond = FitActivityModel::fitTimeToDateTime(ridden->sessionMsg().startTime);
    fitRoundTrip(library, expectedOf(plan, wholeSecond, 0, 10));
}

// The activities page exports at the interval the settings choose. Where
// the interval divides a second, every step comes back as ridden; where it
// does not, a record can hold the end of one step and the start of the
// next, and only the ride as a whole is known.
void TstStoredRideTiming::exportedAtEveryInterval_data()
{
    QTest::addColumn<Plan>("plan");
    for (int interval = 1; interval <= 10; ++interval) {
        const QString name = QStringLiteral("%1 s, ").arg(interval / 10.0, 0, 'f', 1);
        QTest::newRow(qPrintable(name + "10 a second, stall, stopped in 20 s")) << Plan{interval, 1, 1, true, 353};
        QTest::newRow(qPrintable(name + "once a second at .7 s, stopped after the 1 s steps"))
            << Plan{interval, 7, 10, false, 220};
        QTest::newRow(qPrintable(name + "10 a second, stopped at 22.0 s")) << Plan{interval, 1, 1, false, 220};
    }
}

void TstStoredRideTiming::exportedAtEveryInterval()
{
    QFETCH(Plan, plan);
    std::unique_ptr<FitActivityModel> ridden = ride(plan);
    ridden->setRecordingInterval(1); // as the test page stores every ride
    QString listed;
    FitActivityModel &library = store(*ridden, &listed);
    library.setRecordingInterval(uint8_t(plan.intervalTenths));

    const int lost = lostByBinaryFile(plan, plan.intervalTenths);
    Expected expected = expectedOf(plan, toTheHundredth(ridden->startTime()), lost, plan.intervalTenths);
    expected.stepsKept = expected.stepsKept && 10 % plan.intervalTenths == 0;
    // A record holding the end of one step and the start of the next counts
    // in the step its marker puts it in, the one it begins in.
    expected.judgeByMarkers = 10 % plan.intervalTenths != 0 && lost % 10 == 0;
    binaryRoundTrip(library, QStringLiteral("every"), expected);
}

void TstStoredRideTiming::otherProgramsFiles_data()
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

void TstStoredRideTiming::otherProgramsFiles()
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

void TstStoredRideTiming::filesAsDevicesWriteThem_data()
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

void TstStoredRideTiming::filesAsDevicesWriteThem()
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
void TstStoredRideTiming::checkFitSummary(const FitActivityModel &activity, const DeviceFile &file)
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
void TstStoredRideTiming::checkFitSummaryInTheSdk(FitActivityModel &activity, const DeviceFile &file)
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

// A ride once a second from 1 s, started at the given moment.
std::unique_ptr<FitActivityModel> TstStoredRideTiming::rideOnceASecond(const QDateTime &start, int seconds)
{
    const std::unique_ptr<ErgoTestModel> workout = workoutModel();
    auto ridden = std::make_unique<FitActivityModel>();
    ridden->startRecording(QStringLiteral("Erika"), 40, 1, workout->workoutName(), workout.get());
    FIT_SESSION_MSG session = ridden->sessionMsg();
    session.startTime = FitActivityModel::dateTimeToFitTime(start);
    ridden->setSessionMsg(session);
    QLoggingCategory::setFilterRules("default.debug=false");
    for (int second = 1; second <= seconds; ++second)
        ridden->insertRecord(second, 150, kCadence, kHeartRate, kSpeed, 21.0f, 150, 0, 0);
    ridden->stopRecording();
    QLoggingCategory::setFilterRules(QString());
    return ridden;
}

// A FIT ride of a record a second from its start, read as the importer
// reads one.
std::unique_ptr<FitActivityModel> TstStoredRideTiming::recordsFromTheStart(const QDateTime &start, int seconds)
{
    FitActivityModel source;
    fillFitRide(source, FitActivityModel::dateTimeToFitTime(start), seconds);
    source.workout()->copyFrom(workoutModel().get());
    const QString path = exports.filePath("from the start.fit");
    auto imported = std::make_unique<FitActivityModel>();
    [&] {
        QCOMPARE(ActivityFitFileExporter().exportActivity(path, &source), 0);
        QCOMPARE(ActivityFitFileImporter().importActivity(path, imported.get()), 0);
    }();
    return imported;
}

// Rides under Europe/Berlin, stored and opened: once a second from 1 s.
void TstStoredRideTiming::aroundTheClockChange_data()
{
    QTest::addColumn<QDateTime>("startUtc");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("storedUnderUtc"); // then opened under Europe/Berlin
    const QDateTime autumn(QDate(2024, 10, 27), QTime(0, 59, 59), Qt::UTC); // 02:59:59 summer time
    const QDateTime spring(QDate(2024, 3, 31), QTime(0, 59, 30), Qt::UTC);  // 01:59:30 winter time
    QTest::newRow("autumn, the last summer second") << autumn << 30 << false;
    QTest::newRow("autumn, stored under UTC") << autumn << 30 << true;
    QTest::newRow("autumn, first pass of the hour") << autumn.addSecs(-1800) << 3000 << false;
    QTest::newRow("autumn, second pass of the hour") << autumn.addSecs(1800) << 60 << false;
    QTest::newRow("spring, through the change") << spring << 120 << false;
}

void TstStoredRideTiming::aroundTheClockChange()
{
    QFETCH(QDateTime, startUtc);
    QFETCH(int, seconds);
    QFETCH(bool, storedUnderUtc);
    useZone(storedUnderUtc ? "UTC" : "Europe/Berlin");
    std::unique_ptr<FitActivityModel> ridden = rideOnceASecond(startUtc.toLocalTime(), seconds);
    QString listed;
    FitActivityModel *opened = &store(*ridden, &listed);
    if (storedUnderUtc) {
        useZone("Europe/Berlin");
        activities->reload();
        opened = &reopen(0);
    }
    const QDateTime start = startUtc.toLocalTime();
    QVERIFY(start.offsetFromUtc() != 0); // the zone took
    QCOMPARE(opened->startTime().toUTC(), startUtc);
    QCOMPARE(opened->sampleCount(), seconds);
    // Each answer holds the tenth up to it, the interval the ride was stored at.
    for (int i = 0; i < seconds; ++i)
        QCOMPARE(opened->heldUntilTenths(opened->samples().at(i)), qint64(i + 1) * 10);
    QCOMPARE(opened->riddenSeconds(), qint64(seconds));
    QCOMPARE(listed, hms(seconds));
    QCOMPARE(activities->index(0, ActivitiesTableModel::StartTimeColumn).data().toString(),
             start.toString("dd.MM.yyyy - hh:mm:ss"));
}

// A library stored under one zone and opened under another (a lab's laptop
// travels; a library is copied) shows every ride as it was ridden.
void TstStoredRideTiming::openedInAnotherZone_data()
{
    QTest::addColumn<QByteArray>("storedIn");
    QTest::addColumn<QByteArray>("openedIn");
    QTest::addColumn<QDateTime>("startUtc");
    QTest::addColumn<bool>("recordAtStart"); // a record a second from the start, as a FIT ride has them
    const QDateTime winter(QDate(2024, 2, 19), QTime(9, 0, 0, 437), Qt::UTC);
    const QDateTime beforeAutumnChange(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC); // 02:30 summer time
    QTest::newRow("Berlin to London") << QByteArray("Europe/Berlin") << QByteArray("Europe/London") << winter
                                      << false;
    QTest::newRow("Berlin to Helsinki") << QByteArray("Europe/Berlin") << QByteArray("Europe/Helsinki") << winter
                                        << false;
    QTest::newRow("UTC to Kolkata") << QByteArray("UTC") << QByteArray("Asia/Kolkata") << winter << false;
    QTest::newRow("the hour before the autumn change, Berlin to London")
        << QByteArray("Europe/Berlin") << QByteArray("Europe/London") << beforeAutumnChange << false;
    // The first block then lies at the ride's start itself.
    QTest::newRow("Berlin to London, the first record at the start")
        << QByteArray("Europe/Berlin") << QByteArray("Europe/London") << winter.addMSecs(-437) << true;
    QTest::newRow("UTC to Kolkata, the first record at the start")
        << QByteArray("UTC") << QByteArray("Asia/Kolkata") << winter.addMSecs(-437) << true;
}

void TstStoredRideTiming::openedInAnotherZone()
{
    QFETCH(QByteArray, storedIn);
    QFETCH(QByteArray, openedIn);
    QFETCH(QDateTime, startUtc);
    QFETCH(bool, recordAtStart);
    constexpr int kSeconds = 60;
    useZone(storedIn);
    std::unique_ptr<FitActivityModel> ridden = recordAtStart ? recordsFromTheStart(startUtc, kSeconds)
                                                             : rideOnceASecond(startUtc.toLocalTime(), kSeconds);
    QString listed;
    const FitActivityModel &before = store(*ridden, &listed);
    const QList<ActivitySample> samplesBefore = before.samples();
    const QDateTime startBefore = before.startTime().toUTC();

    useZone(openedIn);
    activities->reload();
    FitActivityModel &opened = reopen(0);
    QCOMPARE(opened.startTime().toUTC(), startBefore);
    QCOMPARE(opened.sampleCount(), kSeconds);
    for (int i = 0; i < kSeconds; ++i)
        QCOMPARE(opened.timeAt(i), samplesBefore.at(i).time);
    QCOMPARE(opened.riddenSeconds(), qint64(kSeconds));
    QCOMPARE(activities->index(0, ActivitiesTableModel::StartTimeColumn).data().toString(),
             startUtc.toLocalTime().toString("dd.MM.yyyy - hh:mm:ss"));
    AnalysisForm page(nullptr, analysis.get(), settings.get());
    page.setActivity(&opened);
    QCOMPARE(analysis->index(1, AnalysisTableModel::StartTimeColumn).data().toString(), hms(0));
    QCOMPARE(analysis->index(1, AnalysisTableModel::DurationColumn).data().toString(), hms(20));
}

// A live ride lasts until its last answer, rounded up to a whole second.
void TstStoredRideTiming::lengthAsRidden_data()
{
    QTest::addColumn<QList<int>>("tenths"); // the answers' times
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("seconds");
    QList<int> stalled{0};
    for (int tenth = 21; tenth <= 600; ++tenth)
        stalled << tenth;
    QList<int> onceASecond, toLate;
    for (int second = 0; second <= 24; ++second)
        onceASecond << second * 10;
    for (int tenth = 1; tenth <= 642; ++tenth)
        toLate << tenth;
    QList<int> atThree;
    for (int second = 0; second <= 20; ++second)
        atThree << second * 10 + 3;
    QList<int> hiccup{0};
    for (int tenth = 12; tenth <= 220; ++tenth)
        hiccup << tenth;
    QTest::newRow("from 0.0 s, a stall after the first, to 60.0 s") << stalled << 1 << 60;
    QTest::newRow("once a second from 0 s to 24 s") << onceASecond << 10 << 24;
    QTest::newRow("ten a second to 64.2 s") << toLate << 1 << 65;
    QTest::newRow("once a second at .3 s, stored at 0.5 s") << atThree << 5 << 21;
    // The answer weighs into the first interval, which the ride fills.
    QTest::newRow("one answer, at the start instant") << QList<int>{0} << 1 << 1;
    QTest::newRow("at the start instant, then from 1.2 s to 22.0 s") << hiccup << 1 << 22;
}

void TstStoredRideTiming::lengthAsRidden()
{
    QFETCH(QList<int>, tenths);
    QFETCH(int, interval);
    QFETCH(int, seconds);
    const std::unique_ptr<ErgoTestModel> workout = workoutModel();
    FitActivityModel ridden;
    QLoggingCategory::setFilterRules("default.debug=false");
    ridden.startRecording(QStringLiteral("Erika"), 40, 1, workout->workoutName(), workout.get());
    for (int tenth : tenths)
        ridden.insertRecord(tenth / 10.0, 150, kCadence, kHeartRate, kSpeed, 21.0f, 150, 0, 0);
    ridden.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    ridden.setRecordingInterval(uint8_t(interval));
    QString listed;
    FitActivityModel &back = store(ridden, &listed);
    QCOMPARE(listed, hms(seconds));
    QCOMPARE(back.riddenSeconds(), qint64(seconds));
    AnalysisForm page(nullptr, analysis.get(), settings.get());
    page.setActivity(&back);
    QCOMPARE(analysis->index(0, AnalysisTableModel::DurationColumn).data().toString(), hms(seconds));
    QVERIFY(back.samples().last().time <= seconds);
}

// A FIT file of a record a second from its start: each record holds the
// second that begins at it, and no record that closes a step not reached
// counts, stored in the library or taken along the FIT path again.
void TstStoredRideTiming::fitRideKeepsItsSeconds_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("stepSeconds"); // of the workout
    QTest::addColumn<QStringList>("rows");       // duration and mean power of each row shown
    QTest::newRow("4 records on 5 s, 1 s, 2 s") << 4 << QList<int>{5, 1, 2}
                                                << QStringList{"00:00:04 150 W", "00:00:04 150 W"};
    QTest::newRow("3,600 records on an hour") << 3600 << QList<int>{3600}
                                              << QStringList{"01:00:00 150 W", "01:00:00 150 W"};
}

void TstStoredRideTiming::fitRideKeepsItsSeconds()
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

ZAV_TEST_MAIN(TstStoredRideTiming)
#include "tst_storedridetiming.moc"

