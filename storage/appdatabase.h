#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class AppSettings;
class QSqlError;
class QTimer;

// Owns the four named SQLite connections on the three database files of the
// database folder, and the folders of per-row files next to them. Every
// announcement of the folder reopens all four; sig_dbLoaded tells the table
// models that they may create and load their tables. A folder whose
// databases cannot be used is left as it is found, and sig_dbUnavailable
// says why; a lock another program holds is first waited out a moment, the
// event loop running. Storage shows nothing itself.
class AppDatabase : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kAthleteConnection = "AthleteDb";
    static constexpr const char *kAthleteImageConnection = "AthleteImageDb";
    static constexpr const char *kWorkoutConnection = "WorkoutDb";
    static constexpr const char *kActivitiesConnection = "ActivitiesDb";
    static constexpr const char *kAthleteFile = "zavErgo_Athlete.db3";
    static constexpr const char *kAthleteImageFile = "zavErgo_AthleteImages.db3";
    static constexpr const char *kWorkoutFile = "zavErgo_Workouts.db3";
    static constexpr const char *kWorkoutsFolder = "workouts";
    static constexpr const char *kActivitiesFolder = "activities";
    // A lock another program holds is waited out this long, its check tried
    // again at this interval, before the library is told unavailable.
    static constexpr int kLockWaitMs = 2000;
    static constexpr int kLockRetryMs = 100;

    AppDatabase(QObject *parent, AppSettings *settings);
    ~AppDatabase() override;

    QSqlDatabase athleteDb() const { return athleteConnection; }
    QSqlDatabase athleteImageDb() const { return athleteImageConnection; }
    QSqlDatabase workoutDb() const { return workoutConnection; }
    QSqlDatabase activitiesDb() const { return activitiesConnection; }

    QString databasePath() const { return databaseFolder; }
    // True while all four connections are open on the announced folder:
    // nothing may be written into the folder otherwise.
    bool isAvailable() const;
    // Why the last announced folder could not be opened, as a sentence that
    // names the file or folder; empty while the databases are open.
    QString unavailableReason() const { return unavailable; }
    QString workoutsPath() const;
    QString activitiesPath() const;

    // A new row identifier for a workout or an activity: 32 lowercase
    // hexadecimal digits, which also name the row's file.
    static QString newRowUuid();

signals:
    void sig_dbLoaded();
    // The announced folder's databases cannot be used; every connection
    // is closed. The reason is that of unavailableReason.
    void sig_dbUnavailable(QString reason);

public slots:
    void on_setDatabasePath(QString dbPath);

private:
    static QSqlDatabase registerConnection(const char *name);
    void tryOpening();
    void tellUnavailable(const QString &problem);
    // Each of these gives what keeps the library from being used, after
    // the name of the file or folder, or an empty text.
    QString openAll();
    QString openEach(const QList<QSqlDatabase *> &connections);
    QString openOne(QSqlDatabase &connection);
    static QSqlError probe(QSqlDatabase &connection);
    QString folderProblem() const;
    QString folderWriteProblem() const;
    QString existingFileProblem(const QString &path) const;
    void closeAll();
    void ensureRowFolders() const;

    QString databaseFolder;
    QString unavailable;
    QSqlDatabase athleteConnection;
    QSqlDatabase athleteImageConnection;
    QSqlDatabase workoutConnection;
    QSqlDatabase activitiesConnection;
    AppSettings *settings = nullptr;
    // Set when the last try met a lock another program holds.
    bool lockMet = false;
    QElapsedTimer sinceAnnounced;
    QTimer *lockRetryTimer = nullptr;
};
