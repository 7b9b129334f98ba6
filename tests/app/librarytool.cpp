// The whole-program checks' view of the library of an isolated environment
// (the XDG folders the caller exported), through the program's own models:
//   zav-library-tool seed     one athlete with a photo, a workout and a ride
//   zav-library-tool report   one line per stored ride, the newest read back
//   zav-library-tool analysis ID   the "Total Ride" row the analysis page
//                            stored for that ride, the time its other rows
//                            add up to, its listed duration, and the mean
//                            power of the records its file holds
//   zav-library-tool workouts one line per stored workout, read back from its file
#include "link/scmindoor.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/zavzavdecoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTime>
#include <cmath>
#include <algorithm>
#include <cstdio>

namespace {
// A 240 by 240 picture drawn in memory, so the seeded athlete has a photo to store: a light
// ellipse over a dark half disc on a blue ground.
QImage photo()
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(91, 155, 213));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 220, 190));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(120, 90), 45, 52);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawChord(QRectF(40, 150, 160, 160), 0, 180 * 16);
    return image;
}

// True when the athlete was stored: addAthlete reports success as zero, so its result is negated.
bool seedAthlete(AthleteTableModel &athletes)
{
    Athlete athlete;
    athlete.setLastName("Mustermann");
    athlete.setFirstName("Erika");
    athlete.setGender(Athlete::kFemale);
    athlete.setBirthDate(QDate(1990, 5, 17));
    athlete.setCrankLength(172.5f);
    athlete.setImage(photo());
    return !athletes.addAthlete(&athlete);
}

// Four steps of 20, 30, 30 and 20 seconds, 100 s in all, each list read entry by entry: three
// steps held at 100, 150 and 200 W, then one at a cadence of 90.
void fillWorkout(ErgoTestModel &workout)
{
    workout.setWorkoutName("Ramp test");
    const QList<QTime> durations = {QTime(0, 0, 20), QTime(0, 0, 30), QTime(0, 0, 30),
                                    QTime(0, 0, 20)};
    const QList<uint16_t> powers = {100, 150, 200, 0};
    const QList<uint8_t> cadences = {0, 0, 0, 90};
    const QList<uint8_t> controlBy = {ScmIndoor::Power, ScmIndoor::Power, ScmIndoor::Power,
                                      ScmIndoor::Cadence};
    workout.setSteps(durations, powers, cadences, {0, 0, 0, 0}, {0, 0, 0, 0}, controlBy,
                     {"Warm up", "Steady", "Hard", "Spin out"});
}

// Records one sample every tenth of a second over the workout's whole length, then stores the
// ride; true when addActivity returns zero.
bool seedRide(ActivitiesTableModel &activities, const ErgoTestModel &workout)
{
    FitActivityModel ride;
    ride.startRecording("Erika Mustermann", 36, Athlete::kFemale, workout.workoutName(), &workout);
    // Counting tenths in an int keeps the times exact: for the 100 s workout, tenths 1 to 1000
    // give records from 0.1 s up to exactly 100.0 s.
    for (int tenth = 1; tenth <= int(workout.totalDuration()) * 10; ++tenth) {
        const double time = tenth / 10.0;
        // A slow ramp with a ripple, truncated to whole watts: at 10 s it is 100 + 12 + 8 *
        // sin(10), about 107.6, stored as 107.
        const uint16_t power = uint16_t(100 + time * 1.2 + 8 * std::sin(time));
        ride.insertRecord(time, power, uint8_t(88 + 3 * std::sin(time / 7)),
                          uint8_t(110 + time / 3), 30.0f + float(std::sin(time / 5)), 21.0f, 0,
                          uint16_t(power / 3), 0);
    }
    ride.stopRecording();
    uint32_t id = 0;
    return !activities.addActivity(&ride, &id);
}

// The three writes run in order and the && stops at the first that fails, so a failed athlete
// means no workout or ride is tried; the exit code is 0 only when all three were stored.
int seed(AthleteTableModel &athletes, WorkoutTableModel &workouts,
         ActivitiesTableModel &activities)
{
    ErgoTestModel workout;
    fillWorkout(workout);
    uint32_t workoutId = 0;
    const bool seeded = seedAthlete(athletes) && !workouts.addWorkout(&workout, &workoutId)
                        && seedRide(activities, workout);
    std::printf("%s\n", seeded ? "library seeded" : "library could not be seeded");
    return seeded ? 0 : 1;
}

// The samples within the ridden time; the file format adds a record at the
// end of each step the ride did not reach, which are counted apart.
struct RiddenSamples {
    // Samples held at most half a second past the ridden time.
    int ridden = 0;
    // Samples held later than that, which are the step-end records.
    int afterwards = 0;
    // Time in seconds of the last ridden sample; 0 when there is none.
    double last = 0;
    // The largest step in time between one ridden sample and the next ridden one.
    double longestGap = 0;
};

// Each sample counts at the time it holds the ride up to.
RiddenSamples riddenSamples(const FitActivityModel &ride, double riddenSeconds)
{
    RiddenSamples result;
    double before = 0;
    for (int i = 0; i < ride.sampleCount(); ++i) {
        const double time = double(ride.heldUntilTenths(ride.samples().at(i))) / 10.0;
        // heldUntilTenths gives tenths of a second; the half-second margin covers the whole
        // seconds of the listed duration: for 100 s ridden, a sample held to 100.4 s counts as
        // ridden, one to 100.6 s as afterwards, and before is left alone so it never enters a gap.
        if (time > riddenSeconds + 0.5) {
            ++result.afterwards;
            continue;
        }
        ++result.ridden;
        result.last = time;
        if (i > 0)
            result.longestGap = std::max(result.longestGap, time - before);
        before = time;
    }
    return result;
}

int report(ActivitiesTableModel &activities)
{
    const int rows = activities.rowCount();
    std::printf("rides: %d\n", rows);
    // The newest ride is the row with the largest Id, read from its text; its listed duration
    // becomes the ridden time the samples are split by.
    int newest = -1;
    uint32_t newestId = 0;
    double riddenSeconds = 0;
    for (int row = 0; row < rows; ++row) {
        const auto cell = [&](int column) {
            return activities.data(activities.index(row, column)).toString();
        };
        std::printf("ride %s | %s | %s | %s\n", qPrintable(cell(ActivitiesTableModel::IdColumn)),
                    qPrintable(cell(ActivitiesTableModel::AthleteColumn)),
                    qPrintable(cell(ActivitiesTableModel::WorkoutColumn)),
                    qPrintable(cell(ActivitiesTableModel::DurationColumn)));
        const uint32_t id = cell(ActivitiesTableModel::IdColumn).toUInt();
        // newest < 0 takes the first row whatever its Id.
        if (newest < 0 || id > newestId) {
            newest = row;
            newestId = id;
            // The duration shows as hh:mm:ss, so "00:01:40" gives 100 s; text that does not parse
            // gives an invalid time, which secsTo turns into 0.
            riddenSeconds = QTime(0, 0).secsTo(
                QTime::fromString(cell(ActivitiesTableModel::DurationColumn), "hh:mm:ss"));
        }
    }
    if (newest < 0)
        return 0;
    FitActivityModel ride;
    if (!activities.loadActivity(activities.index(newest, 0), &ride)) {
        std::printf("newest ride could not be read\n");
        return 1;
    }
    const RiddenSamples samples = riddenSamples(ride, riddenSeconds);
    std::printf("newest: athlete %s | ridden samples %d up to %.1f s | longest gap %.1f s | "
                "step-end records %d | steps %d\n",
                qPrintable(ride.athleteName()), samples.ridden, samples.last, samples.longestGap,
                samples.afterwards, ride.workout() ? ride.workout()->rowCount() : 0);
    return 0;
}
// The mean power of a ride file's records as stored, up to the last one
// with any reading: the file closes each step not reached with a record of
// nothing ridden.
bool meanPowerOfFile(const QString &path, qint64 *mean, qint64 *records)
{
    QList<ZAV_FILE_BLOCK_MSG> stored;
    ZAVZavDecoder decoder;
    // Each decoded record arrives through the signal while decodeFile runs; the lambda appends it,
    // so stored holds the records in file order once the call returns.
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg,
                     [&stored](ZAV_FILE_BLOCK_MSG record) { stored << record; });
    if (decoder.decodeFile(path) != 0)
        return false;
    // Records with zero power, cadence, heart rate and speed are dropped from the end only; a zero
    // record between others stays and counts.
    while (!stored.isEmpty() && stored.last().power == 0 && stored.last().cadence == 0
           && stored.last().heartRate == 0 && stored.last().speed == 0)
        stored.removeLast();
    // Integer mean, truncated: 10750 W over 100 records gives 107; an empty list gives 0 rather
    // than a division by zero.
    qint64 sum = 0;
    for (const ZAV_FILE_BLOCK_MSG &record : stored)
        sum += record.power;
    *records = stored.size();
    *mean = stored.isEmpty() ? 0 : sum / stored.size();
    return true;
}

int analysis(AppDatabase &database, ActivitiesTableModel &activities, AnalysisTableModel &rows,
             uint32_t id)
{
    // rowOfId gives a negative row for an Id not in the table, and the || then skips the load.
    const int row = activities.rowOfId(id);
    FitActivityModel ride;
    if (row < 0 || !activities.loadActivity(activities.index(row, 0), &ride)) {
        std::printf("ride %u could not be read\n", id);
        return 1;
    }
    qint64 mean = 0, records = 0;
    // The ride's file is named by its uuid in the activities folder, so the mean comes from the
    // stored records themselves.
    if (!meanPowerOfFile(database.activitiesPath() + ride.uuid() + ".zav", &mean, &records)) {
        std::printf("the file of ride %u could not be decoded\n", id);
        return 1;
    }
    const QString listed = activities.data(activities.index(row, ActivitiesTableModel::DurationColumn)).toString();
    std::printf("ride %u: listed %s | file mean power %lld W over %lld records\n", id,
                qPrintable(listed), mean, records);
    // Loads the analysis rows stored for this ride, looked up by its uuid.
    rows.selectActivity(ride.uuid());
    int stepSeconds = 0;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const auto cell = [&](int column) { return rows.data(rows.index(i, column)).toString(); };
        // The Total Ride row is printed as shown; every other row adds its duration, read in the
        // edit role as a QTime, so rows of 20, 30, 30 and 20 s sum to 100 s and print as 00:01:40.
        if (cell(AnalysisTableModel::DescriptionColumn) == "Total Ride")
            std::printf("total ride: %s | %s\n", qPrintable(cell(AnalysisTableModel::DurationColumn)),
                        qPrintable(cell(AnalysisTableModel::AvgPowerColumn)));
        else
            stepSeconds += QTime(0, 0).secsTo(
                rows.data(rows.index(i, AnalysisTableModel::DurationColumn), Qt::EditRole).toTime());
    }
    std::printf("other rows: %s\n", qPrintable(QTime(0, 0).addSecs(stepSeconds).toString("hh:mm:ss")));
    return 0;
}

// One line per stored workout, loaded from its file; the first that cannot be loaded ends the
// listing with exit code 1.
int listWorkouts(WorkoutTableModel &workouts)
{
    const int rows = workouts.rowCount();
    std::printf("workouts: %d\n", rows);
    for (int row = 0; row < rows; ++row) {
        ErgoTestModel workout;
        if (!workouts.loadWorkout(workouts.index(row, 0), &workout)) {
            std::printf("workout %d could not be read\n", row);
            return 1;
        }
        std::printf("workout %s | %s | steps %d | %u s\n",
                    qPrintable(workouts.data(workouts.index(row, WorkoutTableModel::IdColumn))
                                   .toString()),
                    qPrintable(workout.workoutName()), workout.rowCount(),
                    workout.totalDuration());
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // analysis needs its ride Id as the second argument; any other command, or none, prints the
    // usage and exits with 2.
    if (command != "seed" && command != "report" && command != "workouts"
        && !(command == "analysis" && argc > 2)) {
        std::fprintf(stderr, "usage: zav-library-tool seed|report|workouts|analysis ID\n");
        return 2;
    }
    // Every model is built on the database before the settings load below, which is what opens the
    // databases.
    AppSettings settings;
    AppDatabase database(nullptr, &settings);
    AthleteTableModel athletes(&database);
    WorkoutTableModel workouts(&database);
    ActivitiesTableModel activities(&database);
    AnalysisTableModel analysisRows(&database);
    // The load announces the database folder, which opens the databases.
    settings.loadSettings();
    if (command == "analysis")
        return analysis(database, activities, analysisRows, QString::fromLocal8Bit(argv[2]).toUInt());
    if (command == "workouts")
        return listWorkouts(workouts);
    // Past the check, a command that is neither analysis nor workouts is seed or report.
    return command == "seed" ? seed(athletes, workouts, activities) : report(activities);
}
