// Times loadSettings, saveSettings and the opening of the databases on a
// folder that already holds large databases. Settings and data live in a
// private temporary folder; nothing touches the user's own files.
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 30;
constexpr int kRows = 20000;
constexpr int kImages = 1000;
constexpr int kImageBytes = 32 * 1024;
constexpr int kAnalysisRows = 100000;

void report(const char *what, const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s min %8.3f ms  median %8.3f ms  max %8.3f ms  (%d runs)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), kRuns);
}

bool exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    std::fprintf(stderr, "%s failed\n", qPrintable(statement));
    return false;
}

// Bulk rows in one transaction each: this is set-up, not what is measured.
bool fill(const QSqlDatabase &db, const QString &create, const QString &insert, int rows,
          const std::function<QVariantList(int)> &values)
{
    QSqlQuery query(db);
    if (!exec(query, create) || !exec(query, "BEGIN") || !query.prepare(insert))
        return false;
    for (int i = 0; i < rows; ++i) {
        for (const QVariant &value : values(i))
            query.addBindValue(value);
        if (!query.exec())
            return false;
    }
    return exec(query, "COMMIT");
}

bool makeLargeDatabases(AppDatabase &database)
{
    const QByteArray image(kImageBytes, '\x5a');
    return fill(database.athleteDb(),
                "CREATE TABLE Athletes (id INTEGER PRIMARY KEY, lastName TEXT, firstName TEXT,"
                " gender TEXT, birthday TEXT, crank REAL)",
                "INSERT INTO Athletes (lastName, firstName, gender, birthday, crank)"
                " VALUES (?, ?, ?, ?, ?)",
                kRows,
                [](int i) {
                    return QVariantList{QString("Last %1").arg(i), QString("First %1").arg(i),
                                        "m", "1990-01-01", 172.5};
                })
        && fill(database.athleteImageDb(),
                "CREATE TABLE AthleteImages (id INTEGER PRIMARY KEY, image BLOB)",
                "INSERT INTO AthleteImages (image) VALUES (?)", kImages,
                [&image](int) { return QVariantList{image}; })
        && fill(database.workoutDb(),
                "CREATE TABLE Workouts (id INTEGER PRIMARY KEY, uuid TEXT, name TEXT,"
                " duration INTEGER)",
                "INSERT INTO Workouts (uuid, name, duration) VALUES (?, ?, ?)", kRows,
                [](int i) {
                    return QVariantList{AppDatabase::newRowUuid(), QString("Ramp %1").arg(i),
                                        3600};
                })
        && fill(database.activitiesDb(),
                "CREATE TABLE Activities (id INTEGER PRIMARY KEY, uuid TEXT, athlete TEXT,"
                " workout TEXT, start TEXT)",
                "INSERT INTO Activities (uuid, athlete, workout, start) VALUES (?, ?, ?, ?)",
                kRows,
                [](int i) {
                    return QVariantList{AppDatabase::newRowUuid(), QString("Athlete %1").arg(i),
                                        "Ramp", "2024-02-19T10:00:00"};
                })
        && fill(database.activitiesDb(),
                "CREATE TABLE Analysis (id INTEGER PRIMARY KEY, uuid TEXT, start INTEGER,"
                " stop INTEGER, power REAL, cadence REAL)",
                "INSERT INTO Analysis (uuid, start, stop, power, cadence) VALUES (?, ?, ?, ?, ?)",
                kAnalysisRows, [](int i) {
                    return QVariantList{QString("%1").arg(i % kRows, 32, 10, QChar('0')), i,
                                        i + 60, 250.0, 90.0};
                });
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    AppSettings settings;
    report("loadSettings (no listeners)", [&] { settings.loadSettings(); });
    report("saveSettings (with sync)", [&] { settings.saveSettings(); });
    // What of the above is the file system's flush rather than our code.
    int change = 0;
    report("flush of one changed key alone", [&] {
        QSettings store(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
        store.setValue("Test/bench_probe", ++change);
        store.sync();
    });
    {
        QSettings store(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
        store.remove("Test/bench_probe");
    }

    AppDatabase database(nullptr, &settings);
    database.on_setDatabasePath(folder.path());
    QElapsedTimer timer;
    timer.start();
    if (!makeLargeDatabases(database))
        return 1;
    std::printf("made %d athletes, %d photos of %d KiB, %d workouts, %d activities, %d analysis"
                " rows in %.0f ms\n",
                kRows, kImages, kImageBytes / 1024, kRows, kRows, kAnalysisRows,
                double(timer.elapsed()));

    report("open the four connections (large files)",
           [&] { database.on_setDatabasePath(folder.path()); });
    {
        QSettings store(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
        store.setValue("Path/database_path", folder.path());
        store.sync();
    }
    report("loadSettings (opens the large databases)", [&] { settings.loadSettings(); });
    return 0;
}
