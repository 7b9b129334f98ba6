/*
 * Opens each library page, or the workout editor, under the program's style sheet with at least
 * three rows in its table. It selects the first row, hovers a cell of the second and grabs the
 * viewport. TextContrast then reads the background and text colour of each area from the image.
 * init builds a new database folder, settings and models for every data row, and cleanup frees
 * them. openPage picks the page from the row's tag and fills its table through the model the view
 * uses.
 */
#include "screens/library/activityform.h"
#include "screens/library/analysisform.h"
#include "screens/library/athleteform.h"
#include "screens/library/workouteditdialog.h"
#include "screens/library/workoutform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appsettings.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "tests/screens/library/ridefixture.h"
#include "tests/screens/library/workoutsteps.h"
#include "tests/support/databasefolder.h"
#include "tests/support/programstylesheet.h"
#include "tests/support/testmain.h"
#include "tests/support/textcontrast.h"
#include "training/athlete.h"

#include <QHoverEvent>
#include <QTableView>
#include <memory>

namespace {
// The cells of a row inside their grid lines.
QList<QRect> cellsOf(const QTableView *table, int row)
{
    QList<QRect> cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        cells << table->visualRect(table->model()->index(row, column)).adjusted(2, 2, -3, -3);
    return cells;
}
} // namespace

// Every library table under the program's style sheet: its selected row
// and the item under the mouse keep their page's highlight colour, and
// their text reads on it (a contrast ratio of 4.5:1 at least).
class TstLibraryTableColours : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void highlightedRowsRead_data();
    void highlightedRowsRead();

private:
    QTableView *openPage(const QString &name, const QString &table);

    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ErgoTestModel> currentWorkout;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::unique_ptr<AnalysisTableModel> analysis;
    std::unique_ptr<FitActivityModel> ride;
    std::unique_ptr<ErgoTestModel> editedWorkout;
    // The workout editor is given this flag's address, so it must stay alive as long as page does.
    bool editAccepted = false;
    std::unique_ptr<QWidget> page;
};

void TstLibraryTableColours::initTestCase()
{
    const QString styleSheet = programStyleSheet();
    QVERIFY(!styleSheet.isEmpty());
    // The sheet applies to the whole application, so cleanupTestCase sets it back to empty.
    qApp->setStyleSheet(styleSheet);
}

void TstLibraryTableColours::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
}

void TstLibraryTableColours::init()
{
    // A new folder for each row keeps the rows one page adds out of the next page's table.
    folder = std::make_unique<DatabaseFolder>();
    settings = std::make_unique<AppSettings>();
    currentWorkout = std::make_unique<ErgoTestModel>();
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    analysis = std::make_unique<AnalysisTableModel>(folder->db());
}

void TstLibraryTableColours::cleanup()
{
    // The page goes first because it holds pointers to the models, settings and database; the
    // folder goes last because the models use its database.
    page.reset();
    editedWorkout.reset();
    ride.reset();
    analysis.reset();
    activities.reset();
    currentWorkout.reset();
    settings.reset();
    folder.reset();
}

// The page, or the workout editor, shown with three rows or more in its table.
QTableView *TstLibraryTableColours::openPage(const QString &name, const QString &table)
{
    if (name == "athletes") {
        page = std::make_unique<AthleteForm>(nullptr, folder->db());
    } else if (name == "workouts") {
        page = std::make_unique<WorkoutForm>(nullptr, currentWorkout.get(), folder->db(),
                                             settings.get());
    } else if (name == "activities") {
        page = std::make_unique<ActivityForm>(nullptr, activities.get(), settings.get());
    } else if (name == "analysis") {
        page = std::make_unique<AnalysisForm>(nullptr, analysis.get(), settings.get());
    } else {
        // Any tag that is not one of the four page names, here "workout editor", opens the editor
        // on a four-step workout named Ramp.
        editedWorkout = namedWorkout("Ramp", {60, 60, 60, 60});
        page = std::make_unique<WorkoutEditDialog>(nullptr, editedWorkout.get(), settings.get(),
                                                   &editAccepted);
    }
    folder->open();
    auto *view = page->findChild<QTableView *>(table);
    // A table that is not found gives null, which the test's QVERIFY(view) reports.
    if (!view)
        return nullptr;
    // Three rows are added through whichever model type the view has; a model that matches no
    // branch gets nothing in this loop.
    for (const QString lastName : {"Berta", "Mustermann", "Schmidt"}) {
        if (auto *athletes = qobject_cast<AthleteTableModel *>(view->model())) {
            Athlete athlete;
            athlete.setLastName(lastName);
            athlete.setFirstName("Kim");
            athlete.setBirthDate(QDate(1982, 3, 1));
            athletes->addAthlete(&athlete);
        } else if (auto *workouts = qobject_cast<WorkoutTableModel *>(view->model())) {
            uint32_t id = 0;
            workouts->addWorkout(namedWorkout(lastName, {60, 120}).get(), &id);
        } else if (view->model() == activities.get()) {
            uint32_t id = 0;
            activities->addActivity(RideFixture::tenMinutes(lastName).get(), &id);
        }
    }
    // The analysis table is not filled by the loop; it gets its rows from a ride set on the form.
    if (view->model() == analysis.get()) {
        ride = RideFixture::ride("Kim Berta", {{200, 150, 1, "warm"}, {400, 250, 1, "hard"}},
                                 RideFixture::samplesFromTo(0, 600, 1, 200));
        ride->setUuid("colours");
        static_cast<AnalysisForm *>(page.get())->setActivity(ride.get());
    }
    page->resize(1400, 900);
    page->show();
    return view;
}

void TstLibraryTableColours::highlightedRowsRead_data()
{
    // The highlight colours of the pages, which stay.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QColor>("highlight");
    // The tags also choose the page in openPage, so they must match the names it tests.
    QTest::newRow("athletes") << "athleteTableView" << QColor(91, 155, 213);
    QTest::newRow("workouts") << "workoutTableView" << QColor(237, 125, 49);
    QTest::newRow("workout editor") << "workoutTableView" << QColor(237, 125, 49);
    QTest::newRow("activities") << "activitiesTableView" << QColor(160, 200, 200);
    QTest::newRow("analysis") << "analysisTableView" << QColor(183, 42, 44);
}

void TstLibraryTableColours::highlightedRowsRead()
{
    QFETCH(QString, table);
    QFETCH(QColor, highlight);
    // The data tag, not the table name, says which page to open; two rows share workoutTableView.
    QTableView *view = openPage(QTest::currentDataTag(), table);
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Row 0 is selected and row 1 is hovered, so both rows must exist.
    QVERIFY(view->model()->rowCount() >= 3);
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The style sheet lights the cell under the mouse.
    const QRect hovered = view->visualRect(view->model()->index(1, 1));
    const QPointF over = hovered.center();
    // An old position of (-1, -1) sends the move as if the mouse came from outside the viewport;
    // the event goes to the viewport, where the cells are drawn.
    QHoverEvent hover(QEvent::HoverMove, over, view->viewport()->mapToGlobal(over), QPointF(-1, -1));
    QApplication::sendEvent(view->viewport(), &hover);
    // The grab comes after the selection and the hover, so one image holds both highlights.
    const QImage shown = view->viewport()->grab().toImage();

    const QList<std::pair<const char *, QList<QRect>>> areas = {
        {"selected row", cellsOf(view, 0)}, {"hovered cell", {hovered.adjusted(2, 2, -3, -3)}}};
    for (const auto &[what, cells] : areas) {
        const TextContrast::Colours colours = TextContrast::textOn(shown, cells);
        // The message names the area, both colours and the ratio to two decimals, for example
        // "selected row: text #000000 on #5b9bd5".
        const QString seen = QStringLiteral("%1: text %2 on %3, %4:1")
                                 .arg(what, colours.text.name(), colours.background.name())
                                 .arg(colours.ratio, 0, 'f', 2);
        // The background must equal the highlight exactly; a blended or restyled colour fails this
        // check.
        QVERIFY2(colours.background == highlight, qPrintable(seen));
        QVERIFY2(colours.ratio >= 4.5, qPrintable(seen));
    }
}

ZAV_TEST_MAIN(TstLibraryTableColours)
#include "tst_librarytablecolours.moc"
