// Built inside a checkout of an earlier version (see make.sh): stores
// recorded and imported rides in a library of that version, then opens each
// as that version's activities and analysis pages show it, and writes what
// they showed beside the library (shown.txt).
// Usage: store-rides LIBRARY_FOLDER FIT_FOLDER
#include "screens/library/analysisform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileimporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
struct PlanStep {
    int seconds;
    int watts;
};

// 20 s, then a run of 1 s steps (one of 0 W), then two longer steps.
const QList<PlanStep> kWorkout = {{20, 100}, {1, 0}, {1, 150}, {20, 200}, {10, 120}};

// The step an answer at this tenth was ridden in.
int wattsAt(int tenth)
{
    int end = 0;
    for (const PlanStep &step : kWorkout) {
        end += step.seconds * 10;
        if (tenth <= end)
            return step.watts;
    }
    return kWorkout.last().watts;
}

std::unique_ptr<ErgoTestModel> workoutModel()
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> values;
    QStringList comments;
    for (const PlanStep &step : kWorkout) {
        durations << QTime(0, 0).addSecs(step.seconds);
        powers << uint16_t(step.watts);
        cadences << 0;
        heartRates << 0;
        values << 0.0f;
        controlBy << 1;
        comments << QStringLiteral("step %1 W").arg(step.watts);
    }
    auto workout = std::make_unique<ErgoTestModel>();
    workout->setSteps(durations, powers, cadences, heartRates, values, controlBy, comments);
    workout->setWorkoutName(QStringLiteral("Short steps"));
    return workout;
}

// A recorded ride: the answers' test times in milliseconds.
struct Recorded {
    QString name;
    int intervalTenths;
    QList<int> answerMs;
    // Started at this moment of the wall clock, or now where invalid.
    QDateTime start;
};

QList<int> every(int fromMs, int stepMs, int toMs, int skipFromMs = -1, int skipToMs = -1)
{
    QList<int> times;
    for (int ms = fromMs; ms <= toMs; ms += stepMs) {
        if (ms <= skipFromMs || ms > skipToMs)
            times << ms;
    }
    return times;
}

QList<Recorded> recordedRides()
{
    QList<Recorded> rides;
    for (int tenths = 1; tenths <= 10; ++tenths)
        rides << Recorded{QStringLiteral("%1 s, 10 a second from 0.1 s, stopped in the 20 s step")
                              .arg(tenths / 10.0, 0, 'f', 1),
                          tenths, every(100, 100, 35300), {}};
    rides << Recorded{"1.0 s, once a second at .7 s, stopped after the 1 s steps", 10, every(700, 1000, 22000), {}};
    rides << Recorded{"1.0 s, once a second at .5 s, a 5 s outage", 10, every(500, 1000, 35300, 8000, 13000), {}};
    rides << Recorded{"0.1 s, 10 a second, a 5 s outage", 1, every(100, 100, 35300, 8000, 13000), {}};
    rides << Recorded{"0.5 s, 10 a second, a 5 s outage", 5, every(100, 100, 35300, 8000, 13000), {}};
    // Paused at 10.03 s of test time: the answers after it keep their phase.
    rides << Recorded{"0.1 s, paused at 10.03 s", 1, every(100, 100, 10000) + every(10080, 100, 30080), {}};
    rides << Recorded{"0.1 s, an answer at the start instant", 1, every(0, 100, 22400), {}};
    rides << Recorded{"1.0 s, an answer at the start instant, once a second", 10, every(0, 1000, 24000), {}};
    const QDateTime summerNight(QDate(2024, 6, 30), QTime(23, 59, 40));
    const QDateTime winterNight(QDate(2024, 12, 31), QTime(23, 59, 50));
    rides << Recorded{"1.0 s, over midnight in summer", 10, every(1000, 1000, 60000), summerNight};
    rides << Recorded{"0.1 s, over midnight on new year's eve", 1, every(100, 100, 35300), winterNight};
    return rides;
}

// The clock's millisecond a ride starts at, as a test does at any moment.
void waitForMillisecond(int ms)
{
    while (QTime::currentTime().msec() != ms)
        QThread::usleep(200);
}

std::unique_ptr<FitActivityModel> ridden(const Recorded &plan)
{
    const std::unique_ptr<ErgoTestModel> workout = workoutModel();
    auto activity = std::make_unique<FitActivityModel>();
    if (!plan.start.isValid())
        waitForMillisecond(437);
    activity->startRecording(QStringLiteral("Erika Muster"), 40, 1, workout->workoutName(), workout.get());
    if (plan.start.isValid()) {
        FIT_SESSION_MSG session = activity->sessionMsg();
        session.startTime = FitActivityModel::dateTimeToFitTime(plan.start);
        activity->setSessionMsg(session);
    }
    for (int ms : plan.answerMs) {
        const uint16_t watts = uint16_t(wattsAt((ms + 99) / 100));
        activity->insertRecord(ms / 1000.0, watts, 90, 140, 30.0f, 21.0f, watts, 0, 0);
    }
    activity->stopRecording();
    activity->setRecordingInterval(uint8_t(plan.intervalTenths));
    return activity;
}

QString field(const QString &text)
{
    QString kept = text;
    return kept.replace('\t', ' ').replace('\n', ' ');
}

// What the activities and analysis pages show of a stored ride.
void writeShown(QTextStream &out, const QString &name, ActivitiesTableModel &activities,
                AnalysisTableModel &analysis, AppSettings &settings, uint32_t id)
{
    const int row = activities.rowOfId(id);
    FitActivityModel opened;
    if (row < 0 || !activities.loadActivity(activities.index(row, 0), &opened)) {
        std::fprintf(stderr, "%s: not opened\n", qPrintable(name));
        return;
    }
    out << "ride\t" << id << '\t' << field(name) << '\n';
    out << "start\t" << opened.startTime().toUTC().toString(Qt::ISODateWithMs) << '\t'
        << activities.index(row, ActivitiesTableModel::StartTimeColumn).data().toString() << '\t'
        << activities.index(row, ActivitiesTableModel::DurationColumn).data().toString() << '\n';
    out << "ridden\t" << opened.riddenSeconds() << '\t' << opened.averagePower() << '\n';
    AnalysisForm page(nullptr, &analysis, &settings);
    page.setActivity(&opened);
    for (int r = 0; r < analysis.rowCount(); ++r) {
        out << "row";
        for (int c = 0; c < AnalysisTableModel::ColumnCount; ++c)
            out << '\t' << field(analysis.index(r, c).data().toString());
        out << '\n';
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: store-rides LIBRARY_FOLDER FIT_FOLDER\n");
        return 2;
    }
    const QString library = QString::fromLocal8Bit(argv[1]);
    const QDir fitFolder(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(library);
    QLoggingCategory::setFilterRules("default.debug=false");
    AppSettings settings;
    AppDatabase database(nullptr, nullptr);
    ActivitiesTableModel activities(&database);
    AnalysisTableModel analysis(&database);
    database.on_setDatabasePath(library);

    QList<QPair<QString, uint32_t>> stored;
    for (const Recorded &plan : recordedRides()) {
        std::unique_ptr<FitActivityModel> ride = ridden(plan);
        uint32_t id = 0;
        if (activities.addActivity(ride.get(), &id))
            return 1;
        stored << qMakePair(plan.name, id);
    }
    for (const QString &fit : fitFolder.entryList({"*.fit"}, QDir::Files, QDir::Name)) {
        FitActivityModel imported;
        if (ActivityFitFileImporter().importActivity(fitFolder.filePath(fit), &imported) != 0)
            return 1;
        uint32_t id = 0;
        if (activities.addActivity(&imported, &id))
            return 1;
        stored << qMakePair(fit.chopped(4), id);
    }

    QFile shown(library + "/shown.txt");
    if (!shown.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream out(&shown);
    for (const auto &[name, id] : std::as_const(stored))
        writeShown(out, name, activities, analysis, settings, id);
    // Opening a ride kept its analysis rows; the library keeps the rides
    // as never opened, so that a later version works their rows out.
    QSqlQuery query(database.activitiesDb());
    return query.exec("DELETE FROM Analysis") && query.exec("VACUUM") ? 0 : 1;
}
