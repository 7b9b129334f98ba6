#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class AppSettings;

// Owns the four named SQLite connections on the three database files of the
// database folder, and the folders of per-row files next to them. Every
// announcement of the folder reopens all four; sig_dbLoaded tells the table
// models that they may create and load their tables.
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

    AppDatabase(QObject *parent, AppSettings *settings);
    ~AppDatabase() override;

    QSqlDatabase athleteDb() const { return athleteConnection; }
    QSqlDatabase athleteImageDb() const { return athleteImageConnection; }
    QSqlDatabase workoutDb() const { return workoutConnection; }
    QSqlDatabase activitiesDb() const { return activitiesConnection; }

    QString databasePath() const { return databaseFolder; }
    QString workoutsPath() const;
    QString activitiesPath() const;

    // A new row identifier for a workout or an activity: 32 lowercase
    // hexadecimal digits, which also name the row's file.
    static QString newRowUuid();

signals:
    void sig_dbLoaded();

public slots:
    void on_setDatabasePath(QString dbPath);

private:
    static QSqlDatabase registerConnection(const char *name);
    bool openAll();
    bool openOne(QSqlDatabase &connection);
    bool folderExists() const;
    bool folderIsWritable() const;
    void closeAll();
    void ensureRowFolders() const;

    QString databaseFolder;
    QSqlDatabase athleteConnection;
    QSqlDatabase athleteImageConnection;
    QSqlDatabase workoutConnection;
    QSqlDatabase activitiesConnection;
    AppSettings *settings = nullptr;
};
