// The activities and analysis pages on the 4-hour ride at 10 Hz (144,000
// samples, 20 workout steps), stored in a real database: loading and drawing
// a ride on the activities page, showing it on the analysis page with its
// default rows, a hover and a drag move over the analysis chart, loading,
// showing and dragging with 200 stored rows, and each export. Prints the
// best and median time of each.
#include "bench/benchlibrary.h"
#include "bench/benchride.h"
#include "charts/analysischart.h"
#include "screens/library/activityexport.h"
#include "screens/library/activityform.h"
#include "screens/library/analysisform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kRuns = 7;
constexpr int kSteps = 20;
// Hover and drag are each timed over this many moves, spread evenly across the chart by xAt.
constexpr int kMoves = 50;
// The total number of rows for the long-analysed ride: the default rows plus inserted spans make
// it up.
constexpr int kAnalysedRows = 200;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Figures {
    double best = 0.0;
    double median = 0.0;
};

// Calls prepare before each run outside the timer, so only run is measured. Returns the fastest
// time and the middle of the sorted times (index 3 of 7, 25 of 50, 1 of 3).
Figures timeEach(int runs, const std::function<void(int)> &prepare,
                 const std::function<void(int)> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        QElapsedTimer timer;
        timer.start();
        run(i);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s best %8.2f ms   median %8.2f ms\n", what, f.best, f.median);
}

// Twenty steps of 12 minutes at 200 W fill the four hours.
void fillWorkout(ErgoTestModel &workout)
{
    // kSamples / 10 is the ride's length in seconds at 10 Hz, split over the steps. For 144,000
    // samples that is 14,400 s / 20 = 720 s per step.
    const QTime duration = QTime(0, 0).addSecs(BenchRide::kSamples / 10 / kSteps);
    workout.setSteps(QList<QTime>(kSteps, duration), QList<uint16_t>(kSteps, 200),
                     QList<uint8_t>(kSteps, 90), QList<uint8_t>(kSteps, 0),
                     QList<float>(kSteps, 0.0f), QList<uint8_t>(kSteps, 1),
                     QList<QString>(kSteps, QStringLiteral("step")));
    workout.setWorkoutName(QStringLiteral("Twenty steps"));
}

// Spans of a few minutes over the ride, with figures that vary as a ride's do.
bool storeSpans(AppDatabase &database, const QString &uuid, int count)
{
    return BenchLibrary::insert(database.activitiesDb(), BenchLibrary::kInsertAnalysis, count,
                                [&uuid](int i) {
                                    // base + (i * 37 % range) keeps each figure within base ..
                                    // base + range - 1 while varying it from row to row. For
                                    // example, with i = 1, figure(150, 200, "W") gives "187 W".
                                    const auto figure = [i](int base, int range, const char *unit) {
                                        return QString("%1 %2").arg(base + i * 37 % range).arg(unit);
                                    };
                                    // Starts stay below 4 h - 600 s and lengths lie in 60 .. 599
                                    // s, so every span ends inside the four-hour ride: the latest
                                    // possible end is 13,799 + 599 = 14,398 s.
                                    return QVariantList{
                                        QTime(0, 0).addSecs(i * 71 % (4 * 3600 - 600)),
                                        QTime(0, 0).addSecs(60 + i * 13 % 540), QString(),
                                        figure(150, 200, "W"), figure(250, 300, "W"),
                                        figure(70, 30, "rpm"), figure(95, 30, "rpm"),
                                        figure(110, 60, "bpm"), figure(140, 60, "bpm"), QString(),
                                        uuid};
                                });
}

void send(QWidget *chart, QEvent::Type type, double x, Qt::MouseButtons buttons)
{
    // Every event lands at the chart's vertical middle, so only x varies.
    const QPointF at(x, chart->height() / 2.0);
    // A move carries no triggering button, only the held ones passed in buttons; press and release
    // name the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, chart->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(chart, &event);
}
} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, because the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);

    QTemporaryDir folder;
    AppSettings settings;
    AppDatabase database(nullptr, &settings);
    ActivitiesTableModel activities(&database);
    AnalysisTableModel analysis(&database);
    ActivityForm activityPage(nullptr, &activities, &settings);
    AnalysisForm analysisPage(nullptr, &analysis, &settings);
    // The load announces its own database folder; the bench's comes after it.
    settings.loadSettings();
    database.on_setDatabasePath(folder.path());

    ErgoTestModel workout;
    fillWorkout(workout);
    uint32_t id = 0;
    {
        FitActivityModel ride;
        BenchRide::record(ride, workout);
        // A nonzero result means the ride was not stored. The local ride is freed at the block's
        // end, and later steps work on the ride the page loads by id.
        if (activities.addActivity(&ride, &id)) {
            std::fprintf(stderr, "the ride could not be stored\n");
            return 1;
        }
    }

    for (QWidget *page :
         {static_cast<QWidget *>(&activityPage), static_cast<QWidget *>(&analysisPage)}) {
        // Both pages are shown and events are processed, so they have their laid-out size before
        // anything is timed.
        page->resize(1600, 1000);
        page->show();
    }
    QCoreApplication::processEvents();
    FitActivityModel *ride = nullptr;
    QObject::connect(&activityPage, &ActivityForm::sig_onActivityDoubleClicked,
                     [&ride](FitActivityModel *shown) { ride = shown; });

    std::printf("4-hour ride at 10 Hz: %d samples, %d workout steps, smoothing %u x interval\n",
                BenchRide::kSamples, kSteps, settings.smoothingFactor());
    print("activities page: load and draw a ride", timeEach(kRuns, [](int) {}, [&](int) {
              activityPage.selectActivityById(id);
          }));
    // The ride the activities page loaded is taken from the page's direct children and reused by
    // every later step.
    ride = activityPage.findChild<FitActivityModel *>(QString(), Qt::FindDirectChildrenOnly);
    print("analysis page: show with 21 default rows", timeEach(kRuns, [&](int) {
              // The prepare step deletes the ride's stored rows, so each timed setActivity starts
              // from none and creates the default rows again.
              analysis.deleteAnalysis(ride->uuid());
          }, [&](int) { analysisPage.setActivity(ride); }));
    std::printf("analysis rows: %d\n", analysis.rowCount());

    auto *chart = analysisPage.findChild<AnalysisChart *>();
    // Replots first, so the time axis range and the pixel mapping used by xAt are current.
    chart->replot();
    const QCPRange span = chart->timeAxis()->range();
    const auto xAt = [&](int i) {
        // i from 0 to kMoves maps to 5 % .. 95 % of the span: i = 0 gives 0.05, i = 25 gives 0.5
        // and i = 50 gives 0.95, so no event falls on the chart's edges.
        const double share = 0.05 + 0.9 * i / kMoves;
        return chart->timeAxis()->coordToPixel(span.lower + (span.upper - span.lower) * share);
    };
    print("hover (labels and cursor)", timeEach(kMoves, [](int) {}, [&](int i) {
              send(chart, QEvent::MouseMove, xAt(i), Qt::NoButton);
              // Processing events inside the timer also counts the work each move queues, not only
              // the event's own handler.
              QCoreApplication::processEvents();
          }));
    // Presses at the first position, then 50 moves go to xAt(1) .. xAt(50) and the release comes
    // at the last, so the drag covers 90 % of the span.
    send(chart, QEvent::MouseButtonPress, xAt(0), Qt::LeftButton);
    print("drag move (statistics, row stored, highlight)", timeEach(kMoves, [](int) {}, [&](int i) {
              send(chart, QEvent::MouseMove, xAt(i + 1), Qt::LeftButton);
              QCoreApplication::processEvents();
          }));
    send(chart, QEvent::MouseButtonRelease, xAt(kMoves), Qt::NoButton);
    // Each move's highlight replots the whole chart once the event loop runs.
    print("  of which the chart's full replot", timeEach(kRuns, [](int) {}, [&](int) {
              chart->replot();
          }));

    // A ride analysed at length: its default rows and spans dragged before,
    // 200 rows in all, stored as the page stores them.
    analysis.deleteAnalysis(ride->uuid());
    analysisPage.setActivity(ride);
    // Inserts only the rows still missing, so together with the default rows just created the
    // total is kAnalysedRows.
    if (!storeSpans(database, ride->uuid(), kAnalysedRows - analysis.rowCount()))
        return 1;
    print("analysis page: load 200 rows", timeEach(kRuns, [](int) {}, [&](int) {
              // Times only the model reloading the rows, without the page.
              analysis.selectActivity(ride->uuid());
          }));
    print("analysis page: open with 200 rows", timeEach(kRuns, [](int) {}, [&](int) {
              // The page already shows this ride and its rows.
              analysisPage.setActivity(ride);
          }));
    // A page that has not shown these rows before, as after a start.
    std::unique_ptr<AnalysisForm> newPage;
    print("analysis page: open with 200 rows, new page", timeEach(kRuns, [&](int) {
              // Built and shown in prepare, outside the timer, so only setActivity is measured.
              // Each new page replaces and destroys the previous one.
              newPage = std::make_unique<AnalysisForm>(nullptr, &analysis, &settings);
              newPage->resize(1600, 1000);
              newPage->show();
              QCoreApplication::processEvents();
          }, [&](int) { newPage->setActivity(ride); }));
    newPage.reset();
    std::printf("analysis rows: %d\n", analysis.rowCount());
    // The drag runs again on the first page's chart, now with 200 stored rows.
    send(chart, QEvent::MouseButtonPress, xAt(0), Qt::LeftButton);
    print("drag move with 200 rows", timeEach(kMoves, [](int) {}, [&](int i) {
              send(chart, QEvent::MouseMove, xAt(i + 1), Qt::LeftButton);
              QCoreApplication::processEvents();
          }));
    send(chart, QEvent::MouseButtonRelease, xAt(kMoves), Qt::NoButton);

    for (const QString &filter : ActivityExport::nameFilters()) {
        // Drops the filter's first character, so a filter "*.csv" becomes export.csv in the
        // temporary folder.
        const QString path = folder.filePath(QStringLiteral("export") + filter.mid(1));
        bool written = true;
        // Kept in a local variable so constData stays valid while print uses it.
        const QByteArray what = QStringLiteral("export %1").arg(filter).toUtf8();
        print(what.constData(), timeEach(3, [](int) {}, [&](int) {
                  // AND-ing marks the export as failed if any of the three runs fails.
                  written &= ActivityExport::write(path, filter, ride, {});
              }));
        if (!written)
            std::printf("  (failed)\n");
    }
    return 0;
}
