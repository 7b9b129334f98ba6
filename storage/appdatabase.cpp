#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/privatefolder.h"
#include "storage/sqlitefault.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>
#include <QtDebug>

namespace {
const char *const kDriver = "QSQLITE";

QString inFolder(const QString &folder, const char *name)
{
    return folder + "/" + QLatin1String(name);
}
} // namespace

AppDatabase::AppDatabase(QObject *parent, AppSettings *settings)
    : QObject(parent)
    , settings(settings)
{
    if (settings)
        connect(settings, &AppSettings::sig_setDatabasePath, this,
                &AppDatabase::on_setDatabasePath);
    athleteConnection = registerConnection(kAthleteConnection);
    athleteImageConnection = registerConnection(kAthleteImageConnection);
    workoutConnection = registerConnection(kWorkoutConnection);
    activitiesConnection = registerConnection(kActivitiesConnection);
    lockRetryTimer = new QTimer(this);
    lockRetryTimer->setSingleShot(true);
    lockRetryTimer->setInterval(kLockRetryMs);
    connect(lockRetryTimer, &QTimer::timeout, this, &AppDatabase::tryOpening);
}

AppDatabase::~AppDatabase()
{
    // The connections stay registered for the process; their files are let go.
    closeAll();
}

QSqlDatabase AppDatabase::registerConnection(const char *name)
{
    // Registered once per process: adding a name again would cut off every
    // handle a table model still holds.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    return QSqlDatabase::addDatabase(kDriver, name);
}

QString AppDatabase::workoutsPath() const
{
    return databaseFolder + "/" + kWorkoutsFolder + "/";
}

QString AppDatabase::activitiesPath() const
{
    return databaseFolder + "/" + kActivitiesFolder + "/";
}

QString AppDatabase::newRowUuid()
{
    static const QRegularExpression punctuation(
        QString::fromUtf8(R"re([-`~!@#$%^&*()_—+=|:;<>«»,.?/{}'"\[\]\\])re"));
    return QString(QUuid::createUuid().toByteArray(QUuid::WithBraces)).remove(punctuation);
}

void AppDatabase::on_setDatabasePath(QString dbPath)
{
    databaseFolder = dbPath;
    lockRetryTimer->stop();
    sinceAnnounced.start();
    tryOpening();
}

// Another program's write holds its lock for a moment: the check is tried
// again from the event loop, so the window goes on, until the lock has been
// held past the wait.
void AppDatabase::tryOpening()
{
    closeAll();
    lockMet = false;
    // All four or none: a model must never write to a mix of old and new files.
    const QString problem = openAll();
    if (problem.isEmpty()) {
        unavailable.clear();
        emit sig_dbLoaded();
        // Only beside databases that opened: a library that cannot be used
        // is left as it was found.
        ensureRowFolders();
        return;
    }
    closeAll();
    if (lockMet && sinceAnnounced.elapsed() < kLockWaitMs) {
        lockRetryTimer->start();
        return;
    }
    tellUnavailable(problem);
}

void AppDatabase::tellUnavailable(const QString &problem)
{
    unavailable = databaseFolder.isEmpty()
                      ? QStringLiteral("The library cannot be opened: %1.").arg(problem)
                      : QStringLiteral("The library in %1 cannot be opened: %2.").arg(databaseFolder, problem);
    qDebug("Databases could not be opened.");
    qDebug().noquote() << unavailable;
    emit sig_dbUnavailable(unavailable);
}

bool AppDatabase::isAvailable() const
{
    return athleteConnection.isOpen() && athleteImageConnection.isOpen()
        && workoutConnection.isOpen() && activitiesConnection.isOpen();
}

// The files there are are tried before any missing one is made, and the
// folder is tried for writing only then: a library that cannot be used
// gets no new file.
QString AppDatabase::openAll()
{
    const QString folderFault = folderProblem();
    if (!folderFault.isEmpty())
        return folderFault;
    athleteConnection.setDatabaseName(inFolder(databaseFolder, kAthleteFile));
    athleteImageConnection.setDatabaseName(inFolder(databaseFolder, kAthleteImageFile));
    workoutConnection.setDatabaseName(inFolder(databaseFolder, kWorkoutFile));
    activitiesConnection.setDatabaseName(inFolder(databaseFolder, kWorkoutFile));
    QList<QSqlDatabase *> existing;
    QList<QSqlDatabase *> missing;
    for (QSqlDatabase *connection : {&athleteConnection, &athleteImageConnection,
                                     &workoutConnection, &activitiesConnection})
        (QFileInfo::exists(connection->databaseName()) ? existing : missing).append(connection);
    QString problem = openEach(existing);
    if (problem.isEmpty())
        problem = folderWriteProblem();
    if (problem.isEmpty())
        problem = openEach(missing);
    return problem;
}

QString AppDatabase::openEach(const QList<QSqlDatabase *> &connections)
{
    for (QSqlDatabase *connection : connections) {
        QString problem = existingFileProblem(connection->databaseName());
        if (problem.isEmpty())
            problem = openOne(*connection);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QString AppDatabase::existingFileProblem(const QString &path) const
{
    const QFileInfo file(path);
    if (!file.exists())
        return QString();
    if (file.isDir())
        return QStringLiteral("%1 is a folder, not a database").arg(path);
    // SQLite would open a read-only file silently and fail at the first write.
    if (!file.isWritable())
        return QStringLiteral("%1 is read-only").arg(path);
    return QString();
}

QString AppDatabase::openOne(QSqlDatabase &connection)
{
    QSqlError error;
    if (!connection.open()) {
        error = connection.lastError();
        qDebug().noquote() << "Database" << connection.databaseName()
                           << "could not be opened:" << error.text();
    } else {
        error = probe(connection);
    }
    if (error.type() == QSqlError::NoError)
        return QString();
    lockMet = SqliteFault::isLock(error);
    return connection.databaseName() + QLatin1Char(' ') + SqliteFault::words(error);
}

// SQLite opens any file lazily: reading the schema shows that it is a
// database, taking the write lock and giving it back at once that no other
// program holds it. Neither waits for another program, nor writes a byte.
QSqlError AppDatabase::probe(QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    query.exec(QStringLiteral("PRAGMA busy_timeout"));
    const int busyTimeout = query.next() ? query.value(0).toInt() : 0;
    query.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    QSqlError error;
    for (const char *statement : {"SELECT count(*) FROM sqlite_master", "BEGIN IMMEDIATE", "ROLLBACK"}) {
        if (!query.exec(QLatin1String(statement))) {
            error = query.lastError();
            qDebug().noquote() << "Database" << connection.databaseName()
                               << "could not be read:" << error.text();
            break;
        }
    }
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout));
    return error;
}

QString AppDatabase::folderProblem() const
{
    if (databaseFolder.isEmpty())
        return QStringLiteral("no library folder is set");
    // A missing folder is made only where its parent is: a path on a drive
    // that is not there (unmounted) must not get a fresh, empty library.
    const QFileInfo folder(QDir::cleanPath(QFileInfo(databaseFolder).absoluteFilePath()));
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(databaseFolder);
    if (!folder.exists() && !QFileInfo(folder.path()).isDir())
        return QStringLiteral("the folder does not exist, nor does %1, where it would be made")
            .arg(folder.path());
    if (!PrivateFolder::ensure(databaseFolder))
        return QStringLiteral("the folder cannot be made");
    return QString();
}

// SQLite needs the folder for its journal; a probe file shows whether it
// may write there (a read-only folder is read-only for it, too).
QString AppDatabase::folderWriteProblem() const
{
    QTemporaryFile probe(inFolder(databaseFolder, ".zav-write-probe-XXXXXX"));
    if (!probe.open()) {
        qDebug().noquote() << "Database folder" << databaseFolder << "is not writable:"
                           << probe.errorString();
        return QStringLiteral("the folder is read-only");
    }
    return QString();
}

void AppDatabase::closeAll()
{
    for (QSqlDatabase *connection : {&athleteConnection, &athleteImageConnection,
                                     &workoutConnection, &activitiesConnection}) {
        if (connection->isOpen())
            connection->close();
    }
}

void AppDatabase::ensureRowFolders() const
{
    // Only inside a folder that exists: never build a tree from a bad path.
    if (databaseFolder.isEmpty() || !QFileInfo(databaseFolder).isDir())
        return;
    for (const char *name : {kWorkoutsFolder, kActivitiesFolder}) {
        if (!PrivateFolder::ensure(inFolder(databaseFolder, name)))
            qDebug().noquote() << "Folder" << inFolder(databaseFolder, name)
                               << "could not be created.";
    }
}
