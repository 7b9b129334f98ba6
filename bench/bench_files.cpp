// Times the FIT activity file of a 4-hour ride recorded at 10 Hz (144,000
// samples, 14,400 FIT records) and the FIT and XML files of a 200-step
// workout: export and import of each; prints best and median times and the
// file sizes.
#include "bench/benchride.h"
#include "bench/benchworkout.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kWorkoutSteps = 200;
constexpr int kRuns = 9;

// Recording and the XML files write debug lines that the application hands
// to its log page; here they are formatted and dropped.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Figures {
    double best = 0.0;
    double median = 0.0;
    bool failed = false;
};

// Runs the step kRuns times; a step that reports failure is marked.
Figures timeRuns(const std::function<bool()> &run)
{
    Figures figures;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        figures.failed |= !run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    figures.best = ms.front();
    figures.median = ms[ms.size() / 2];
    return figures;
}

void print(const char *what, const Figures &f, const QString &file)
{
    std::printf("%-36s best %8.2f ms   median %8.2f ms   %8lld bytes%s\n", what, f.best, f.median,
                QFileInfo(file).size(), f.failed ? "   FAILED" : "");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    ErgoTestModel rideWorkout;
    fillWorkout(rideWorkout, 5);
    FitActivityModel ride;
    BenchRide::record(ride, rideWorkout);
    const QString activityFile = dir.filePath(QStringLiteral("ride.fit"));
    std::printf("4-hour ride: %d samples, %lld FIT records\n", ride.sampleCount(),
                qint64(ride.fitRecords().size()));
    print("activity FIT export", timeRuns([&] {
              return ActivityFitFileExporter().exportActivity(activityFile, &ride) == 0;
          }), activityFile);
    print("activity FIT import", timeRuns([&] {
              FitActivityModel imported;
              return ActivityFitFileImporter().importActivity(activityFile, &imported) == 0;
          }), activityFile);

    ErgoTestModel workout;
    fillWorkout(workout, kWorkoutSteps);
    const QString fitFile = dir.filePath(QStringLiteral("workout.fit"));
    const QString ergFile = dir.filePath(QStringLiteral("workout.erg"));
    std::printf("workout: %d steps\n", workout.rowCount());
    print("workout FIT export", timeRuns([&] {
              return !WorkoutFitFileExporter().exportWorkout(fitFile, &workout);
          }), fitFile);
    print("workout FIT import", timeRuns([&] {
              ErgoTestModel imported;
              return !WorkoutFitFileImporter().importWorkout(fitFile, &imported);
          }), fitFile);
    print("workout XML export", timeRuns([&] {
              return !WorkoutErgFileExporter().exportWorkout(ergFile, &workout);
          }), ergFile);
    print("workout XML import", timeRuns([&] {
              ErgoTestModel imported;
              return !WorkoutErgFileImporter().importWorkout(ergFile, &imported);
          }), ergFile);
    return 0;
}
