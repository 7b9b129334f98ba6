/*
 * Lists athletes in a searchable table backed by AthleteTableModel and keeps one Athlete object as
 * the current athlete. A click or a change of the current row loads that row into it, shows the
 * details and announces the same pointer. Add and edit run the athlete dialog on a local Athlete
 * with a save function that calls the model. They then reselect the stored athlete by identifier,
 * which loads it as current. While a test runs, a load or the dropping of a deleted current
 * athlete is held in afterTest and applied when setTestRunning(false) arrives. The table's event
 * filter maps keys to edit and delete.
 */
#include "screens/library/athleteform.h"

#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "screens/common/tablefocus.h"
#include "screens/library/athletedialog.h"
#include "screens/library/athleteitemdelegate.h"
#include "screens/library/birthdatefield.h"
#include "screens/library/librarytablekeys.h"
#include "screens/library/libraryunavailablenotice.h"
#include "storage/appdatabase.h"
#include "storage/athletetablemodel.h"
#include "training/athlete.h"
#include "ui_athleteform.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QtDebug>

namespace {
// A new athlete starts the dialog with this crank length, not the record's default.
constexpr float kNewAthleteCrankLength = 175.0f;
// Colour of the product link in the description text.
const char *const kLinkColour = "#5B9BD5";
} // namespace

AthleteForm::AthleteForm(QWidget *parent, AppDatabase *db)
    : QWidget(parent), ui(new Ui::AthleteForm), database(db), currentAthlete(new Athlete)
{
    ui->setupUi(this);
    // Before any load the current athlete holds the defaults, named "Default Athlete".
    resetCurrentAthlete();
    // Read right after setupUi, before anything is shown, so clearDetails can bring the fields
    // back to the form's own starting values.
    emptyBirthDate = ui->dateOfBirthDateEdit->date();
    emptyCrankLength = ui->crankLengthDoubleSpinBox->value();

    connect(ui->addAthleteButton, &QPushButton::clicked, this,
            &AthleteForm::on_addAthleteButtonClicked);
    connect(ui->deleteAthleteButton, &QPushButton::clicked, this,
            &AthleteForm::on_deleteAthleteButtonClicked);
    connect(ui->nextButton, &QPushButton::clicked, this, &AthleteForm::on_nextButtonClicked);
    setUpTable();
    connect(ui->searchLineEdit, &QLineEdit::returnPressed, this,
            &AthleteForm::on_searchLineEditReturnPressed);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this,
            &AthleteForm::on_searchLineEditTextChanged);
    // Lets eventFilter turn key presses on the table into edit and delete.
    ui->athleteTableView->installEventFilter(this);
    setDescription();
    // Nothing is announced here: until a row is loaded there is no athlete.
}

AthleteForm::~AthleteForm()
{
    delete ui;
}

void AthleteForm::setUpTable()
{
    QTableView *table = ui->athleteTableView;
    delegate = new AthleteItemDelegate(table);
    // The form owns the model; the delegate is owned by the table it is parented to.
    athleteTableModel = std::make_unique<AthleteTableModel>(database);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setModel(athleteTableModel.get());
    if (database)
        new LibraryUnavailableNotice(table, [db = database] { return db->unavailableReason(); });
    table->setItemDelegate(delegate);
    // The model keeps its own order: a click on a header sorts nothing.
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // TableFocus::leaveByTab is applied to the table.
    TableFocus::leaveByTab(table);
    connect(table, &QTableView::clicked, this, &AthleteForm::on_tableViewClicked);
    connect(table, &QTableView::doubleClicked, this, &AthleteForm::on_tableViewDoubleClicked);
    // Moving the current row with the keys loads that athlete just as a click does.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AthleteForm::on_tableViewSelectionChanged);
}

void AthleteForm::setDescription()
{
    ui->descriptionTextLabel->setTextFormat(Qt::RichText);
    ui->descriptionTextLabel->setOpenExternalLinks(true);
    ui->descriptionTextLabel->setText(
        "Welcome to the ATHLETE overview. <br/><br/>"
        "Please select an athlete or create a new one and continue to the WORKOUT selector. "
        "<br/><br/>"
        + productLinkSentence("For more information about Workouts, click ", kLinkColour));
}

void AthleteForm::setTestRunning(bool running)
{
    testRunning = running;
    if (running)
        return;
    // Reset before acting: setTestRunning(false) has already cleared testRunning, so the click
    // below loads at once instead of being deferred again.
    const AfterTest pending = afterTest;
    afterTest = AfterTest::Keep;
    if (pending == AfterTest::Drop) {
        dropCurrentAthlete();
    } else if (pending == AfterTest::Load) {
        // Looked up by identifier because the rows may have reloaded during the test. If that
        // athlete is gone, the row is -1 and the current athlete stays.
        const int row = athleteTableModel->rowOfAthleteId(athleteAfterTest);
        if (row >= 0)
            on_tableViewClicked(athleteTableModel->index(row, 0));
    }
}

void AthleteForm::on_tableViewClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Only the last click during a test counts; each one overwrites the pending identifier.
    if (testRunning) {
        afterTest = AfterTest::Load;
        athleteAfterTest =
            index.sibling(index.row(), AthleteTableModel::IdColumn).data(Qt::EditRole).toUInt();
        return;
    }
    athleteTableModel->loadAthlete(index, currentAthlete.get());
    showDetails();
    // Announces the same object each time, now holding the loaded row.
    emit sig_athleteChanged(currentAthlete.get());
}

void AthleteForm::on_tableViewSelectionChanged(QModelIndex current, QModelIndex)
{
    on_tableViewClicked(current);
}

void AthleteForm::showDetails()
{
    const Athlete &athlete = *currentAthlete;
    ui->athleteIdLineEdit->setText(QString::number(athlete.athleteID()));
    ui->lastNameLineEdit->setText(athlete.lastName());
    ui->firstNameLineEdit->setText(athlete.firstName());
    // Any gender other than kFemale shows as Male.
    ui->genderLineEdit->setText(athlete.gender() != Athlete::kFemale ? "Male" : "Female");
    BirthDateField::show(ui->dateOfBirthDateEdit, athlete.birthDate());
    ui->crankLengthDoubleSpinBox->setValue(athlete.crankLength());
    ui->imageLabel->setPixmap(QPixmap::fromImage(athlete.image()));
}

void AthleteForm::clearDetails()
{
    for (QLineEdit *field : {ui->athleteIdLineEdit, ui->lastNameLineEdit, ui->firstNameLineEdit,
                             ui->genderLineEdit})
        field->clear();
    ui->dateOfBirthDateEdit->setDate(emptyBirthDate);
    ui->crankLengthDoubleSpinBox->setValue(emptyCrankLength);
    ui->imageLabel->setPixmap(QPixmap());
}

void AthleteForm::resetCurrentAthlete()
{
    // Copies a default-constructed athlete's values, then sets the placeholder name.
    const Athlete defaults;
    currentAthlete->copyFrom(&defaults);
    currentAthlete->setFirstName("Default");
    currentAthlete->setLastName("Athlete");
}

bool AthleteForm::runDialog(Athlete *athlete, std::function<bool(Athlete *)> save)
{
    bool accepted = false;
    // The dialog writes accepted before exec returns, so the flag can live on this stack frame.
    auto *dialog = new AthleteDialog(this, athlete, &accepted);
    dialog->setSave(std::move(save));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // exec blocks in its own event loop until the dialog is done, so the table may reload
    // meanwhile.
    dialog->exec();
    return accepted;
}

void AthleteForm::selectAndShow(uint32_t athleteId)
{
    // By identifier: the reload after a save lists every athlete, so the
    // row number the table had before may now be another athlete's.
    const int row = athleteTableModel->rowOfAthleteId(athleteId);
    if (row < 0)
        return;
    const QModelIndex index = athleteTableModel->index(row, 0);
    // select does not change the current index, so no currentChanged arrives. The athlete is
    // loaded by the call below.
    ui->athleteTableView->selectionModel()->select(
        index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    on_tableViewClicked(index);
}

void AthleteForm::on_addAthleteButtonClicked()
{
    Athlete athlete;
    // Selecting afterwards goes by the identifier the athlete carries after the save. If it finds
    // no row, nothing is selected.
    athlete.setCrankLength(kNewAthleteCrankLength);
    const auto add = [this](Athlete *entered) { return athleteTableModel->addAthlete(entered); };
    if (runDialog(&athlete, add))
        selectAndShow(athlete.athleteID());
}

void AthleteForm::on_tableViewDoubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    // The dialog edits a copy loaded from the row, so Cancel leaves the current athlete untouched.
    // After a save, selectAndShow reloads it as current.
    Athlete athlete;
    athleteTableModel->loadAthlete(index, &athlete);
    const auto update = [this](Athlete *entered) {
        return athleteTableModel->updateAthlete(entered);
    };
    if (runDialog(&athlete, update))
        selectAndShow(athlete.athleteID());
}

void AthleteForm::on_deleteAthleteButtonClicked()
{
    // Persistent: the question's event loop may see the rows reload.
    const QPersistentModelIndex index(ui->athleteTableView->currentIndex());
    if (!index.isValid())
        return;
    // Checked again because the row may have gone while the question was open.
    if (!askQuestion("Do you really want to delete the selected Athlete?") || !index.isValid())
        return;
    // Read before removal, while the row still exists.
    const uint32_t id =
        index.sibling(index.row(), AthleteTableModel::IdColumn).data(Qt::EditRole).toUInt();
    athleteTableModel->removeAthlete(index);
    // No test may run under an athlete that is gone; one that runs keeps it.
    if (testRunning && afterTest == AfterTest::Load && id == athleteAfterTest)
        afterTest = AfterTest::Keep;
    // Nothing more is done if another athlete was deleted, or if the row is still listed after
    // removeAthlete. For example, deleting id 7 while id 3 is current leaves id 3 current.
    if (id != currentAthlete->athleteID() || athleteTableModel->rowOfAthleteId(id) >= 0)
        return;
    // A running test keeps its athlete, so the drop waits for setTestRunning(false).
    if (testRunning)
        afterTest = AfterTest::Drop;
    else
        dropCurrentAthlete();
}

void AthleteForm::dropCurrentAthlete()
{
    resetCurrentAthlete();
    clearDetails();
    // nullptr tells listeners there is no current athlete; the object itself lives on with the
    // defaults.
    emit sig_athleteChanged(nullptr);
}

void AthleteForm::on_nextButtonClicked()
{
    emit sig_nextPage();
}

void AthleteForm::on_searchLineEditReturnPressed()
{
    // Return applies the same filter again on text that is already filtered.
    athleteTableModel->filter(ui->searchLineEdit->text());
}

void AthleteForm::on_searchLineEditTextChanged()
{
    athleteTableModel->filter(ui->searchLineEdit->text());
}

bool AthleteForm::eventFilter(QObject *watched, QEvent *event)
{
    // Keys on the table map to two actions: the first edits the current row like a double click,
    // the second deletes it. Returning false lets the table still handle every event.
    if (watched == ui->athleteTableView)
        LibraryTableKeys::onKeyPress(
            event, {[this] { on_tableViewDoubleClicked(ui->athleteTableView->currentIndex()); },
                    [this] { on_deleteAthleteButtonClicked(); }});
    return false;
}

