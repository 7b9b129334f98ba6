#include "tests/screens/library/storedridebench.h"
#include "screens/library/activityexport.h"
#include "screens/library/analysisform.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QLoggingCategory>

// Rides ridden as a test records them, taken along every path a stored
// ride travels (see StoredRideBench); what each path must give back is
// worked out here from the ride as ridden: the answers, their times and
// the workout.
namespace {
struct PlanStep {
    int seconds;
    int watts;
};

// 20 s, then a run of 1 s steps (one of 0 W), then two longer steps.
const QList<PlanStep> kWorkout = {{20, 100}, {1, 0}, {1, 150}, {20, 200}, {10, 120}};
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
} // namespace

Q_DECLARE_METATYPE(Plan)

class TstStoredRideTiming : public QObject, private StoredRideBench
{
    Q_OBJECT

private slots:
    void init() { setUpLibrary(); }
    void cleanup() { tearDownLibrary(); }
    void cleanupTestCase();
    void everyPathGivesTheRideBack_data();
    void everyPathGivesTheRideBack();
    void exportedAtEveryInterval_data();
    void exportedAtEveryInterval();
    void aroundTheClockChange_data();
    void aroundTheClockChange();
    void openedInAnotherZone_data();
    void openedInAnotherZone();
    void lengthAsRidden_data();
    void lengthAsRidden();

private:
    std::unique_ptr<FitActivityModel> rideOnceASecond(const QDateTime &start, int seconds);
    std::unique_ptr<FitActivityModel> recordsFromTheStart(const QDateTime &start, int seconds);
};

void TstStoredRideTiming::cleanupTestCase()
{
    qunsetenv("TZ");
    tzset();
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


ZAV_TEST_MAIN(TstStoredRideTiming)
#include "tst_storedridetiming.moc"
