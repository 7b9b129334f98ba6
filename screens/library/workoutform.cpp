#include "screens/library/workoutform.h"

#include "charts/workoutchart.h"
#include "screens/common/localfile.h"
#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "screens/common/tablefocus.h"
#include "screens/common/waitcursor.h"
#include "screens/library/lastrowhandled.h"
#include "screens/library/librarytablekeys.h"
#include "screens/library/libraryunavailablenotice.h"
#include "screens/library/workouteditdialog.h"
#include "screens/library/workoutitemdelegate.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/workouttablemodel.h"
#include "training/ergotestmodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"
#include "ui_workoutform.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QtDebug>

namespace {
const char *const kErgFilter = "*.erg";
const char *const kFitFilter = "*.fit";
const char *const kUnreadableText = "Workout file could not be read!";

void setWorkoutFileFilters(QFileDialog &dialog)
{
    dialog.setNameFilter(QStringLiteral("Workout files (*.erg *.fit)"));
    dialog.setNameFilters({kErgFilter, kFitFilter});
}

// Reads a workout file for the page: true when its workout may be taken in,
// else false with why, after the file's name. A file is refused as well
// when the editor could not hold a value it sets, or when Apply would not
// store its workout: one no ride could be run of, or one too long for a
// ride of it to be stored at every start.
template <typename Importer>
bool readImport(const QString &path, ErgoTestModel *imported, QString *refusal)
{
    Importer importer;
    if (importer.importWorkout(path, imported)) {
        *refusal = namedFileReason(path, importer.failureReason());
        return false;
    }
    if (!importer.stepProblem().isEmpty()) {
        *refusal = namedFileReason(path, importer.stepProblem());
        return false;
    }
    const QString unridable = imported->unridableReason();
    if (!unridable.isEmpty()) {
        *refusal = QStringLiteral("%1 holds no workout to ride. %2").arg(path, unridable);
        return false;
    }
    const QString unstorable = ActivityZavFileExporter::workoutProblem(*imported);
    if (!unstorable.isEmpty()) {
        *refusal = QStringLiteral("%1 holds a workout that %2").arg(path, unstorable);
        return false;
    }
    return true;
}

// Only ASCII letters, digits and spaces, so no suggested name leaves the
// chosen folder or upsets a file system.
QString suggestedFileName(const QString &workoutName)
{
    static const QRegularExpression unwanted(QStringLiteral("[^a-zA-Z\\d\\s]"));
    return QString(workoutName).remove(unwanted);
}
} // namespace

WorkoutForm::WorkoutForm(QWidget *parent, ErgoTestModel *currentWorkout, AppDatabase *db,
                         AppSettings *settings)
    : QWidget(parent), ui(new Ui::WorkoutForm), settings(settings), database(db),
      currentWorkout(currentWorkout)
{
    ui->setupUi(this);
    connectButtons();
    setUpTable();
    setUpChart();
    connect(ui->searchLineEdit, &QLineEdit::returnPressed, this,
            &WorkoutForm::on_searchLineEditReturnPressed);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this,
            &WorkoutForm::on_searchLineEditTextChanged);
    setDescription();
    ui->dropTargetFrame->setAcceptDrops(true);
    ui->dropTargetFrame->installEventFilter(this);
    ui->workoutTableView->installEventFilter(this);
}

WorkoutForm::~WorkoutForm()
{
    delete ui;
}

void WorkoutForm::connectButtons()
{
    connect(ui->addAthleteButton, &QPushButton::clicked, this,
            &WorkoutForm::on_addWorkoutButtonClicked);
    connect(ui->deleteAthleteButton, &QPushButton::clicked, this,
            &WorkoutForm::on_deleteWorkoutButtonClicked);
    connect(ui->nextButton, &QPushButton::clicked, this, &WorkoutForm::on_nextButtonClicked);
    connect(ui->exportWorkoutPushButton, &QPushButton::clicked, this,
            &WorkoutForm::on_exportWorkoutButtonClicked);
    connect(ui->importWorkoutPushButton, &QPushButton::clicked, this,
            &WorkoutForm::on_importWorkoutButtonClicked);
}

void WorkoutForm::setUpTable()
{
    workoutTableModel = new WorkoutTableModel(database);
    workoutTableModel->setParent(this);
    lastRowHandled = new LastRowHandled(this);
    lastRowHandled->watch(workoutTableModel);
    QTableView *table = ui->workoutTableView;
    itemDelegate = new WorkoutItemDelegate(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setModel(workoutTableModel);
    if (database)
        new LibraryUnavailableNotice(table, [db = database] { return db->unavailableReason(); });
    table->setItemDelegate(itemDelegate);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    TableFocus::leaveByTab(table);
    connect(table, &QTableView::clicked, this, &WorkoutForm::on_tableViewClicked);
    connect(table, &QTableView::doubleClicked, this, &WorkoutForm::on_tableViewDoubleClicked);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &WorkoutForm::on_tableViewSelectionChanged);
}

void WorkoutForm::setUpChart()
{
    workoutChart = new WorkoutChart(ui->chartWidget);
    workoutChart->on_setShowEntireTest(true);
    workoutChart->on_setAutoPowerHighValue(true);
    workoutChart->on_setAutoCadenceHighValue(true);
    workoutChart->on_setHeartrateEnabled(false);
    workoutChart->on_setSpeedEnabled(false);
    workoutChart->on_setTorqueEnabled(false);
    workoutChart->on_setAutoPowerHighValue(true);
    workoutChart->on_setAutoCadenceHighValue(true);
    workoutChart->on_setAutoHeartrateHighValue(true);
    workoutChart->on_setAutoSpeedHighValue(true);
    workoutChart->on_setAutoTorqueHighValue(true);
    // The colours arrive with the settings load, as every later change does.
    if (settings) {
        connect(settings, &AppSettings::sig_setPowerColor, workoutChart,
                &WorkoutChart::on_setPowerColor);
        connect(settings, &AppSettings::sig_setCadenceColor, workoutChart,
                &WorkoutChart::on_setCadenceColor);
    }
}

void WorkoutForm::setDescription()
{
    ui->descriptionTextLabel->setTextFormat(Qt::RichText);
    ui->descriptionTextLabel->setOpenExternalLinks(true);
    ui->descriptionTextLabel->setText(
        QStringLiteral("Welcome to the WORKOUT overview. <br/><br/>"
                       "Please select the WORKOUT you would like to use or create a new one. "
                       "<br/><br/>"
                       "You can import/export the WORKOUT via .fit and .erg file formats. <br/><br/>")
        + productLinkSentence(QStringLiteral("For more information on how to create WORKOUTS click "),
                              QStringLiteral("#ED7D31")));
}

uint32_t WorkoutForm::idOfRow(const QModelIndex &index) const
{
    return workoutTableModel->index(index.row(), WorkoutTableModel::IdColumn)
        .data(Qt::EditRole)
        .toUInt();
}

void WorkoutForm::on_tableViewSelectionChanged(QModelIndex current, QModelIndex)
{
    on_tableViewClicked(current);
}

void WorkoutForm::on_tableViewClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QVariant id = idOfRow(index);
    if (lastRowHandled->isLast(id))
        return;
    // Remembered before the load, so the click that follows a press loads
    // nothing more, even while a box is open.
    lastRowHandled->remember(id);
    ErgoTestModel loaded;
    WaitCursor wait;
    if (!workoutTableModel->loadWorkout(index, &loaded)) {
        wait.restore();
        showWarningBox(QString::fromLatin1(kUnreadableText)
                       + QStringLiteral("\nThe current workout did not change."));
        return;
    }
    showAsCurrent(&loaded);
}

void WorkoutForm::showAsCurrent(ErgoTestModel *workout)
{
    workoutChart->setTest(workout, true);
    if (testRunning) {
        if (!currentAfterTest)
            currentAfterTest = std::make_unique<ErgoTestModel>();
        currentAfterTest->copyFrom(workout);
        return;
    }
    currentWorkout->copyFrom(workout);
}

void WorkoutForm::setTestRunning(bool running)
{
    testRunning = running;
    if (running || !currentAfterTest)
        return;
    currentWorkout->copyFrom(currentAfterTest.get());
    currentAfterTest.reset();
}

bool WorkoutForm::runEditor(ErgoTestModel *workout, std::function<bool(ErgoTestModel *)> save)
{
    bool accepted = false;
    WorkoutEditDialog dialog(this, workout, settings, &accepted);
    dialog.setSave(std::move(save));
    dialog.setModal(true);
    dialog.setWindowFlags(Qt::Window);
    dialog.exec();
    return accepted;
}

// Stored under the name its file keeps, so the list shows the name a load gives.
bool WorkoutForm::storeNew(ErgoTestModel *workout, uint32_t *id)
{
    WaitCursor wait;
    workout->setWorkoutName(WorkoutFitFileExporter::keptText(workout->workoutName()));
    return workoutTableModel->addWorkout(workout, id);
}

bool WorkoutForm::storeEdited(ErgoTestModel *workout, uint32_t id)
{
    WaitCursor wait;
    workout->setWorkoutName(WorkoutFitFileExporter::keptText(workout->workoutName()));
    // By identifier: a failed save reloads the rows, and the row number may change.
    const int row = workoutTableModel->rowOfId(id);
    return row < 0 || workoutTableModel->updateWorkout(workoutTableModel->index(row, 0), workout);
}

void WorkoutForm::on_addWorkoutButtonClicked()
{
    ErgoTestModel created;
    uint32_t id = 0;
    if (!runEditor(&created, [this, &id](ErgoTestModel *entered) { return storeNew(entered, &id); }))
        return;
    showAsCurrent(&created);
    selectRowById(id);
}

// A workout from an import or a drop: stored, made current and highlighted.
// One that cannot be stored is reported and the current workout stays; the
// file it came from is still there.
void WorkoutForm::takeInWorkout(ErgoTestModel *workout, WaitCursor &wait)
{
    uint32_t id = 0;
    const bool failed = storeNew(workout, &id);
    wait.restore();
    if (failed) {
        showWarningBox(QString::fromLatin1(WorkoutEditDialog::kSaveFailedText));
        return;
    }
    showAsCurrent(workout);
    selectRowById(id);
}

// The row is made current too, so Export, Delete and the keys act on the
// workout just stored; it is the current workout already, so remembered
// first, its row is not loaded again.
void WorkoutForm::selectRowById(uint32_t id)
{
    const int row = workoutTableModel->rowOfId(id);
    if (row < 0)
        return;
    lastRowHandled->remember(idOfRow(workoutTableModel->index(row, 0)));
    ui->workoutTableView->selectionModel()->setCurrentIndex(
        workoutTableModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void WorkoutForm::on_tableViewDoubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    // Editing a row whose file cannot be read would overwrite a file that
    // may still be recoverable: no editor for it.
    ErgoTestModel edited;
    WaitCursor wait;
    const bool loaded = workoutTableModel->loadWorkout(index, &edited);
    wait.restore();
    if (!loaded) {
        showWarningBox(kUnreadableText);
        return;
    }
    const uint32_t id = idOfRow(index);
    if (!runEditor(&edited, [this, id](ErgoTestModel *entered) { return storeEdited(entered, id); }))
        return;
    showAsCurrent(&edited);
    selectRowById(id);
}

void WorkoutForm::on_deleteWorkoutButtonClicked()
{
    const QPersistentModelIndex current(ui->workoutTableView->currentIndex());
    if (!current.isValid())
        return;
    if (!askQuestion(QStringLiteral("Do you really want to delete the selected Workout?")))
        return;
    WaitCursor wait;
    workoutTableModel->removeWorkout(current);
}

void WorkoutForm::on_nextButtonClicked()
{
    emit sig_nextPage();
}

void WorkoutForm::on_searchLineEditReturnPressed()
{
    workoutTableModel->filter(ui->searchLineEdit->text());
}

void WorkoutForm::on_searchLineEditTextChanged()
{
    workoutTableModel->filter(ui->searchLineEdit->text());
}

// The shared current workout is written, not the highlighted row.
void WorkoutForm::on_exportWorkoutButtonClicked()
{
    if (!ui->workoutTableView->currentIndex().isValid())
        return;
    QFileDialog dialog(nullptr, QString(), documentsFolder());
    setWorkoutFileFilters(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setModal(true);
    dialog.selectFile(suggestedFileName(currentWorkout->workoutName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    // The chosen filter decides the format; the name is kept as typed.
    const QString path = dialog.selectedFiles().constFirst();
    const QString filter = dialog.selectedNameFilter();
    WaitCursor wait;
    bool failed = false;
    if (filter == QLatin1String(kErgFilter))
        failed = WorkoutErgFileExporter().exportWorkout(path, currentWorkout);
    else if (filter == QLatin1String(kFitFilter))
        failed = WorkoutFitFileExporter().exportWorkout(path, currentWorkout);
    wait.restore();
    if (failed)
        showWarningBox(QStringLiteral("Workout could not be exported to %1!")
                           .arg(QDir::toNativeSeparators(path)));
}

void WorkoutForm::on_importWorkoutButtonClicked()
{
    QFileDialog dialog(nullptr, QString(), documentsFolder());
    setWorkoutFileFilters(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString filter = dialog.selectedNameFilter();
    const FileFormat format = filter == QLatin1String(kErgFilter)   ? FileFormat::Erg
                              : filter == QLatin1String(kFitFilter) ? FileFormat::Fit
                                                                    : FileFormat::Other;
    for (const QString &path : dialog.selectedFiles())
        importWorkoutFile(path, format);
}

void WorkoutForm::importWorkoutFile(const QString &path, FileFormat format)
{
    if (format == FileFormat::Other)
        return;
    const bool erg = format == FileFormat::Erg;
    const qint64 maxBytes =
        erg ? WorkoutErgFileImporter::kMaxFileBytes : WorkoutFitFileImporter::kMaxFileBytes;
    // A FIFO or a device would block the page on open, and a file larger
    // than any workout is not worth reading: each is refused unopened.
    const QString problem = importFileProblem(path, maxBytes, database ? database->unavailableReason() : QString());
    if (!problem.isEmpty()) {
        showImportFailure(format, problem);
        return;
    }
    WaitCursor wait;
    ErgoTestModel imported;
    QString refusal;
    const bool taken = erg ? readImport<WorkoutErgFileImporter>(path, &imported, &refusal)
                           : readImport<WorkoutFitFileImporter>(path, &imported, &refusal);
    if (!taken) {
        wait.restore();
        showImportFailure(format, refusal);
        return;
    }
    takeInWorkout(&imported, wait);
}

void WorkoutForm::showImportFailure(FileFormat format, const QString &reason)
{
    showImportFailureBox(format == FileFormat::Erg ? QStringLiteral("ERG file import failed!")
                                                   : QStringLiteral("FIT file import failed!"),
                         reason);
}

void WorkoutForm::importDroppedFiles(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            qDebug().noquote() << "Workout import skipped:" << url.toDisplayString()
                               << "is not a local file";
            continue;
        }
        const QString path = url.toLocalFile();
        // "plan.week.erg" has the complete suffix "week.erg": no workout.
        const QString suffix = completeSuffixOf(path).toUpper();
        if (suffix == QLatin1String("ERG"))
            importWorkoutFile(path, FileFormat::Erg);
        else if (suffix == QLatin1String("FIT"))
            importWorkoutFile(path, FileFormat::Fit);
        else
            qDebug().noquote() << "Workout import skipped:" << path;
    }
}

bool WorkoutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->workoutTableView)
        LibraryTableKeys::onKeyPress(
            event, {[this] { on_tableViewDoubleClicked(ui->workoutTableView->currentIndex()); },
                    [this] { on_deleteWorkoutButtonClicked(); }});
    else if (isDropTarget(watched))
        handleDropEvent(event);
    return false;
}

bool WorkoutForm::isDropTarget(const QObject *watched) const
{
    return watched == ui->dropTargetFrame || watched == ui->dropTargetHeaderLabel
           || watched == ui->dropTargetImageLabel;
}

void WorkoutForm::handleDropEvent(QEvent *event)
{
    if (event->type() == QEvent::DragEnter) {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (enter->mimeData()->hasText())
            enter->acceptProposedAction();
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        drop->acceptProposedAction();
        // The drag source waits for the drop to return: the files are read,
        // and any box shown, from the event loop.
        openFromEventLoop(this, [this, urls] { importDroppedFiles(urls); });
    }
}
