// Seeds the library of an isolated environment (the XDG folders the caller
// exported) with one athlete with a photo, one workout and one ride, written
// through the program's own table models, for the whole-program checks.
#include "link/scmindoor.h"
#include "storage/activitiestablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

namespace {
// The seeded athlete's photo: a 240 by 240 picture drawn in memory, a light ellipse over a dark
// half disc on blue.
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

// True when stored: addAthlete reports success as zero, so its result is negated.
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

// Four steps of 20, 30, 30 and 20 s, 100 s in all: three held at 100, 150 and 200 W, then one at a
// cadence of 90.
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

bool seedRide(ActivitiesTableModel &activities, const ErgoTestModel &workout)
{
    FitActivityModel ride;
    ride.startRecording("Erika Mustermann", 36, Athlete::kFemale, workout.workoutName(), &workout);
    // One record per tenth of a second up to the workout's end: 1000 records for 100 s, the first
    // at 0.1 s; power ramps as 100 + 1.2 t with an 8 W ripple, so about 107 W at 10 s.
    for (int tenth = 1; tenth <= int(workout.totalDuration()) * 10; ++tenth) {
        const double time = tenth / 10.0;
        const uint16_t power = uint16_t(100 + time * 1.2 + 8 * std::sin(time));
        ride.insertRecord(time, power, uint8_t(88 + 3 * std::sin(time / 7)),
                          uint8_t(110 + time / 3), 30.0f + float(std::sin(time / 5)), 21.0f, 0,
                          uint16_t(power / 3), 0);
    }
    ride.stopRecording();
    uint32_t id = 0;
    // True when addActivity returns zero; it is handed &id for the new ride's Id.
    return !activities.addActivity(&ride, &id);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // The database and models exist before the settings load below, which is what opens the
    // databases.
    AppSettings settings;
    AppDatabase database(nullptr, &settings);
    AthleteTableModel athletes(&database);
    WorkoutTableModel workouts(&database);
    ActivitiesTableModel activities(&database);
    // The load announces the database folder, which opens the databases.
    settings.loadSettings();

    ErgoTestModel workout;
    fillWorkout(workout);
    uint32_t workoutId = 0;
    // Athlete, workout and ride are stored in that order and the first failure stops the rest; the
    // exit code is 0 only when all three were stored.
    const bool seeded = seedAthlete(athletes) && !workouts.addWorkout(&workout, &workoutId)
                        && seedRide(activities, workout);
    std::printf("%s\n", seeded ? "library seeded" : "library could not be seeded");
    return seeded ? 0 : 1;
}
