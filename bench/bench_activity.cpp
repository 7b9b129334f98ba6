// Records a 4-hour ride at 10 Hz (144,000 samples) with a 5-step workout,
// exports it as a binary activity file and imports it again; prints the
// best and median time of each step, the in-memory size of the activity and
// the peak memory of the process.
#include "bench/benchride.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kRuns = 7;

// Every recorded sample writes a debug line; the application hands it to
// the log page, here it is formatted and dropped.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The parallel lists hold one entry per step, and the five durations add up to four hours (20 + 60
// + 60 + 80 + 20 minutes). The third step has power 0 and a control value that differs from its
// neighbours'.
void fillWorkout(ErgoTestModel &workout)
{
    const QList<QTime> durations = {QTime(0, 20), QTime(1, 0), QTime(1, 0), QTime(1, 20), QTime(0, 20)};
    workout.setSteps(durations, {100, 200, 0, 250, 80}, {80, 90, 95, 85, 70}, {0, 0, 0, 0, 0},
                     {0.5f, 1.5f, 2.5f, 3.5f, 0.0f}, {1, 1, 2, 1, 0},
                     {QStringLiteral("warm up"), QStringLiteral("one"), QStringLiteral("cadence"),
                      QStringLiteral("two"), QStringLiteral("cool down")});
    workout.setWorkoutName(QStringLiteral("Four hours"));
}

struct Figures {
    double best = 0.0;
    double median = 0.0;
};

Figures timeRuns(const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, front is the fastest run and ms.size() / 2 is the middle: index 3 of 7, the
    // true median for an odd count.
    return {ms.front(), ms[ms.size() / 2]};
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s best %8.1f ms   median %8.1f ms\n", what, f.best, f.median);
}

// Reads a "kB" figure from Linux's /proc/self/status, or returns -1 when the file can't be opened
// or no line starts with the key.
long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double activityMegabytes(const FitActivityModel &activity)
{
    // Counts list capacity rather than size, so slots reserved but unused are included, plus the
    // sizes of the two objects themselves.
    const double bytes = double(activity.samples().capacity()) * sizeof(ActivitySample)
                         + double(activity.fitRecords().capacity()) * sizeof(FIT_REC_MSG)
                         + sizeof(FitActivityModel) + sizeof(ErgoTestModel);
    return bytes / (1024.0 * 1024.0);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ride.zav"));
    ErgoTestModel workout;
    fillWorkout(workout);

    // Taken before the kept activity exists, so the difference to the later reading is the growth
    // caused by one recording.
    const long rssBefore = statusKb("VmRSS:");
    auto kept = std::make_unique<FitActivityModel>();
    qInstallMessageHandler(dropMessage);
    // This recording is kept for the export steps. Each timed run below records into its own
    // activity, which is freed at the end of that run.
    BenchRide::record(*kept, workout);
    const long rssAfterRecording = statusKb("VmRSS:");

    std::printf("4-hour ride at 10 Hz: %d samples, %lld FIT records, %d workout steps\n",
                BenchRide::kSamples, qlonglong(kept->fitRecords().size()), kept->workout()->rowCount());
    print("record (debug line formatted and dropped)", timeRuns([&] {
              FitActivityModel activity;
              BenchRide::record(activity, workout);
          }));
    // With the default category's debug output switched off, the messages no longer reach the
    // handler, so this figure leaves their formatting out.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    print("record (debug category off)", timeRuns([&] {
              FitActivityModel activity;
              BenchRide::record(activity, workout);
          }));
    // Both the handler and the filter rules go back to Qt's defaults before export and import are
    // timed.
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());

    int exportStatus = 0;
    print("export (resample, markers, blocks, write)", timeRuns([&] {
              // OR-ing keeps any nonzero status from any of the seven runs; every run writes the
              // same file.
              exportStatus |= ActivityZavFileExporter().exportActivity(path, kept.get());
          }));
    int importStatus = 0;
    qlonglong imported = 0;
    print("import (decode, samples, FIT records, steps)", timeRuns([&] {
              FitActivityModel activity;
              importStatus |= ActivityZavFileImporter().importFile(path, &activity);
              // Ends up holding the sample count of the last import run.
              imported = activity.sampleCount();
          }));

    // The file size printed is that of the last export run's output.
    std::printf("export status %d, import status %d, %lld samples back, file %.2f MB\n", exportStatus,
                importStatus, imported, double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    std::printf("activity in memory: %.2f MB (lists by capacity); RSS grew %.2f MB while recording\n",
                activityMegabytes(*kept), double(rssAfterRecording - rssBefore) / 1024.0);
    std::printf("peak memory (VmHWM): %.2f MB\n", double(statusKb("VmHWM:")) / 1024.0);
    // Zero only when every export and import run returned 0.
    return exportStatus | importStatus;
}
