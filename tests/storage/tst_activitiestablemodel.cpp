/*
 * Checks the rides table model against a real database in a temporary folder. Each test builds a
 * ride in memory: recorded live, imported from FIT or ZAV, or written byte by byte. It then stores
 * the ride with addActivity, reads it back with loadActivity, and compares the listed row, the
 * .zav file in the activities folder and the ride read back. init gives every test a fresh folder,
 * model and item-model tester, and cleanup releases them in reverse. Failures are forced by SQL
 * triggers, a lock held by a second connection, a regular file in place of the activities folder,
 * or a small disk filled inside a child process. DebugCapture counts log lines to tell which
 * reader or branch ran.
 */
#include "storage/activitiestablemodel.h"
#include "storage/rowuuid.h"
#include "tests/support/databasefolder.h"
#include "tests/support/heldlock.h"
#include "tests/storage/childrun.h"
#include "tests/storage/debugcapture.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/zavzavdecoder.h"
#include "training/formats/zavfitdecoder.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "tests/training/formats/literalzavreader.h"
#include "tests/training/formats/zavfixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <cmath>
#include <memory>

namespace {
// A recorded test: one sample a second for the given seconds, on a workout
// of one step that long.
std::unique_ptr<FitActivityModel> recordRide(const QString &athlete, const QString &workoutName,
                                             int seconds, uint16_t power = 200)
{
    // The workout has one step exactly `seconds` long, so the ride covers it whole. Its name is
    // what the list shows in the workout column and what the ride read back gives as its comment.
    ErgoTestModel workout;
    workout.setWorkoutName(workoutName);
    workout.setSteps({ErgoTestModel::stepDurationTime(uint32_t(seconds))}, {power}, {90}, {0},
                     {0.0f}, {1}, {"steady"});
    auto ride = std::make_unique<FitActivityModel>();
    // Recording is started on the workout before any samples are set. The athlete passed here is
    // what the list shows in its athlete column.
    ride->startRecording(athlete, 40, 1, workoutName, &workout);
    QList<ActivitySample> samples;
    // Samples run from 1 to `seconds` with the endingAtEach stance, so each sample covers the
    // second ending at its time. 1830 samples make 1830 s, which the list shows as 00:30:30.
    for (int t = 1; t <= seconds; ++t) {
        ActivitySample sample;
        sample.time = t;
        sample.power = power;
        sample.cadence = 90;
        sample.heartRate = 140;
        sample.speed = 8333;
        samples << sample;
    }
    ride->setSamples(samples, SampleStance::endingAtEach());
    ride->stopRecording();
    // The interval is set after recording stops and is in tenths of a second. It is what the
    // stored file keeps, and loadActivity hands it back as 10, one record a second.
    ride->setRecordingInterval(10);
    return ride;
}
// A test on five 10 s steps of 200 W, answered ten times a second from the
// first tick up to the given tenth, stored at the given interval (tenths).
// A tenth listed in `repeats` is answered twice, the second time with 420 W.
std::unique_ptr<FitActivityModel> rideOnFiveSteps(int lastTenth, uint8_t interval,
                                                  const QList<int> &repeats = {},
                                                  const QList<uint16_t> &targets = QList<uint16_t>(5, 200))
{
    // Five steps of 10 s make a 50 s workout. With lastTenth 240 the ride stops 4 s into the third
    // step, leaving two steps unreached.
    ErgoTestModel workout;
    workout.setWorkoutName("Five steps");
    workout.setSteps(QList<QTime>(5, QTime(0, 0, 10)), targets,
                     QList<uint8_t>(5, 90), QList<uint8_t>(5, 0), QList<float>(5, 0.0f),
                     QList<uint8_t>(5, 1), {"a", "b", "c", "d", "e"});
    auto ride = std::make_unique<FitActivityModel>();
    // Every insertRecord writes a debug line. The rule silences them while recording, so long
    // rides do not flood the output, and it is cleared again once recording stops.
    QLoggingCategory::setFilterRules("default.debug=false");
    ride->startRecording("Erika Mustermann", 40, 1, workout.workoutName(), &workout);
    // Answers come every tenth from 0.1 s. A tenth listed in `repeats` gets a second answer at the
    // same time with 420 W, as when two timers fire together.
    for (int tenth = 1; tenth <= lastTenth; ++tenth) {
        ride->insertRecord(tenth / 10.0, 200, 90, 140, 30.0f, 21.0f, 200, 0, 0);
        if (repeats.contains(tenth))
            ride->insertRecord(tenth / 10.0, 420, 90, 140, 30.0f, 21.0f, 200, 0, 0);
    }
    ride->stopRecording();
    QLoggingCategory::setFilterRules(QString());
    // 1 keeps every answer as its own record; 10 keeps one record a second.
    ride->setRecordingInterval(interval);
    return ride;
}

// One planned step of the workout that rideOn builds: its length in seconds and its target power.
struct PlannedStep {
    int seconds;
    uint16_t power;
};

// A test on these steps, answered ten times a second at the target power
// from the tenth `firstTenth` to `lastTenth`, but for the tenths of a stall
// (from, to], and stored at the given interval (tenths).
std::unique_ptr<FitActivityModel> rideOn(const QList<PlannedStep> &steps, int firstTenth, int lastTenth,
                                         uint8_t interval, std::pair<int, int> stall = {0, 0})
{
    ErgoTestModel workout;
    workout.setWorkoutName("Planned");
    QList<QTime> durations;
    QList<uint16_t> powers;
    // Step durations and powers are gathered in step order, and the remaining columns are filled
    // with the same defaults for each step.
    for (const PlannedStep &step : steps) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(step.seconds));
        powers << step.power;
    }
    const int count = int(steps.size());
    workout.setSteps(durations, powers, QList<uint8_t>(count, 90), QList<uint8_t>(count, 0),
                     QList<float>(count, 0.0f), QList<uint8_t>(count, 1), QStringList(count, QString()));
    auto ride = std::make_unique<FitActivityModel>();
    QLoggingCategory::setFilterRules("default.debug=false");
    ride->startRecording("Erika Mustermann", 40, 1, workout.workoutName(), &workout);
    // Both ends are included. firstTenth 0 gives an answer at the very start; firstTenth 30 gives
    // the first answer 3 s late.
    for (int tenth = firstTenth; tenth <= lastTenth; ++tenth) {
        // The stall is half open. With (200, 250] the tenths 201 to 250 are skipped, so no answer
        // comes from 20.1 s up to 25.0 s. The default (0, 0] skips nothing.
        if (tenth > stall.first && tenth <= stall.second)
            continue;
        // The power is the target of the step the tenth falls in, with step ends counted in tenths
        // and included in their step. For steps {60 s, 200 W} and {1 s, 0 W}, tenth 600 gets 200 W
        // and tenth 605 gets 0 W. A tenth past the last step keeps the last step's power.
        int stepEnd = 0;
        uint16_t power = 0;
        for (const PlannedStep &step : steps) {
            power = step.power;
            stepEnd += step.seconds * 10;
            if (tenth <= stepEnd)
                break;
        }
        ride->insertRecord(tenth / 10.0, power, 90, 140, 30.0f, 21.0f, 200, 0, 0);
    }
    ride->stopRecording();
    QLoggingCategory::setFilterRules(QString());
    ride->setRecordingInterval(interval);
    return ride;
}

// Gives the absolute moment of each sample: the ride's start plus the sample's time, rounded to
// the millisecond. A sample at 2.5 s lands 2500 ms after the start. These moments are compared
// with where LiteralZavReader places each record.
QList<QDateTime> sampleMoments(const FitActivityModel &activity)
{
    QList<QDateTime> moments;
    for (const ActivitySample &sample : activity.samples())
        moments << activity.startTime().addMSecs(std::llround(sample.time * 1000.0));
    return moments;
}

// Returns the step lengths as text, so a whole workout compares against a QStringList in one
// QCOMPARE.
QStringList stepDurations(const ErgoTestModel *workout)
{
    QStringList durations;
    for (int step = 0; step < workout->rowCount(); ++step)
        durations << QString::number(workout->stepDuration(uint16_t(step)));
    return durations;
}

// A FIT record with fixed cadence, speed and altitude. Only the time, power and heart rate differ
// between the tests that use it.
FIT_REC_MSG fitRecord(uint32_t timestamp, uint16_t power, uint8_t heartRate)
{
    FIT_REC_MSG record;
    record.timestamp = timestamp;
    record.power = power;
    record.cadence = 90;
    record.heartRate = heartRate;
    record.speed = 8333;
    record.altitude = 500;
    return record;
}

// The body of a record message for the two-field definition the FIT tests use: a 4-byte timestamp,
// then a 2-byte power, in the order and sizes that definition lists.
QByteArray fitRecordBody(uint32_t timestamp, uint16_t power)
{
    QByteArray body;
    FitFileBuilder::appendInt(body, timestamp, 4);
    FitFileBuilder::appendInt(body, power, 2);
    return body;
}

// A ride of the given records at 10 Hz, from 0.1 s on, on a workout of as
// many steps as a workout holds (of 2 s, then 1 s) that ends with the
// millionth record.
std::unique_ptr<FitActivityModel> tenHertzRide(int records)
{
    // 34,464 x 2 s + 31,071 x 1 s = 99,999 s: the ride goes on a second
    // past its workout, so no record closes a step it did not finish.
    constexpr int kLongSteps = 34464;
    // As many steps as a workout may hold: the first kLongSteps last 2 s each and the rest 1 s
    // each.
    const int steps = ErgoTestModel::kMaxSteps;
    QList<QTime> durations;
    for (int step = 0; step < steps; ++step)
        durations << QTime(0, 0, step < kLongSteps ? 2 : 1);
    // The workout and samples are set directly, without startRecording or insertRecord, so
    // building a ride at the record limit does not go through a call per tenth.
    auto ride = std::make_unique<FitActivityModel>();
    ride->workout()->setWorkoutName("Every step");
    ride->workout()->setSteps(durations, QList<uint16_t>(steps, 200), QList<uint8_t>(steps, 90),
                              QList<uint8_t>(steps, 0), QList<float>(steps, 0.0f),
                              QList<uint8_t>(steps, 1), QList<QString>(steps, QString()));
    // The session supplies the start time that the stored row and the file take.
    FIT_SESSION_MSG session;
    session.startTime = FitActivityModel::dateTimeToFitTime(QDateTime(QDate(2024, 3, 4), QTime(6, 0)));
    ride->setSessionMsg(session);
    // Sample i sits at (i + 1) / 10 s, so a million samples end at 100,000 s, one second past the
    // workout's 99,999 s. The power cycles from 100 to 399 W.
    QList<ActivitySample> samples(records);
    for (int i = 0; i < records; ++i) {
        samples[i].time = double(i + 1) / 10.0;
        samples[i].power = uint16_t(100 + i % 300);
        samples[i].cadence = 90;
        samples[i].speed = 8333;
    }
    ride->setSamples(samples, SampleStance::endingAtEach());
    // Interval 1: every tenth is kept as its own record, which puts the largest ride at the record
    // limit.
    ride->setRecordingInterval(1);
    return ride;
}

// A session body of two 4-byte times, the start and 60 s after it, matching the field sizes of the
// session definition the FIT tests write.
QByteArray fitSessionBody(uint32_t startTime)
{
    QByteArray body;
    FitFileBuilder::appendInt(body, startTime, 4);
    FitFileBuilder::appendInt(body, startTime + 60, 4);
    return body;
}
} // namespace

// Each behaviour has its own slot, and each table-driven one has a matching _data slot. The
// members are rebuilt for every test by init and released by cleanup.
class TstActivitiesTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDatabaseGetsTheTableOnce();
    void addStoresRowAndFile();
    void failedInsertWritesNoFile();
    void lockedLibraryKeepsTheRidesListed();
    void unsavedFileLeavesNoRow_data();
    void unsavedFileLeavesNoRow();
    void threeHourRideKeepsEverySecond();
    void fullDiskLeavesNeitherRowNorFile_data();
    void fullDiskLeavesNeitherRowNorFile();
    void loadReadsZavOrElseFit_data();
    void loadReadsZavOrElseFit();
    void removeDeletesBothFilesAndKeepsAnalysis();
    void filter_data();
    void filter();
    void tamperedIdentifierTouchesNoFile();
    void headers();
    void listEditsStayInMemory();
    void outOfRangeIsRefused();
    void stoppedRideReadsBackAsRidden_data();
    void stoppedRideReadsBackAsRidden();
    void otherProgramsStepEndRecordsAreNoRide();
    void importedFitRideKeepsItsLengthAndName();
    void everyAnswerReachesTheFile_data();
    void everyAnswerReachesTheFile();
    void durationIsTheRiddenTime();
    void heartRateGapKeepsItsMean();
    void fitRideStartsAtItsFirstSession_data();
    void fitRideStartsAtItsFirstSession();
    void storedFileReadsAlikeEverywhere_data();
    void storedFileReadsAlikeEverywhere();
    void workoutReadsBackAsRidden_data();
    void workoutReadsBackAsRidden();
    void lengthCoversTheLastSecond_data();
    void lengthCoversTheLastSecond();
    void fitRecordsOutOfTimeOrder_data();
    void fitRecordsOutOfTimeOrder();
    void largestRideImportsAgain();

private:
    // Stores a ride. addActivity returns false on success, so this gives the new id, or 0 when
    // storing failed.
    uint32_t add(const FitActivityModel &ride);
    // Looks up the uuid stored for a row, using the id the row shows in column 0.
    QString uuidOfRow(int row) const;
    // Returns the names of the files in the activities folder, sorted by name, so tests can check
    // which files a step left behind.
    QStringList activityFiles() const;
    // The path of a row's files without an extension; tests append .zav or .fit.
    QString base(int row) const { return folder->db()->activitiesPath() + uuidOfRow(row); }

    // A new empty library for every test, so ids start again at 1 and no files carry over.
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<ActivitiesTableModel> model;
    // Checks the model's signals and indexes against the item-model rules throughout each test,
    // and fails the running test through QtTest.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TstActivitiesTableModel::init()
{
    folder = std::make_unique<DatabaseFolder>();
    QVERIFY(folder->isValid());
    // The model is built on the folder's database before the folder is opened, the same order the
    // second folder in newDatabaseGetsTheTableOnce follows.
    model = std::make_unique<ActivitiesTableModel>(folder->db());
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    folder->open();
}

void TstActivitiesTableModel::cleanup()
{
    // Released in the reverse order of init: the tester watches the model, and the model was built
    // on the folder's database, so neither may outlive what it refers to.
    tester.reset();
    model.reset();
    folder.reset();
}

uint32_t TstActivitiesTableModel::add(const FitActivityModel &ride)
{
    uint32_t id = 0;
    return model->addActivity(const_cast<FitActivityModel *>(&ride), &id) ? 0 : id;
}

QString TstActivitiesTableModel::uuidOfRow(int row) const
{
    return DatabaseFolder::uuidOf(folder->db()->activitiesDb(), "Activities",
                                  model->index(row, 0).data(Qt::EditRole));
}

QStringList TstActivitiesTableModel::activityFiles() const
{
    return QDir(folder->db()->activitiesPath()).entryList(QDir::Files, QDir::Name);
}

void TstActivitiesTableModel::newDatabaseGetsTheTableOnce()
{
    QCOMPARE(model->rowCount(), 0);
    // Created by exactly its statement; the column that names the layout of
    // each row's file is added to it, as to every table stored before.
    QCOMPARE(DatabaseFolder::schema(folder->db()->activitiesDb(), "Activities"),
             QString("CREATE TABLE Activities        (            id INTEGER PRIMARY KEY "
                     "AUTOINCREMENT,            startTime timestamp,            name "
                     "varchar(255),            comment varchar(255),            duration time,"
                     "            uuid varchar(255)        , fileLayout integer)"));
    DebugCapture log;
    // Reopening a folder whose table already exists must not log the creation message.
    folder->open();
    QCOMPARE(log.count("Activities table created!"), 0);
    DatabaseFolder empty;
    ActivitiesTableModel onEmpty(empty.db());
    empty.open();
    // A fresh folder opened after its model exists gets the table created exactly once, and starts
    // with no rows.
    QCOMPARE(log.count("Activities table created!"), 1);
    QCOMPARE(onEmpty.rowCount(), 0);
}

void TstActivitiesTableModel::addStoresRowAndFile()
{
    // A first ride, so the ride under test gets id 2 and row 1 rather than the first of each.
    add(*recordRide("Warm Up", "Short", 30));
    const auto ride = recordRide("Erika Mustermann", "Ramp", 1830);
    QCOMPARE(ride->fitRecords().size(), 1830);
    uint32_t id = 0;

    // addActivity returns false on success and writes the new id through the pointer.
    QVERIFY(!model->addActivity(ride.get(), &id));

    QCOMPARE(id, 2u);
    const int row = model->rowOfId(id);
    QCOMPARE(row, 1);
    QCOMPARE(model->index(row, 0).data().toString(), QString("2"));
    QCOMPARE(model->index(row, 1).data().toString(),
             ride->startTime().toString("dd.MM.yyyy - hh:mm:ss"));
    QCOMPARE(model->index(row, 2).data().toString(), QString("Erika Mustermann"));
    QCOMPARE(model->index(row, 3).data().toString(), QString("Ramp"));
    // 1830 s is 30 min 30 s. The duration column shows text, and its EditRole gives a QTime.
    QCOMPARE(model->index(row, 4).data().toString(), QString("00:30:30"));
    QCOMPARE(model->index(row, 4).data(Qt::EditRole), QVariant(QTime(0, 30, 30)));
    const QString uuid = uuidOfRow(row);
    QVERIFY(RowUuid::isValid(uuid));
    // The ride's file is named after the row's uuid, with the .zav extension.
    QVERIFY(activityFiles().contains(uuid + ".zav"));

    FitActivityModel loaded;
    DebugCapture log;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    // Exactly one zav parse: the ride came from the .zav file, not from a FIT fallback.
    QCOMPARE(log.count("Activity zavfile parsed"), 1);
    QCOMPARE(loaded.uuid(), uuid);
    QCOMPARE(loaded.fitRecords().size(), 1830);
    QCOMPARE(loaded.athleteName(), QString("Erika Mustermann"));
    QCOMPARE(loaded.workout()->workoutName(), QString("Ramp"));
    // The comment read back is the workout's name.
    QCOMPARE(loaded.comment(), QString("Ramp"));
    QCOMPARE(loaded.recordingInterval(), uint8_t(10));
    QCOMPARE(loaded.workout()->rowCount(), 1);
    QCOMPARE(loaded.fitMaxPower(), uint16_t(200));
}

void TstActivitiesTableModel::failedInsertWritesNoFile()
{
    // This trigger makes every insert abort with the message 'full', which the failure text then
    // quotes in parentheses.
    QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                 "CREATE TRIGGER refuse BEFORE INSERT ON Activities BEGIN "
                                 "SELECT RAISE(ABORT, 'full'); END"));
    uint32_t id = 4711;
    const auto ride = recordRide("Erika", "Ramp", 60);
    QString failure;

    QVERIFY(model->addActivity(ride.get(), &id, &failure));

    QCOMPARE(failure, folder->path() + "/zavErgo_Workouts.db3 cannot be written (full).");
    // When storing fails, the id passed in keeps its earlier value.
    QCOMPARE(id, 4711u);
    QCOMPARE(model->rowCount(), 0);
    // No file is left in the activities folder when the row could not be inserted.
    QCOMPARE(activityFiles(), QStringList());
    // A null ride is refused too; true means failure.
    QVERIFY(model->addActivity(nullptr, &id));
}

// Another program holds the library locked while a ride is stored: the
// store fails with its reason, the rides listed stay listed, and once the
// lock is gone they are read again, the other program's ride with them.
void TstActivitiesTableModel::lockedLibraryKeepsTheRidesListed()
{
    add(*recordRide("Anna", "Ramp", 30));
    add(*recordRide("Bert", "Ramp", 30));
    // A second connection takes a lock on the library's database file. Its own insert stays
    // uncommitted until commit().
    HeldLock lock(folder->path() + "/zavErgo_Workouts.db3");
    QVERIFY2(lock.isHeld(), qPrintable(lock.lastError()));
    QVERIFY(lock.exec("INSERT INTO Activities (name, uuid) VALUES ('Carla', 'c')"));
    uint32_t id = 4711;
    QString failure;

    // Storing fails with the lock as its reason. The model keeps its two listed rows instead of
    // emptying the list.
    QVERIFY(model->addActivity(recordRide("Lost", "Ramp", 30).get(), &id, &failure));

    QCOMPARE(failure, folder->path() + "/zavErgo_Workouts.db3 is locked by another program.");
    QCOMPARE(id, 4711u);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 2).data().toString(), QString("Anna"));
    QCOMPARE(model->index(1, 2).data().toString(), QString("Bert"));
    QCOMPARE(activityFiles().size(), 2);
    // Committing the other connection's transaction releases the lock and makes its row visible.
    QVERIFY(lock.commit());

    // After a failed read, the model reads the table again on request; the committed row is now
    // listed third.
    model->readAgainIfFailed();

    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(2, 2).data().toString(), QString("Carla"));
}

void TstActivitiesTableModel::unsavedFileLeavesNoRow_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("undoRefused"); // the database takes no DELETE (a full disk)
    QTest::addColumn<QString>("reason");   // <library> is the library's folder

    // A regular file where the folder belongs stops root as well.
    const QString noFolder = "The ride's file <library>/activities/<id>.zav cannot be made: "
                             "<library>/activities is not a folder.";
    // The file cannot be created because a regular file stands where the activities folder
    // belongs.
    QTest::newRow("activities folder is a file") << true << 60 << false << noFolder;
    // A ride of 0 s has no records and is refused with its own reason.
    QTest::newRow("ride without samples") << false << 0 << false << "The ride has no records.";
    // Every DELETE is refused in this case, yet the table must still hold only the kept row
    // afterwards.
    QTest::newRow("folder is a file, undo refused") << true << 60 << true << noFolder;
}

void TstActivitiesTableModel::unsavedFileLeavesNoRow()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(int, seconds);
    QFETCH(bool, undoRefused);
    QFETCH(QString, reason);
    add(*recordRide("Kept", "Ramp", 30));
    if (undoRefused)
        QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                     "CREATE TRIGGER refuse BEFORE DELETE ON Activities BEGIN "
                                     "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // A regular file in place of the activities folder makes creating the ride's file fail even
    // for root, whom file permissions do not bind.
    if (folderIsAFile) {
        const QString activities = folder->path() + "/activities";
        QVERIFY(QDir(activities).removeRecursively());
        QVERIFY(DatabaseFolder::writeFile(activities, "not a folder"));
    }
    uint32_t id = 4711;
    const auto ride = recordRide("Lost", "Ramp", seconds);
    QString failure;

    QVERIFY(model->addActivity(ride.get(), &id, &failure));

    // The ride's uuid differs on every run, so any run of 32 hex digits is replaced by <id> before
    // the comparison.
    QCOMPARE(failure.replace(QRegularExpression("[0-9a-f]{32}"), "<id>"),
             reason.replace("<library>", folder->path()));
    QCOMPARE(id, 4711u);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QString("Kept"));
    // The rows are counted in the database itself, not only in the model's list.
    QCOMPARE(DatabaseFolder::value(folder->db()->activitiesDb(),
                                   "SELECT count(*) FROM Activities")
                 .toInt(),
             1);
}

// A long test at 10 Hz, stored and opened again: past the 65535 records a
// block of the file holds, every sample, second and step comes back.
void TstActivitiesTableModel::threeHourRideKeepsEverySecond()
{
    ErgoTestModel workout;
    workout.setWorkoutName("Drei Stunden");
    // Three steps of 1 h, 1.5 h and 0.5 h, 3 h in all; the last one is controlled differently from
    // the first two.
    workout.setSteps({QTime(1, 0), QTime(1, 30), QTime(0, 30)}, {150, 220, 0}, {80, 90, 95}, {0, 0, 0},
                     {0.0f, 0.0f, 0.0f}, {1, 1, 2}, {"eins", "zwei", "drei"});
    FitActivityModel ride;
    // Every sample writes a debug line.
    QLoggingCategory::setFilterRules("default.debug=false");
    ride.startRecording("Erika Mustermann", 40, 1, workout.workoutName(), &workout);
    // 108,000 answers a tenth apart make 10,800 s, far more records than one block of the file
    // holds. The power cycles from 100 to 349 W.
    for (int tenth = 1; tenth <= 108000; ++tenth)
        ride.insertRecord(tenth / 10.0, uint16_t(100 + tenth % 250), 90, 140, 30.0f, 21.0f, 0, 0, 0);
    ride.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    uint32_t id = 0;

    QVERIFY(!model->addActivity(&ride, &id));

    const int row = model->rowOfId(id);
    // 10,800 s is listed as 03:00:00.
    QCOMPARE(model->index(row, 4).data().toString(), QString("03:00:00"));
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.sampleCount(), ride.sampleCount());
    // Each record holds the tenth up to its answer.
    for (int i = 0; i < ride.sampleCount(); ++i) {
        // Each sample is compared by the tenth it holds until and by its power. The first mismatch
        // fails the test with the sample's original and loaded times.
        if (loaded.heldUntilTenths(loaded.samples().at(i)) != ride.heldUntilTenths(ride.samples().at(i))
            || loaded.powerAt(i) != ride.powerAt(i))
            QFAIL(qPrintable(QString("sample %1 at %2 s back at %3 s").arg(i).arg(ride.timeAt(i)).arg(loaded.timeAt(i))));
    }
    // 10,800 FIT records, one for each second ridden.
    QCOMPARE(loaded.fitRecords().size(), 10800);
    QCOMPARE(loaded.fitRecords().last().timestamp, ride.fitRecords().last().timestamp);
    QCOMPARE(loaded.workout()->rowCount(), 3);
    for (uint16_t step = 0; step < 3; ++step)
        QCOMPARE(loaded.workout()->stepDuration(step), workout.stepDuration(step));
    QCOMPARE(loaded.comment(), QString("Drei Stunden"));
}

// A real full disk (a small one of the test's own): the ride's file may not
// fit, fit while the database has no room left for the row, or the row fit
// and the file not.
void TstActivitiesTableModel::fullDiskLeavesNeitherRowNorFile_data()
{
    // 16384 leaves room for the row, and -1 leaves exactly the size of the ride's file.
    QTest::addColumn<int>("room"); // bytes left; -1: just the ride's file
    QTest::addColumn<QString>("reason"); // <library> is the library's folder
    const QString fileFull = "The ride's file <library>/activities/<id>.zav could not be written: "
                             "No space left on device.";
    // With no room at all, the ride's file cannot be written.
    QTest::newRow("no room at all") << 0 << fileFull;
    // With room only for the file, the file is written, and then the database cannot grow to take
    // the row.
    QTest::newRow("room for the file only") << -1 << "<library>/zavErgo_Workouts.db3 cannot grow: the disk is full.";
    // 16 KiB is room for the row but less than the ride's file, which the test checks is larger
    // than that.
    QTest::newRow("room for the row, not the file") << 16384 << fileFull;
}

void TstActivitiesTableModel::fullDiskLeavesNeitherRowNorFile()
{
    // The parent runs this test again in a child on a 2048 KiB tmpfs and ends with the child's
    // outcome; only the child goes past this line.
    ZAV_RUN_ON_SMALL_DISK(2048);
    QFETCH(int, room);
    QFETCH(QString, reason);
    add(*recordRide("Kept", "Ramp", 30));
    const QStringList keptFiles = activityFiles();
    const auto ride = recordRide("Lost", "Ramp", 3600);
    const QString scratch = folder->path() + "/scratch.zav";
    // The ride is exported once to learn its file size, then the scratch file is removed so its
    // space is free again.
    QCOMPARE(ActivityZavFileExporter().exportActivity(scratch, ride.get()), 0);
    const qint64 fileSize = QFileInfo(scratch).size();
    QVERIFY(fileSize > 16384);
    QVERIFY(QFile::remove(scratch));
    // Fills the disk until exactly `room` bytes are left, or the file's own size for -1. The test
    // fails if that cannot be arranged.
    QVERIFY(ChildRun::fillSmallDisk(room < 0 ? fileSize : room));
    uint32_t id = 4711;
    QString failure;

    QVERIFY(model->addActivity(ride.get(), &id, &failure));

    QCOMPARE(failure.replace(QRegularExpression("[0-9a-f]{32}"), "<id>"),
             reason.replace("<library>", folder->path()));
    QCOMPARE(id, 4711u);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(activityFiles(), keptFiles);
    // Removing the filler gives the disk its room back. The reload then shows that the table still
    // holds only the kept ride.
    ChildRun::emptySmallDisk();
    model->reload();
    QCOMPARE(DatabaseFolder::value(folder->db()->activitiesDb(), "SELECT count(*) FROM Activities").toInt(), 1);
    // With room again the same ride is stored and opens.
    QVERIFY(!model->addActivity(ride.get(), &id));
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(model->rowOfId(id), 0), &loaded));
    QCOMPARE(loaded.fitRecords().size(), 3600);
}

void TstActivitiesTableModel::loadReadsZavOrElseFit_data()
{
    QTest::addColumn<QString>("zav"); // "kept", "missing" or "truncated"
    QTest::addColumn<bool>("withFit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("records"); // of the ride read, or of the one kept

    // The .zav is read first, so the FIT file next to it is ignored and all 1830 records come
    // back.
    QTest::newRow("zav") << "kept" << true << "Activity zavfile parsed" << 1830;
    // With the .zav gone, the .fit is read instead: 60 records of another ride.
    QTest::newRow("fit when zav is missing") << "missing" << true << "Activity fitfile parsed" << 60;
    QTest::newRow("fit when zav is cut short")
        << "truncated" << true << "Activity fitfile parsed" << 60;
    // With nothing readable, the load fails and the ride passed in keeps its own 5 records.
    QTest::newRow("neither") << "missing" << false << "Activity file parsing falied !!!" << 5;
    QTest::newRow("zav cut short, no fit")
        << "truncated" << false << "Activity file parsing falied !!!" << 5;
}

void TstActivitiesTableModel::loadReadsZavOrElseFit()
{
    QFETCH(QString, zav);
    QFETCH(bool, withFit);
    QFETCH(QString, message);
    QFETCH(int, records);
    add(*recordRide("Zav Rider", "Ramp", 1830));
    const QString zavPath = base(0) + ".zav";
    if (zav == "missing")
        QVERIFY(QFile::remove(zavPath));
    if (zav == "truncated")
        QVERIFY(DatabaseFolder::writeFile(zavPath, DatabaseFolder::readFile(zavPath).left(400)));
    const auto fitRide = recordRide("Fit Rider", "Sprint", 60, 300);
    // The FIT file holds a different ride, 60 s at 300 W, so the checks can tell which file was
    // read.
    if (withFit)
        QCOMPARE(ActivityFitFileExporter().exportActivity(base(0) + ".fit", fitRide.get()), 0);
    // What the page held before: kept whole when nothing can be read.
    const auto held = recordRide("Held", "Before", 5);
    held->setUuid("held");
    // Only the rows where nothing can be read expect 5 records.
    const bool readable = records != 5;

    DebugCapture log;
    QCOMPARE(model->loadActivity(model->index(0, 0), held.get()), readable);

    QCOMPARE(log.count(message), 1);
    QCOMPARE(held->fitRecords().size(), records);
    // A ride that was read takes the row's uuid; after a failed load, the ride keeps its old uuid.
    QCOMPARE(held->uuid(), readable ? uuidOfRow(0) : QString("held"));
    if (records == 60) {
        QCOMPARE(held->athleteName(), QString("Fit Rider"));
        QCOMPARE(held->workout()->workoutName(), QString("Sprint"));
        QCOMPARE(held->fitMaxPower(), uint16_t(300));
    }
    if (!readable)
        QCOMPARE(held->workout()->workoutName(), QString("Before"));
    QCOMPARE(model->rowCount(), 1);
}

void TstActivitiesTableModel::removeDeletesBothFilesAndKeepsAnalysis()
{
    add(*recordRide("Erika", "Ramp", 60));
    add(*recordRide("Max", "Ramp", 60));
    const QString uuid = uuidOfRow(0);
    // A .fit file next to the .zav, so the removal has both files to delete.
    QVERIFY(DatabaseFolder::writeFile(base(0) + ".fit", "fit"));
    // An Analysis row sharing the ride's uuid. Removing the ride must leave it in place.
    QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                 "CREATE TABLE Analysis (id INTEGER PRIMARY KEY, uuid TEXT)"));
    QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                 "INSERT INTO Analysis (uuid) VALUES (?)", {uuid}));

    model->removeActivity(model->index(0, 0));

    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QString("Max"));
    // Only the remaining ride's .zav file is left.
    QCOMPARE(activityFiles(), QStringList{uuidOfRow(0) + ".zav"});
    QCOMPARE(DatabaseFolder::value(folder->db()->activitiesDb(),
                                   "SELECT count(*) FROM Analysis")
                 .toInt(),
             1);
}

void TstActivitiesTableModel::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<uint>>("ids");

    // The ids match the rows that filter() inserts, listed in id order.
    const QList<uint> all = {7, 17, 20, 21};
    QTest::newRow("empty shows all") << "" << all;
    QTest::newRow("part of a surname") << "muster" << QList<uint>{7, 20};
    QTest::newRow("surname in another case") << "MUSTERMANN" << QList<uint>{7, 20};
    QTest::newRow("workout name") << "ftp" << QList<uint>{17};
    // A digit matches ids as text, 7 and 17, and row 20 through the 7 in its workout name.
    QTest::newRow("digit: ids and names") << "7" << QList<uint>{7, 17, 20};
    // Percent, underscore and backslash are matched as typed. If the underscore were a wildcard,
    // r_ssi would match one of the surnames.
    QTest::newRow("percent as typed") << "%" << QList<uint>{};
    QTest::newRow("underscore as typed") << "r_ssi" << QList<uint>{};
    QTest::newRow("backslash as typed") << "\\" << QList<uint>{};
    // The quotes are plain text, so the condition written in them matches nothing.
    QTest::newRow("quote is plain text") << "x' OR 'a'='a" << QList<uint>{};
    QTest::newRow("nothing") << "zzz" << QList<uint>{};
}

void TstActivitiesTableModel::filter()
{
    QFETCH(QString, text);
    QFETCH(QList<uint>, ids);
    // Rows alone, no files: the filter reads only the table.
    const QList<QVariantList> rows = {{7, "Erika Mustermann", "Ramp"},
                                      {17, "Hans Huber", "FTP Test"},
                                      {20, "Max Mustermann", "Sprint 7x30"},
                                      {21, "Anna Rossi", "Endurance"}};
    // The rows are inserted with fixed ids and all with the same start time; no ride files are
    // written.
    for (const QVariantList &row : rows)
        QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                     "INSERT INTO Activities (id, startTime, name, comment, "
                                     "duration, uuid) VALUES (?, ?, ?, ?, ?, ?)",
                                     {row.at(0), QDateTime(QDate(2024, 2, 19), QTime(10, 0)),
                                      row.at(1), row.at(2), QTime(0, 30),
                                      AppDatabase::newRowUuid()}));

    model->filter(text);

    QList<uint> shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data(Qt::EditRole).toUInt();
    QCOMPARE(shown, ids);
    // Clearing the filter lists all four rows again, with the start time in the list's format.
    model->filter(QString());
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 1).data().toString(), QString("19.02.2024 - 10:00:00"));
}

void TstActivitiesTableModel::tamperedIdentifierTouchesNoFile()
{
    add(*recordRide("Erika", "Ramp", 60));
    // Files outside the activities folder that a uuid of ../victim would reach.
    for (const char *extension : {".zav", ".fit"})
        QVERIFY(DatabaseFolder::writeFile(folder->path() + "/victim" + extension, "precious"));
    QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(), "UPDATE Activities SET uuid = ?",
                                 {"../victim"}));
    // The reload makes the model read the altered uuid from the table.
    model->reload();
    FitActivityModel loaded;

    // Loading refuses the altered uuid. Removal then drops the row but deletes neither file
    // outside the folder.
    QVERIFY(!model->loadActivity(model->index(0, 0), &loaded));
    model->removeActivity(model->index(0, 0));

    QCOMPARE(model->rowCount(), 0);
    for (const char *extension : {".zav", ".fit"})
        QCOMPARE(DatabaseFolder::readFile(folder->path() + "/victim" + extension),
                 QByteArray("precious"));
}

void TstActivitiesTableModel::headers()
{
    const QStringList texts = {"Activity ID", "Start time", "Athlete name", "Workout name",
                               "Activity duration"};
    // Each column's size hint is its width by 30 pixels.
    const QList<int> widths = {100, 250, 250, 250, 150};
    QCOMPARE(model->columnCount(), 5);
    for (int section = 0; section < 5; ++section) {
        QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), texts.at(section));
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::SizeHintRole).toSize(),
                 QSize(widths.at(section), 30));
    }
    // Past the last column there is no text, only a hint 10 pixels wide; vertical headers return
    // nothing.
    QVERIFY(!model->headerData(5, Qt::Horizontal).isValid());
    QCOMPARE(model->headerData(5, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(10, 30));
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
}

void TstActivitiesTableModel::listEditsStayInMemory()
{
    add(*recordRide("Erika", "Ramp", 60));
    // setData changes only the list in memory; after the reload below, the stored values come
    // back.
    QVERIFY(model->setData(model->index(0, 1), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))));
    QVERIFY(model->setData(model->index(0, 2), "Renamed"));
    QCOMPARE(model->index(0, 1).data().toString(), QString("02.01.2020 - 03:04:05"));
    QCOMPARE(model->index(0, 2).data().toString(), QString("Renamed"));
    // Only EditRole writes; a DisplayRole write is refused.
    QVERIFY(!model->setData(model->index(0, 2), "x", Qt::DisplayRole));
    QCOMPARE(model->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The workout column is centred and cannot be edited.
    QCOMPARE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable, Qt::ItemFlags());

    // A row inserted in memory has a zero duration and an invalid start time.
    QVERIFY(model->insertRows(1, 1));
    QCOMPARE(model->index(1, 4).data().toString(), QString("00:00:00"));
    QVERIFY(!model->index(1, 1).data(Qt::EditRole).toDateTime().isValid());
    QVERIFY(model->removeRows(0, 1));

    model->reload();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QString("Erika"));
}

void TstActivitiesTableModel::outOfRangeIsRefused()
{
    add(*recordRide("Erika", "Ramp", 60));
    QSignalSpy removing(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    // Removing zero rows, removing a row past the end, or inserting past rowCount is refused, and
    // no removal signal is sent.
    QVERIFY(!model->removeRows(0, 0));
    QVERIFY(!model->removeRows(1, 1));
    QVERIFY(!model->insertRows(2, 1));
    QCOMPARE(removing.count(), 0);
    QVERIFY(!model->index(1, 0).data().isValid());

    FitActivityModel loaded;
    // An invalid index or a null ride is refused, and removing an invalid index leaves both the
    // row and its file.
    QVERIFY(!model->loadActivity(QModelIndex(), &loaded));
    QVERIFY(!model->loadActivity(model->index(0, 0), nullptr));
    model->removeActivity(QModelIndex());
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(activityFiles().size(), 1);
}

// Stopped at 24 s of a 50 s workout: the file closes the steps not reached
// with records of nothing ridden, which are no part of the ride read back.
void TstActivitiesTableModel::stoppedRideReadsBackAsRidden_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QList<uint16_t>>("targets");
    // At 0.1 s each of the 240 answers is its own sample; at 1 s they make 24 samples.
    QTest::newRow("0.1 s") << 1 << 240 << QList<uint16_t>(5, 200);
    QTest::newRow("1 s") << 10 << 24 << QList<uint16_t>(5, 200);
    // Steps of 0 W have no marker in the file; their ends are closed all the same.
    QTest::newRow("rests of 0 W") << 10 << 24 << QList<uint16_t>{200, 200, 0, 200, 0};
}

void TstActivitiesTableModel::stoppedRideReadsBackAsRidden()
{
    QFETCH(int, interval);
    QFETCH(int, samples);
    QFETCH(QList<uint16_t>, targets);
    const auto ride = rideOnFiveSteps(240, uint8_t(interval), {}, targets);
    const int row = model->rowOfId(add(*ride));
    // The list shows 24 s, the time ridden, not the workout's 50 s.
    QCOMPARE(model->index(row, 4).data().toString(), QString("00:00:24"));

    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.sampleCount(), samples);
    // Each record begins its interval, from the ride's start up to 24 s.
    QCOMPARE(loaded.samples().first().time, 0.0);
    QCOMPARE(loaded.heldUntilTenths(loaded.samples().last()), qint64(240));
    QCOMPARE(loaded.averagePower(), uint16_t(200));
    for (const ActivitySample &sample : loaded.samples())
        QCOMPARE(sample.power, uint16_t(200));
    // The start time read back is the recorded session start, a FIT time, plus the offset from the
    // FIT epoch to Unix time.
    QCOMPARE(loaded.startTime().toSecsSinceEpoch(), qint64(ride->sessionMsg().startTime) + FitActivityModel::kFitEpochOffset);
    QCOMPARE(loaded.fitRecords().size(), 24);
    QCOMPARE(loaded.fitRecords().last().timestamp, ride->fitRecords().last().timestamp);
    // The workout comes back with all five steps at full length, including those the ride never
    // reached.
    QCOMPARE(stepDurations(loaded.workout()), (QStringList{"10", "10", "10", "10", "10"}));
}

// A device's file of a ride stopped early, with a record at the end of each
// step not reached, reads as the ride it holds.
void TstActivitiesTableModel::otherProgramsStepEndRecordsAreNoRide()
{
    using namespace ZavFixture;
    // A row to hold the file; its .zav is then overwritten with the bytes built below.
    add(*recordRide("Placeholder", "Ramp", 30));
    QByteArray bytes = header('7', 3, 3, QByteArray("ERGOTEST: \0Ramp", 15), 15, 1, 1);
    bytes += marker('7', "Anna Berg", 1, 0, 11) + marker('7', "", 1, 0, 5, {150})
             + marker('7', "", 1, 5, 10, {150}) + marker('7', "", 1, 10, 11, {150});
    // 10:00:00, 10:00:15 and 10:00:20 in hundredths of a second.
    bytes += block('7', 3600000, 10) + block('7', 3601500, 1) + block('7', 3602000, 1);
    // Twelve records in all: ten of 150 W in the first block, then one record of nothing in each
    // of the two later blocks.
    bytes += calibration() + dataCount('7', 12);
    bytes += record('7', 150, 90, 140, 5000, 0, 210).repeated(10);
    bytes += record('7', 0, 0, 0, 0, 0, 210).repeated(2);
    QVERIFY(DatabaseFolder::writeFile(base(0) + ".zav", bytes));

    // The row's start is no start of this file: the ride begins at its
    // first block, each record holding the second from it on.
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(0, 0), &loaded));
    // Only the ten ridden records remain. They sit at 0 to 9 s and make 10 s ridden.
    QCOMPARE(loaded.sampleCount(), 10);
    QCOMPARE(loaded.samples().last().time, 9.0);
    QCOMPARE(loaded.riddenSeconds(), qint64(10));
    QCOMPARE(loaded.averagePower(), uint16_t(150));
    QCOMPARE(loaded.averageCadence(), uint8_t(90));
    // The three steps come back as 5, 10 and 5 s long.
    QCOMPARE(stepDurations(loaded.workout()), (QStringList{"5", "10", "5"}));
}

// A ride of ours exported as FIT and imported as a user would: stored, it
// reads back whole, every second of it, and is listed with its workout.
void TstActivitiesTableModel::importedFitRideKeepsItsLengthAndName()
{
    // 500 tenths kept once a second make 50 records, covering the full 50 s workout.
    const auto ride = rideOnFiveSteps(500, 10);
    const QString fit = folder->path() + "/ride.fit";
    QCOMPARE(ActivityFitFileExporter().exportActivity(fit, ride.get()), 0);
    FitActivityModel imported;
    QCOMPARE(ActivityFitFileImporter().importActivity(fit, &imported), 0);
    // The imported ride is listed with the workout name carried through FIT and with its full 50
    // s.
    const int row = model->rowOfId(add(imported));
    QCOMPARE(model->index(row, 3).data().toString(), QString("Five steps"));
    QCOMPARE(model->index(row, 4).data().toString(), QString("00:00:50"));

    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.sampleCount(), 50);
    // Each sample holds its own second: the first until tenth 10, the last until tenth 500.
    QCOMPARE(loaded.heldUntilTenths(loaded.samples().first()), qint64(10));
    QCOMPARE(loaded.heldUntilTenths(loaded.samples().last()), qint64(500));
    QCOMPARE(loaded.averagePower(), uint16_t(200));
    QCOMPARE(loaded.startTime(), FitActivityModel::fitTimeToDateTime(ride->sessionMsg().startTime));
    QCOMPARE(loaded.fitRecords().size(), 50);
    QCOMPARE(loaded.fitRecords().first().timestamp, ride->fitRecords().first().timestamp);
    QCOMPARE(stepDurations(loaded.workout()), (QStringList{"10", "10", "10", "10", "10"}));
    QCOMPARE(loaded.comment(), QString("Five steps"));
}

// The poll and the test clock are two timers: now and then two answers
// carry the same tenth. Each is an answer ridden and weighs into its record.
void TstActivitiesTableModel::everyAnswerReachesTheFile_data()
{
    // Repeats fall at 5.5 s and 25.5 s, 20 s apart, so two records carry a repeated answer, at
    // reach and at reach + 200 tenths. At 1 s: (10 x 200 + 420) / 11 = 220 W. At 0.1 s: (200 +
    // 420) / 2 = 310 W.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("reach"); // the tenth the record holds the ride up to
    QTest::addColumn<int>("power");
    // Ten answers of 200 W and one of 420 W in the second up to 6 s.
    QTest::newRow("1 s") << 10 << 60 << 220;
    // Both answers of 5.5 s weigh into its tenth.
    QTest::newRow("0.1 s") << 1 << 55 << 310;
}

void TstActivitiesTableModel::everyAnswerReachesTheFile()
{
    QFETCH(int, interval);
    QFETCH(int, reach);
    QFETCH(int, power);
    const auto ride = rideOnFiveSteps(500, uint8_t(interval), {55, 255});
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(model->rowOfId(add(*ride)), 0), &loaded));
    int found = 0;
    for (const ActivitySample &sample : loaded.samples()) {
        const qint64 held = loaded.heldUntilTenths(sample);
        // Only the records that reach the two repeated tenths are checked.
        if (held == reach || held == reach + 200) {
            QCOMPARE(int(sample.power), power);
            ++found;
        }
    }
    QCOMPARE(found, 2);
    // Repeated answers add no time: the ride is still 50 s.
    QCOMPARE(loaded.riddenSeconds(), qint64(50));
}

// The list shows the test time ridden: a link outage is time ridden too.
void TstActivitiesTableModel::durationIsTheRiddenTime()
{
    ErgoTestModel workout;
    workout.setSteps({QTime(0, 5)}, {200}, {90}, {0}, {0.0f}, {1}, {"steady"});
    FitActivityModel ride;
    QLoggingCategory::setFilterRules("default.debug=false");
    ride.startRecording("Erika", 40, 1, "Outage", &workout);
    // Tenths 1000 to 1199 bring no answer, a 20 s outage from 100 s to just before 120 s.
    for (int tenth = 1; tenth <= 3000; ++tenth) {
        if (tenth < 1000 || tenth >= 1200)
            ride.insertRecord(tenth / 10.0, 200, 90, 140, 30.0f, 21.0f, 200, 0, 0);
    }
    ride.stopRecording();
    QLoggingCategory::setFilterRules(QString());
    const int row = model->rowOfId(add(ride));
    // 300 s is listed in spite of the outage.
    QCOMPARE(model->index(row, 4).data().toString(), QString("00:05:00"));
}

// A heart-rate strap that drops out for the second half of a FIT ride: the
// mean is of the half it measured, right after the import and after storing
// and opening again, also with a new model as after a restart.
void TstActivitiesTableModel::heartRateGapKeepsItsMean()
{
    constexpr uint32_t kStart = 1000000000;
    QList<FIT_REC_MSG> records;
    // The second half carries 0xFF. The checks below expect those records counted neither in the
    // mean nor in the max.
    for (uint32_t second = 1; second <= 100; ++second)
        records << fitRecord(kStart + second, 200, second <= 50 ? 150 : 0xFF);
    FitActivityModel source;
    FIT_SESSION_MSG session;
    session.startTime = kStart;
    source.setSessionMsg(session);
    source.setFitRecords(records, SampleStance::endingAtEach());
    source.workout()->setSteps({QTime(0, 1, 40)}, {200}, {90}, {0}, {0.0f}, {1}, {"steady"});
    const QString fit = folder->path() + "/strap.fit";
    QCOMPARE(ActivityFitFileExporter().exportActivity(fit, &source), 0);
    FitActivityModel imported;
    QCOMPARE(ActivityFitFileImporter().importActivity(fit, &imported), 0);
    // The mean is already right straight after the import, before storing.
    QCOMPARE(imported.averageHeartRate(), uint8_t(150));
    const uint32_t id = add(imported);

    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(model->rowOfId(id), 0), &loaded));
    QCOMPARE(loaded.averageHeartRate(), uint8_t(150));
    QCOMPARE(loaded.maxHeartRate(), uint8_t(150));
    QCOMPARE(loaded.fitAverageHeartRate(), uint8_t(150));
    QCOMPARE(loaded.sessionMsg().avgHeartRate, uint8_t(150));

    // A second model on the same database, reloaded, stands for a restart of the program.
    ActivitiesTableModel afterRestart(folder->db());
    afterRestart.reload();
    FitActivityModel again;
    QVERIFY(afterRestart.loadActivity(afterRestart.index(afterRestart.rowOfId(id), 0), &again));
    QCOMPARE(again.averageHeartRate(), uint8_t(150));
    QCOMPARE(again.averagePower(), uint16_t(200));
}

// FIT files of other programs: two rides in one file, a file without a
// session, records from before the session's start.
void TstActivitiesTableModel::fitRideStartsAtItsFirstSession_data()
{
    const uint32_t ten = FitActivityModel::dateTimeToFitTime(
        QDateTime(QDate(2024, 2, 19), QTime(10, 0), Qt::UTC));
    // A record is defined as a 4-byte time field and a 2-byte power field; fitRecordBody writes
    // bodies in that layout.
    const QList<FitFileBuilder::Field> recordFields = {{253, 4, 0x86}, {7, 2, 0x84}};
    const QList<FitFileBuilder::Field> sessionFields = {{2, 4, 0x86}, {253, 4, 0x86}};
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("start");

    // Two rides an hour apart in one file. The first session's start is the start expected.
    FitFileBuilder twoSessions;
    twoSessions.fileId(1, 4).definition(1, 20, recordFields);
    for (uint32_t second = 0; second < 60; ++second)
        twoSessions.data(1, fitRecordBody(ten + second, 150));
    twoSessions.definition(2, 18, sessionFields).data(2, fitSessionBody(ten));
    for (uint32_t second = 0; second < 60; ++second)
        twoSessions.data(1, fitRecordBody(ten + 3600 + second, 250));
    twoSessions.data(2, fitSessionBody(ten + 3600));
    QTest::newRow("two sessions, 10:00 and 11:00") << twoSessions.bytes() << uint(ten);

    // Without a session, the start expected is the first record's time.
    FitFileBuilder noSession;
    noSession.fileId(1, 4).definition(1, 20, recordFields);
    for (uint32_t second = 0; second < 60; ++second)
        noSession.data(1, fitRecordBody(ten + second, 150));
    QTest::newRow("no session") << noSession.bytes() << uint(ten);

    FitFileBuilder earlyRecords;
    earlyRecords.fileId(1, 4).definition(1, 20, recordFields);
    for (uint32_t second = 0; second < 60; ++second)
        earlyRecords.data(1, fitRecordBody(ten + second, 150));
    // The session starts 5 s after the first record, and the start expected is still the first
    // record's time.
    earlyRecords.definition(2, 18, sessionFields).data(2, fitSessionBody(ten + 5));
    QTest::newRow("records before the session") << earlyRecords.bytes() << uint(ten);
}

void TstActivitiesTableModel::fitRideStartsAtItsFirstSession()
{
    QFETCH(QByteArray, file);
    QFETCH(uint, start);
    const QDateTime expected = FitActivityModel::fitTimeToDateTime(start);
    const QString fit = folder->path() + "/other.fit";
    QVERIFY(DatabaseFolder::writeFile(fit, file));
    FitActivityModel imported;
    QCOMPARE(ActivityFitFileImporter().importActivity(fit, &imported), 0);
    QCOMPARE(imported.startTime(), expected);
    const int row = model->rowOfId(add(imported));
    // The list shows the same start, in its own format.
    QCOMPARE(model->index(row, 1).data().toString(), expected.toString("dd.MM.yyyy - hh:mm:ss"));

    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.startTime(), expected);
    // Read back, the first sample sits 0 s after the start.
    QCOMPARE(loaded.samples().first().time, 0.0);
    const QString exported = folder->path() + "/exported.fit";
    QCOMPARE(ActivityFitFileExporter().exportActivity(exported, &loaded), 0);
    ZAVFitDecoder decoder;
    QList<uint32_t> sessionStarts;
    // Collects the start of every session the decoder reports in the exported file. Exactly one is
    // expected, at the expected start.
    QObject::connect(&decoder, &ZAVFitDecoder::sig_fitSessionMsg,
                     [&](FIT_SESSION_MSG session) { sessionStarts << session.startTime; });
    QCOMPARE(decoder.decodeFile(exported), 0);
    QCOMPARE(sessionStarts, QList<uint32_t>{start});
}

// Other programs read the stored file too: every block holds records, and
// a reader that leaves a block when its count equals the block's, or once
// it is at least that, puts every record at the moment ours does.
void TstActivitiesTableModel::storedFileReadsAlikeEverywhere_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("firstTenth");
    QTest::addColumn<int>("stallFrom");
    QTest::addColumn<int>("stallTo");
    // Stall (200, 250]: no answers from 20.1 s up to 25 s.
    QTest::newRow("1 s, stall of 5 s") << 10 << 1 << 200 << 250;
    QTest::newRow("0.1 s, stall of 5 s") << 1 << 1 << 200 << 250;
    // The first answer comes 3 s into the ride.
    QTest::newRow("1 s, first answer at 3 s") << 10 << 30 << 0 << 0;
    // The first answer comes at tenth 0, the ride's start.
    QTest::newRow("1 s, first answer at the start") << 10 << 0 << 0 << 0;
}

void TstActivitiesTableModel::storedFileReadsAlikeEverywhere()
{
    QFETCH(int, interval);
    QFETCH(int, firstTenth);
    QFETCH(int, stallFrom);
    QFETCH(int, stallTo);
    // One 60 s step at 200 W, answered up to tenth 600.
    const auto ride = rideOn({{60, 200}}, firstTenth, 600, uint8_t(interval), {stallFrom, stallTo});
    const int row = model->rowOfId(add(*ride));
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    const QList<QDateTime> ours = sampleMoments(loaded);

    // The file is read twice, once with each rule for when a reader leaves a block.
    for (const auto reach : {LiteralZavReader::Reach::Equals, LiteralZavReader::Reach::AtLeast}) {
        const auto placed = LiteralZavReader::read(base(row) + ".zav", reach);
        QCOMPARE(placed.status, 0);
        // No block of the stored file is empty.
        for (const ZAV_FILE_BLOCK_HEADER_MSG &block : placed.blocks)
            QVERIFY(block.recordCount > 0);
        // Behind the ride's own records comes the one closing its step.
        QCOMPARE(placed.recordTimes.size(), ours.size() + 1);
        for (int i = 0; i < ours.size(); ++i)
            QVERIFY2(placed.recordTimes.at(i) == ours.at(i),
                     qPrintable(QString("record %1 at %2, ours at %3").arg(i)
                                    .arg(placed.recordTimes.at(i).toString("hh:mm:ss.zzz"),
                                         ours.at(i).toString("hh:mm:ss.zzz"))));
    }
}

// Stored and loaded back, a ride keeps its workout as ridden: every step,
// a short one of 0 W too, the first from the start however late the first
// answer came.
void TstActivitiesTableModel::workoutReadsBackAsRidden_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("firstTenth");
    QTest::addColumn<int>("firstReach"); // the tenth the first record holds the ride up to
    QTest::newRow("1 s") << 10 << 1 << 10;
    QTest::newRow("0.1 s") << 1 << 1 << 1;
    QTest::newRow("1 s, first answer at 3 s") << 10 << 30 << 30;
    QTest::newRow("0.1 s, first answer at 3 s") << 1 << 30 << 30;
}

void TstActivitiesTableModel::workoutReadsBackAsRidden()
{
    QFETCH(int, interval);
    QFETCH(int, firstTenth);
    QFETCH(int, firstReach);
    // Steps of 60 s at 200 W, 1 s at 0 W and 60 s at 250 W make 121 s, so the ride ends at tenth
    // 1210.
    const auto ride = rideOn({{60, 200}, {1, 0}, {60, 250}}, firstTenth, 1210, uint8_t(interval));
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(model->rowOfId(add(*ride)), 0), &loaded));
    QCOMPARE(stepDurations(loaded.workout()), (QStringList{"60", "1", "60"}));
    QCOMPARE(loaded.workout()->stepPower(0), uint16_t(200));
    QCOMPARE(loaded.workout()->stepPower(1), uint16_t(0));
    QCOMPARE(loaded.workout()->stepPower(2), uint16_t(250));
    // The ride's start, to the hundredth of a second the file keeps.
    QCOMPARE(ride->startTime().msecsTo(loaded.startTime()), -qint64(ride->startTime().time().msec() % 10));
    // With prompt answers, the first record reaches one interval in. With answers from 3 s, it
    // reaches tenth 30 whatever the interval.
    QCOMPARE(loaded.heldUntilTenths(loaded.samples().first()), qint64(firstReach));
    QCOMPARE(loaded.heldUntilTenths(loaded.samples().last()), qint64(1210));
}

// A ride's length covers its last record's own second: a FIT ride of one
// record a second from 0 s holds a second more than its last record's
// time; a live ride lasts up to the second of its last answer.
void TstActivitiesTableModel::lengthCoversTheLastSecond_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<qint64>("seconds");
    // 3600 records at 0 to 3599 s make 3600 s.
    QTest::newRow("FIT ride, 3600 records from 0 s") << "fit" << 10 << "01:00:00" << qint64(3600);
    // The last answer, at tenth 642, lies in the 65th second, so 65 s, listed as 00:01:05.
    QTest::newRow("live to 64.2 s at 0.1 s") << "live" << 1 << "00:01:05" << qint64(65);
    QTest::newRow("live to 64.2 s at 1 s") << "live" << 10 << "00:01:05" << qint64(65);
    // Answers from tenth 0 to 600 end exactly at 60 s.
    QTest::newRow("live from the start to 60 s at 1 s") << "start" << 10 << "00:01:00" << qint64(60);
}

void TstActivitiesTableModel::lengthCoversTheLastSecond()
{
    QFETCH(QString, kind);
    QFETCH(int, interval);
    QFETCH(QString, listed);
    QFETCH(qint64, seconds);
    FitActivityModel imported;
    std::unique_ptr<FitActivityModel> live;
    // Points to whichever ride the row builds, the imported one or the live one, so the checks
    // below serve both.
    const FitActivityModel *ride = nullptr;
    if (kind == "fit") {
        const uint32_t ten = FitActivityModel::dateTimeToFitTime(QDateTime(QDate(2024, 2, 19), QTime(10, 0)));
        FitFileBuilder file;
        file.fileId(1, 4).definition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}});
        for (uint32_t second = 0; second < 3600; ++second)
            file.data(1, fitRecordBody(ten + second, 180));
        file.definition(2, 18, {{2, 4, 0x86}, {253, 4, 0x86}}).data(2, fitSessionBody(ten));
        const QString path = folder->path() + "/hour.fit";
        QVERIFY(DatabaseFolder::writeFile(path, file.bytes()));
        QCOMPARE(ActivityFitFileImporter().importActivity(path, &imported), 0);
        ride = &imported;
    } else {
        // The kind "start" answers from tenth 0 to 600; the others answer from tenth 1 to 642.
        live = rideOn({{120, 200}}, kind == "start" ? 0 : 1, kind == "start" ? 600 : 642, uint8_t(interval));
        ride = live.get();
    }
    // The length is the same before storing, in the list, and after loading.
    QCOMPARE(ride->riddenSeconds(), seconds);
    const int row = model->rowOfId(add(*ride));
    QCOMPARE(model->index(row, 4).data().toString(), listed);
    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.riddenSeconds(), seconds);
}

// Other programs' FIT rides whose clock ran backwards or stood still. The
// library keeps a ride a second at a time: records in any order are put in
// time order, records that all stand at one time are no ride.
void TstActivitiesTableModel::fitRecordsOutOfTimeOrder_data()
{
    constexpr uint32_t kStart = 1000000000;
    const QList<FitFileBuilder::Field> recordFields = {{253, 4, 0x86}, {7, 2, 0x84}};
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("refused");

    // Record i (in file order) at second 1999 - i, of 100 + i % 300 W.
    FitFileBuilder falling;
    falling.fileId(1, 4).definition(1, 20, recordFields);
    // Written newest first; the import is expected to put them in time order.
    for (uint32_t i = 0; i < 2000; ++i)
        falling.data(1, fitRecordBody(kStart + 1999 - i, uint16_t(100 + i % 300)));
    QTest::newRow("2,000 records, times falling") << falling.bytes() << false;

    // 2000 records all at one timestamp: no time passes, so the import refuses the file.
    const auto standing = [&](uint32_t timestamp) {
        FitFileBuilder file;
        file.fileId(1, 4).definition(1, 20, recordFields);
        for (uint32_t i = 0; i < 2000; ++i)
            file.data(1, fitRecordBody(timestamp, uint16_t(100 + i % 300)));
        return file.bytes();
    };
    QTest::newRow("2,000 records, all at time 0") << standing(0) << true;
    QTest::newRow("2,000 records, all at one time") << standing(kStart) << true;
}

void TstActivitiesTableModel::fitRecordsOutOfTimeOrder()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, refused);
    const QString fit = folder->path() + "/clock.fit";
    QVERIFY(DatabaseFolder::writeFile(fit, file));
    FitActivityModel imported;
    const int status = ActivityFitFileImporter().importActivity(fit, &imported);
    if (refused) {
        // A refused file gives import status 1 and leaves no samples.
        QCOMPARE(status, 1);
        QCOMPARE(imported.sampleCount(), 0);
        return;
    }
    QCOMPARE(status, 0);
    const int row = model->rowOfId(add(imported));
    // The sorted ride is stored and listed.
    QVERIFY(row >= 0);
    // 2,000 records a second apart from the start: 2,000 seconds.
    QCOMPARE(model->index(row, 4).data().toString(), QString("00:33:20"));

    FitActivityModel loaded;
    QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
    QCOMPARE(loaded.sampleCount(), 2000);
    // Second s holds file record 1999 - s. For example, second 0 gets 100 + 1999 % 300 = 299 W.
    for (int second = 0; second < 2000; ++second) {
        QCOMPARE(loaded.timeAt(second), double(second));
        QCOMPARE(loaded.powerAt(second), uint16_t(100 + (1999 - second) % 300));
    }
}

// The largest ride the library keeps: a million records, 27.7 hours at
// 10 Hz, with a marker for every step a workout holds. As exported and as
// stored it is a file the activities page imports again; one record more
// is refused, not stored as a file no import takes.
void TstActivitiesTableModel::largestRideImportsAgain()
{
    // The decoder's record limit; the ride built has exactly that many records.
    const int bound = int(ZAVZavDecoder::kMaxRecords);
    // The debug lines stay silenced for this whole test and are restored at its end.
    QLoggingCategory::setFilterRules("default.debug=false");
    const QString exported = folder->path() + "/largest.zav";
    {
        const auto ride = tenHertzRide(bound);
        QCOMPARE(ActivityZavFileExporter().exportActivity(exported, ride.get()), 0);
    }
    // The exported file stays within the importer's size limit.
    QVERIFY(QFileInfo(exported).size() <= ActivityZavFileImporter::kMaxFileBytes);
    uint32_t id = 0;
    {
        FitActivityModel imported;
        QCOMPARE(ActivityZavFileImporter().importFile(exported, &imported), 0);
        QCOMPARE(imported.sampleCount(), bound);
        // The imported ride is stored like any other, and storing succeeds.
        QVERIFY(!model->addActivity(&imported, &id));
    }
    const int row = model->rowOfId(id);
    // The stored copy also stays within the importer's size limit.
    QVERIFY(QFileInfo(base(row) + ".zav").size() <= ActivityZavFileImporter::kMaxFileBytes);
    {
        FitActivityModel loaded;
        QVERIFY(model->loadActivity(model->index(row, 0), &loaded));
        QCOMPARE(loaded.sampleCount(), bound);
        // A million records a tenth apart end at 100,000 s.
        QCOMPARE(loaded.riddenSeconds(), qint64(100000));
        QCOMPARE(loaded.workout()->rowCount(), ErgoTestModel::kMaxSteps);
        // Exported again after loading, the file still fits the limit and imports whole.
        QCOMPARE(ActivityZavFileExporter().exportActivity(exported, &loaded), 0);
        QVERIFY(QFileInfo(exported).size() <= ActivityZavFileImporter::kMaxFileBytes);
    }
    {
        FitActivityModel again;
        QCOMPARE(ActivityZavFileImporter().importFile(exported, &again), 0);
        QCOMPARE(again.sampleCount(), bound);
    }

    // One record past the limit: the export returns 1, addActivity fails, and the row count stays
    // at 1.
    const auto longer = tenHertzRide(bound + 1);
    QCOMPARE(ActivityZavFileExporter().exportActivity(folder->path() + "/longer.zav", longer.get()), 1);
    QVERIFY(model->addActivity(longer.get(), &id));
    QCOMPARE(model->rowCount(), 1);
    QLoggingCategory::setFilterRules(QString());
}

ZAV_TEST_MAIN(TstActivitiesTableModel)
#include "tst_activitiestablemodel.moc"
