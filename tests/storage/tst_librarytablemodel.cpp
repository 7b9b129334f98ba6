#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/support/heldlock.h"
#include "tests/support/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <memory>

namespace {
struct Table {
    const char *name;      // of the SQL table
    const char *file;      // the database file that holds it
    const char *nameField; // a text column every row fills
    int nameColumn;        // where the list shows it
};

constexpr int kWorkouts = 0, kAthletes = 1, kActivities = 2, kAnalysis = 3;
const Table kTables[] = {
    {"Workouts", "zavErgo_Workouts.db3", "name", WorkoutTableModel::NameColumn},
    {"Athletes", "zavErgo_Athlete.db3", "lastName", AthleteTableModel::LastNameColumn},
    {"Activities", "zavErgo_Workouts.db3", "name", ActivitiesTableModel::AthleteColumn},
    {"Analysis", "zavErgo_Workouts.db3", "description", AnalysisTableModel::DescriptionColumn},
};

// A row as another program stores it, tied to the activity "ride" where
// the table ties rows to one; analysis rows in the order they come.
QString insertion(const Table &table, const QString &name, const QString &activity = QStringLiteral("ride"))
{
    const QLatin1String tableName(table.name);
    if (tableName == QLatin1String("Athletes"))
        return QStringLiteral("INSERT INTO Athletes (lastName) VALUES ('%1')").arg(name);
    if (tableName == QLatin1String("Analysis"))
        return QStringLiteral("INSERT INTO Analysis (description, uuid, startTime) "
                              "VALUES ('%1', '%2', (SELECT count(*) FROM Analysis))")
            .arg(name, activity);
    return QStringLiteral("INSERT INTO %1 (%2, uuid) VALUES ('%3', '%4')")
        .arg(tableName, QLatin1String(table.nameField), name, activity);
}
} // namespace

class TstLibraryTableModel : public QObject
{
    Q_OBJECT

private slots:
    void failedReadKeepsTheRowsListed_data();
    void failedReadKeepsTheRowsListed();

private:
    static std::unique_ptr<LibraryTableModel> modelOf(const QString &kind, AppDatabase *database);
    static void read(LibraryTableModel *model, const QString &kind);
    static QStringList names(const LibraryTableModel &model, int column);
};

std::unique_ptr<LibraryTableModel> TstLibraryTableModel::modelOf(const QString &kind,
                                                                 AppDatabase *database)
{
    if (kind == "workouts")
        return std::make_unique<WorkoutTableModel>(database);
    if (kind == "athletes")
        return std::make_unique<AthleteTableModel>(database);
    if (kind == "activities")
        return std::make_unique<ActivitiesTableModel>(database);
    return std::make_unique<AnalysisTableModel>(database);
}

// What the pages ask: a search, or the rows of the activity shown.
void TstLibraryTableModel::read(LibraryTableModel *model, const QString &kind)
{
    if (auto *workouts = qobject_cast<WorkoutTableModel *>(model))
        workouts->filter("Ramp");
    else if (auto *athletes = qobject_cast<AthleteTableModel *>(model))
        athletes->filter("Ramp");
    else if (auto *activities = qobject_cast<ActivitiesTableModel *>(model))
        activities->filter("Ramp");
    else
        qobject_cast<AnalysisTableModel *>(model)->loadByUuid(kind == "analysis, another ride" ? "other" : "ride");
}

QStringList TstLibraryTableModel::names(const LibraryTableModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void TstLibraryTableModel::failedReadKeepsTheRowsListed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("tableIndex");
    QTest::addColumn<QStringList>("kept");  // while the lock is held
    QTest::addColumn<QStringList>("after"); // once it is gone

    const QStringList listed{"Ramp A", "Ramp B"};
    const QStringList withTheOther{"Ramp A", "Ramp B", "Ramp C"};
    QTest::newRow("workouts") << "workouts" << kWorkouts << listed << withTheOther;
    QTest::newRow("athletes") << "athletes" << kAthletes << listed << withTheOther;
    QTest::newRow("activities") << "activities" << kActivities << listed << withTheOther;
    QTest::newRow("analysis, the ride listed") << "analysis" << kAnalysis << listed << withTheOther;
    // Another ride's rows are never shown as this one's.
    QTest::newRow("analysis, another ride")
        << "analysis, another ride" << kAnalysis << QStringList() << QStringList{"Other ride"};
}

// Another program holds the library locked in the middle of its own write:
// a read then keeps the rows listed and says why, and the same read, asked
// again once the lock is gone, lists the rows with the other program's.
void TstLibraryTableModel::failedReadKeepsTheRowsListed()
{
    QFETCH(QString, kind);
    QFETCH(int, tableIndex);
    const Table &table = kTables[tableIndex];
    QFETCH(QStringList, kept);
    QFETCH(QStringList, after);
    DatabaseFolder folder;
    QVERIFY(folder.isValid());
    const std::unique_ptr<LibraryTableModel> model = modelOf(kind, folder.db());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    folder.open();
    const QString file = folder.path() + "/" + table.file;
    const QSqlDatabase own = table.file == QLatin1String("zavErgo_Athlete.db3") ? folder.db()->athleteDb()
                                                                                 : folder.db()->workoutDb();
    QVERIFY(DatabaseFolder::exec(own, insertion(table, "Ramp A")));
    QVERIFY(DatabaseFolder::exec(own, insertion(table, "Ramp B")));
    read(model.get(), "analysis");
    QCOMPARE(names(*model, table.nameColumn), QStringList({"Ramp A", "Ramp B"}));
    {
        HeldLock lock(file);
        QVERIFY2(lock.isHeld(), qPrintable(lock.lastError()));
        QVERIFY(lock.exec(insertion(table, "Ramp C")));
        QVERIFY(lock.exec(insertion(table, "Other ride", "other")));
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy failed(model.get(), &LibraryTableModel::sig_readFailed);

        read(model.get(), kind);

        const QString problem = "The library cannot be read: " + file + " is locked by another program.";
        QCOMPARE(names(*model, table.nameColumn), kept);
        QCOMPARE(model->readProblem(), problem);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), problem);
        QCOMPARE(reset.count(), kept.isEmpty() ? 1 : 0);
        QVERIFY(lock.commit());
    }

    model->readAgainIfFailed();

    QCOMPARE(names(*model, table.nameColumn), after);
    QCOMPARE(model->readProblem(), QString());
    // Nothing failed since: nothing is read.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->readAgainIfFailed();
    QCOMPARE(reset.count(), 0);
}

ZAV_TEST_MAIN(TstLibraryTableModel)
#include "tst_librarytablemodel.moc"
