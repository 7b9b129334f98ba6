// Times the library tables on large databases: the first load of each
// model, filters, and storing one recorded ride or one workout with its
// file. Data live in a private temporary folder.
#include "bench/benchlibrary.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "training/athlete.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "tests/support/testenvironment.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kRuns = 20;

// Runs the call runs times and prints min, median and max in milliseconds; with an even count the
// median is the upper middle, index 10 of 20. Slow operations pass a smaller count.
void report(const char *what, const std::function<void()> &run, int runs = kRuns)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-56s min %8.3f ms  median %8.3f ms  max %8.3f ms  (%d runs)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), runs);
}

// Fills the given workout and returns its address, so ownership stays with the caller. Each step
// lasts 5 min at 100 + 10 i watts: 12 steps give 100 to 210 W and one hour in all.
ErgoTestModel *rampWorkout(ErgoTestModel &workout, int steps)
{
    workout.setWorkoutName("Bench ramp");
    QList<QTime> durations;
    QList<uint16_t> powers;
    for (int i = 0; i < steps; ++i) {
        durations << QTime(0, 5);
        powers << uint16_t(100 + 10 * i);
    }
    const qsizetype n = steps;
    // Every list is n long; cadence 90 and the other per-step values are the same for each step.
    workout.setSteps(durations, powers, QList<uint8_t>(n, 90), QList<uint8_t>(n, 0),
                     QList<float>(n, 0.0f), QList<uint8_t>(n, 1), QList<QString>(n, "step"));
    return &workout;
}

// One hour at 10 samples a second, as a test records it.
std::unique_ptr<FitActivityModel> hourRide()
{
    ErgoTestModel workout;
    auto ride = std::make_unique<FitActivityModel>();
    ride->startRecording("Erika Mustermann", 40, 0, "Bench ramp", rampWorkout(workout, 12));
    QList<ActivitySample> samples;
    // 36000 samples at 0.1 s to 3600 s; power cycles through 150 to 249 W.
    for (int i = 1; i <= 36000; ++i) {
        ActivitySample sample;
        sample.time = i / 10.0;
        sample.power = uint16_t(150 + i % 100);
        sample.cadence = 90;
        sample.heartRate = 140;
        sample.speed = 8333;
        samples << sample;
    }
    ride->setSamples(samples, SampleStance::endingAtEach());
    ride->stopRecording();
    ride->setRecordingInterval(1);
    return ride;
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    AppDatabase database(nullptr, nullptr);
    BenchLibrary::Counts counts;
    QStringList activityUuids;
    QElapsedTimer timer;
    timer.start();
    // Default counts; fill also hands back the activity uuids used for the analysis lookup.
    if (!BenchLibrary::fill(database, folder.path(), counts, &activityUuids))
        return 1;
    std::printf("made %d athletes (%d photos), %d workouts, %d activities, %d analysis rows"
                " in %.0f ms\n",
                counts.athletes, counts.photos, counts.workouts, counts.activities,
                counts.activities * counts.analysisPerActivity, double(timer.elapsed()));

    AthleteTableModel athletes(&database);
    WorkoutTableModel workouts(&database);
    ActivitiesTableModel activities(&database);
    AnalysisTableModel analysis(&database);
    report("open the databases, create and load all four models",
           [&] { database.on_setDatabasePath(folder.path()); });
    report("AthleteTableModel::reload (500 rows)", [&] { athletes.reload(); });
    report("WorkoutTableModel::reload (1,000 rows)", [&] { workouts.reload(); });
    report("ActivitiesTableModel::reload (10,000 rows)", [&] { activities.reload(); });
    // A fixed uuid, so each of the runs looks up the same activity.
    report("AnalysisTableModel::loadByUuid (10 of 100,000 rows)",
           [&] { analysis.loadByUuid(activityUuids.at(4711)); });

    report("AthleteTableModel::filter(\"muster\")", [&] { athletes.filter("muster"); });
    report("AthleteTableModel::filter(\"male\")", [&] { athletes.filter("male"); });
    report("WorkoutTableModel::filter(\"Ramp 1\")", [&] { workouts.filter("Ramp 1"); });
    report("ActivitiesTableModel::filter(\"muster\")", [&] { activities.filter("muster"); });
    report("ActivitiesTableModel::filter(\"7\")", [&] { activities.filter("7"); });
    report("ActivitiesTableModel::filter(\"%\") (all rows)", [&] { activities.filter("%"); });
    // Reloaded so the lookups below see the full tables rather than the last filter's rows.
    athletes.reload();
    activities.reload();

    Athlete athlete;
    report("AthleteTableModel::loadAthlete (with a PNG photo)",
           [&] { athletes.loadAthlete(athletes.index(250, 0), &athlete); });

    const auto ride = hourRide();
    uint32_t id = 0;
    // Each of the five runs stores one more copy of the ride; id is left at the last one, which
    // loadActivity then finds by rowOfId.
    report("ActivitiesTableModel::addActivity (1 h at 10 Hz, file, reload)",
           [&] { activities.addActivity(ride.get(), &id); }, 5);
    FitActivityModel loaded;
    report("ActivitiesTableModel::loadActivity (that ride's file)",
           [&] { activities.loadActivity(activities.index(activities.rowOfId(id), 0), &loaded); },
           5);
    ErgoTestModel workout;
    rampWorkout(workout, 12);
    // id is reused and now holds the last stored workout's id.
    report("WorkoutTableModel::addWorkout (12 steps, file, reload)",
           [&] { workouts.addWorkout(&workout, &id); }, 10);
    return 0;
}
