// Times loadSettings, saveSettings and the opening of the databases on a
// folder that already holds large databases. Settings and data live in a
// private temporary folder; nothing touches the user's own files.
#include "bench/benchlibrary.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 30;
constexpr int kRows = 20000;
constexpr int kImages = 1000;
constexpr int kAnalysisPerActivity = 5;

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
    QElapsedTimer timer;
    timer.start();
    // The library's own tables, filled as the tables benchmark fills them.
    BenchLibrary::Counts counts;
    counts.athletes = counts.workouts = counts.activities = kRows;
    counts.photos = kImages;
    counts.analysisPerActivity = kAnalysisPerActivity;
    if (!BenchLibrary::fill(database, folder.path(), counts))
        return 1;
    std::printf("made %d athletes, %d photos, %d workouts, %d activities, %d analysis"
                " rows in %.0f ms\n",
                kRows, kImages, kRows, kRows, kRows * kAnalysisPerActivity,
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
