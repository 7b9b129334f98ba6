/*
 * Tests AppDatabase, which opens four named SQLite connections on three library files in a folder,
 * with the workout and activities connections sharing one file, and makes workouts and activities
 * subfolders beside them. A folder reaches it through AppSettings' sig_setDatabasePath, which
 * announce() emits directly. Each test gets a fresh temporary root, settings and database object.
 * A folder that opens emits sig_dbLoaded with all four connections open; one that cannot be used
 * leaves every connection closed, and a spoiled one also emits sig_dbUnavailable with a reason and
 * changes no byte. A lock held by another connection is waited out for up to
 * AppDatabase::kLockWaitMs while the event loop runs, and a later announcement ends that wait.
 */
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/databasefolder.h"
#include "tests/support/heldlock.h"
#include "tests/storage/childrun.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {
// The three library files in name order, as entryList with QDir::Name returns them.
const QStringList kDatabaseFiles = {"zavErgo_Athlete.db3", "zavErgo_AthleteImages.db3",
                                    "zavErgo_Workouts.db3"};
// Every permission bit outside the owner's; a folder with none of them set counts as private.
constexpr QFile::Permissions kGroupOrOther = QFile::ReadGroup | QFile::WriteGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Every file and folder below a folder with its bytes, to show that
// nothing there was written, made or taken away.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    // Paths are stored relative to the folder, so two snapshots of the same folder compare key by
    // key. A folder stands as a marker text, so a newly made empty folder also shows up, and
    // hidden entries count too.
    QMap<QString, QByteArray> contents;
    QDirIterator each(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QString path = each.next();
        contents.insert(QDir(folder).relativeFilePath(path),
                        each.fileInfo().isDir() ? QByteArray("<folder>") : DatabaseFolder::readFile(path));
    }
    return contents;
}

bool isPrivate(const QString &folder)
{
    // A missing path is not private, because the isDir check fails first.
    return QFileInfo(folder).isDir() && !(QFileInfo(folder).permissions() & kGroupOrOther);
}
} // namespace

class TstAppDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensFourConnectionsOnThreeFiles();
    void sameFolderTwiceReopens();
    void missingFolderIsCreatedPrivate();
    void folderBelowAMissingParentIsRefused();
    void unusableFolderLeavesAllClosed_data();
    void unusableFolderLeavesAllClosed();
    void spoiledLibraryIsToldAndLeftAsFound_data();
    void spoiledLibraryIsToldAndLeftAsFound();
    void momentaryLockIsWaitedOut_data();
    void momentaryLockIsWaitedOut();
    void newFolderEndsTheOldOnesLockWait_data();
    void newFolderEndsTheOldOnesLockWait();
    void workoutAndActivitiesShareOneFile();
    void rowUuidsAre32LowercaseHexDigits();
    void firstStartOpensTheDefaultFolder();

private:
    // Emits the signal AppDatabase listens to, as settings would when a folder is chosen. An empty
    // string closes the library, and goodLibrary uses that.
    void announce(const QString &folder) { emit settings->sig_setDatabasePath(folder); }
    int openCount() const;
    QString goodLibrary(const QString &name);

    // database is built with settings.get(), and cleanup() drops database before settings.
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppDatabase> database;
};

void TstAppDatabase::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    settings = std::make_unique<AppSettings>();
    database = std::make_unique<AppDatabase>(nullptr, settings.get());
}

void TstAppDatabase::cleanup()
{
    // The database goes before the settings it was built with.
    database.reset();
    settings.reset();
    // Let the temporary folder go even where a test locked part of it.
    QFile::setPermissions(root->path() + "/locked",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    root.reset();
}

int TstAppDatabase::openCount() const
{
    // Counts the four connections that are open, from 0 to 4; most checks want all four or none.
    return int(database->athleteDb().isOpen()) + int(database->athleteImageDb().isOpen())
        + int(database->workoutDb().isOpen()) + int(database->activitiesDb().isOpen());
}

void TstAppDatabase::opensFourConnectionsOnThreeFiles()
{
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    int openWhenLoaded = -1;
    // The lambda counts open connections while sig_dbLoaded is being emitted, which proves all
    // four are open by the time it fires.
    connect(database.get(), &AppDatabase::sig_dbLoaded, this,
            [&] { openWhenLoaded = openCount(); });
    const QString folder = root->path();

    announce(folder);

    QCOMPARE(loaded.count(), 1);
    QCOMPARE(openWhenLoaded, 4);
    // Three files for four connections: the activities connection opens zavErgo_Workouts.db3, as
    // checked at the end.
    QCOMPARE(QDir(folder).entryList({"*.db3"}, QDir::Files, QDir::Name), kDatabaseFiles);
    QVERIFY(QFileInfo(folder + "/workouts").isDir());
    QVERIFY(QFileInfo(folder + "/activities").isDir());
    // Both paths end with a slash, so callers can append file names to them directly.
    QCOMPARE(database->workoutsPath(), folder + "/workouts/");
    QCOMPARE(database->activitiesPath(), folder + "/activities/");
    QCOMPARE(database->athleteDb().connectionName(), QString("AthleteDb"));
    QCOMPARE(database->athleteImageDb().connectionName(), QString("AthleteImageDb"));
    QCOMPARE(database->workoutDb().connectionName(), QString("WorkoutDb"));
    QCOMPARE(database->activitiesDb().connectionName(), QString("ActivitiesDb"));
    QCOMPARE(database->activitiesDb().driverName(), QString("QSQLITE"));
    QCOMPARE(database->activitiesDb().databaseName(), folder + "/zavErgo_Workouts.db3");
}

void TstAppDatabase::sameFolderTwiceReopens()
{
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    announce(root->path());
    {
        // A temporary table lives only as long as its connection.
        QSqlQuery query(database->athleteDb());
        // A TEMP table exists only within the connection that made it, so its absence after the
        // second announcement shows the connections were closed and opened anew.
        QVERIFY(query.exec("CREATE TEMP TABLE Marker (x INTEGER)"));
    }

    announce(root->path());

    QCOMPARE(loaded.count(), 2);
    QCOMPARE(openCount(), 4);
    QSqlQuery query(database->athleteDb());
    QVERIFY(query.exec("SELECT count(*) FROM sqlite_temp_master WHERE name = 'Marker'"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void TstAppDatabase::missingFolderIsCreatedPrivate()
{
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    // The folder does not exist yet, but its parent does.
    const QString folder = root->path() + "/Ergo";

    announce(folder);

    QCOMPARE(loaded.count(), 1);
    QCOMPARE(openCount(), 4);
    // The folder and both subfolders are made with no group or other permissions.
    for (const QString &created : {folder, folder + "/workouts", folder + "/activities"})
        QVERIFY2(isPrivate(created), qPrintable(created));
}

// A folder on a drive that is not there (unmounted) never gets a fresh,
// empty library built with all its parents somewhere else.
void TstAppDatabase::folderBelowAMissingParentIsRefused()
{
    // A good library opens first, so the refusal must also close the four open connections.
    announce(root->path());
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    // The expected debug line is declared, so QtTest does not count it as unexpected output.
    QTest::ignoreMessage(QtDebugMsg, "Databases could not be opened.");

    announce(root->path() + "/media/usb/Ergo");

    QCOMPARE(loaded.count(), 0);
    QCOMPARE(openCount(), 0);
    // Nothing is made on the way down, not even the first missing parent.
    QVERIFY(!QFileInfo::exists(root->path() + "/media"));
}

void TstAppDatabase::unusableFolderLeavesAllClosed_data()
{
    QTest::addColumn<QString>("folder");
    // A path relative to the root, and a file, also relative, whose bytes are compared before and
    // after; empty means no such file.
    QTest::addColumn<QString>("keptFile"); // must come out byte for byte unchanged

    QTest::newRow("empty path") << QString() << QString();
    QTest::newRow("below a regular file") << "plain/data" << "plain";
    // The first two connections open before the third fails.
    QTest::newRow("workouts database is a folder") << "dirdb" << QString();
    QTest::newRow("image database is no database")
        << "garbage" << "garbage/zavErgo_AthleteImages.db3";
    QTest::newRow("read-only folder") << "locked" << QString();
    QTest::newRow("read-only database") << "rofile" << "rofile/zavErgo_Athlete.db3";
}

void TstAppDatabase::unusableFolderLeavesAllClosed()
{
    QFETCH(QString, folder);
    QFETCH(QString, keptFile);
    // Permissions do not bind root, and CI runs as root.
    if (folder == "locked" || folder == "rofile")
        ZAV_RUN_UNPRIVILEGED();
    // Every row builds every fixture, so the row decides only which folder is announced.
    const QString base = root->path() + "/";
    QVERIFY(DatabaseFolder::writeFile(base + "plain", "not a folder"));
    // mkpath makes a directory named like the workouts database, so that file cannot be opened as
    // one.
    QVERIFY(QDir(base).mkpath("dirdb/zavErgo_Workouts.db3"));
    QVERIFY(QDir(base).mkdir("garbage"));
    QVERIFY(DatabaseFolder::writeFile(base + "garbage/zavErgo_AthleteImages.db3",
                                      QByteArray(8192, 'x')));
    QVERIFY(QDir(base).mkdir("locked"));
    // Read and execute for the owner only: the folder can be listed but nothing can be made in it.
    QFile::setPermissions(base + "locked", QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(QDir(base).mkdir("rofile"));
    QVERIFY(DatabaseFolder::writeFile(base + "rofile/zavErgo_Athlete.db3", QByteArray()));
    QFile::setPermissions(base + "rofile/zavErgo_Athlete.db3", QFile::ReadOwner);
    // If a write still succeeds, permissions do not bind this user and the row cannot prove
    // anything.
    if ((folder == "locked" && DatabaseFolder::writeFile(base + "locked/probe", "x"))
        || (folder == "rofile" && QFileInfo(base + "rofile/zavErgo_Athlete.db3").isWritable()))
        QSKIP("File permissions do not bind this user.");
    const QByteArray keptBefore =
        keptFile.isEmpty() ? QByteArray() : DatabaseFolder::readFile(base + keptFile);

    // Opening the root first means the failing announcement has four open connections to close.
    announce(root->path());
    QCOMPARE(openCount(), 4);
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    QTest::ignoreMessage(QtDebugMsg, "Databases could not be opened.");

    // The empty row announces an empty path, not the bare root.
    announce(folder.isEmpty() ? QString() : base + folder);

    QCOMPARE(loaded.count(), 0);
    QCOMPARE(openCount(), 0);
    if (!keptFile.isEmpty())
        QCOMPARE(DatabaseFolder::readFile(base + keptFile), keptBefore);
}

// A library of the three files with rows in each, its connections closed
// again; its row folders are gone, so that none may be made.
QString TstAppDatabase::goodLibrary(const QString &name)
{
    const QString folder = root->path() + "/" + name;
    announce(folder);
    // An empty result tells callers the library did not open; they QVERIFY it.
    if (openCount() != 4)
        return QString();
    // Three connections cover all three files, since workoutDb and activitiesDb share one. Each
    // file gets 200 rows of 200 hex characters (hex of 100 random bytes), enough for the truncate
    // row's size check of more than 16384 bytes.
    for (const QSqlDatabase &connection : {database->athleteDb(), database->athleteImageDb(),
                                           database->workoutDb()}) {
        DatabaseFolder::exec(connection, "CREATE TABLE Rows (id INTEGER PRIMARY KEY, text TEXT)");
        DatabaseFolder::exec(connection,
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                             "INSERT INTO Rows (text) SELECT hex(randomblob(100)) FROM n");
    }
    // Closes all four connections, so the tests can then edit, lock or remove the files freely.
    announce(QString());
    // Without the subfolders, contentsOf shows whether an opening attempt made them again.
    QDir(folder + "/workouts").removeRecursively();
    QDir(folder + "/activities").removeRecursively();
    return folder;
}

void TstAppDatabase::spoiledLibraryIsToldAndLeftAsFound_data()
{
    // The problem text may hold %1, which is replaced by the library folder.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("missing"); // a database file taken away first
    QTest::addColumn<QString>("problem"); // after "The library in <folder> cannot be opened: "

    QTest::newRow("not SQLite") << "garbage" << QString() << "%1/zavErgo_Workouts.db3 is not a database.";
    // Even with another file missing, the reason still names the spoiled file.
    QTest::newRow("not SQLite, another file missing")
        << "garbage" << "zavErgo_Athlete.db3" << "%1/zavErgo_Workouts.db3 is not a database.";
    QTest::newRow("truncated") << "truncate" << QString() << "%1/zavErgo_Athlete.db3 is damaged or cut short.";
    // The lock rows hold a transaction on the images file from a second connection.
    QTest::newRow("write transaction held")
        << "BEGIN IMMEDIATE" << QString() << "%1/zavErgo_AthleteImages.db3 is locked by another program.";
    QTest::newRow("write transaction held, another file missing")
        << "BEGIN IMMEDIATE" << "zavErgo_Athlete.db3"
        << "%1/zavErgo_AthleteImages.db3 is locked by another program.";
    QTest::newRow("exclusive transaction held")
        << "BEGIN EXCLUSIVE" << QString() << "%1/zavErgo_AthleteImages.db3 is locked by another program.";
    QTest::newRow("read-only folder") << "read-only" << QString() << "the folder is read-only.";
}

// However a library is spoiled, it is named with the reason, at once or,
// for a lock, once it has been held past the wait; no connection stays
// open, no file is made and not a byte there changes; a good folder
// announced next opens without a word.
void TstAppDatabase::spoiledLibraryIsToldAndLeftAsFound()
{
    QFETCH(QString, spoil);
    QFETCH(QString, missing);
    QFETCH(QString, problem);
    // Permissions do not bind root, and CI runs as root.
    if (spoil == "read-only")
        ZAV_RUN_UNPRIVILEGED();
    const QString folder = goodLibrary("spoiled");
    QVERIFY(!folder.isEmpty());
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(folder + "/" + missing));
    const QString holderName = QStringLiteral("LockHolder");
    {
        // Added for every row so that removeDatabase below always has a connection to remove; only
        // the lock rows open it.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", holderName);
        if (spoil == "garbage") {
            QVERIFY(DatabaseFolder::writeFile(folder + "/zavErgo_Workouts.db3", QByteArray(8192, 'x')));
        } else if (spoil == "truncate") {
            QFile file(folder + "/zavErgo_Athlete.db3");
            QVERIFY(file.size() > 16384);
            // Halving the file keeps its header but cuts off pages its header still refers to.
            QVERIFY(file.resize(file.size() / 2));
        } else if (spoil.startsWith("BEGIN")) {
            // A second connection, as another program's, in the middle of a write.
            holder.setDatabaseName(folder + "/zavErgo_AthleteImages.db3");
            QVERIFY(holder.open());
            QSqlQuery hold(holder);
            QVERIFY2(hold.exec(spoil), qPrintable(hold.lastError().text()));
            // The insert writes under the open transaction, which keeps the lock held until this
            // connection closes.
            QVERIFY(hold.exec("INSERT INTO Rows (text) VALUES ('held')"));
        } else {
            // Read and execute for the owner only; cleanup() or the restore below gives write
            // back.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (DatabaseFolder::writeFile(folder + "/probe", "x"))
                QSKIP("File permissions do not bind this user.");
        }
        // Snapshot taken after spoiling, so any change made by the announcement shows up.
        const QMap<QString, QByteArray> before = contentsOf(folder);
        QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
        QSignalSpy unavailable(database.get(), &AppDatabase::sig_dbUnavailable);
        QElapsedTimer clock;
        clock.start();

        announce(folder);

        // Far below SQLite's busy time-out of 5 s, which froze the window.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        const bool locked = spoil.startsWith("BEGIN");
        // The non-lock spoils are reported before announce() returns; a lock is reported only
        // later, while QTRY runs the event loop, and not before kLockWaitMs has passed.
        QCOMPARE(unavailable.count(), locked ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(unavailable.count(), 1, AppDatabase::kLockWaitMs + 5000);
        if (locked)
            QVERIFY2(clock.elapsed() >= AppDatabase::kLockWaitMs, qPrintable(QString::number(clock.elapsed())));
        const QString reason =
            "The library in " + folder + " cannot be opened: " + problem.arg(folder);
        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable.first().first().toString(), reason);
        QCOMPARE(database->unavailableReason(), reason);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(openCount(), 0);
        QVERIFY(!database->isAvailable());
        // No byte changed, no file was added and neither subfolder was made again.
        QCOMPARE(contentsOf(folder), before);
        // The holder is closed and goes out of scope before removeDatabase, so no handle on the
        // connection remains.
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
    // Gives write back to the read-only row's folder so the temporary root can be removed; for
    // other rows this changes nothing.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // After a failure, a good library opens with no unavailable signal and the reason cleared.
    const QString good = goodLibrary("good");
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    QSignalSpy unavailable(database.get(), &AppDatabase::sig_dbUnavailable);
    announce(good);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(QFileInfo(good + "/activities").isDir());
    QCOMPARE(unavailable.count(), 0);
    QCOMPARE(database->unavailableReason(), QString());
    QVERIFY(database->isAvailable());
}

void TstAppDatabase::momentaryLockIsWaitedOut_data()
{
    QTest::addColumn<QString>("transaction");
    QTest::newRow("write transaction") << "BEGIN IMMEDIATE";
    QTest::newRow("exclusive transaction") << "BEGIN EXCLUSIVE";
}

// Another program writing for a moment as the library opens: the check is
// tried again while the event loop runs (it lets the lock go here), nothing
// is made while the lock is held, and the library opens without a word.
void TstAppDatabase::momentaryLockIsWaitedOut()
{
    QFETCH(QString, transaction);
    const QString folder = goodLibrary("busy");
    QVERIFY(!folder.isEmpty());
    // With the athlete file gone, the open has to create one, which shows whether anything is made
    // while the lock is held.
    QVERIFY(QFile::remove(folder + "/zavErgo_Athlete.db3"));
    const QString holderName = QStringLiteral("LockHolder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", holderName);
        // The lock is on the shared workouts file.
        holder.setDatabaseName(folder + "/zavErgo_Workouts.db3");
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        QVERIFY2(hold.exec(transaction), qPrintable(hold.lastError().text()));
        QVERIFY(hold.exec("INSERT INTO Rows (text) VALUES ('held')"));
        const QMap<QString, QByteArray> before = contentsOf(folder);
        QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
        QSignalSpy unavailable(database.get(), &AppDatabase::sig_dbUnavailable);
        bool released = false;
        // The rollback runs only from the event loop, 300 ms on, so announce() itself always meets
        // the lock.
        QTimer::singleShot(300, this, [&] { released = hold.exec("ROLLBACK"); });

        announce(folder);

        // Right after announce() nothing is loaded and nothing is made, but neither is anything
        // reported.
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(contentsOf(folder), before);
        // QTRY runs the event loop, which lets the timer release the lock and the retry open the
        // library.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, AppDatabase::kLockWaitMs + 5000);
        QVERIFY(released);
        QCOMPARE(unavailable.count(), 0);
        QCOMPARE(database->unavailableReason(), QString());
        QVERIFY(database->isAvailable());
        // Only after the lock is gone are the missing file and the activities folder made.
        QVERIFY(QFileInfo::exists(folder + "/zavErgo_Athlete.db3"));
        QVERIFY(QFileInfo(folder + "/activities").isDir());
        // Nothing to wait for but time: the library stays open, untold.
        QTest::qWait(AppDatabase::kLockWaitMs);
        QCOMPARE(unavailable.count(), 0);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(database->isAvailable());
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
}

void TstAppDatabase::newFolderEndsTheOldOnesLockWait_data()
{
    QTest::addColumn<bool>("newFolderOpens");
    QTest::newRow("a library") << true;
    QTest::newRow("a folder below a missing one") << false;
}

// A new folder announced while the lock on the old one is still waited out
// (the settings restored, say) is what the library is: the old folder's
// wait ends then, and its lock let go later opens nothing and tells nothing.
void TstAppDatabase::newFolderEndsTheOldOnesLockWait()
{
    QFETCH(bool, newFolderOpens);
    const QString busy = goodLibrary("busy");
    QVERIFY(!busy.isEmpty());
    // The second case is a folder below missing parents, which is refused straight away.
    const QString next = newFolderOpens ? root->path() + "/next" : root->path() + "/media/usb/Ergo";
    // HeldLock keeps a transaction on the busy library's workouts file until rollBack().
    HeldLock lock(busy + "/zavErgo_Workouts.db3");
    QVERIFY2(lock.isHeld(), qPrintable(lock.lastError()));
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);
    QSignalSpy unavailable(database.get(), &AppDatabase::sig_dbUnavailable);
    announce(busy);
    // While the wait runs, neither signal has been sent.
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(unavailable.count(), 0);

    announce(next);

    // The new folder takes over at once, whether it opens or not.
    QCOMPARE(database->databasePath(), next);
    QCOMPARE(loaded.count(), newFolderOpens ? 1 : 0);
    QCOMPARE(unavailable.count(), newFolderOpens ? 0 : 1);
    if (newFolderOpens) {
        QCOMPARE(database->activitiesDb().databaseName(), next + "/zavErgo_Workouts.db3");
        // A temporary table lives only as long as its connection.
        QSqlQuery marker(database->athleteDb());
        // This TEMP table marks the connection that is open now; finding it after the old lock is
        // released shows the library was never reopened.
        QVERIFY(marker.exec("CREATE TEMP TABLE Marker (x INTEGER)"));
    }
    bool released = false;
    // The old folder's lock is released while its wait would still be running.
    QTimer::singleShot(300, this, [&] { released = lock.rollBack(); });
    // Nothing to wait for but time: past the whole wait, the lock gone.
    QTest::qWait(AppDatabase::kLockWaitMs + 1000);
    QVERIFY(released);
    // Past the full wait, the counts are as they were before: the old folder's wait produced no
    // signal and opened nothing.
    QCOMPARE(loaded.count(), newFolderOpens ? 1 : 0);
    QCOMPARE(unavailable.count(), newFolderOpens ? 0 : 1);
    QCOMPARE(database->databasePath(), next);
    QCOMPARE(database->isAvailable(), newFolderOpens);
    if (newFolderOpens) {
        QCOMPARE(database->activitiesDb().databaseName(), next + "/zavErgo_Workouts.db3");
        QCOMPARE(DatabaseFolder::value(database->athleteDb(),
                                       "SELECT count(*) FROM sqlite_temp_master WHERE name = 'Marker'")
                     .toInt(),
                 1);
    } else {
        // The reason names the newly announced folder, not the busy one.
        QVERIFY(database->unavailableReason().startsWith("The library in " + next));
    }
}

void TstAppDatabase::workoutAndActivitiesShareOneFile()
{
    announce(root->path());
    {
        QSqlQuery write(database->workoutDb());
        // The table is made through workoutDb and read back through activitiesDb, so both
        // connections must be on the same file.
        QVERIFY(write.exec("CREATE TABLE Workouts (id INTEGER PRIMARY KEY, uuid TEXT)"));
        QVERIFY(write.prepare("INSERT INTO Workouts (uuid) VALUES (?)"));
        write.addBindValue(AppDatabase::newRowUuid());
        QVERIFY(write.exec());
    }

    QSqlQuery read(database->activitiesDb());
    QVERIFY(read.exec("SELECT uuid FROM Workouts"));
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString().size(), 32);
    QVERIFY(!read.next());
}

void TstAppDatabase::rowUuidsAre32LowercaseHexDigits()
{
    // Each id must be exactly 32 lowercase hex digits.
    const QRegularExpression hex32("^[0-9a-f]{32}$");
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = AppDatabase::newRowUuid();
        QVERIFY2(hex32.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // Within 500 draws, no id repeats.
    QCOMPARE(seen.size(), 500);
}

void TstAppDatabase::firstStartOpensTheDefaultFolder()
{
    // An empty store: the load announces the per-user data folder.
    {
        // Clearing the store means loadSettings finds no folder and announces the per-user data
        // location instead.
        QSettings store(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
        store.clear();
        store.sync();
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The default folder is made with its parents.
    QVERIFY(QDir(QFileInfo(folder).path()).removeRecursively());
    QSignalSpy loaded(database.get(), &AppDatabase::sig_dbLoaded);

    settings->loadSettings();

    QCOMPARE(loaded.count(), 1);
    QCOMPARE(database->databasePath(), folder);
    QCOMPARE(QDir(folder).entryList({"*.db3"}, QDir::Files, QDir::Name), kDatabaseFiles);
    QVERIFY(isPrivate(folder));
    QVERIFY(isPrivate(folder + "/workouts"));
    QVERIFY(isPrivate(folder + "/activities"));

    // Dropping the database closes its connections before the folder is deleted.
    database.reset();
    QVERIFY(QDir(folder).removeRecursively());
    TestEnvironment::seedNetwork(TestEnvironment::kDefaultLoopbackPort);
}

ZAV_TEST_MAIN(TstAppDatabase)
#include "tst_appdatabase.moc"
