/*
 * Runs the activity library page: a table bound to ActivitiesTableModel, one FitActivityModel
 * holding the ride loaded last, and an ActivityChart drawing it. Clicks and changes of the current
 * row go through loadRow, where LastRowHandled keeps the same ride from being read twice. A double
 * click loads without drawing and emits the activity. Export writes the loaded ride through
 * ActivityExport. Import, from the dialog or from URLs dropped on the drop frame, reads each FIT
 * or ZAV file into a separate model, checks it, adds it to the library and then selects the new
 * row. The model may be null, and each handler that uses it checks for that first.
 */
#include "screens/library/activityform.h"

#include "charts/activitychart.h"
#include "screens/common/chartsettings.h"
#include "screens/common/localfile.h"
#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "screens/common/recordinginterval.h"
#include "screens/common/tablefocus.h"
#include "screens/common/waitcursor.h"
#include "screens/library/activitiesitemdelegate.h"
#include "screens/library/activityexport.h"
#include "screens/library/lastrowhandled.h"
#include "screens/library/librarytablekeys.h"
#include "screens/library/libraryunavailablenotice.h"
#include "storage/activitiestablemodel.h"
#include "storage/appsettings.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "ui_activityform.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <memory>

namespace {
// The text that askQuestion shows before a row is removed.
const char *const kDeleteQuestion = "Do you really want to delete the selected Activity?";
} // namespace

ActivityForm::ActivityForm(QWidget *parent, ActivitiesTableModel *model, AppSettings *settings)
    : QWidget(parent), ui(new Ui::ActivityForm), settings(settings), model(model)
{
    ui->setupUi(this);
    activity = new FitActivityModel(this);
    // The table view is the delegate's parent, so the table owns it.
    delegate = new ActivitiesItemDelegate(ui->activitiesTableView);
    lastRow = new LastRowHandled(this);

    QTableView *table = ui->activitiesTableView;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    TableFocus::leaveByTab(table);
    table->setItemDelegate(delegate);
    // Without a model the table stays empty, no row id is watched and no unavailability notice is
    // shown.
    if (model) {
        lastRow->watch(model);
        // The notice is parented to the table, and its lambda asks the model for the reason afresh
        // each time.
        new LibraryUnavailableNotice(table, [model] { return model->unavailableReason(); });
        connect(model, &QAbstractItemModel::modelReset, this, &ActivityForm::forgetClosedLibrarysRide);
    }

    connect(table, &QTableView::clicked, this, &ActivityForm::on_tableViewClicked);
    // A click and the current-row change it causes both reach loadRow; LastRowHandled makes the
    // second one return without reading the ride again.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ActivityForm::on_tableViewSelectionChanged);
    connect(ui->deleteActivityButton, &QPushButton::clicked, this,
            &ActivityForm::on_deleteActivityButtonClicked);
    connect(ui->exportActivityButton, &QPushButton::clicked, this,
            &ActivityForm::on_exportActivityButtonClicked);
    connect(ui->importActivityButton, &QPushButton::clicked, this,
            &ActivityForm::on_importActivityButtonClicked);

    // The chart must exist before connectSettings, which wires the channel colours to it.
    chart = new ActivityChart(ui->chartWidget);
    connectSettings();
    connect(ui->searchLineEdit, &QLineEdit::returnPressed, this,
            &ActivityForm::on_searchLineEditReturnPressed);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this,
            &ActivityForm::on_searchLineEditTextChanged);

    ui->dropTargetFrame->setAcceptDrops(true);
    // The drop frame's filter handles drag and drop, and the table's filter handles the delete
    // key; both pass through eventFilter.
    ui->dropTargetFrame->installEventFilter(this);
    table->installEventFilter(this);
    setDescription();
    connect(table, &QTableView::doubleClicked, this, &ActivityForm::on_tableViewDoubleClicked);
}

ActivityForm::~ActivityForm()
{
    // Only ui is deleted by hand; the activity, lastRow, chart and delegate all have Qt parents.
    delete ui;
}

void ActivityForm::connectSettings()
{
    // Without settings, the chart keeps its own colours and the recording interval keeps its
    // default.
    if (!settings)
        return;
    connectChannelColors(settings, chart);
    connect(settings, &AppSettings::sig_setRecordingIntervall, this,
            &ActivityForm::on_setRecordingIntervall);
}

void ActivityForm::setDescription()
{
    ui->descriptionTextLabel->setTextFormat(Qt::RichText);
    ui->descriptionTextLabel->setOpenExternalLinks(true);
    // Rich text with external links lets the product link open outside the program.
    ui->descriptionTextLabel->setText(
        QStringLiteral("Select the ACTIVITY you would like to analyze, export or delete. <br/><br/>"
                       "You can export the ACTIVITY as .fit file. <br/><br/>")
        + productLinkSentence(QStringLiteral("For more information about Activities, click "),
                              QStringLiteral("#A0C8C8")));
}

QVariant ActivityForm::rideIdAt(const QModelIndex &index) const
{
    // The id always comes from IdColumn of the same row, whatever column was clicked; this is the
    // value LastRowHandled compares.
    return model->data(model->index(index.row(), ActivitiesTableModel::IdColumn), Qt::EditRole);
}

void ActivityForm::on_tableViewClicked(QModelIndex index)
{
    loadRow(index);
}

void ActivityForm::on_tableViewSelectionChanged(QModelIndex current, QModelIndex)
{
    loadRow(current);
}

void ActivityForm::loadRow(const QModelIndex &index)
{
    // Returns without reading when the row's ride was the one handled last.
    if (!model || !index.isValid() || lastRow->isLast(rideIdAt(index)))
        return;
    loadRide(index, Draw::Chart);
}

// Reads the row's ride into the page's activity behind the wait cursor. A
// ride that cannot be read empties the page, so nothing acts on the ride
// shown before it.
bool ActivityForm::loadRide(const QModelIndex &index, Draw draw)
{
    bool loaded = false;
    {
        WaitCursor wait;
        // The table's signals are blocked while the ride is read, so none of them re-enters this
        // page during the load.
        const QSignalBlocker blocker(ui->activitiesTableView);
        loaded = model->loadActivity(index, activity);
        // The chart is redrawn only for a ride that was actually read and only when drawing was
        // asked for.
        if (loaded && draw == Draw::Chart)
            chart->setActivity(activity);
        // The id is remembered even when the read failed, so another click on that row does not
        // try again.
        lastRow->remember(rideIdAt(index));
    }
    // Called after the block closes, so the wait cursor is already gone when the warning opens.
    if (!loaded)
        forgetUnreadableRide();
    return loaded;
}

// The ride shown came from a library that is closed now: nothing may act on it.
void ActivityForm::forgetClosedLibrarysRide()
{
    // A reset with an empty reason keeps the ride shown; only a library that reports a reason
    // clears it.
    if (model->unavailableReason().isEmpty())
        return;
    // The cleared activity is set on the chart again, so the chart shows nothing.
    activity->clear();
    chart->setActivity(activity);
}

void ActivityForm::forgetUnreadableRide()
{
    activity->clear();
    chart->setActivity(activity);
    // Also reached from a test's end, inside the device's frame delivery.
    openFromEventLoop(this,
                      [] { showWarningBox(QStringLiteral("The activity could not be read!")); });
}

void ActivityForm::on_tableViewDoubleClicked(QModelIndex index)
{
    if (!model || !index.isValid())
        return;
    // No isLast check applies here, so the ride is read again without a redraw, and the signal
    // goes out only when the read succeeded.
    if (loadRide(index, Draw::Nothing))
        emit sig_onActivityDoubleClicked(activity);
}

void ActivityForm::selectActivityById(uint32_t id)
{
    if (!model)
        return;
    const int row = model->rowOfId(id);
    // -1 means the id has no row in the model as it stands now.
    if (row == -1)
        return;
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    loadRide(index, Draw::Chart);
    // The ride shown is the current row, which Export and Delete act on;
    // loaded already, it is not read again.
    ui->activitiesTableView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Brings the row into view even when the filter or the list's length had it scrolled away.
    ui->activitiesTableView->scrollTo(index);
}

void ActivityForm::on_deleteActivityButtonClicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->activitiesTableView->currentIndex();
    // The question is asked only when there is a current row to delete.
    if (!current.isValid() || !askQuestion(QString::fromLatin1(kDeleteQuestion)))
        return;
    model->removeActivity(current);
}

void ActivityForm::on_exportActivityButtonClicked()
{
    // The ride exported is the one loaded last; after a failed load there is none.
    if (!ui->activitiesTableView->currentIndex().isValid() || activity->uuid().isEmpty())
        return;
    // A separate modal dialog, not parented to this page.
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(documentsFolder());
    dialog.setNameFilters(ActivityExport::nameFilters());
    // A name without extension gets the chosen filter's, before the dialog
    // asks whether to replace a file, so the question is about the file written.
    const auto followFilter = [&dialog](const QString &nameFilter) {
        dialog.setDefaultSuffix(ActivityExport::suffixOf(nameFilter));
    };
    // Setting the suffix before the name is chosen gives the proposed name the first filter's
    // extension, for example the default name followed by ".fit".
    followFilter(dialog.selectedNameFilter());
    // The dialog is also the connection's context, so the connection ends with the dialog.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    dialog.selectFile(ActivityExport::defaultFileName(*activity) + QLatin1Char('.')
                      + dialog.defaultSuffix());
    dialog.setModal(true);
    // Proceeds only with exactly one accepted file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    const QString path = dialog.selectedFiles().first();
    bool written = false;
    {
        WaitCursor wait;
        const QSignalBlocker blocker(ui->activitiesTableView);
        // Without settings, every colour stays invalid and the chart keeps its own colours.
        ActivityExport::ChannelColors colors;
        if (settings)
            colors = {settings->powerColor(), settings->cadenceColor(), settings->speedColor(),
                      settings->heartrateColor(), settings->torqueColor()};
        // The format follows the filter selected at acceptance, whatever extension the typed path
        // has.
        written = ActivityExport::write(path, dialog.selectedNameFilter(), activity, colors);
    }
    if (!written)
        showWarningBox(QStringLiteral("The activity could not be exported to %1!").arg(path));
}

void ActivityForm::on_importActivityButtonClicked()
{
    QFileDialog dialog(nullptr, QString(), documentsFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({ActivityExport::kFitFilter, ActivityExport::kZavFilter});
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    uint32_t newId = 0;
    // The kind comes from the chosen filter, not from the file's extension.
    if (importFile(dialog.selectedFiles().first(), kindOfFilter(dialog.selectedNameFilter()),
                   &newId))
        selectActivityById(newId);
}

QString ActivityForm::importFailure(Kind kind)
{
    // Only Fit and Zav reach this, because Unsupported is turned away before any refusal is shown.
    return kind == Kind::Fit ? QStringLiteral("FIT file import failed!")
                             : QStringLiteral("ZAV file import failed!");
}

qint64 ActivityForm::maxImportBytes(Kind kind)
{
    // Each format keeps its own size limit, set by its importer.
    return kind == Kind::Fit ? ActivityFitFileImporter::kMaxFileBytes
                             : ActivityZavFileImporter::kMaxFileBytes;
}

ActivityForm::Kind ActivityForm::kindOfFilter(const QString &nameFilter)
{
    if (nameFilter == ActivityExport::kFitFilter)
        return Kind::Fit;
    if (nameFilter == ActivityExport::kZavFilter)
        return Kind::Zav;
    return Kind::Unsupported;
}

ActivityForm::Kind ActivityForm::kindOfName(const QString &name)
{
    // Everything after the first dot: "track.tar.fit" is no FIT file here.
    const QString suffix = completeSuffixOf(name).toUpper();
    if (suffix == QLatin1String("FIT"))
        return Kind::Fit;
    if (suffix == QLatin1String("ZAV"))
        return Kind::Zav;
    return Kind::Unsupported;
}

// Reads one ride file and stores it as a new activity; every failure is
// shown, naming the file and why. True with the new row's id when the
// ride was stored.
bool ActivityForm::importFile(const QString &path, Kind kind, uint32_t *newId)
{
    if (kind == Kind::Unsupported || !model)
        return false;
    // The path, the kind's size limit and the library's unavailable reason are checked together;
    // any non-empty answer refuses the file before it is read.
    QString problem = importFileProblem(path, maxImportBytes(kind), model->unavailableReason());
    if (!problem.isEmpty()) {
        refuseFile(kind, problem);
        return false;
    }
    WaitCursor wait;
    // The ride is read into a separate model, so the page's activity stays untouched; unique_ptr
    // frees that model on every return.
    auto imported = std::make_unique<FitActivityModel>();
    problem = readRide(path, kind, imported.get());
    // A ride the library cannot keep is refused before anything is written.
    if (problem.isEmpty())
        problem = namedFileReason(path, ActivitiesTableModel::rideProblem(*imported));
    if (!problem.isEmpty()) {
        // The busy cursor is restored before the box opens, so the box is not shown under it.
        wait.restore();
        refuseFile(kind, problem);
        return false;
    }
    QString failure;
    if (model->addActivity(imported.get(), newId, &failure)) {
        wait.restore();
        showImportFailureBox(QStringLiteral("The activity of %1 could not be stored!").arg(path), failure);
        return false;
    }
    return true;
}

// Why the file's ride cannot be read, after the file's name; empty once
// it is read into the activity.
QString ActivityForm::readRide(const QString &path, Kind kind, FitActivityModel *ride)
{
    // Both importers are built, but only the one for this kind reads the file, and its failure
    // reason is the one reported.
    ActivityFitFileImporter fitImporter;
    ActivityZavFileImporter zavImporter;
    const bool read = kind == Kind::Fit ? fitImporter.importActivity(path, ride) == 0
                                        : zavImporter.importFile(path, ride) == 0;
    if (read)
        return QString();
    const QString reason =
        kind == Kind::Fit ? fitImporter.failureReason() : zavImporter.failureReason();
    // An importer that gives no reason still produces a message naming the file.
    return namedFileReason(path, reason.isEmpty() ? QStringLiteral("could not be read") : reason);
}

void ActivityForm::refuseFile(Kind kind, const QString &problem)
{
    showImportFailureBox(importFailure(kind), problem);
}

void ActivityForm::importDropped(const QList<QUrl> &urls)
{
    // Ends as the id of the last ride stored from this drop, or stays 0 when none was stored.
    uint32_t lastId = 0;
    for (const QUrl &url : urls) {
        // The kind is judged by the URL's text, and any other file is skipped without a message.
        const Kind kind = kindOfName(url.toString());
        if (kind == Kind::Unsupported)
            continue;
        uint32_t newId = 0;
        if (!url.isLocalFile())
            refuseFile(kind, localFileProblem(url, maxImportBytes(kind), nullptr));
        else if (importFile(url.toLocalFile(), kind, &newId))
            lastId = newId;
    }
    // Selects the ride stored last, so it is loaded and drawn.
    selectActivityById(lastId);
}

void ActivityForm::on_searchLineEditReturnPressed()
{
    // Return and every edit apply the same filter, so pressing Return re-runs the current text.
    if (model)
        model->filter(ui->searchLineEdit->text());
}

void ActivityForm::on_searchLineEditTextChanged()
{
    if (model)
        model->filter(ui->searchLineEdit->text());
}

void ActivityForm::on_setRecordingIntervall(int value)
{
    // The setting is converted to tenths and then narrowed to uint8_t for the activity.
    activity->setRecordingInterval(uint8_t(recordingIntervalTenths(value)));
}

bool ActivityForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->activitiesTableView) {
        // Every table event goes to LibraryTableKeys; only its delete action is given, and it runs
        // the same path as the Delete button.
        LibraryTableKeys::onKeyRelease(event, {{}, [this] { on_deleteActivityButtonClicked(); }});
    } else if (watched == ui->dropTargetFrame && event->type() == QEvent::DragEnter) {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // A drag is accepted only when its data carries text.
        if (enter->mimeData()->hasText())
            enter->acceptProposedAction();
    } else if (watched == ui->dropTargetFrame && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // The URLs are copied before the lambda is queued, because the event no longer exists when
        // the lambda runs.
        const QList<QUrl> urls = drop->mimeData()->urls();
        drop->acceptProposedAction();
        // The files are read once the drop has ended, so the drag source
        // never waits for the import nor for a failure box.
        openFromEventLoop(this, [this, urls] { importDropped(urls); });
    }
    // Always false, so the table and the frame still handle every event themselves.
    return false;
}

