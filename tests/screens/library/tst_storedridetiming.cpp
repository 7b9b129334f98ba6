#include "screens/library/activityexport.h"
#include "screens/library/analysisform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/support/databasefolder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/literalzavreader.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>

// One table of rides, each ridden as a test records it, stored in the
// library and taken along every path a stored ride travels: opened from
// the library, exported as a binary file and imported again, exported as
// FIT and imported again. What each path must give back is worked out
// here from the ride as ridden: the answers, their times and the workout.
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

// What a path must give back. A binary file keeps no start of its own: a
// ride imported from one begins one interval before its first record, at
// that second, so what came before that is not kept (`lostSeconds`).
struct Expected {
    QDateTime start;
    int length = 0;         // whole seconds: the last answer, rounded up
    QList<int> stepSeconds; // the steps shown, the last one as far as it was ridden
    QList<int> stepWatts;
    qint64 meanWatts = 0; // the integer mean
    int maxWatts = 0;
};

// The file keeps one record per interval of its grid, and FIT one a
// second: the ride's mean is that of its answers, each interval holding
// answers counting once; an answer at or before the start weighs into the
// first. An interval never spans two steps.
qint64 meanOverIntervals(const QList<Answer> &answers, int intervalTenths, int lostSeconds)
{
    qint64 sum = 0, intervals = 0;
    int openInterval = -1;
    for (const Answer &answer : answers) {
        const int interval = std::max(1, ceilDiv(answer.tenth - lostSeconds * 10, intervalTenths));
        if (interval != openInterval) {
            sum += answer.watts;
            ++intervals;
        }
        openInterval = interval;
    }
    return sum / intervals;
}

Expected expectedOf(const Plan &plan, const QDateTime &start, int lostSeconds, int heldTenths)
{
    const QList<Answer> answers = answersOf(plan);
    Expected expected;
    expected.start = start.addSecs(lostSeconds);
    expected.length = ceilDiv(answers.last().tenth, 10) - lostSeconds;
    int stepStart = -lostSeconds;
    for (const PlanStep &step : kWorkout) {
        const int from = std::max(stepStart, 0);
        const int to = std::min(stepStart + step.seconds, expected.length);
        stepStart += step.seconds;
        if (from >= expected.length)
            break;
        expected.stepSeconds << to - from;
        expected.stepWatts << step.watts;
    }
    for (const Answer &answer : answers)
        expected.maxWatts = std::max(expected.maxWatts, answer.watts);
    expected.meanWatts = meanOverIntervals(answers, heldTenths, lostSeconds);
    return expected;
}

// The seconds before the first record that a binary file read on its own
// does not keep: the ride is taken to start at its first record's whole
// second, or a second before where that record stands alone in its second
// on a whole one.
int lostByBinaryFile(const Plan &plan)
{
    const auto recordOf = [&plan](int tenth) {
        return std::max(plan.intervalTenths, ceilDiv(tenth, plan.intervalTenths) * plan.intervalTenths);
    };
    const int first = recordOf(plan.firstTenth);
    int next = first;
    for (int tenth = plan.firstTenth; next == first; tenth += plan.everyTenths)
        next = recordOf(tenth);
    const bool alone = next - first >= 10;
    return first % 10 == 0 && alone ? first / 10 - 1 : first / 10;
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
} // namespace

Q_DECLARE_METATYPE(Plan)

class TstStoredRideTiming : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void everyPathGivesTheRideBack_data();
    void everyPathGivesTheRideBack();
    void aroundTheClockChange_data();
    void aroundTheClockChange();
    void lengthAsRidden_data();
    void lengthAsRidden();
    void fitRideKeepsItsSeconds_data();
    void fitRideKeepsItsSeconds();

private:
    FitActivityModel &store(FitActivityModel &ride, QString *listedLength);
    void checkRide(FitActivityModel &activity, const QString &listedLength, const Expected &expected);
    void checkLiteralReading(const FitActivityModel &activity);

    QTemporaryDir exports;
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AnalysisTableModel> analysis;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::list<std::unique_ptr<FitActivityModel>> loaded;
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
    loaded.push_back(std::make_unique<FitActivityModel>());
    [&] { QVERIFY(activities->loadActivity(activities->index(row, 0), loaded.back().get())); }();
    return *loaded.back();
}

// The analysis page's rows, the list's length and the samples themselves.
void TstStoredRideTiming::checkRide(FitActivityModel &activity, const QString &listedLength,
                                    const Expected &expected)
{
    QCOMPARE(activity.startTime(), expected.start);
    QCOMPARE(listedLength, hms(expected.length));
    for (const ActivitySample &sample : activity.samples()) {
        if (sample.time > expected.length + 1e-6)
            QFAIL(qPrintable(QStringLiteral("a record at %1 s after the ride's end").arg(sample.time)));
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
    QCOMPARE(rowsOfRide.size(), expected.stepSeconds.size() + 1);
    const int total = rowsOfRide.first();
    QCOMPARE(cell(total, AnalysisTableModel::DurationColumn), hms(expected.length));
    QCOMPARE(cell(total, AnalysisTableModel::AvgPowerColumn), QStringLiteral("%1 W").arg(expected.meanWatts));
    QCOMPARE(cell(total, AnalysisTableModel::MaxPowerColumn), QStringLiteral("%1 W").arg(expected.maxWatts));

    int sum = 0;
    for (int i = 0; i < expected.stepSeconds.size(); ++i) {
        const int row = rowsOfRide.at(i + 1);
        const QString watts = QStringLiteral("%1 W").arg(expected.stepWatts.at(i));
        QCOMPARE(cell(row, AnalysisTableModel::StartTimeColumn), hms(sum));
        QCOMPARE(cell(row, AnalysisTableModel::DurationColumn), hms(expected.stepSeconds.at(i)));
        QCOMPARE(cell(row, AnalysisTableModel::DescriptionColumn), watts);
        QCOMPARE(cell(row, AnalysisTableModel::AvgPowerColumn), watts);
        sum += expected.stepSeconds.at(i);
    }
    QCOMPARE(sum, expected.length);
}

// Another program that reads the format word for word places every record
// at the moment we do, or all of them one interval from ours.
void TstStoredRideTiming::checkLiteralReading(const FitActivityModel &activity)
{
    const QString path = folder->db()->activitiesPath() + activity.uuid() + ".zav";
    const LiteralZavReader::Placed placed = LiteralZavReader::read(path, LiteralZavReader::Reach::Equals);
    QCOMPARE(placed.status, 0);
    // Behind the ride's own records come those that close the steps not reached.
    QVERIFY(placed.recordTimes.size() >= activity.sampleCount());
    QList<qint64> apart;
    for (int i = 0; i < activity.sampleCount(); ++i) {
        const QDateTime ours = activity.startTime().addMSecs(std::llround(activity.timeAt(i) * 1000.0));
        apart << ours.msecsTo(placed.recordTimes.at(i));
    }
    const qint64 intervalMs = activity.recordingInterval() * 100;
    QVERIFY2(apart.count(apart.first()) == apart.size() && (apart.first() == 0 || std::abs(apart.first()) == intervalMs),
             qPrintable(QStringLiteral("the first record %1 ms apart, the last %2 ms").arg(apart.first()).arg(apart.last())));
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
    const QDateTime start = FitActivityModel::fitTimeToDateTime(ridden->sessionMsg().startTime);

    QString listed;
    FitActivityModel &library = store(*ridden, &listed);
    checkRide(library, listed, expectedOf(plan, start, 0, plan.intervalTenths));
    checkLiteralReading(library);

    // Exported and imported again, twice: what the file cannot hold is lost
    // once, and nothing moves further.
    const Expected fromBinaryFile = expectedOf(plan, start, lostByBinaryFile(plan), plan.intervalTenths);
    FitActivityModel *exported = &library;
    for (int pass = 0; pass < 2; ++pass) {
        const QString zavPath = exports.filePath(QStringLiteral("ride%1.zav").arg(pass));
        QVERIFY(ActivityExport::write(zavPath, ActivityExport::kZavFilter, exported, {}));
        FitActivityModel fromZav;
        QCOMPARE(ActivityZavFileImporter().importFile(zavPath, &fromZav), 0);
        exported = &store(fromZav, &listed);
        checkRide(*exported, listed, fromBinaryFile);
    }

    const QString fitPath = exports.filePath("ride.fit");
    QVERIFY(ActivityExport::write(fitPath, ActivityExport::kFitFilter, &library, {}));
    FitActivityModel fromFit;
    QCOMPARE(ActivityFitFileImporter().importActivity(fitPath, &fromFit), 0);
    FitActivityModel &fitBack = store(fromFit, &listed);
    checkRide(fitBack, listed, expectedOf(plan, start, 0, 10));
}

// Rides under Europe/Berlin, stored and opened: once a second from 1 s.
void TstStoredRideTiming::aroundTheClockChange_data()
{
    QTest::addColumn<QDateTime>("startUtc");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("rowInUtc"); // the start handed over as a UTC time
    const QDateTime autumn(QDate(2024, 10, 27), QTime(0, 59, 59), Qt::UTC); // 02:59:59 summer time
    const QDateTime spring(QDate(2024, 3, 31), QTime(0, 59, 30), Qt::UTC);  // 01:59:30 winter time
    QTest::newRow("autumn, the last summer second") << autumn << 30 << false;
    QTest::newRow("autumn, start given in UTC") << autumn << 30 << true;
    QTest::newRow("autumn, first pass of the hour") << autumn.addSecs(-1800) << 3000 << false;
    QTest::newRow("autumn, second pass of the hour") << autumn.addSecs(1800) << 60 << false;
    QTest::newRow("spring, through the change") << spring << 120 << false;
}

void TstStoredRideTiming::aroundTheClockChange()
{
    QFETCH(QDateTime, startUtc);
    QFETCH(int, seconds);
    QFETCH(bool, rowInUtc);
    useZone("Europe/Berlin");
    const QDateTime start = startUtc.toLocalTime();
    QVERIFY(start.offsetFromUtc() != 0); // the zone took

    const std::unique_ptr<ErgoTestModel> workout = workoutModel();
    FitActivityModel ridden;
    ridden.startRecording(QStringLiteral("Erika"), 40, 1, workout->workoutName(), workout.get());
    FIT_SESSION_MSG session = ridden.sessionMsg();
    session.startTime = FitActivityModel::dateTimeToFitTime(start);
    ridden.setSessionMsg(session);
    QLoggingCategory::setFilterRules("default.debug=false");
    for (int second = 1; second <= seconds; ++second)
        ridden.insertRecord(second, 150, kCadence, kHeartRate, kSpeed, 21.0f, 150, 0, 0);
    ridden.stopRecording();
    QLoggingCategory::setFilterRules(QString());

    QString listed;
    FitActivityModel &back = store(ridden, &listed);
    if (rowInUtc) {
        DatabaseFolder::exec(folder->db()->activitiesDb(), "UPDATE Activities SET startTime = ?",
                             {startUtc.toString(Qt::ISODateWithMs)});
        activities->reload();
        loaded.push_back(std::make_unique<FitActivityModel>());
        QVERIFY(activities->loadActivity(activities->index(0, 0), loaded.back().get()));
    }
    FitActivityModel &opened = rowInUtc ? *loaded.back() : back;
    QCOMPARE(opened.startTime().toUTC(), startUtc);
    QCOMPARE(opened.sampleCount(), seconds);
    for (int i = 0; i < seconds; ++i)
        QCOMPARE(opened.timeAt(i), double(i + 1));
    QCOMPARE(opened.riddenSeconds(), qint64(seconds));
    QCOMPARE(listed, hms(seconds));
    QCOMPARE(activities->index(0, ActivitiesTableModel::StartTimeColumn).data().toString(),
             start.toString("dd.MM.yyyy - hh:mm:ss"));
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
    QTest::newRow("from 0.0 s, a stall after the first, to 60.0 s") << stalled << 1 << 60;
    QTest::newRow("once a second from 0 s to 24 s") << onceASecond << 10 << 24;
    QTest::newRow("ten a second to 64.2 s") << toLate << 1 << 65;
    QTest::newRow("once a second at .3 s, stored at 0.5 s") << atThree << 5 << 21;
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
    constexpr uint32_t kStart = 1000000000;
    QList<FIT_REC_MSG> fitRecords;
    for (int second = 0; second < records; ++second) {
        FIT_REC_MSG record{};
        record.timestamp = kStart + uint32_t(second);
        record.power = 150;
        record.cadence = kCadence;
        record.heartRate = kHeartRate;
        record.speed = 8333;
        record.altitude = 500;
        fitRecords << record;
    }
    FitActivityModel source;
    FIT_SESSION_MSG session{};
    session.startTime = kStart;
    source.setSessionMsg(session);
    source.setFitRecords(fitRecords);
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
