#include "screens/library/analysisform.h"
#include "charts/analysischart.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "tests/screens/library/ridefixture.h"
#include "tests/support/databasefolder.h"
#include "tests/support/testmain.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <memory>

using RideFixture::ride;
using RideFixture::sampleAt;
using RideFixture::samplesFromTo;
using RideFixture::Step;

Q_DECLARE_METATYPE(QList<RideFixture::Step>)

namespace {
// Two steps of 100 s; samples once a second with a gap from 100 to 149 s.
std::unique_ptr<FitActivityModel> rideWithGap()
{
    auto activity = ride("Gap", {{100, 150, 1, "one"}, {100, 250, 1, "two"}},
                         samplesFromTo(0, 99, 1, 150) + samplesFromTo(150, 200, 1, 250));
    activity->setUuid("gapride");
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
    void rideWithoutWorkoutSpansItsSamples();
    void dragInsertsThenUpdatesOneRow();
    void clickSelectsTheRowAtItsTime();
    void deleteSelectsTheRowCoveringTheSpan();
    void hoverFillsTheLabels();
    void smoothingFollowsSettingsAndSpinBox_data();
    void smoothingFollowsSettingsAndSpinBox();

private:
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
    std::unique_ptr<AnalysisForm> form;
};

void TstAnalysisForm::init()
{
    folder = std::make_unique<DatabaseFolder>();
    settings = std::make_unique<AppSettings>();
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
    folder->open();
    form = std::make_unique<AnalysisForm>(nullptr, analysis.get(), settings.get());
    form->resize(1200, 800);
    form->show();
    QCoreApplication::processEvents();
}

void TstAnalysisForm::cleanup()
{
    form.reset();
    analysis.reset();
    settings.reset();
    folder.reset();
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
    for (int column : {AnalysisTableModel::StartTimeColumn, AnalysisTableModel::DurationColumn,
                       AnalysisTableModel::DescriptionColumn, AnalysisTableModel::AvgPowerColumn,
                       AnalysisTableModel::MaxPowerColumn, AnalysisTableModel::CommentColumn})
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
    // The sample at 10 s closes step 1 and is counted in step 2.
    QTest::newRow("200 W step")
        << QList<Step>{{10, 200, 1, "warm"}, {10, 95, 2, "spin"}}
        << samplesFromTo(0, 9, 1, 200) + samplesFromTo(10, 19, 1, 300)
        << QStringList{"00:00:00|00:00:20|Total Ride|250 W|300 W|Fixture workout",
                       "00:00:00|00:00:10|200 W|200 W|200 W|warm",
                       "00:00:10|00:00:10|95 rpm|300 W|300 W|spin"};
    QTest::newRow("samples end in step 3 of 5")
        << QList<Step>{{10, 100, 1, "a"}, {10, 200, 1, "b"}, {10, 300, 1, "c"}, {10, 400, 1, "d"},
                       {10, 500, 1, "e"}}
        << samplesFromTo(0, 19, 1, 100) + samplesFromTo(20, 24, 1, 300)
        << QStringList{"00:00:00|00:00:50|Total Ride|140 W|300 W|Fixture workout",
                       "00:00:00|00:00:10|100 W|100 W|100 W|a",
                       "00:00:10|00:00:10|200 W|100 W|100 W|b",
                       "00:00:20|00:00:10|300 W|300 W|300 W|c"};
    QTest::newRow("idle step, empty step")
        << QList<Step>{{0, 100, 1, "none"}, {20, 0, 0, "free"}} << samplesFromTo(0, 19, 1, 80)
        << QStringList{"00:00:00|00:00:20|Total Ride|80 W|80 W|Fixture workout",
                       "00:00:00|00:00:00|100 W|0 W|0 W|none", "00:00:00|00:00:20||80 W|80 W|free"};
}

void TstAnalysisForm::defaultRows()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<ActivitySample>, samples);
    QFETCH(QStringList, expected);
    auto activity = ride("Rider", steps, samples);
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

void TstAnalysisForm::rideWithoutWorkoutSpansItsSamples()
{
    auto activity = ride("Free", {}, samplesFromTo(0, 119.5, 0.5, 180));
    activity->setUuid("free");
    show(*activity);
    QCOMPARE(rows(), QStringList{"00:00:00|00:02:00|Total Ride|180 W|180 W|Fixture workout"});
    QCOMPARE(chart()->timeAxis()->range().lower, 0.0);
    QCOMPARE(chart()->timeAxis()->range().upper, 119.5);

    // A ride longer than its workout is shown to its last sample.
    auto longer = ride("Long", {{60, 100, 1, "short"}}, samplesFromTo(0, 90, 1, 100));
    longer->setUuid("longer");
    show(*longer);
    QCOMPARE(chart()->timeAxis()->range().upper, 90.0);
    QCOMPARE(row(0), QString("00:00:00|00:01:30|Total Ride|100 W|100 W|Fixture workout"));
}

void TstAnalysisForm::dragInsertsThenUpdatesOneRow()
{
    auto activity = rideWithGap();
    show(*activity);
    // Dragged leftwards from just past 100 s to just past 40 s.
    drag(100.6, {70.0, 40.1});
    QCOMPARE(analysis->rowCount(), 4);
    const int dragged = rows().indexOf("00:00:40|00:01:00||150 W|150 W|");
    QVERIFY2(dragged != -1, qPrintable(rows().join('\n')));
    QCOMPARE(selectedRows(), QList<int>{dragged});
    QVERIFY(!chart()->highlightGraph()->data()->isEmpty());

    drag(150.6, {180.1});
    QCOMPARE(analysis->rowCount(), 5);
    QVERIFY(rows().contains("00:02:30|00:00:29||250 W|250 W|"));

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
    const int second = rows().indexOf("00:01:40|00:01:40|250 W|250 W|250 W|two");
    QCOMPARE(selectedRows(), QList<int>{second});
    QCOMPARE(table()->currentIndex().row(), second);
    QCOMPARE(chart()->timeAxis()->range().upper, 200.0);
    QCOMPARE(chart()->highlightGraph()->data()->begin()->key, 100.0);
}

void TstAnalysisForm::deleteSelectsTheRowCoveringTheSpan()
{
    auto activity = rideWithGap();
    show(*activity);
    const int first = rows().indexOf("00:00:00|00:01:40|150 W|150 W|150 W|one");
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

void TstAnalysisForm::smoothingFollowsSettingsAndSpinBox_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("samples");
    QTest::newRow("1.0 s, factor 3") << 0 << 3 << 30;
    QTest::newRow("0.1 s, factor 3") << 9 << 3 << 3;
    // The spin box stays at 1 and announces nothing: the interval alone counts.
    QTest::newRow("0.6 s, factor 1") << 4 << 1 << 6;
}

void TstAnalysisForm::smoothingFollowsSettingsAndSpinBox()
{
    QFETCH(int, interval);
    QFETCH(int, factor);
    QFETCH(int, samples);
    // A settings load announces the smoothing before the interval.
    settings->setSmoothingFactor(uint32_t(factor));
    settings->setRecordingIntervall(interval);
    QCOMPARE(chart()->smoothingLength(), samples);
    QCOMPARE(form->findChild<QSpinBox *>("smoothingFactorSpinBox")->value(), factor);

    // A page built on these settings smooths the same from the start.
    AnalysisForm later(nullptr, analysis.get(), settings.get());
    QCOMPARE(later.findChild<AnalysisChart *>()->smoothingLength(), samples);

    form->findChild<QSpinBox *>("smoothingFactorSpinBox")->setValue(factor + 1);
    QCOMPARE(chart()->smoothingLength(), samples / factor * (factor + 1));
}

ZAV_TEST_MAIN(TstAnalysisForm)
#include "tst_analysisform.moc"
