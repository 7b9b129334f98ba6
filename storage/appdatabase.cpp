#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/privatefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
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
    closeAll();
    // All four or none: a model must never write to a mix of old and new files.
    const bool opened = folderExists() && folderIsWritable() && openAll();
    if (opened) {
        emit sig_dbLoaded();
    } else {
        closeAll();
        qDebug("Databases could not be opened.");
    }
    ensureRowFolders();
}

bool AppDatabase::openAll()
{
    athleteConnection.setDatabaseName(inFolder(databaseFolder, kAthleteFile));
    athleteImageConnection.setDatabaseName(inFolder(databaseFolder, kAthleteImageFile));
    workoutConnection.setDatabaseName(inFolder(databaseFolder, kWorkoutFile));
    activitiesConnection.setDatabaseName(inFolder(databaseFolder, kWorkoutFile));
    return openOne(athleteConnection) && openOne(athleteImageConnection)
        && openOne(workoutConnection) && openOne(activitiesConnection);
}

bool AppDatabase::openOne(QSqlDatabase &connection)
{
    if (!connection.open()) {
        qDebug().noquote() << "Database" << connection.databaseName()
                           << "could not be opened:" << connection.lastError().text();
        return false;
    }
    // SQLite opens any file lazily; reading the schema shows that it is a database.
    QSqlQuery probe(connection);
    if (!probe.exec("SELECT count(*) FROM sqlite_master")) {
        qDebug().noquote() << "Database" << connection.databaseName()
                           << "could not be read:" << probe.lastError().text();
        return false;
    }
    return true;
}

bool AppDatabase::folderExists() const
{
    // A missing folder is made only where its parent is: a path on a drive
    // that is not there (unmounted) must not get a fresh, empty library.
    const QFileInfo folder(QDir::cleanPath(QFileInfo(databaseFolder).absoluteFilePath()));
    if (!databaseFolder.isEmpty() && !folder.exists() && !QFileInfo(folder.path()).isDir()) {
        qDebug().noquote() << "Database folder" << databaseFolder << "has no parent folder.";
        return false;
    }
    if (PrivateFolder::ensure(databaseFolder))
        return true;
    qDebug().noquote() << "Database folder" << databaseFolder << "could not be created.";
    return false;
}

bool AppDatabase::folderIsWritable() const
{
    // SQLite would open read-only files silently and fail at the first write,
    // and needs the folder for its journal.
    QTemporaryFile probe(inFolder(databaseFolder, ".zav-write-probe-XXXXXX"));
    if (!probe.open()) {
        qDebug().noquote() << "Database folder" << databaseFolder << "is not writable:"
                           << probe.errorString();
        return false;
    }
    for (const char *name : {kAthleteFile, kAthleteImageFile, kWorkoutFile}) {
        const QFileInfo file(inFolder(databaseFolder, name));
        if (file.exists() && !file.isWritable()) {
            qDebug().noquote() << "Database" << file.filePath() << "is not writable.";
            return false;
        }
    }
    return true;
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
