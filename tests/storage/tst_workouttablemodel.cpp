/*
 * Tests a WorkoutTableModel over a fresh DatabaseFolder for each test function, checking that
 * every add, update and remove keeps the Workouts row and its .fit file in step. When a file write
 * or a database change fails, the row and the file must both stay as they were. Filtering and
 * in-list edits must touch only memory. The mutators return false on success and true on failure,
 * which is why successful calls sit under QVERIFY(!...). The helpers build workouts, add them, and
 * read back the listed names, the uuid behind a row and the file names in the workouts folder.
 */
#include "storage/rowuuid.h"
#include "storage/workouttablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/storage/childrun.h"
#include "tests/storage/debugcapture.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <memory>

namespace {
// A workout of steps of the given seconds, 100 W more each step.
std::unique_ptr<ErgoTestModel> makeWorkout(const QString &name, const QList<int> &seconds)
{
    // Step i gets 100 * (i + 1) W, so {300, 600, 300} becomes 100, 200 and 300 W over 20 minutes.
    // An empty list gives n = 0 and a workout with no steps, which failedUpdateKeepsRowAndFile
    // relies on.
    auto workout = std::make_unique<ErgoTestModel>();
    workout->setWorkoutName(name);
    QList<QTime> durations;
    QList<uint16_t> powers;
    for (int i = 0; i < seconds.size(); ++i) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(seconds.at(i)));
        powers << uint16_t(100 * (i + 1));
    }
    const qsizetype n = seconds.size();
    // Every per-step list passed here must be n long. The constants only fill columns these tests
    // never check.
    workout->setSteps(durations, powers, QList<uint8_t>(n, 90), QList<uint8_t>(n, 0),
                      QList<float>(n, 0.0f), QList<uint8_t>(n, 1), QList<QString>(n, "step"));
    return workout;
}
} // namespace

class TstWorkoutTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDatabaseGetsTheTableOnce();
    void addStoresRowAndFile();
    void durationWrapsPastMidnight();
    void updateKeepsIdAndRewritesTheSameFile();
    void failedUpdateKeepsRowAndFile();
    void loadOfMissingFileFails();
    void filter_data();
    void filter();
    void removeDeletesRowAndFile();
    void unwritableFolderLeavesNoRow();
    void failedAddLeavesNeitherRowNorFile_data();
    void failedAddLeavesNeitherRowNorFile();
    void updateRefusedByTheDatabaseKeepsTheFile();
    void fullDiskChangesNothing_data();
    void fullDiskChangesNothing();
    void tamperedIdentifierTouchesNoFile();
    void headers();
    void listEditsStayInMemory();
    void outOfRangeIsRefused();

private:
    uint32_t add(const QString &name, const QList<int> &seconds);
    void replaceWorkoutsFolderByAFile();
    // Adds a workout that must not be stored: only "Kept" stays listed.
    void addFails();
    QString uuidOfRow(int row) const;
    QStringList names() const;
    QStringList workoutFiles() const;

    // The tester watches the model, and the model works on the folder's database. cleanup()
    // therefore resets them in reverse order, so nothing outlives what it points at.
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<WorkoutTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The model is built before the folder is opened. This is the same order
// newDatabaseGetsTheTableOnce uses when it counts the table-creation log line after open().
void TstWorkoutTableModel::init()
{
    folder = std::make_unique<DatabaseFolder>();
    QVERIFY(folder->isValid());
    model = std::make_unique<WorkoutTableModel>(folder->db());
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    folder->open();
}

void TstWorkoutTableModel::cleanup()
{
    tester.reset();
    model.reset();
    folder.reset();
}

// A failed add returns 0 instead of an id. Callers can then test the result with > 0, since ids
// here start at 1.
uint32_t TstWorkoutTableModel::add(const QString &name, const QList<int> &seconds)
{
    uint32_t id = 0;
    const auto workout = makeWorkout(name, seconds);
    return model->addWorkout(workout.get(), &id) ? 0 : id;
}

// Once a plain file sits where the workouts folder was, no .fit file can be written beneath it.
void TstWorkoutTableModel::replaceWorkoutsFolderByAFile()
{
    const QString workouts = folder->path() + "/workouts";
    QVERIFY(QDir(workouts).removeRecursively());
    QVERIFY(DatabaseFolder::writeFile(workouts, "not a folder"));
}

void TstWorkoutTableModel::addFails()
{
    // The out value is preset so the test can prove that a failed add leaves it untouched. The
    // list must then show only the row added before the failure.
    uint32_t id = 4711;
    const auto workout = makeWorkout("Lost", {300});
    QVERIFY(model->addWorkout(workout.get(), &id));
    QCOMPARE(id, 4711u);
    QCOMPARE(names(), QStringList{"Kept"});
}

QString TstWorkoutTableModel::uuidOfRow(int row) const
{
    // Column 0's EditRole holds the row id, which is used to look up the uuid stored in the
    // Workouts table.
    return DatabaseFolder::uuidOf(folder->db()->workoutDb(), "Workouts",
                                  model->index(row, 0).data(Qt::EditRole));
}

QStringList TstWorkoutTableModel::names() const
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, WorkoutTableModel::NameColumn).data().toString();
    return texts;
}

QStringList TstWorkoutTableModel::workoutFiles() const
{
    // Only file names are listed, so a size compared here counts .fit files and ignores
    // subfolders.
    return QDir(folder->db()->workoutsPath()).entryList(QDir::Files);
}

void TstWorkoutTableModel::newDatabaseGetsTheTableOnce()
{
    QCOMPARE(model->rowCount(), 0);
    // The schema text is compared exactly, whitespace included. Any change to the CREATE statement
    // breaks this line.
    QCOMPARE(DatabaseFolder::schema(folder->db()->workoutDb(), "Workouts"),
             QString("CREATE TABLE Workouts        (            id INTEGER PRIMARY KEY "
                     "AUTOINCREMENT,            name varchar(255),            duration time,"
                     "            uuid varchar(255)        )"));
    DebugCapture log;
    folder->open();
    // Opening a folder that already holds the table must not create it again. A new, empty folder
    // logs the creation exactly once.
    QCOMPARE(log.count("Workout table created!"), 0);
    DatabaseFolder empty;
    WorkoutTableModel onEmpty(empty.db());
    empty.open();
    QCOMPARE(log.count("Workout table created!"), 1);
    QCOMPARE(onEmpty.rowCount(), 0);
}

void TstWorkoutTableModel::addStoresRowAndFile()
{
    add("Warm up", {60});
    uint32_t id = 0;
    const auto workout = makeWorkout("Ramp", {300, 600, 300});

    QVERIFY(!model->addWorkout(workout.get(), &id));

    // The id is 2 because "Warm up" took 1. The duration 300 + 600 + 300 s = 1200 s is displayed
    // as 00:20:00 and kept as a QTime in EditRole.
    QCOMPARE(id, 2u);
    const int row = model->rowOfId(id);
    QCOMPARE(row, 1);
    QCOMPARE(model->index(row, 0).data().toString(), QString("2"));
    QCOMPARE(model->index(row, 1).data().toString(), QString("Ramp"));
    QCOMPARE(model->index(row, 2).data().toString(), QString("00:20:00"));
    QCOMPARE(model->index(row, 2).data(Qt::EditRole), QVariant(QTime(0, 20)));
    const QString uuid = uuidOfRow(row);
    QVERIFY(RowUuid::isValid(uuid));
    QVERIFY(workoutFiles().contains(uuid + ".fit"));
    // There is one file per stored workout, Warm up and Ramp.
    QCOMPARE(workoutFiles().size(), 2);

    ErgoTestModel loaded;
    DebugCapture log;
    QVERIFY(model->loadWorkout(model->index(row, 0), &loaded));
    QCOMPARE(log.count("Workout file parsed"), 1);
    QCOMPARE(loaded.workoutName(), QString("Ramp"));
    QCOMPARE(loaded.rowCount(), 3);
    QCOMPARE(loaded.stepDuration(1), uint16_t(600));
    QCOMPARE(loaded.stepPower(2), uint16_t(300));
}

void TstWorkoutTableModel::durationWrapsPastMidnight()
{
    // 45000 + 45000 s is 25 h, so the duration column shows 01:00:00 once the day is dropped.
    QVERIFY(add("Day and an hour", {45000, 45000}) > 0);
    QCOMPARE(model->index(0, 2).data().toString(), QString("01:00:00"));
}

void TstWorkoutTableModel::updateKeepsIdAndRewritesTheSameFile()
{
    add("Ramp", {300, 600, 300});
    add("Other", {60});
    const QString uuid = uuidOfRow(0);
    const QByteArray before =
        DatabaseFolder::readFile(folder->db()->workoutsPath() + uuid + ".fit");
    const auto edited = makeWorkout("Long ramp", {600, 600, 600, 600});

    // 4 × 600 s = 2400 s, shown as 00:40:00. The id and uuid stay the same and the same file is
    // rewritten, so the folder still holds two files.
    QVERIFY(!model->updateWorkout(model->index(0, 0), edited.get()));

    QCOMPARE(names(), QStringList({"Long ramp", "Other"}));
    QCOMPARE(model->index(0, 0).data().toString(), QString("1"));
    QCOMPARE(model->index(0, 2).data().toString(), QString("00:40:00"));
    QCOMPARE(uuidOfRow(0), uuid);
    QCOMPARE(workoutFiles().size(), 2);
    QVERIFY(DatabaseFolder::readFile(folder->db()->workoutsPath() + uuid + ".fit") != before);
    ErgoTestModel loaded;
    QVERIFY(model->loadWorkout(model->index(0, 0), &loaded));
    QCOMPARE(loaded.workoutName(), QString("Long ramp"));
    QCOMPARE(loaded.rowCount(), 4);
}

void TstWorkoutTableModel::failedUpdateKeepsRowAndFile()
{
    add("Ramp", {300, 600, 300});
    const QString path = folder->db()->workoutsPath() + uuidOfRow(0) + ".fit";
    const QByteArray before = DatabaseFolder::readFile(path);
    // The file format holds no workout without steps: the write fails.
    const auto emptied = makeWorkout("Renamed", {});

    // The update reports failure, and the name, the duration and the file's bytes all stay as
    // before.
    QVERIFY(model->updateWorkout(model->index(0, 0), emptied.get()));

    QCOMPARE(names(), QStringList{"Ramp"});
    QCOMPARE(model->index(0, 2).data().toString(), QString("00:20:00"));
    QCOMPARE(DatabaseFolder::readFile(path), before);
}

void TstWorkoutTableModel::loadOfMissingFileFails()
{
    add("Ramp", {300});
    QVERIFY(QFile::remove(folder->db()->workoutsPath() + uuidOfRow(0) + ".fit"));
    auto loaded = makeWorkout("Kept", {10});
    DebugCapture log;

    // A failed load leaves the target workout as it was, still named "Kept" with one step. The log
    // text is matched exactly as the model spells it.
    QVERIFY(!model->loadWorkout(model->index(0, 0), loaded.get()));

    QCOMPARE(log.count("Workout file parsing falied !!!"), 1);
    QCOMPARE(loaded->workoutName(), QString("Kept"));
    QCOMPARE(loaded->rowCount(), 1);
    QCOMPARE(model->rowCount(), 1);
}

void TstWorkoutTableModel::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The durations are Ramp 00:20:00, Sprint_50% 00:05:00 and FTP Test 01:00:00. "00:2" matches
    // only Ramp. "00:0" matches 00:05:00 and 01:00:00 but not 00:20:00. If % or _ acted as
    // wildcards, "0%" would match every duration and "r_mp" would match Ramp. These rows therefore
    // prove the filter text is matched as plain text.
    const QStringList all = {"Ramp", "Sprint_50%", "FTP Test"};
    QTest::newRow("empty shows all") << "" << all;
    QTest::newRow("name in another case") << "rAMP" << QStringList{"Ramp"};
    QTest::newRow("start of a duration") << "00:2" << QStringList{"Ramp"};
    QTest::newRow("inside durations") << "00:0" << QStringList{"Sprint_50%", "FTP Test"};
    QTest::newRow("id") << "3" << QStringList{"FTP Test"};
    QTest::newRow("letter in any case") << "t" << QStringList{"Sprint_50%", "FTP Test"};
    QTest::newRow("percent as typed") << "0%" << QStringList{"Sprint_50%"};
    QTest::newRow("underscore as typed") << "r_mp" << QStringList{};
    QTest::newRow("backslash as typed") << "\\" << QStringList{};
    QTest::newRow("quote is plain text") << "' OR 1=1 --" << QStringList{};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TstWorkoutTableModel::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    add("Ramp", {300, 600, 300});
    add("Sprint_50%", {300});
    add("FTP Test", {3600});

    model->filter(text);

    QCOMPARE(names(), expected);
    // An empty filter has to bring back all three rows.
    model->filter(QString());
    QCOMPARE(model->rowCount(), 3);
}

void TstWorkoutTableModel::removeDeletesRowAndFile()
{
    add("Ramp", {300});
    add("Sprint", {60});
    const QString uuid = uuidOfRow(0);

    // Removing the first row deletes its file too. The only file left is Sprint's.
    model->removeWorkout(model->index(0, 0));

    QCOMPARE(names(), QStringList{"Sprint"});
    QCOMPARE(workoutFiles(), QStringList{uuidOfRow(0) + ".fit"});
    QVERIFY(!QFile::exists(folder->db()->workoutsPath() + uuid + ".fit"));
}

void TstWorkoutTableModel::unwritableFolderLeavesNoRow()
{
    add("Kept", {60});
    // A regular file where the workouts folder belongs stops root as well.
    replaceWorkoutsFolderByAFile();

    addFails();

    // The count is read from the table, not from the list. A row that was inserted and then undone
    // would still fail this check if it stayed in the database.
    QCOMPARE(DatabaseFolder::value(folder->db()->workoutDb(), "SELECT count(*) FROM Workouts")
                 .toInt(),
             1);
}

// Also when the database itself takes no change (a full disk): nothing may
// be listed that does not load, nor a file left that no row names.
void TstWorkoutTableModel::failedAddLeavesNeitherRowNorFile_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("folderIsAFile");
    // In the first row the insert itself is refused. In the second, the .fit write fails and a
    // trigger refuses the DELETE, yet the list must still show only "Kept".
    QTest::newRow("insert refused") << "INSERT" << false;
    QTest::newRow("file unwritable, undo refused") << "DELETE" << true;
}

void TstWorkoutTableModel::failedAddLeavesNeitherRowNorFile()
{
    QFETCH(QString, refused);
    QFETCH(bool, folderIsAFile);
    add("Kept", {60});
    const QStringList filesBefore = workoutFiles();
    // RAISE(ABORT, ...) makes SQLite fail the statement with that message, just as a full disk
    // would.
    QVERIFY(DatabaseFolder::exec(folder->db()->workoutDb(),
                                 "CREATE TRIGGER refuse BEFORE " + refused + " ON Workouts BEGIN "
                                 "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    if (folderIsAFile)
        replaceWorkoutsFolderByAFile();

    addFails();

    // The file list can only be compared while the workouts folder still exists.
    if (!folderIsAFile)
        QCOMPARE(workoutFiles(), filesBefore);
}

void TstWorkoutTableModel::updateRefusedByTheDatabaseKeepsTheFile()
{
    add("Ramp", {300, 600, 300});
    const QString path = folder->db()->workoutsPath() + uuidOfRow(0) + ".fit";
    const QByteArray before = DatabaseFolder::readFile(path);
    QVERIFY(DatabaseFolder::exec(folder->db()->workoutDb(),
                                 "CREATE TRIGGER refuse BEFORE UPDATE ON Workouts BEGIN "
                                 "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    const auto edited = makeWorkout("Long ramp", {600, 600, 600, 600});

    // The database refuses the change, so the file's bytes must match the old ones and no second
    // file may remain.
    QVERIFY(model->updateWorkout(model->index(0, 0), edited.get()));

    QCOMPARE(names(), QStringList{"Ramp"});
    QCOMPARE(DatabaseFolder::readFile(path), before);
    QCOMPARE(workoutFiles().size(), 1);
}

// A real full disk (a small one of the test's own): the workout's file may
// not fit, or fit while the database has no room left for the change.
void TstWorkoutTableModel::fullDiskChangesNothing_data()
{
    QTest::addColumn<bool>("update"); // else add
    QTest::addColumn<int>("room");    // bytes left
    QTest::newRow("add, no room at all") << false << 0;
    QTest::newRow("add, room for the file only") << false << 4096;
    QTest::newRow("update, no room at all") << true << 0;
    QTest::newRow("update, room for the file only") << true << 4096;
}

void TstWorkoutTableModel::fullDiskChangesNothing()
{
    ZAV_RUN_ON_SMALL_DISK(1024);
    QFETCH(bool, update);
    QFETCH(int, room);
    add("Kept", {300, 600, 300});
    const QString path = folder->db()->workoutsPath() + uuidOfRow(0) + ".fit";
    const QByteArray before = DatabaseFolder::readFile(path);
    const auto workout = makeWorkout("Changed", {600, 600});
    // The small disk is filled until room bytes are left: none at all, or enough for the workout's
    // file alone.
    QVERIFY(ChildRun::fillSmallDisk(room));
    uint32_t id = 4711;

    QVERIFY(update ? model->updateWorkout(model->index(0, 0), workout.get())
                   : model->addWorkout(workout.get(), &id));

    // The id is checked for the update rows too. Those rows never pass it, so it must stay at 4711
    // either way.
    QCOMPARE(id, 4711u);
    QCOMPARE(names(), QStringList{"Kept"});
    QCOMPARE(workoutFiles(), QStringList{uuidOfRow(0) + ".fit"});
    QCOMPARE(DatabaseFolder::readFile(path), before);
    ChildRun::emptySmallDisk();
    // Once the disk is emptied, the same call succeeds. This shows the earlier failure came only
    // from the missing room.
    QVERIFY(!(update ? model->updateWorkout(model->index(0, 0), workout.get())
                     : model->addWorkout(workout.get(), &id)));
}

void TstWorkoutTableModel::tamperedIdentifierTouchesNoFile()
{
    add("Ramp", {300});
    const QString victim = folder->path() + "/victim.fit";
    QVERIFY(DatabaseFolder::writeFile(victim, "precious"));
    // workoutsPath() ends in a separator, so a path built from this uuid would resolve to
    // workouts/../victim.fit, which is the victim file in the folder itself.
    QVERIFY(DatabaseFolder::exec(folder->db()->workoutDb(), "UPDATE Workouts SET uuid = ?",
                                 {"../victim"}));
    model->reload();
    const auto edited = makeWorkout("Edited", {60});
    ErgoTestModel loaded;

    QVERIFY(!model->loadWorkout(model->index(0, 0), &loaded));
    // The update must fail, while the remove still drops the row. None of the three calls may
    // write or delete victim.fit.
    QVERIFY(model->updateWorkout(model->index(0, 0), edited.get()));
    QCOMPARE(names(), QStringList{"Ramp"});
    model->removeWorkout(model->index(0, 0));

    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(DatabaseFolder::readFile(victim), QByteArray("precious"));
}

void TstWorkoutTableModel::headers()
{
    const QStringList texts = {"Workout ID", "Workout name", "Workout duration"};
    const QList<int> widths = {100, 250, 150};
    QCOMPARE(model->columnCount(), 3);
    for (int section = 0; section < 3; ++section) {
        QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), texts.at(section));
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::SizeHintRole).toSize(),
                 QSize(widths.at(section), 30));
    }
    QVERIFY(!model->headerData(3, Qt::Horizontal).isValid());
    // Past the last section there is no text, but the size hint still comes back as 10 by 30.
    QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(10, 30));
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
}

void TstWorkoutTableModel::listEditsStayInMemory()
{
    add("Ramp", {300});
    // setData accepts the default edit role even though flags() reports the cell as not editable.
    // The display role is refused.
    QVERIFY(model->setData(model->index(0, 1), "Renamed"));
    QVERIFY(model->setData(model->index(0, 2), QTime(1, 2, 3)));
    QCOMPARE(model->index(0, 1).data().toString(), QString("Renamed"));
    QCOMPARE(model->index(0, 2).data().toString(), QString("01:02:03"));
    QVERIFY(!model->setData(model->index(0, 1), "x", Qt::DisplayRole));
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable, Qt::ItemFlags());

    // The inserted rows exist only in the list, showing id 0 and duration 00:00:00. reload() reads
    // the table again, where only "Ramp" is stored.
    QVERIFY(model->insertRows(0, 2));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 2).data().toString(), QString("00:00:00"));
    QCOMPARE(model->index(0, 0).data().toString(), QString("0"));
    QVERIFY(model->removeRows(1, 2));

    model->reload();
    QCOMPARE(names(), QStringList{"Ramp"});
}

void TstWorkoutTableModel::outOfRangeIsRefused()
{
    add("Ramp", {300});
    QSignalSpy removing(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    // Removing zero rows, removing past the end and inserting past rowCount are all refused, and
    // none of them emits rowsAboutToBeRemoved.
    QVERIFY(!model->removeRows(0, 0));
    QVERIFY(!model->removeRows(0, 2));
    QVERIFY(!model->insertRows(2, 1));
    QCOMPARE(removing.count(), 0);
    QVERIFY(!model->index(1, 0).data().isValid());

    ErgoTestModel loaded;
    QVERIFY(!model->loadWorkout(QModelIndex(), &loaded));
    QVERIFY(!model->loadWorkout(model->index(0, 0), nullptr));
    // A null workout counts as a failed add or update, and an invalid index passed to
    // removeWorkout changes nothing.
    QVERIFY(model->addWorkout(nullptr, nullptr));
    QVERIFY(model->updateWorkout(model->index(0, 0), nullptr));
    model->removeWorkout(QModelIndex());
    QCOMPARE(names(), QStringList{"Ramp"});
    QCOMPARE(workoutFiles().size(), 1);
}

ZAV_TEST_MAIN(TstWorkoutTableModel)
#include "tst_workouttablemodel.moc"
