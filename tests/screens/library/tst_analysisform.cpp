#include "screens/library/analysisform.h"
#include "charts/analysischart.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/screens/library/ridefixture.h"
#include "tests/support/databasefolder.h"
#include "tests/support/heldlock.h"
#include "tests/support/programstylesheet.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/zavfixture.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

using RideFixture::ride;
using RideFixture::sampleAt;
using RideFixture::samplesFromTo;
using RideFixture::Step;

Q_DECLARE_METATYPE(QList<RideFixture::Step>)

namespace {
// The page's room in the program's window at 1280 x 680, the smallest it is
// made for, and at 1600 x 1000: the window's header, menu and status bar
// take the rest.
const QSize kPageAt1280x680(1280, 557);
const QSize kPageAt1600x1000(1600, 877);

// A section's label as the header draws it, cut to the pixels drawn.
QImage labelInk(QHeaderView *header, int section)
{
    const QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                     header->viewport()->height());
    const QImage image = header->viewport()->grab(rect).toImage();
    // The section's own colour, left of its label.
    const QRgb background = image.pixel(0, image.height() / 2);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return image.copy(ink);
}

// A header like the table's, with 200 px to spare in every section: each
// label drawn whole, plain or bold as the table's selection makes it.
std::unique_ptr<QHeaderView> roomyHeader(QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    auto roomy = std::make_unique<QHeaderView>(Qt::Horizontal, table);
    roomy->setModel(table->model());
    roomy->setSelectionModel(table->selectionModel());
    roomy->setHighlightSections(header->highlightSections());
    roomy->setSectionsClickable(header->sectionsClickable());
    roomy->setDefaultAlignment(header->defaultAlignment());
    int width = 0;
    for (int section = 0; section < header->count(); ++section) {
        roomy->resizeSection(section, header->sectionSize(section) + 200);
        width += roomy->sectionSize(section);
    }
    roomy->setGeometry(0, 0, width, header->height());
    roomy->show();
    return roomy;
}

// Two steps of 100 s; samples once a second with a gap from 100 to 149 s.
std::unique_ptr<FitActivityModel> rideWithGap()
{
    auto activity = ride("Gap", {{100, 150, 1, "one"}, {100, 250, 1, "two"}},
                         samplesFromTo(0, 99, 1, 150) + samplesFromTo(150, 200, 1, 250));
    activity->setUuid("gapride");
    return activity;
}

// Ten answers a second from the first tick, as a test records them; every
// channel varies.
struct Answer {
    int power;
    int cadence;
    int heartRate;
};

Answer answerAt(int tenth)
{
    // Heart rate rises 1 bpm every 0.4 s and starts over below 250 bpm.
    return {150 + tenth % 7 * 10, 80 + tenth % 11, 100 + tenth / 4 % 150};
}

// A test on the steps, stopped at the answer of tenth `lastTenth`.
std::unique_ptr<FitActivityModel> recordedTest(const QString &name,
                                               const QList<WorkoutStep> &steps, int lastTenth)
{
    const std::unique_ptr<ErgoTestModel> workout = workoutOf(steps);
    workout->setWorkoutName(name);
    auto activity = std::make_unique<FitActivityModel>();
    QLoggingCategory::setFilterRules("default.debug=false");
    activity->startRecording("Erika", 40, 1, workout->workoutName(), workout.get());
    for (int tenth = 1; tenth <= lastTenth; ++tenth) {
        const Answer a = answerAt(tenth);
        activity->insertRecord(tenth / 10.0, uint16_t(a.power), uint8_t(a.cadence),
                               uint8_t(a.heartRate), 30.0f, 21.0f, 200, 0, 0);
    }
    activity->stopRecording();
    QLoggingCategory::setFilterRules(QString());
    return activity;
}

// Five 10 s steps of 200 W, stopped at 34 s.
std::unique_ptr<FitActivityModel> stoppedTest()
{
    QList<WorkoutStep> steps;
    for (int i = 0; i < 5; ++i)
        steps << WorkoutStep{10, 200, 0, 1};
    return recordedTest("Five steps", steps, 340);
}

// The six figures of the answers from tenth `first` to `last`.
QString figuresOf(int first, int last)
{
    qint64 count = 0, power = 0, cadence = 0, heartRate = 0;
    int maxPower = 0, maxCadence = 0, maxHeartRate = 0;
    for (int tenth = first; tenth <= last; ++tenth) {
        const Answer a = answerAt(tenth);
        ++count;
        power += a.power;
        cadence += a.cadence;
        heartRate += a.heartRate;
        maxPower = std::max(maxPower, a.power);
        maxCadence = std::max(maxCadence, a.cadence);
        maxHeartRate = std::max(maxHeartRate, a.heartRate);
    }
    return QString("%1 W|%2 W|%3 rpm|%4 rpm|%5 bpm|%6 bpm")
        .arg(power / count).arg(maxPower).arg(cadence / count).arg(maxCadence)
        .arg(heartRate / count).arg(maxHeartRate);
}

// 100 s once a second at 200 W on one step; the heart-rate strap drops out
// after 50 s, which the FIT file marks as no value.
std::unique_ptr<FitActivityModel> strapDropsOut()
{
    constexpr uint32_t kStart = 1000000000;
    QList<FIT_REC_MSG> records;
    for (uint32_t second = 1; second <= 100; ++second) {
        FIT_REC_MSG record;
        record.timestamp = kStart + second;
        record.power = 200;
        record.cadence = 90;
        record.heartRate = second <= 50 ? 150 : 0xFF;
        record.speed = 8333;
        record.altitude = 500;
        records << record;
    }
    auto activity = std::make_unique<FitActivityModel>();
    FIT_SESSION_MSG session;
    session.startTime = kStart;
    activity->setSessionMsg(session);
    activity->setFitRecords(records, SampleStance::endingAtEach());
    activity->workout()->setSteps({QTime(0, 1, 40)}, {200}, {90}, {0}, {0.0f}, {1}, {"steady"});
    activity->workout()->setWorkoutName("Strap");
    return activity;
}
} // namespace

class TstAnalysisForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultRows_data();
    void defaultRows();
    void storedRowsAreShownAgain();
    void unopenedLibraryIsShown();
    void unreadRowsAreNotStoredAgain();
    void rideWithoutWorkoutSpansItsSamples();
    void dragInsertsThenUpdatesOneRow();
    void clickSelectsTheRowAtItsTime();
    void deleteSelectsTheRowCoveringTheSpan();
    void hoverFillsTheLabels();
    void smoothingFollowsTheRidesInterval_data();
    void smoothingFollowsTheRidesInterval();
    void storedRideStoppedEarly();
    void cutStepShowsTheTimeRidden_data();
    void cutStepShowsTheTimeRidden();
    void heartRateGapCountsAlike_data();
    void heartRateGapCountsAlike();
    void fileRideReachesItsLastSecond_data();
    void fileRideReachesItsLastSecond();
    void dragPastAnEndHoldsTheRideToIt_data();
    void dragPastAnEndHoldsTheRideToIt();
    void headerLabelsReadWhole_data();
    void headerLabelsReadWhole();
    void columnsFitEachLoad_data();
    void columnsFitEachLoad();
    void rowsThePageStoresFit();

private:
    void openPage();
    void openStyledPage(QSize size);
    int commentEnd() const;
    QStringList cutColumns() const;
    QList<int> columnWidths() const;
    FitActivityModel &storeAndLoad(FitActivityModel &ride);
    FitActivityModel &restart();
    QString rideFile(const QString &extension) const;
    void show(FitActivityModel &activity);
    QStringList rows() const;
    QString row(int row) const;
    AnalysisChart *chart() const { return form->findChild<AnalysisChart *>(); }
    QTableView *table() const { return form->findChild<QTableView *>("analysisTableView"); }
    QString label(const char *name) const { return form->findChild<QLabel *>(name)->text(); }
    QPoint pointAt(double seconds) const;
    void mouse(QEvent::Type type, double seconds, Qt::MouseButtons buttons = Qt::LeftButton);
    void drag(double from, const QList<double> &to);
    QList<int> selectedRows() const;

    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AnalysisTableModel> analysis;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::unique_ptr<FitActivityModel> loaded;
    std::unique_ptr<AnalysisForm> form;
};

void TstAnalysisForm::init()
{
    folder = std::make_unique<DatabaseFolder>();
    settings = std::make_unique<AppSettings>();
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    folder->open();
    openPage();
}

void TstAnalysisForm::openPage()
{
    form = std::make_unique<AnalysisForm>(nullptr, analysis.get(), settings.get());
    form->resize(1200, 800);
    form->show();
    QCoreApplication::processEvents();
}

// The page as the program shows it: under its style sheet, in the room
// its window gives it, laid out.
void TstAnalysisForm::openStyledPage(QSize size)
{
    const QString styleSheet = programStyleSheet();
    QVERIFY(!styleSheet.isEmpty());
    qApp->setStyleSheet(styleSheet);
    openPage();
    form->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstAnalysisForm::cleanup()
{
    qApp->setStyleSheet(QString());
    form.reset();
    loaded.reset();
    activities.reset();
    analysis.reset();
    settings.reset();
    folder.reset();
}

// Stored as a finished test or an import is, and read back from its file.
FitActivityModel &TstAnalysisForm::storeAndLoad(FitActivityModel &ride)
{
    uint32_t id = 0;
    [&] { QVERIFY(!activities->addActivity(&ride, &id)); }();
    loaded = std::make_unique<FitActivityModel>();
    [&] { QVERIFY(activities->loadActivity(activities->index(activities->rowOfId(id), 0), loaded.get())); }();
    return *loaded;
}

// New models and a new page over the same folder, as after a restart; the
// one ride stored there opened again.
FitActivityModel &TstAnalysisForm::restart()
{
    form.reset();
    loaded.reset();
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
    activities->reload();
    openPage();
    loaded = std::make_unique<FitActivityModel>();
    [&] { QVERIFY(activities->loadActivity(activities->index(0, 0), loaded.get())); }();
    return *loaded;
}

QString TstAnalysisForm::rideFile(const QString &extension) const
{
    return folder->db()->activitiesPath() + loaded->uuid() + extension;
}

void TstAnalysisForm::show(FitActivityModel &activity)
{
    form->setActivity(&activity);
    // Lays the chart out, so pixels and times map as on screen.
    chart()->replot();
}

QString TstAnalysisForm::row(int row) const
{
    QStringList cells;
    for (int column = 0; column < AnalysisTableModel::ColumnCount; ++column)
        cells << analysis->index(row, column).data().toString();
    return cells.join('|');
}

QStringList TstAnalysisForm::rows() const
{
    QStringList all;
    for (int i = 0; i < analysis->rowCount(); ++i)
        all << row(i);
    return all;
}

// The pixel nearest the time: a pixel spans about 0.2 s here.
QPoint TstAnalysisForm::pointAt(double seconds) const
{
    const int y = chart()->axisRect()->center().y();
    return QPoint(int(std::lround(chart()->timeAxis()->coordToPixel(seconds))), y);
}

void TstAnalysisForm::mouse(QEvent::Type type, double seconds, Qt::MouseButtons buttons)
{
    const QPointF at = pointAt(seconds);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, chart()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(chart(), &event);
}

void TstAnalysisForm::drag(double from, const QList<double> &to)
{
    mouse(QEvent::MouseButtonPress, from);
    for (double each : to)
        mouse(QEvent::MouseMove, each);
    mouse(QEvent::MouseButtonRelease, to.last(), Qt::NoButton);
}

QList<int> TstAnalysisForm::selectedRows() const
{
    QList<int> selected;
    for (const QModelIndex &index : table()->selectionModel()->selectedRows())
        selected << index.row();
    return selected;
}

void TstAnalysisForm::defaultRows_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<ActivitySample>>("samples");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("recordTenths"); // records that begin what they hold; 0 for live answers
    // A step holds the answers up to its end: the one at 10 s is step 1's
    // last. "Total Ride" spans the time ridden, up to the last sample.
    QTest::newRow("200 W step")
        << QList<Step>{{10, 200, 1, "warm"}, {10, 95, 2, "spin"}}
        << RideFixture::varyingFromTo(1, 10, 1, 200) + RideFixture::varyingFromTo(11, 20, 1, 300)
        << QStringList{"00:00:00|00:00:20|Total Ride|250 W|300 W|84 rpm|89 rpm|130 bpm|140 bpm|Fixture workout",
                       "00:00:00|00:00:10|200 W|200 W|200 W|84 rpm|89 rpm|125 bpm|130 bpm|warm",
                       "00:00:10|00:00:10|95 rpm|300 W|300 W|84 rpm|89 rpm|135 bpm|140 bpm|spin"}
        << 0;
    QTest::newRow("samples end in step 3 of 5")
        << QList<Step>{{10, 100, 1, "a"}, {10, 200, 1, "b"}, {10, 300, 1, "c"}, {10, 400, 1, "d"},
                       {10, 500, 1, "e"}}
        << RideFixture::varyingFromTo(1, 20, 1, 100) + RideFixture::varyingFromTo(21, 25, 1, 300)
        << QStringList{"00:00:00|00:00:25|Total Ride|140 W|300 W|84 rpm|89 rpm|133 bpm|145 bpm|Fixture workout",
                       "00:00:00|00:00:10|100 W|100 W|100 W|84 rpm|89 rpm|125 bpm|130 bpm|a",
                       "00:00:10|00:00:10|200 W|100 W|100 W|84 rpm|89 rpm|135 bpm|140 bpm|b",
                       "00:00:20|00:00:05|300 W|300 W|300 W|83 rpm|85 rpm|143 bpm|145 bpm|c"}
        << 0;
    QTest::newRow("idle step, empty step")
        << QList<Step>{{0, 100, 1, "none"}, {20, 0, 0, "free"}} << RideFixture::varyingFromTo(1, 20, 1, 80)
        << QStringList{"00:00:00|00:00:20|Total Ride|80 W|80 W|84 rpm|89 rpm|130 bpm|140 bpm|Fixture workout",
                       "00:00:00|00:00:00|100 W|0 W|0 W|0 rpm|0 rpm|0 bpm|0 bpm|none",
                       "00:00:00|00:00:20||80 W|80 W|84 rpm|89 rpm|130 bpm|140 bpm|free"}
        << 0;
    // A record of 0.7 s holds time on both sides of a step's end: it counts
    // in the step it begins in, as the file's markers put it.
    QTest::newRow("records of 0.7 s")
        << QList<Step>{{20, 100, 1, "a"}, {1, 150, 1, "b"}, {10, 200, 1, "c"}}
        << samplesFromTo(0, 19.6, 0.7, 100) + samplesFromTo(20.3, 20.3, 0.7, 150)
               + samplesFromTo(21.0, 30.1, 0.7, 200)
        << QStringList{"00:00:00|00:00:31|Total Ride|132 W|200 W|90 rpm|90 rpm|140 bpm|140 bpm|Fixture workout",
                       "00:00:00|00:00:20|100 W|100 W|100 W|90 rpm|90 rpm|140 bpm|140 bpm|a",
                       "00:00:20|00:00:01|150 W|150 W|150 W|90 rpm|90 rpm|140 bpm|140 bpm|b",
                       "00:00:21|00:00:10|200 W|200 W|200 W|90 rpm|90 rpm|140 bpm|140 bpm|c"}
        << 7;
}

void TstAnalysisForm::defaultRows()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<ActivitySample>, samples);
    QFETCH(QStringList, expected);
    QFETCH(int, recordTenths);
    const uint8_t interval = uint8_t(recordTenths ? recordTenths : 10);
    auto activity = ride("Rider", steps, samples, interval,
                         recordTenths ? SampleStance::beginningEach(recordTenths) : SampleStance::endingAtEach());
    activity->setUuid("ride");
    show(*activity);
    QCOMPARE(rows(), expected);
    QCOMPARE(label("athleteValueLabel"), QString("Rider"));
    QCOMPARE(label("workoutValueLabel"), QString("Fixture workout"));
    QCOMPARE(label("startTimeValueLabel"), activity->startTime().toString("dd.MM.yyyy - hh:mm:ss"));
}

void TstAnalysisForm::storedRowsAreShownAgain()
{
    auto activity = rideWithGap();
    show(*activity);
    QCOMPARE(analysis->rowCount(), 3);
    table()->setCurrentIndex(analysis->index(2, 0));
    form->findChild<QPushButton *>("deleteAnalysisRowButton")->click();
    const QStringList left = rows();
    QCOMPARE(left.size(), 2);
    show(*activity);
    QCOMPARE(rows(), left);

    form->findChild<QPushButton *>("resetAnalysisButton")->click();
    QCOMPARE(analysis->rowCount(), 3);
}

// A library that cannot be opened shows none of the rows before, and
// says why in their place; a good folder next hides the words again.
void TstAnalysisForm::unopenedLibraryIsShown()
{
    auto activity = rideWithGap();
    show(*activity);
    QCOMPARE(analysis->rowCount(), 3);
    QTemporaryDir spoiled;
    const QString database = spoiled.filePath("zavErgo_Workouts.db3");
    QVERIFY(DatabaseFolder::writeFile(database, QByteArray(8192, 'x')));
    auto *notice = table()->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
    QVERIFY(notice && !notice->isVisible());

    folder->db()->on_setDatabasePath(spoiled.path());

    QCOMPARE(analysis->rowCount(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), "The library in " + spoiled.path() + " cannot be opened: " + database
                                 + " is not a database.");

    folder->open();

    QVERIFY(!notice->isVisible());
}

// The rows of a ride that another program's lock keeps from being read are
// not taken for none: no default rows are stored beside them, even when the
// lock goes before they would be, and opening the page again shows them.
void TstAnalysisForm::unreadRowsAreNotStoredAgain()
{
    auto activity = rideWithGap();
    show(*activity);
    const QStringList stored = rows();
    QCOMPARE(stored.size(), 3);
    auto other = ride("Other", {{60, 100, 1, "short"}}, samplesFromTo(0, 60, 1, 100));
    other->setUuid("other");
    show(*other);
    auto *notice = table()->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
    QVERIFY(notice);
    const QString database = folder->path() + "/zavErgo_Workouts.db3";
    {
        HeldLock lock(database);
        QVERIFY2(lock.isHeld(), qPrintable(lock.lastError()));
        // The other program is done just after the read failed.
        bool released = false;
        const QMetaObject::Connection done =
            connect(analysis.get(), &AnalysisTableModel::sig_readFailed, this, [&] { released = lock.commit(); });

        show(*activity);

        disconnect(done);
        QVERIFY(released);
        QCOMPARE(analysis->rowCount(), 0);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), "The library cannot be read: " + database + " is locked by another program.");
    }
    QCOMPARE(DatabaseFolder::value(folder->db()->activitiesDb(),
                                   "SELECT count(*) FROM Analysis WHERE uuid = 'gapride'")
                 .toInt(),
             3);

    form->hide();
    form->show();

    QCOMPARE(rows(), stored);
    QVERIFY(!notice->isVisible());
}

void TstAnalysisForm::rideWithoutWorkoutSpansItsSamples()
{
    auto activity = ride("Free", {}, samplesFromTo(0, 119.5, 0.5, 180));
    activity->setUuid("free");
    show(*activity);
    QCOMPARE(rows(), QStringList{"00:00:00|00:02:00|Total Ride|180 W|180 W|90 rpm|90 rpm|140 bpm|140 bpm|Fixture workout"});
    QCOMPARE(chart()->timeAxis()->range().lower, 0.0);
    QCOMPARE(chart()->timeAxis()->range().upper, 119.5);

    // A ride longer than its workout is shown to its last sample.
    auto longer = ride("Long", {{60, 100, 1, "short"}}, samplesFromTo(0, 90, 1, 100));
    longer->setUuid("longer");
    show(*longer);
    QCOMPARE(chart()->timeAxis()->range().upper, 90.0);
    QCOMPARE(row(0), QString("00:00:00|00:01:30|Total Ride|100 W|100 W|90 rpm|90 rpm|140 bpm|140 bpm|Fixture workout"));
}

void TstAnalysisForm::dragInsertsThenUpdatesOneRow()
{
    auto activity = rideWithGap();
    show(*activity);
    // Dragged leftwards from just past 100 s to just past 40 s.
    drag(100.6, {70.0, 40.1});
    QCOMPARE(analysis->rowCount(), 4);
    const int dragged = rows().indexOf("00:00:40|00:01:00||150 W|150 W|90 rpm|90 rpm|140 bpm|140 bpm|");
    QVERIFY2(dragged != -1, qPrintable(rows().join('\n')));
    QCOMPARE(selectedRows(), QList<int>{dragged});
    QVERIFY(!chart()->highlightGraph()->data()->isEmpty());

    drag(150.6, {180.1});
    QCOMPARE(analysis->rowCount(), 5);
    QVERIFY(rows().contains("00:02:30|00:00:29||250 W|250 W|90 rpm|90 rpm|140 bpm|140 bpm|"));

    // No sample from 100 s to 149 s: no row.
    drag(110.3, {140.3});
    QCOMPARE(analysis->rowCount(), 5);
}

void TstAnalysisForm::clickSelectsTheRowAtItsTime()
{
    auto activity = rideWithGap();
    show(*activity);
    mouse(QEvent::MouseButtonPress, 160.0);
    mouse(QEvent::MouseButtonRelease, 160.0, Qt::NoButton);
    QCOMPARE(analysis->rowCount(), 3);
    const int second = rows().indexOf("00:01:40|00:01:40|250 W|250 W|250 W|90 rpm|90 rpm|140 bpm|140 bpm|two");
    QCOMPARE(selectedRows(), QList<int>{second});
    QCOMPARE(table()->currentIndex().row(), second);
    QCOMPARE(chart()->timeAxis()->range().upper, 200.0);
    QCOMPARE(chart()->highlightGraph()->data()->begin()->key, 100.0);
}

void TstAnalysisForm::deleteSelectsTheRowCoveringTheSpan()
{
    auto activity = rideWithGap();
    show(*activity);
    const int first = rows().indexOf("00:00:00|00:01:40|150 W|150 W|150 W|90 rpm|90 rpm|140 bpm|140 bpm|one");
    table()->setCurrentIndex(analysis->index(first, 0));
    form->findChild<QPushButton *>("deleteAnalysisRowButton")->click();
    // Its end, 100 s, lies inside "Total Ride".
    QCOMPARE(analysis->rowCount(), 2);
    const int total = rows().indexOf(QRegularExpression("^00:00:00\\|00:03:20\\|Total Ride.*"));
    QCOMPARE(table()->currentIndex().row(), total);
    QCOMPARE(selectedRows(), QList<int>{total});

    // Nothing covers 0 s or 200 s strictly inside.
    table()->selectionModel()->clearSelection();
    form->findChild<QPushButton *>("deleteAnalysisRowButton")->click();
    QCOMPARE(analysis->rowCount(), 1);
    QVERIFY(selectedRows().isEmpty());
}

void TstAnalysisForm::hoverFillsTheLabels()
{
    QList<ActivitySample> samples;
    for (int i = 0; i <= 80; ++i)
        samples << sampleAt(i * 0.25, uint16_t(100 + i), uint8_t(60 + i), uint8_t(120 + i));
    auto activity = ride("Hover", {{30, 100, 1, "step"}}, samples);
    activity->setUuid("hover");
    show(*activity);
    const int rowsBefore = analysis->rowCount();

    // Without a button: the first sample at or after the time under the mouse.
    mouse(QEvent::MouseMove, 6.1, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:06:250"));
    QCOMPARE(label("powerLabel"), QString("125W"));
    QCOMPARE(label("cadenceLabel"), QString("85rpm"));
    QCOMPARE(label("heartrateLabel"), QString("145bpm"));
    QCOMPARE(label("speedLabel"), QString("30.0km/h"));

    // Before the ride's start and after its last sample nothing changes.
    mouse(QEvent::MouseMove, 25.0, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:06:250"));
    chart()->setXRange(-5, 30);
    mouse(QEvent::MouseMove, -2.0, Qt::NoButton);
    QCOMPARE(label("powerLabel"), QString("125W"));
    QCOMPARE(analysis->rowCount(), rowsBefore);
}

// The spin box counts the ride's own recording intervals, whatever the
// interval the settings hold now: a stored ride has a sample per interval.
void TstAnalysisForm::smoothingFollowsTheRidesInterval_data()
{
    QTest::addColumn<int>("rideInterval"); // tenths of a second
    QTest::addColumn<int>("setting");      // the settings' interval index
    QTest::newRow("1 s ride, defaults") << 10 << 0;
    QTest::newRow("1 s ride, 0.1 s set") << 10 << 9;
    QTest::newRow("0.5 s ride, defaults") << 5 << 0;
    QTest::newRow("0.1 s ride, 0.6 s set") << 1 << 4;
}

void TstAnalysisForm::smoothingFollowsTheRidesInterval()
{
    QFETCH(int, rideInterval);
    QFETCH(int, setting);
    settings->setSmoothingFactor(3);
    settings->setRecordingIntervall(setting);
    auto ride = RideFixture::ride("Smooth", {{60, 200, 1, "steady"}}, samplesFromTo(0, 60, rideInterval / 10.0, 200),
                                  uint8_t(rideInterval));
    FitActivityModel &stored = storeAndLoad(*ride);
    QCOMPARE(int(stored.recordingInterval()), rideInterval);
    show(stored);
    QCOMPARE(chart()->smoothingLength(), 3);
    QCOMPARE(form->findChild<QSpinBox *>("smoothingFactorSpinBox")->value(), 3);
    settings->setRecordingIntervall(setting == 0 ? 9 : 0);
    QCOMPARE(chart()->smoothingLength(), 3);

    form->findChild<QSpinBox *>("smoothingFactorSpinBox")->setValue(4);
    QCOMPARE(chart()->smoothingLength(), 4);
    // A page built later smooths the same from the start.
    AnalysisForm later(nullptr, analysis.get(), settings.get());
    later.setActivity(&stored);
    QCOMPARE(later.findChild<AnalysisChart *>()->smoothingLength(), 3);
}

// A test stopped at 34 s of its 50 s workout, stored and opened: the rows,
// the drag, the hover and the chart all show the ride as ridden.
void TstAnalysisForm::storedRideStoppedEarly()
{
    auto ride = stoppedTest();
    show(storeAndLoad(*ride));
    QCOMPARE(rows(), (QStringList{"00:00:00|00:00:34|Total Ride|" + figuresOf(1, 340) + "|Five steps",
                                  "00:00:00|00:00:10|200 W|" + figuresOf(1, 100) + "|step",
                                  "00:00:10|00:00:10|200 W|" + figuresOf(101, 200) + "|step",
                                  "00:00:20|00:00:10|200 W|" + figuresOf(201, 300) + "|step",
                                  "00:00:30|00:00:04|200 W|" + figuresOf(301, 340) + "|step"}));
    // The chart runs to the workout's end; the ride's last point is its last
    // record, which holds the tenth from 33.9 s.
    QCOMPARE(chart()->timeAxis()->range().upper, 50.0);
    QCOMPARE((chart()->powerGraph()->data()->constEnd() - 1)->key, 33.9);

    // Under the mouse at 32.26 s: the record at 32.2 s, which holds the
    // tenth from 32.2 s, up to the answer of 32.3 s.
    mouse(QEvent::MouseMove, 32.26, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:32:200"));
    QCOMPARE(label("powerLabel"), QString("%1W").arg(answerAt(323).power));
    mouse(QEvent::MouseMove, 40.0, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:32:200"));

    // The row a drag made is the current row: Delete Row takes it away.
    drag(12.02, {20.0, 25.02});
    QCOMPARE(analysis->rowCount(), 6);
    const int dragged = rows().indexOf(QRegularExpression("^00:00:12\\|00:00:1[23]\\|\\|.*"));
    QVERIFY2(dragged != -1, qPrintable(rows().join('\n')));
    QCOMPARE(table()->currentIndex().row(), dragged);
    QCOMPARE(selectedRows(), QList<int>{dragged});
    form->findChild<QPushButton *>("deleteAnalysisRowButton")->click();
    QCOMPARE(analysis->rowCount(), 5);
    QVERIFY(rows().filter(QRegularExpression("^00:00:12")).isEmpty());
}

// The row of the step a test stopped in spans the time ridden in it, with
// its figures over that time: the step rows add up to "Total Ride", when
// the ride is first shown, after a restart and after a reset.
void TstAnalysisForm::cutStepShowsTheTimeRidden_data()
{
    const QList<WorkoutStep> steps = {{20, 100, 0, 1}, {30, 150, 0, 1}, {50, 200, 0, 1}};
    QTest::addColumn<QList<WorkoutStep>>("steps");
    QTest::addColumn<int>("lastTenth");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("stopped in step 2 of 3")
        << steps << 210
        << QStringList{"00:00:00|00:00:21|Total Ride|" + figuresOf(1, 210) + "|Stopped",
                       "00:00:00|00:00:20|100 W|" + figuresOf(1, 200) + "|step",
                       "00:00:20|00:00:01|150 W|" + figuresOf(201, 210) + "|step"};
    // 73.5 s is a started 74th second.
    QTest::newRow("stopped in the last step")
        << steps << 735
        << QStringList{"00:00:00|00:01:14|Total Ride|" + figuresOf(1, 735) + "|Stopped",
                       "00:00:00|00:00:20|100 W|" + figuresOf(1, 200) + "|step",
                       "00:00:20|00:00:30|150 W|" + figuresOf(201, 500) + "|step",
                       "00:00:50|00:00:24|200 W|" + figuresOf(501, 735) + "|step"};
    // The answer at 20 s is step 1's last: step 2 was not ridden.
    QTest::newRow("stopped at a step's end")
        << steps << 200
        << QStringList{"00:00:00|00:00:20|Total Ride|" + figuresOf(1, 200) + "|Stopped",
                       "00:00:00|00:00:20|100 W|" + figuresOf(1, 200) + "|step"};
    QTest::newRow("ridden to the end")
        << steps << 1000
        << QStringList{"00:00:00|00:01:40|Total Ride|" + figuresOf(1, 1000) + "|Stopped",
                       "00:00:00|00:00:20|100 W|" + figuresOf(1, 200) + "|step",
                       "00:00:20|00:00:30|150 W|" + figuresOf(201, 500) + "|step",
                       "00:00:50|00:00:50|200 W|" + figuresOf(501, 1000) + "|step"};
}

void TstAnalysisForm::cutStepShowsTheTimeRidden()
{
    QFETCH(QList<WorkoutStep>, steps);
    QFETCH(int, lastTenth);
    QFETCH(QStringList, expected);
    auto ride = recordedTest("Stopped", steps, lastTenth);
    show(storeAndLoad(*ride));
    QCOMPARE(rows(), expected);
    int stepSeconds = 0;
    for (int i = 1; i < analysis->rowCount(); ++i)
        stepSeconds += QTime(0, 0).secsTo(analysis->index(i, 1).data(Qt::EditRole).toTime());
    QCOMPARE(stepSeconds, QTime(0, 0).secsTo(analysis->index(0, 1).data(Qt::EditRole).toTime()));

    show(restart());
    QCOMPARE(rows(), expected);
    form->findChild<QPushButton *>("resetAnalysisButton")->click();
    QCOMPARE(rows(), expected);
}

// A heart-rate strap that drops out half-way: every figure counts the half
// measured, whether the ride is read from its binary file or its FIT file.
void TstAnalysisForm::heartRateGapCountsAlike_data()
{
    QTest::addColumn<bool>("fromFit");
    QTest::newRow("binary file") << false;
    QTest::newRow("FIT file") << true;
}

void TstAnalysisForm::heartRateGapCountsAlike()
{
    QFETCH(bool, fromFit);
    auto source = strapDropsOut();
    const QString fit = folder->path() + "/strap.fit";
    QCOMPARE(ActivityFitFileExporter().exportActivity(fit, source.get()), 0);
    FitActivityModel imported;
    QCOMPARE(ActivityFitFileImporter().importActivity(fit, &imported), 0);
    FitActivityModel &stored = storeAndLoad(imported);
    if (fromFit) {
        QVERIFY(QFile::remove(rideFile(".zav")));
        QVERIFY(QFile::copy(fit, rideFile(".fit")));
        QVERIFY(activities->loadActivity(activities->index(0, 0), &stored));
        QVERIFY(stored.samples().at(60).missing & ActivitySample::HeartRate);
    }
    show(stored);
    QCOMPARE(rows(), (QStringList{"00:00:00|00:01:40|Total Ride|200 W|200 W|90 rpm|90 rpm|150 bpm|150 bpm|Strap",
                                  "00:00:00|00:01:40|200 W|200 W|200 W|90 rpm|90 rpm|150 bpm|150 bpm|steady"}));
    drag(0.3, {50.0, 98.6});
    QVERIFY2(rows().contains("00:00:00|00:01:38||200 W|200 W|90 rpm|90 rpm|150 bpm|150 bpm|"),
             qPrintable(rows().join('\n')));
}

// A ride read from a binary file, a record a second from 0 s to 19 s and
// no workout: each record holds the second that begins at it, so the
// chart, the hover, a click and a drag reach into its last second, read on
// its own or stored in the library.
void TstAnalysisForm::fileRideReachesItsLastSecond_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("read on its own") << false;
    QTest::newRow("stored and opened") << true;
}

void TstAnalysisForm::fileRideReachesItsLastSecond()
{
    QFETCH(bool, stored);
    using namespace ZavFixture;
    QByteArray bytes = header('7', 1, 0, QByteArray("ERGOTEST: \0", 11), 11, 1, 1)
                       + marker('7', "Eva", 1, 0, 19) + block('7', 3600000, 20) + calibration()
                       + dataCount('7', 20);
    for (int i = 0; i < 20; ++i)
        bytes += record('7', uint16_t(100 + i), 90, 140, 8333, 0, 210);
    const QString path = folder->path() + "/alone.zav";
    QVERIFY(writeAll(path, bytes));
    FitActivityModel imported;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &imported), 0);
    imported.setUuid("alone");
    FitActivityModel &shown = stored ? storeAndLoad(imported) : imported;
    show(shown);
    QCOMPARE(rows(), QStringList{"00:00:00|00:00:20|Total Ride|109 W|119 W|90 rpm|90 rpm|140 bpm|140 bpm|"});
    QCOMPARE(chart()->timeAxis()->range().upper, 20.0);

    mouse(QEvent::MouseMove, 5.5, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:05:000"));
    QCOMPARE(label("powerLabel"), QString("105W"));
    mouse(QEvent::MouseMove, 19.5, Qt::NoButton);
    QCOMPARE(label("timeValueLabel"), QString("0:00:19:000"));
    QCOMPARE(label("powerLabel"), QString("119W"));

    mouse(QEvent::MouseButtonPress, 19.5);
    mouse(QEvent::MouseButtonRelease, 19.5, Qt::NoButton);
    QCOMPARE(selectedRows(), QList<int>{0});

    // From the chart's left edge past its right edge: the whole ride.
    drag(0.0, {10.0, 19.9, 21.0});
    QVERIFY2(rows().contains("00:00:00|00:00:20||109 W|119 W|90 rpm|90 rpm|140 bpm|140 bpm|"),
             qPrintable(rows().join('\n')));
}

// A drag whose end reaches or passes an end of the ride holds the span to
// that end: a 20 s ride, a record a second from 0 s (each holding the
// second from it on) or answers a second from 1 s (each ending its second).
void TstAnalysisForm::dragPastAnEndHoldsTheRideToIt_data()
{
    QTest::addColumn<bool>("records");
    QTest::addColumn<double>("from");
    QTest::addColumn<QList<double>>("to");
    QTest::addColumn<QString>("expected");
    const QString whole = "00:00:00|00:00:20||109 W|119 W|90 rpm|90 rpm|140 bpm|140 bpm|";
    QTest::newRow("records, to the end") << true << 0.0 << QList<double>{10.0, 20.0} << whole;
    QTest::newRow("records, past the end") << true << 0.0 << QList<double>{19.5, 23.0} << whole;
    QTest::newRow("answers, to the end") << false << 0.0 << QList<double>{10.0, 20.0} << whole;
    QTest::newRow("answers, past the end") << false << 0.0 << QList<double>{19.9, 23.0} << whole;
    // Back out of the ride and in again: the end the mouse is at now.
    QTest::newRow("records, past and back") << true << 0.0 << QList<double>{23.0, 15.0}
                                            << "00:00:00|00:00:15||107 W|115 W|90 rpm|90 rpm|140 bpm|140 bpm|";
    QTest::newRow("records, past the start") << true << 10.0 << QList<double>{5.0, -2.0}
                                             << "00:00:00|00:00:10||105 W|110 W|90 rpm|90 rpm|140 bpm|140 bpm|";
    QTest::newRow("answers, past the start") << false << 10.0 << QList<double>{5.0, -2.0}
                                             << "00:00:00|00:00:10||104 W|109 W|90 rpm|90 rpm|140 bpm|140 bpm|";
}

void TstAnalysisForm::dragPastAnEndHoldsTheRideToIt()
{
    QFETCH(bool, records);
    QFETCH(double, from);
    QFETCH(QList<double>, to);
    QFETCH(QString, expected);
    QList<ActivitySample> samples;
    for (int i = 0; i < 20; ++i)
        samples << sampleAt(records ? i : i + 1, uint16_t(100 + i));
    auto activity = ride("Eva", {}, samples, 10,
                         records ? SampleStance::beginningEach(10) : SampleStance::endingAtEach());
    activity->setUuid("twenty");
    show(*activity);
    QCOMPARE(chart()->timeAxis()->range().upper, 20.0);
    drag(from, to);
    QVERIFY2(rows().contains(expected), qPrintable(rows().join('\n')));
}

void TstAnalysisForm::headerLabelsReadWhole_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("rowSelected");
    const AnalysisTableModel names(nullptr);
    for (int column = 0; column < AnalysisTableModel::ColumnCount; ++column) {
        const QByteArray name = names.headerData(column, Qt::Horizontal).toString().toUtf8();
        QTest::addRow("%s, plain", name.constData()) << column << false;
        QTest::addRow("%s, bold", name.constData()) << column << true;
    }
}

// In the smallest window every label of the header reads whole, drawn
// plain or drawn bold, as the header draws them while a row is selected.
void TstAnalysisForm::headerLabelsReadWhole()
{
    QFETCH(int, column);
    QFETCH(bool, rowSelected);
    openStyledPage(kPageAt1280x680);
    auto activity = rideWithGap();
    show(*activity);
    QTRY_COMPARE(commentEnd(), table()->viewport()->width());
    if (rowSelected)
        table()->selectRow(1);
    QHeaderView *header = table()->horizontalHeader();
    const std::unique_ptr<QHeaderView> roomy = roomyHeader(table());
    const QImage whole = labelInk(roomy.get(), column);
    QCOMPARE(labelInk(header, column), whole);
    if (rowSelected) {
        // The selected row's bold label is another picture than the plain one.
        table()->clearSelection();
        QVERIFY(labelInk(roomy.get(), column) != whole);
    }
}

void TstAnalysisForm::columnsFitEachLoad_data()
{
    QTest::addColumn<QSize>("page");
    QTest::newRow("1280 x 680 window") << kPageAt1280x680;
    QTest::newRow("1600 x 1000 window") << kPageAt1600x1000;
}

// Each load fits the columns to the rows it brings: the figures' columns
// as wide as their widest text, the comment in the width they leave, and
// narrower again when a ride of shorter texts follows.
void TstAnalysisForm::columnsFitEachLoad()
{
    QFETCH(QSize, page);
    openStyledPage(page);
    auto plain = rideWithGap();
    auto described = rideWithGap();
    described->setUuid("described");
    // Stored by another writer: a description wider than the header's, and
    // one of two lines, longer as one line, narrower as the cell shows it.
    const QString description = "Sweet spot 2 x 20";
    const QStringList texts = {description, "Over-unders\nthree times"};
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(!analysis->insertAnalysis(QTime(0, 0, i), QTime(0, 3, 20), texts.at(i), "180 W",
                                          "250 W", "90 rpm", "105 rpm", "140 bpm", "165 bpm",
                                          QString(), described->uuid(), nullptr));
    show(*plain);
    QTRY_COMPARE(commentEnd(), table()->viewport()->width());
    QVERIFY2(cutColumns().isEmpty(), qPrintable(cutColumns().join(", ")));
    const QList<int> plainWidths = columnWidths();

    show(*described);
    QCOMPARE(analysis->index(0, AnalysisTableModel::DescriptionColumn).data().toString(), description);
    QTRY_COMPARE(commentEnd(), table()->viewport()->width());
    QVERIFY2(cutColumns().isEmpty(), qPrintable(cutColumns().join(", ")));
    QVERIFY(columnWidths().at(AnalysisTableModel::DescriptionColumn)
            > plainWidths.at(AnalysisTableModel::DescriptionColumn));

    show(*plain);
    QTRY_COMPARE(columnWidths(), plainWidths);
    QTRY_COMPARE(commentEnd(), table()->viewport()->width());
}

// The rows the page stores one by one, the default rows and the row a drag
// keeps up to date, fit the columns once they are stored: in a large font
// the cells' texts are wider than the columns' labels.
void TstAnalysisForm::rowsThePageStoresFit()
{
    form->resize(2000, 800);
    QFont large = table()->font();
    large.setPixelSize(40);
    table()->setFont(large);
    table()->horizontalHeader()->setFont(form->font());
    // A sprint at the end of an easy ride, without a workout.
    auto activity = ride("Sprint", {}, samplesFromTo(0, 89, 1, 50) + samplesFromTo(90, 99, 1, 1000));
    activity->setUuid("sprint");
    show(*activity);
    QCOMPARE(analysis->index(0, AnalysisTableModel::AvgPowerColumn).data().toString(), "145 W");
    QVERIFY2(cutColumns().isEmpty(), qPrintable(cutColumns().join(", ")));

    drag(91.0, {95.0, 98.6});
    // The dragged row's mean, within the sprint.
    QVERIFY2(!rows().filter("||1000 W|1000 W|").isEmpty(), qPrintable(rows().join('\n')));
    QVERIFY2(cutColumns().isEmpty(), qPrintable(cutColumns().join(", ")));
}

// Where the comment column ends: at the viewport's right edge while it
// takes the width the others leave.
int TstAnalysisForm::commentEnd() const
{
    const QHeaderView *header = table()->horizontalHeader();
    return header->sectionViewportPosition(AnalysisTableModel::CommentColumn)
           + header->sectionSize(AnalysisTableModel::CommentColumn);
}

// The columns narrower than their cells' texts, and a table wider than its
// viewport.
QStringList TstAnalysisForm::cutColumns() const
{
    QStringList cut;
    const QHeaderView *header = table()->horizontalHeader();
    const QAbstractItemView *cells = table(); // QTableView hides sizeHintForColumn
    for (int column = 0; column < AnalysisTableModel::CommentColumn; ++column) {
        if (header->sectionSize(column) < cells->sizeHintForColumn(column))
            cut << analysis->headerData(column, Qt::Horizontal).toString();
    }
    if (table()->horizontalScrollBar()->isVisible())
        cut << "scrolls sideways";
    return cut;
}

QList<int> TstAnalysisForm::columnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < AnalysisTableModel::CommentColumn; ++column)
        widths << table()->horizontalHeader()->sectionSize(column);
    return widths;
}

ZAV_TEST_MAIN(TstAnalysisForm)
#include "tst_analysisform.moc"
