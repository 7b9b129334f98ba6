#pragma once

#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/support/databasefolder.h"
#include "training/fitactivitymodel.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>

// The stored-ride tables share this: a library in a folder of its own, the
// analysis page's rows, and the checks of every path a stored ride
// travels (opened from the library, exported as a binary file or as FIT and
// imported again).

constexpr int kCadence = 90;
constexpr int kHeartRate = 140;

// What a path must give back.
struct Expected {
    QDateTime start;
    int length = 0; // whole seconds
    // False where the steps' bounds fall inside records: only their sum
    // is known then.
    bool stepsKept = true;
    QList<int> stepSeconds; // the steps shown, the last one as far as it was ridden
    QList<int> stepWatts;   // each step's mean and maximum
    qint64 meanWatts = -1;  // the integer mean; -1 where not known
    int maxWatts = 0;
    // Where the steps' bounds fall inside records: each step row's figures
    // are those of the records the file's markers put in the step.
    bool judgeByMarkers = false;
    QList<QPair<qint64, int>> stepFigures; // mean and maximum watts of each step row
};


inline int ceilDiv(int value, int by)
{
    return (value + by - 1) / by;
}

inline QString hms(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString("hh:mm:ss");
}

inline void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Where a test's library and files go: real files, in memory where the
// system keeps a folder there, since on a loaded machine the disk's syncs of
// every SQLite transaction would take most of a stored-ride table's time.
QString filesFolder();

// A FIT ride of a record a second at 150 W from its session's start.
void fillFitRide(FitActivityModel &ride, uint32_t start, int seconds);

// The mean and maximum watts of each step row, as the binary file's
// markers name its records: the step markers, and the records between two
// of them as a step of their own; up to the whole ride's last record.
QList<QPair<qint64, int>> figuresOfMarkers(const QString &path);

class StoredRideBench
{
protected:
    // For the test's init and cleanup.
    void setUpLibrary();
    void tearDownLibrary();

    FitActivityModel &store(FitActivityModel &ride, QString *listedLength);
    FitActivityModel &reopen(int row);
    void checkRide(FitActivityModel &activity, const QString &listedLength, const Expected &expected);
    void checkLiteralReading(const FitActivityModel &activity, const QString &path);
    FitActivityModel &binaryRoundTrip(FitActivityModel &activity, const QString &name, const Expected &expected);
    FitActivityModel &fitRoundTrip(FitActivityModel &activity, const Expected &expected);

    QTemporaryDir exports{filesFolder() + QStringLiteral("/zav-exports-XXXXXX")};
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AnalysisTableModel> analysis;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::list<std::unique_ptr<FitActivityModel>> loaded;

private:
    int readAlone = 0;
};
