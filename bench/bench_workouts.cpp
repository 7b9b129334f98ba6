// Times what a user waits for on the workouts page and in the editor, with
// 200-step workouts: a click on a row until its profile is drawn (file read,
// current workout, chart), and one cell edit in the editor until the total
// and the chart are redrawn. Runs offscreen on a private database.
#include "bench/benchworkout.h"
#include "screens/library/workouteditdialog.h"
#include "screens/library/workoutform.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/workouttablemodel.h"
#include "tests/support/testenvironment.h"
#include "training/ergotestmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kSteps = 200;
constexpr int kRuns = 40;

void report(const char *what, const std::function<void(int)> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(i);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-64s min %8.3f ms  median %8.3f ms  max %8.3f ms  (%d runs)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), kRuns);
    std::fflush(stdout);
}

// The two shapes differ much in drawing: a profile that drops to zero at
// every step (power and cadence alternating) costs the chart's fill most.
struct Shape {
    const char *label;
    bool powerOnly;
};
const Shape kShapes[] = {{"power steps", true}, {"power and cadence alternating", false}};

std::unique_ptr<ErgoTestModel> longWorkout(const QString &name, const Shape &shape)
{
    auto workout = std::make_unique<ErgoTestModel>();
    fillWorkout(*workout, kSteps, shape.powerOnly);
    workout->setWorkoutName(name);
    return workout;
}

// Delivers what the change queued: the deferred redraw and the paint.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void benchClickToChart(AppSettings &settings, const QString &folder, const Shape &shape)
{
    ErgoTestModel current;
    AppDatabase database(nullptr, nullptr);
    WorkoutForm page(nullptr, &current, &database, &settings);
    // Opened after the page exists, so its table loads as at start-up.
    database.on_setDatabasePath(folder);
    for (const char *name : {"Long A", "Long B"}) {
        uint32_t id = 0;
        page.tableModel()->addWorkout(longWorkout(name, shape).get(), &id);
    }
    page.resize(1600, 900);
    page.show();
    settle();
    auto *table = page.findChild<QTableView *>("workoutTableView");
    const QString what = QStringLiteral("click until the chart is drawn, 200 %1").arg(shape.label);
    report(qPrintable(what), [&](int run) {
        const QRect cell = table->visualRect(page.tableModel()->index(run % 2, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    });
}

void benchCellEdit(AppSettings &settings, const Shape &shape)
{
    const auto workout = longWorkout("Editor", shape);
    bool accepted = false;
    WorkoutEditDialog dialog(nullptr, workout.get(), &settings, &accepted);
    dialog.show();
    settle();
    const QString what = QStringLiteral("one cell edit, redrawn, 200 %1").arg(shape.label);
    report(qPrintable(what), [&](int run) {
        workout->setData(workout->index(run % kSteps, ErgoTestModel::PowerColumn),
                         uint(150 + run), Qt::EditRole);
        settle();
    });
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    AppSettings settings;
    for (const Shape &shape : kShapes) {
        QTemporaryDir folder;
        benchClickToChart(settings, folder.path(), shape);
        benchCellEdit(settings, shape);
    }
    return 0;
}
