#include "screens/library/workouteditdialog.h"

#include "charts/workoutchart.h"
#include "screens/common/formtextwidths.h"
#include "screens/common/messagebox.h"
#include "screens/common/tablefocus.h"
#include "screens/library/ergotestitemdelegate.h"
#include "screens/library/fittingtextvalidator.h"
#include "storage/appsettings.h"
#include "training/ergotestmodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "ui_workouteditdialog.h"

#include <QHeaderView>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

namespace {
const int kColumnWidths[ErgoTestModel::ColumnCount] = {100, 100, 100, 250, 100};
} // namespace

WorkoutEditDialog::WorkoutEditDialog(QWidget *parent, ErgoTestModel *test, AppSettings *settings,
                                     bool *accepted)
    : QDialog(parent), ui(new Ui::WorkoutEditDialog), workout(test), settings(settings),
      acceptedFlag(accepted)
{
    ui->setupUi(this);
    setUpChart();
    setUpTable();
    connectButtons();
    // No more can be typed than the workout file keeps, so the name listed
    // is the name loaded.
    FittingTextValidator::install(ui->testNameLineEdit, WorkoutFitFileExporter::kMaxTextBytes);
    ui->testNameLineEdit->setText(workout->workoutName());
    ui->testTimeLabel->setText(totalTimeText(workout->totalDuration()));
    connectWorkout();
    FormTextWidths::fit(this);
    fitIntoScreen();
}

// Opens at its designed size where the screen's free area holds it, else at
// what that area holds, so that Apply and Cancel stay on a laptop's screen.
void WorkoutEditDialog::fitIntoScreen()
{
    const QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *shownOn = host ? host->screen() : screen();
    if (!shownOn)
        return;
    // Framed as the window it opens from is.
    const QSize frame = host ? host->frameGeometry().size() - host->size() : QSize(0, 0);
    const QSize room = shownOn->availableGeometry().size() - frame;
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
}

WorkoutEditDialog::~WorkoutEditDialog()
{
    // Hiding a dialog that is still shown closes an open cell editor, after
    // this part of the object is gone.
    disconnect(delegate, nullptr, this, nullptr);
    delete ui;
}

QString WorkoutEditDialog::totalTimeText(uint32_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void WorkoutEditDialog::setUpChart()
{
    workoutChart = new WorkoutChart(ui->chartWidget);
    workoutChart->on_setShowEntireTest(true);
    workoutChart->on_setHeartrateEnabled(false);
    workoutChart->on_setSpeedEnabled(false);
    workoutChart->on_setTorqueEnabled(false);
    // Read once: the preview lives only as long as the dialog.
    if (settings) {
        workoutChart->on_setPowerColor(settings->powerColor());
        workoutChart->on_setCadenceColor(settings->cadenceColor());
    }
    workoutChart->on_setPowerHighValue(0);
    workoutChart->on_setCadenceHighValue(0);
    workoutChart->on_setPowerLowValue(0);
    workoutChart->on_setCadenceLowValue(0);
    workoutChart->on_setAutoPowerHighValue(true);
    workoutChart->on_setAutoCadenceHighValue(true);
    workoutChart->setTest(workout, true);
}

void WorkoutEditDialog::setUpTable()
{
    delegate = new ErgoTestItemDelegate(this);
    QTableView *table = ui->workoutTableView;
    table->setModel(workout);
    table->setItemDelegate(delegate);
    // Tab moves between the cells being edited; Ctrl+Tab reaches the buttons.
    TableFocus::leaveByCtrlTab(table);
    // A column as wide as its editor needs (the editor takes the cell inside
    // the grid line), so no digit scrolls out of sight while typed.
    const int gridLine = table->showGrid() ? 1 : 0;
    for (int column = 0; column < ErgoTestModel::ColumnCount; ++column)
        table->setColumnWidth(column, std::max(kColumnWidths[column],
                                               delegate->editorWidth(column) + gridLine));
}

void WorkoutEditDialog::connectButtons()
{
    connect(ui->addItemButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_addItemButtonClicked);
    connect(ui->copyItemButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_copyItemButtonClicked);
    connect(ui->deleteItemButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_deleteItemButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_cancelButtonClicked);
    connect(ui->clearTestButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_clearTestButtonClicked);
    connect(ui->applyButton, &QPushButton::clicked, this,
            &WorkoutEditDialog::on_applyButtonClicked);
}

void WorkoutEditDialog::connectWorkout()
{
    connect(workout, &ErgoTestModel::dataChanged, this,
            &WorkoutEditDialog::on_ergoTestModelDataChanged);
    connect(workout, &ErgoTestModel::modelReset, this, &WorkoutEditDialog::scheduleRefresh);
    // Removing the last step changes no cell, so dataChanged alone would miss it.
    connect(workout, &ErgoTestModel::sig_workoutChanged, this,
            &WorkoutEditDialog::scheduleRefresh);
    addTableShortcut(QKeySequence::MoveToNextLine, &WorkoutEditDialog::on_shortcutKeyDown);
    addTableShortcut(QKeySequence::MoveToPreviousLine, &WorkoutEditDialog::on_shortcutKeyUp);
    addTableShortcut(QKeySequence::Delete, &WorkoutEditDialog::on_shortcutDelete);
    connect(delegate, &ErgoTestItemDelegate::sig_editorCreated, this,
            &WorkoutEditDialog::on_editorCreated);
    connect(delegate, &ErgoTestItemDelegate::closeEditor, this,
            &WorkoutEditDialog::on_editingFinished);
}

void WorkoutEditDialog::addTableShortcut(const QKeySequence &keys,
                                         void (WorkoutEditDialog::*slot)())
{
    // Only while the step table has the focus: Delete and the arrows in the
    // name field stay the field's own.
    auto *shortcut = new QShortcut(keys, ui->workoutTableView);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
    tableShortcuts.append(shortcut);
}

void WorkoutEditDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    workoutChart->resize(ui->chartWidget->width(), ui->chartWidget->height());
}

void WorkoutEditDialog::on_ergoTestModelDataChanged(QModelIndex, QModelIndex)
{
    scheduleRefresh();
}

// One change of the workout can arrive as several signals (rows, cells and
// the change notice): the total and the chart are redrawn once for them.
void WorkoutEditDialog::scheduleRefresh()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QTimer::singleShot(0, this, &WorkoutEditDialog::refreshTotalAndChart);
}

void WorkoutEditDialog::refreshTotalAndChart()
{
    refreshPending = false;
    ui->testTimeLabel->setText(totalTimeText(workout->totalDuration()));
    workoutChart->setTest(workout, true);
}

void WorkoutEditDialog::on_editorCreated(QWidget *editor)
{
    openEditor = editor;
    setEditorOpen(true);
}

// Tab opens the next cell's editor before the delegate reports that the
// previous one closed: only the close of the editor still open ends editing.
void WorkoutEditDialog::on_editingFinished(QWidget *editor)
{
    if (editor != openEditor)
        return;
    openEditor = nullptr;
    setEditorOpen(false);
}

void WorkoutEditDialog::setEditorOpen(bool open)
{
    editorOpen = open;
    // An open cell editor keeps its own keys (the arrows step a time or a number).
    for (QShortcut *shortcut : tableShortcuts)
        shortcut->setEnabled(!open);
}

void WorkoutEditDialog::on_applyButtonClicked()
{
    workout->setWorkoutName(ui->testNameLineEdit->text());
    const QString unridable = workout->unridableReason();
    if (!unridable.isEmpty()) {
        showWarningBox(QString::fromLatin1(kSaveFailedText) + QLatin1Char('\n') + unridable);
        return;
    }
    const QString unstorable = ActivityZavFileExporter::workoutProblem(*workout);
    if (!unstorable.isEmpty()) {
        showWarningBox(QString::fromLatin1(kSaveFailedText) + QStringLiteral("\nThe workout ") + unstorable
                       + QLatin1Char('.'));
        return;
    }
    if (saveWorkout && saveWorkout(workout)) {
        showWarningBox(QString::fromLatin1(kSaveFailedText));
        return;
    }
    if (acceptedFlag)
        *acceptedFlag = true;
    accept();
}

void WorkoutEditDialog::on_cancelButtonClicked()
{
    if (acceptedFlag)
        *acceptedFlag = false;
    reject();
}

void WorkoutEditDialog::on_clearTestButtonClicked()
{
    workout->clear();
}

void WorkoutEditDialog::on_addItemButtonClicked()
{
    // Space or Return on the focused button adds nothing: only a click does.
    if (!ui->addItemButton->testAttribute(Qt::WA_UnderMouse))
        return;
    workout->insertRow(addItemRow());
}

int WorkoutEditDialog::addItemRow() const
{
    const QModelIndexList selected = ui->workoutTableView->selectionModel()->selectedRows(0);
    if (workout->rowCount() == 0 || selected.isEmpty())
        return 0;
    const int first = selected.first().row();
    return first == workout->rowCount() - 1 ? first + 1 : first;
}

void WorkoutEditDialog::on_copyItemButtonClicked()
{
    if (workout->rowCount() > 0)
        workout->duplicateRows(ui->workoutTableView->selectionModel()->selectedRows(0));
}

void WorkoutEditDialog::on_deleteItemButtonClicked()
{
    if (workout->rowCount() == 0)
        return;
    QList<int> rows;
    for (const QModelIndex &index : ui->workoutTableView->selectionModel()->selectedRows(0))
        rows.append(index.row());
    // From the highest down, so each removal leaves the rows still to go in place.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        workout->removeRow(row);
}

void WorkoutEditDialog::on_shortcutKeyDown()
{
    if (editorOpen)
        return;
    const int current = ui->workoutTableView->currentIndex().row();
    int target = current + 1;
    if (workout->rowCount() == current + 1) {
        workout->insertRow(workout->rowCount());
        target = workout->rowCount() - 1;
    }
    selectAsCurrent(target);
}

void WorkoutEditDialog::on_shortcutKeyUp()
{
    if (editorOpen)
        return;
    const int current = ui->workoutTableView->currentIndex().row();
    if (current >= 1)
        selectAsCurrent(current - 1);
}

void WorkoutEditDialog::selectAsCurrent(int row)
{
    // Rows passed over stay selected, so a following Delete removes them all.
    ui->workoutTableView->selectionModel()->setCurrentIndex(
        workout->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void WorkoutEditDialog::on_shortcutDelete()
{
    if (!editorOpen)
        on_deleteItemButtonClicked();
}
