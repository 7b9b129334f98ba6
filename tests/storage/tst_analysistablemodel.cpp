/*
 * Tests a table model that lists analysis rows from an SQLite table: time spans with power,
 * cadence and heart-rate texts and a comment, each tied to an activity uuid. Each test gets a
 * fresh DatabaseFolder, a model built on its database and a QAbstractItemModelTester that checks
 * the model's invariants, and the folder is opened only after the model exists. The insert()
 * helper writes through insertAnalysis and descriptions() reads the description column top to
 * bottom, so most checks compare row order as lists of descriptions. The tests cover table
 * creation, per-activity listing, updates, deletes, time lookups, headers, in-memory edits and
 * refusal of out-of-range rows.
 */
#include "storage/analysistablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/storage/debugcapture.h"
#include "tests/support/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <memory>

namespace {
// Activity uuid that insert() files rows under by default; kOtherRide is a second activity, used
// to show that one activity's rows never appear in another's list.
const char *const kRide = "0123456789abcdef0123456789abcdef";
const char *const kOtherRide = "fedcba9876543210fedcba9876543210";

// Seconds after midnight as a QTime, e.g. at(300) is 00:05:00 and at(60) is 00:01:00; the model
// takes both start times and durations as QTime values.
QTime at(int seconds)
{
    return QTime(0, 0).addSecs(seconds);
}
} // namespace

class TstAnalysisTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileGetsTheTableOnce();
    void insertsAreListedByStartTime();
    void failedInsertReportsNoId();
    void updateMatchesIdAndActivity();
    void deletes();
    void reopeningClearsTheRows();
    void rowAtTime_data();
    void rowAtTime();
    void rowTimeRange();
    void headers();
    void listEditsStayInMemory();
    void outOfRangeIsRefused();
    void timesShowAsClockTexts_data();
    void timesShowAsClockTexts();

private:
    uint32_t insert(int start, int duration, const QString &description,
                    const QString &uuid = kRide);
    QStringList descriptions() const;

    // Each test owns these three, and cleanup() drops them in the reverse order of creation.
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AnalysisTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TstAnalysisTableModel::init()
{
    // Opening comes last, after the model exists on the database, which newFileGetsTheTableOnce
    // relies on to see the table created and logged.
    folder = std::make_unique<DatabaseFolder>();
    QVERIFY(folder->isValid());
    model = std::make_unique<AnalysisTableModel>(folder->db());
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    folder->open();
}

void TstAnalysisTableModel::cleanup()
{
    // The tester goes first because it watches the model, and the model goes before the database
    // it reads.
    tester.reset();
    model.reset();
    folder.reset();
}

// insertAnalysis returns true on failure and writes the new row id through the pointer; the helper
// turns a failure into 0, so callers can check a real id with id > 0. The metric and comment texts
// are fixed, and the test for shown texts checks them column by column.
uint32_t TstAnalysisTableModel::insert(int start, int duration, const QString &description,
                                       const QString &uuid)
{
    uint32_t id = 0;
    const bool failed = model->insertAnalysis(at(start), at(duration), description, "250 W",
                                              "400 W", "90 rpm", "110 rpm", "140 bpm", "170 bpm",
                                              "note", uuid, &id);
    return failed ? 0 : id;
}

QStringList TstAnalysisTableModel::descriptions() const
{
    // Walks rows in model order, so the list also shows sort order and which activity's rows are
    // loaded.
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, AnalysisTableModel::DescriptionColumn).data().toString();
    return texts;
}

void TstAnalysisTableModel::newFileGetsTheTableOnce()
{
    QSqlQuery columns(folder->db()->activitiesDb());
    QVERIFY(columns.exec("PRAGMA table_info(Analysis)"));
    QStringList declared;
    while (columns.next())
        declared << columns.value(1).toString() + " " + columns.value(2).toString();
    QCOMPARE(declared,
             QStringList({"id INTEGER", "startTime time", "duration time",
                          "description varchar(255)", "avgpower varchar(255)",
                          "maxpower varchar(255)", "avgcadence varchar(255)",
                          "maxcadence varchar(255)", "avgheartrate varchar(255)",
                          "maxheartrate varchar(255)", "comment varchar(255)",
                          "uuid varchar(255)"}));
    // table_info does not show AUTOINCREMENT, so the stored CREATE text is searched for it.
    QVERIFY(DatabaseFolder::schema(folder->db()->activitiesDb(), "Analysis")
                .contains("id INTEGER PRIMARY KEY AUTOINCREMENT"));
    QCOMPARE(model->rowCount(), 0);

    // Only messages logged from here on are counted, so the creation during init() is not
    // included.
    DebugCapture log;
    // Reopening a folder whose table exists must not log a creation.
    folder->open();
    QCOMPARE(log.count("Analysis table created!"), 0);
    // A second, empty folder with its own model must log the creation exactly once, so the table
    // is made only when it is missing.
    DatabaseFolder empty;
    AnalysisTableModel onEmpty(empty.db());
    empty.open();
    QCOMPARE(log.count("Analysis table created!"), 1);
}

void TstAnalysisTableModel::insertsAreListedByStartTime()
{
    // selectActivity returns true only when the activity has rows; none exist yet.
    QVERIFY(!model->selectActivity(kRide));
    QCOMPARE(model->rowCount(), 0);

    // The other activity's row takes an id first, and the two kRide rows are inserted with the
    // later start time first: ids follow insert order (earlier is later + 1), but the list follows
    // start time.
    insert(10, 10, "other ride", kOtherRide);
    const uint32_t later = insert(300, 60, "300 W");
    const uint32_t earlier = insert(0, 1800, "Total Ride");

    QVERIFY(later > 0);
    QCOMPARE(earlier, later + 1);
    QCOMPARE(descriptions(), QStringList({"Total Ride", "300 W"}));
    // rowOfId maps a database id to its row in the model, and gives -1 for an id that is not
    // listed.
    QCOMPARE(model->rowOfId(later), 1);
    QCOMPARE(model->rowOfId(999), -1);
    // Row 1 is the 300 s row: both times display as hh:mm:ss, followed by the description and the
    // fixed texts from insert().
    const QStringList shown = {"00:05:00", "00:01:00", "300 W",  "250 W",   "400 W",
                               "90 rpm",   "110 rpm",  "140 bpm", "170 bpm", "note"};
    for (int column = 0; column < shown.size(); ++column)
        QCOMPARE(model->index(1, column).data().toString(), shown.at(column));
    // EditRole gives the QTime itself rather than its text.
    QCOMPARE(model->index(1, 0).data(Qt::EditRole), QVariant(at(300)));
    QCOMPARE(model->index(1, 1).data(Qt::EditRole), QVariant(at(60)));
    QCOMPARE(model->index(1, 9).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    QVERIFY(model->selectActivity(kOtherRide));
    QCOMPARE(descriptions(), QStringList{"other ride"});
}

void TstAnalysisTableModel::failedInsertReportsNoId()
{
    insert(0, 60, "first");
    // A trigger that aborts every insert makes the next insertAnalysis fail inside SQLite.
    QVERIFY(DatabaseFolder::exec(folder->db()->activitiesDb(),
                                 "CREATE TRIGGER refuse BEFORE INSERT ON Analysis BEGIN "
                                 "SELECT RAISE(ABORT, 'full'); END"));
    // Seeded with a value no insert returns, to show a failed insert leaves the out-parameter
    // untouched.
    uint32_t id = 4711;
    QVERIFY(model->insertAnalysis(at(60), at(60), "second", "", "", "", "", "", "", "", kRide,
                                  &id));
    QCOMPARE(id, 4711u);
    QCOMPARE(descriptions(), QStringList{"first"});
}

void TstAnalysisTableModel::updateMatchesIdAndActivity()
{
    const uint32_t id = insert(0, 60, "before");
    insert(5, 5, "other", kOtherRide);

    // updateAnalysis also returns false on success; it rewrites every field of the row, and the
    // row keeps its database id.
    QVERIFY(!model->updateAnalysis(at(30), at(90), "after", "1 W", "2 W", "3 rpm", "4 rpm",
                                   "5 bpm", "6 bpm", "edited", kRide, id));
    QCOMPARE(descriptions(), QStringList{"after"});
    QCOMPARE(model->index(0, 0).data().toString(), QString("00:00:30"));
    QCOMPARE(model->index(0, 1).data().toString(), QString("00:01:30"));
    QCOMPARE(model->index(0, 9).data().toString(), QString("edited"));
    QCOMPARE(model->rowOfId(id), 0);

    // The id of a row of this activity, but named with another activity.
    QVERIFY(model->updateAnalysis(at(0), at(1), "stolen", "", "", "", "", "", "", "",
                                  kOtherRide, id));
    QVERIFY(model->selectActivity(kRide));
    QCOMPARE(descriptions(), QStringList{"after"});
    QVERIFY(model->selectActivity(kOtherRide));
    QCOMPARE(descriptions(), QStringList{"other"});
}

// deleteRow takes a model row and the activity uuid, and the row is gone from the list at once.
// deleteAnalysis removes all of the activity's rows from the table but leaves the model's rows
// until the caller reloads.
void TstAnalysisTableModel::deletes()
{
    insert(1, 1, "other", kOtherRide);
    insert(0, 600, "Total Ride");
    const uint32_t step = insert(0, 300, "step 1");
    insert(300, 300, "step 2");

    model->deleteRow(model->rowOfId(step), kRide);
    QCOMPARE(descriptions(), QStringList({"Total Ride", "step 2"}));

    model->deleteAnalysis(kRide);
    QCOMPARE(model->rowCount(), 2); // the caller reloads
    QVERIFY(!model->selectActivity(kRide));
    // Only kRide's rows were deleted; the other activity's row remains.
    QVERIFY(model->selectActivity(kOtherRide));
}

void TstAnalysisTableModel::reopeningClearsTheRows()
{
    insert(0, 60, "held");
    QCOMPARE(model->rowCount(), 1);
    DatabaseFolder elsewhere;
    // Pointing the database at another folder clears the rows the model held.
    folder->db()->on_setDatabasePath(elsewhere.path());
    QCOMPARE(model->rowCount(), 0);
}

void TstAnalysisTableModel::rowAtTime_data()
{
    // The spans list is flat, pairs of start and duration in seconds; each pair becomes one kRide
    // row.
    QTest::addColumn<QList<int>>("spans"); // start, duration, start, duration, ...
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("row");

    // A total from 0 to 900 s, then three 300 s steps. Rows match only when x lies strictly inside
    // a span, and the last matching row wins. At 100 the total (row 0) and step 1 (row 1) both
    // match, giving 1; at 300 steps 1 and 2 only touch it, so only the total matches; at 0 and 900
    // nothing does.
    const QList<int> ride = {0, 900, 0, 300, 300, 300, 600, 300};
    QTest::newRow("inside the first step") << ride << 100.0 << 1;
    QTest::newRow("inside the second step, read after the total") << ride << 450.0 << 2;
    QTest::newRow("inside the last step") << ride << 899.5 << 3;
    QTest::newRow("at a step's start: the total only") << ride << 300.0 << 0;
    QTest::newRow("at the ride's end") << ride << 900.0 << -1;
    QTest::newRow("at the ride's start") << ride << 0.0 << -1;
    // Two spans, 10–20 and 30–40, with a gap between them: 25 falls in the gap and 35.5 falls in
    // the second span.
    const QList<int> gap = {10, 10, 30, 10};
    QTest::newRow("between two rows") << gap << 25.0 << -1;
    QTest::newRow("inside the second of two") << gap << 35.5 << 1;
    QTest::newRow("before all rows") << gap << 5.0 << -1;
    QTest::newRow("no rows") << QList<int>() << 5.0 << -1;
}

void TstAnalysisTableModel::rowAtTime()
{
    QFETCH(QList<int>, spans);
    QFETCH(double, x);
    QFETCH(int, row);
    // The step of 2 walks the pairs, and i / 2 numbers the rows 0, 1, 2…; a list of odd length
    // would drop its last value.
    for (int i = 0; i + 1 < spans.size(); i += 2)
        insert(spans.at(i), spans.at(i + 1), QString::number(i / 2));
    // Reloads the activity so the model holds every inserted row before the lookup.
    model->loadByUuid(kRide);
    QCOMPARE(model->rowAtTime(x), row);
}

void TstAnalysisTableModel::rowTimeRange()
{
    insert(90, 30, "span");
    insert(200, 0, "point");
    double start = -1;
    double end = -1;

    // A row with length returns true and its start and end in seconds: 90 s and 90 + 30 = 120 s.
    QVERIFY(model->rowTimeRange(model->index(0, 0), &start, &end));
    QCOMPARE(start, 90.0);
    QCOMPARE(end, 120.0);
    // A zero-length row returns false but still fills both ends with its start, 200 s; any column
    // of the row gives the same result.
    QVERIFY(!model->rowTimeRange(model->index(1, 3), &start, &end));
    QCOMPARE(start, 200.0);
    QCOMPARE(end, 200.0);

    // Reset so that the next calls can show they write nothing when they refuse.
    start = end = -1;
    QVERIFY(!model->rowTimeRange(QModelIndex(), &start, &end));
    // A null out-pointer is refused too, and end keeps its -1.
    QVERIFY(!model->rowTimeRange(model->index(0, 0), nullptr, &end));
    QCOMPARE(start, -1.0);
    QCOMPARE(end, -1.0);
}

void TstAnalysisTableModel::headers()
{
    // Ten sections with their header texts; each size hint is the width shown here with a height
    // of 30.
    const QStringList texts = {"Start time",  "Duration",    "Description",   "Avg Power",
                               "Max Power",   "Avg Cadence", "Max Cadence",   "Avg Heartrate",
                               "Max Heartrate", "Comment"};
    const QList<int> widths = {150, 150, 250, 10, 10, 10, 10, 10, 10, 250};
    QCOMPARE(model->columnCount(), 10);
    for (int section = 0; section < 10; ++section) {
        QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), texts.at(section));
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::SizeHintRole).toSize(),
                 QSize(widths.at(section), 30));
    }
    // Past the last section there is no text, but the size hint falls back to a width of 10 with
    // the same height.
    QVERIFY(!model->headerData(10, Qt::Horizontal).isValid());
    QCOMPARE(model->headerData(10, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(10, 30));
    // Vertical headers give no size hint at all.
    QVERIFY(!model->headerData(0, Qt::Vertical, Qt::SizeHintRole).isValid());
}

void TstAnalysisTableModel::listEditsStayInMemory()
{
    insert(0, 60, "stored");
    // setData with the default EditRole changes what the row shows; it is not written to the
    // table, as the reload below proves.
    QVERIFY(model->setData(model->index(0, 0), at(5)));
    QVERIFY(model->setData(model->index(0, 2), "edited"));
    QVERIFY(model->setData(model->index(0, 9), "comment"));
    QCOMPARE(model->index(0, 0).data().toString(), QString("00:00:05"));
    QCOMPARE(model->index(0, 2).data().toString(), QString("edited"));
    QCOMPARE(model->index(0, 9).data().toString(), QString("comment"));
    // A DisplayRole edit is refused.
    QVERIFY(!model->setData(model->index(0, 2), "x", Qt::DisplayRole));

    // insertRows adds blank rows at the given place: start time 00:00:00 and an empty description.
    QVERIFY(model->insertRows(0, 2));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QString("00:00:00"));
    QCOMPARE(model->index(0, 2).data().toString(), QString());
    // Inserting zero rows is accepted, while removeRows with a count of zero is refused (see
    // outOfRangeIsRefused).
    QVERIFY(model->insertRows(0, 0));
    QVERIFY(model->removeRows(0, 2));

    // Reloading from the table brings back the stored row as it was, with every in-memory change
    // dropped.
    model->loadByUuid(kRide);
    QCOMPARE(descriptions(), QStringList{"stored"});
    QCOMPARE(model->index(0, 0).data().toString(), QString("00:00:00"));
}

void TstAnalysisTableModel::outOfRangeIsRefused()
{
    insert(0, 60, "only");
    // The spies show that a refused call sends no signal at all, not just that the rows stay.
    QSignalSpy removing(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // With one row, removing zero rows, removing past the end or removing from -1 are all refused,
    // as are inserting at a position beyond the row count or at -1 and editing row 1.
    QVERIFY(!model->removeRows(0, 0));
    QVERIFY(!model->removeRows(0, 2));
    QVERIFY(!model->removeRows(-1, 1));
    QVERIFY(!model->insertRows(2, 1));
    QVERIFY(!model->insertRows(-1, 1));
    QVERIFY(!model->setData(model->index(1, 0), at(1)));
    QCOMPARE(removing.count(), 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model->index(1, 0).data().isValid());

    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // deleteRow with a row that does not exist neither resets the model nor deletes anything.
    model->deleteRow(1, kRide);
    model->deleteRow(-1, kRide);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(descriptions(), QStringList{"only"});
}

void TstAnalysisTableModel::timesShowAsClockTexts_data()
{
    // Each row gives the text as stored in the table and the text the model must show for it.
    QTest::addColumn<QString>("stored"); // as the table holds it
    QTest::addColumn<QString>("shown");
    QTest::newRow("start of the day") << "00:00:00.000" << "00:00:00";
    QTest::newRow("hours, minutes, seconds") << "01:02:03.000" << "01:02:03";
    // Milliseconds are cut off, not rounded: .999 still shows second 59.
    QTest::newRow("milliseconds left out") << "10:20:59.999" << "10:20:59";
    QTest::newRow("last second of the day") << "23:59:59.000" << "23:59:59";
    // Written by another program: no time to show.
    QTest::newRow("not a time") << "later" << "";
}

// Start times and durations read as hours, minutes and seconds of two
// digits each, and one the table cannot read as nothing.
void TstAnalysisTableModel::timesShowAsClockTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The model's own insert cannot store these texts, so the row is made first and then
    // overwritten below with plain SQL.
    insert(0, 0, "span");
    QSqlQuery query(folder->db()->activitiesDb());
    // One bound value fills both time columns of every Analysis row, so a single check covers
    // start time and duration.
    QVERIFY(query.prepare("UPDATE Analysis SET startTime = :value1, duration = :value1"));
    query.bindValue(":value1", stored);
    QVERIFY(query.exec());
    // Reloads so the model reads the rewritten texts back from the table.
    model->loadByUuid(kRide);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, AnalysisTableModel::StartTimeColumn).data().toString(), shown);
    QCOMPARE(model->index(0, AnalysisTableModel::DurationColumn).data().toString(), shown);
}

ZAV_TEST_MAIN(TstAnalysisTableModel)
#include "tst_analysistablemodel.moc"
