// Times a real test page during a ride: the page with its charts, tiles and
// bar in a 1600x1000 window, its test controller and indoor module, polled at
// 10 Hz by the page's own timers for a minute (--seconds to change). The device answers in
// process, so only the program's work is measured. Prints the CPU time per
// second of ride, split into the 30-second chart (replots and paints), the
// workout chart (likewise) and the rest. Meant for Xvfb (xcb); offscreen
// works too. With --shot <file> it saves a picture of the page mid-ride.
// The page wears the program's style sheet and icons.
#include "charts/thirtysecondchart.h"
#include "charts/workoutchart.h"
#include "link/scmindoor.h"
#include "screens/device/testform.h"
#include "storage/activitiestablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/testenvironment.h"
#include "tests/training/formats/workoutfixture.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kDefaultRideSeconds = 60;
const QSize kWindowSize(1600, 1000);

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// CPU spent in one chart: its replots (with a paint they make at once) and
// the other paint events of its widget.
struct ChartCost {
    QWidget *widget = nullptr;
    double replotMs = 0.0;
    double paintMs = 0.0;
    int replots = 0;
    double replotStart = 0.0;
    // A replot may paint at once; that paint is part of the replot.
    bool replotting = false;

    void reset()
    {
        replotMs = paintMs = 0.0;
        replots = 0;
    }

    void watch(QCustomPlot *plot)
    {
        widget = plot;
        QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [this] {
            replotStart = threadCpuMs();
            replotting = true;
        });
        QObject::connect(plot, &QCustomPlot::afterReplot, plot, [this] {
            replotMs += threadCpuMs() - replotStart;
            replotting = false;
            ++replots;
        });
    }
};

ChartCost liveCost;
ChartCost workoutCost;

class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        ChartCost *cost = nullptr;
        if (event->type() == QEvent::Paint) {
            if (receiver == liveCost.widget && !liveCost.replotting)
                cost = &liveCost;
            else if (receiver == workoutCost.widget && !workoutCost.replotting)
                cost = &workoutCost;
        }
        if (!cost)
            return QApplication::notify(receiver, event);
        const double start = threadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        cost->paintMs += threadCpuMs() - start;
        return result;
    }
};

void put16(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}

// The ergometer, answering each request from the event loop as a socket
// would: starts and stops accepted, control parameters echoed, live values
// of a rider holding the target.
class InProcessErgometer : public QObject
{
public:
    explicit InProcessErgometer(ScmIndoor *module) : indoor(module)
    {
        connect(indoor, &ScmIndoor::sig_encodeFrame, this, &InProcessErgometer::onRequest);
        clock.start();
    }

private:
    void onRequest(uint8_t msgId, uint8_t setId, const QByteArray &payload)
    {
        QByteArray answer;
        if (msgId == ScmIndoor::kMsgErgoTest && setId == 3) {
            answer = payload;
            target = (uint8_t(payload.at(1)) << 8) | uint8_t(payload.at(2));
        } else if (msgId == ScmIndoor::kMsgErgoTest) {
            answer = QByteArray(1, 2);
        } else if (msgId == ScmIndoor::kMsgOnline && setId == 1) {
            answer = liveValues();
        } else if (msgId == ScmIndoor::kMsgPowerMeter && (setId == 1 || setId == 2)) {
            answer = QByteArray(1, 0);
            put16(answer, setId == 1 ? 488 : 230);
        } else {
            return;
        }
        auto deliver = [this, msgId, setId, answer] {
            indoor->on_frameReceived(msgId, setId, answer);
        };
        QMetaObject::invokeMethod(indoor, deliver, Qt::QueuedConnection);
    }

    QByteArray liveValues() const
    {
        const double t = double(clock.elapsed()) / 1000.0;
        const int power = int(target + 15.0 * std::sin(t * 0.7));
        const int cadence = int(90 + 4.0 * std::sin(t * 0.3));
        QByteArray bytes;
        put16(bytes, power);
        bytes.append(char(cadence));
        put16(bytes, int(cadence * 3.6));   // speed, tenths of km/h
        bytes.append(char(120 + int(t) % 40)); // heart rate
        put16(bytes, 250);                  // temperature, tenths
        bytes.append(char(0));
        put16(bytes, 0);
        put16(bytes, 0);
        bytes.append(char(1));
        put16(bytes, power / 10);
        bytes.append(char(int(t * 1.5) & 0xFF));
        return bytes;
    }

    ScmIndoor *indoor;
    QElapsedTimer clock;
    int target = 0;
};

// Eight steps of 20 to 40 s between 120 and 255 W: the whole workout fits
// in the chart while the ride fills its first minute.
void fillRampWorkout(ErgoTestModel &workout)
{
    const QStringList names = {"Warm up", "Tempo", "Hard", "Recover"};
    QList<StepValues> steps;
    for (int step = 0; step < 8; ++step)
        steps << StepValues{step == 0 ? 20u : 40u, uint16_t(120 + (step % 4) * 45), 90, 0, 0.0f,
                            ScmIndoor::Power, names.at(step % 4)};
    fillWorkout(workout, "Ramp 5 min", steps);
}

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The program's style sheet, as the main window sets it application-wide.
void applyProgramStyle(QApplication &app)
{
    QFile styleFile(QStringLiteral(":/style/stylesheets/styleSheet.css"));
    if (styleFile.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(styleFile.readAll()));
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    TimedApplication app(argc, argv);
    applyProgramStyle(app);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf("--shot");
    const QString shotFile =
        shotAt > 0 && shotAt + 1 < args.size() ? args.at(shotAt + 1) : QString();
    const int secondsAt = args.indexOf("--seconds");
    const int rideSeconds = secondsAt > 0 && secondsAt + 1 < args.size()
                                ? std::max(args.at(secondsAt + 1).toInt(), 1)
                                : kDefaultRideSeconds;
    // Every sample writes a debug line; the log page is not part of this page.
    qInstallMessageHandler(discardMessages);

    AppSettings settings;
    AppDatabase database(nullptr, &settings);
    ActivitiesTableModel activities(&database);
    ScmIndoor indoor;
    InProcessErgometer ergometer(&indoor);
    auto *workout = new ErgoTestModel;
    fillRampWorkout(*workout);
    TestController controller(nullptr, workout, &indoor);
    // In a page stack, as in the main window, which gives the page its background.
    QStackedWidget window;
    auto *page = new TestForm(&window, workout, &settings, &indoor, &controller, &activities);
    window.addWidget(page);
    settings.resetToDefaults();
    settings.setSaveDataAtTestEnd(true);
    Athlete athlete;
    athlete.setFirstName("Erika");
    athlete.setLastName("Mustermann");
    page->on_athleteChanged(&athlete);
    window.resize(kWindowSize);
    window.show();
    page->setActive(true);
    liveCost.watch(page->findChild<ThirtySecondChart *>());
    workoutCost.watch(page->findChild<WorkoutChart *>());
    indoor.slopeGetReq();
    indoor.zeroOffsetGetReq();
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    QEventLoop starting;
    QObject::connect(&controller, &TestController::sig_startTest, &starting, &QEventLoop::quit);
    controller.startTest(&athlete);
    starting.exec();
    liveCost.reset();
    workoutCost.reset();
    const double cpuStart = processCpuMs();
    QElapsedTimer ride;
    ride.start();
    if (!shotFile.isEmpty())
        QTimer::singleShot(rideSeconds * 500, &window,
                           [&window, shotFile] { window.grab().save(shotFile); });
    QTimer::singleShot(rideSeconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double seconds = double(ride.elapsed()) / 1000.0;
    const double total = (processCpuMs() - cpuStart) / seconds;
    const double live = (liveCost.replotMs + liveCost.paintMs) / seconds;
    const double chart = (workoutCost.replotMs + workoutCost.paintMs) / seconds;
    std::printf("Test page at 10 Hz, %.0f s ride, %s, %dx%d window\n", seconds,
                qPrintable(QGuiApplication::platformName()), kWindowSize.width(),
                kWindowSize.height());
    std::printf("  CPU per second of ride        %7.2f ms  (%.2f %% of one core)\n", total,
                total / 10.0);
    const char *const chartLine =
        "  %-28s %7.2f ms  (%d replots: %.3f ms each, other paints %.2f ms/s)\n";
    std::printf(chartLine, "30-second chart", live, liveCost.replots,
                liveCost.replotMs / std::max(liveCost.replots, 1), liveCost.paintMs / seconds);
    std::printf(chartLine, "workout chart", chart, workoutCost.replots,
                workoutCost.replotMs / std::max(workoutCost.replots, 1),
                workoutCost.paintMs / seconds);
    std::printf("  rest                         %7.2f ms\n", total - live - chart);
    std::fflush(stdout);
    controller.stopTest();
    return 0;
}
