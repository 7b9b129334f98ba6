#pragma once

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <cstdint>
#include <functional>

class AppSettings;
class ErgoTestItemDelegate;
class ErgoTestModel;
class QResizeEvent;
class QShortcut;
class WorkoutChart;

namespace Ui {
class WorkoutEditDialog;
}

// Builds or changes a workout in place: its name and its step table, with
// the total duration and a chart that follow every change. The caller owns
// the workout, runs the dialog and learns of Apply through the flag.
class WorkoutEditDialog : public QDialog
{
    Q_OBJECT

public:
    WorkoutEditDialog(QWidget *parent, ErgoTestModel *test, AppSettings *settings, bool *accepted);
    ~WorkoutEditDialog() override;

    static constexpr const char *kSaveFailedText = "Workout could not be saved!";

    // Stores the workout Apply named; true on failure. A failed save, a
    // workout the test could not run (no steps, 0 s in all), or one too
    // long for a ride of it to be stored at every start, is warned of and
    // the editor stays open with what was typed.
    using Save = std::function<bool(ErgoTestModel *workout)>;
    void setSave(Save save) { saveWorkout = std::move(save); }

    // The total as hours, minutes and seconds; a day or more stays in hours.
    static QString totalTimeText(uint32_t seconds);

    WorkoutChart *chart() const { return workoutChart; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void on_shortcutKeyUp();
    void on_shortcutKeyDown();
    void on_shortcutDelete();
    void on_editorCreated(QWidget *editor);
    void on_editingFinished(QWidget *editor);
    void on_applyButtonClicked();
    void on_cancelButtonClicked();
    void on_clearTestButtonClicked();
    void on_addItemButtonClicked();
    void on_copyItemButtonClicked();
    void on_deleteItemButtonClicked();
    void on_ergoTestModelDataChanged(QModelIndex topLeft, QModelIndex bottomRight);

private:
    void fitIntoScreen();
    void setUpChart();
    void setUpTable();
    void connectButtons();
    void connectWorkout();
    void addTableShortcut(const QKeySequence &keys, void (WorkoutEditDialog::*slot)());
    void setEditorOpen(bool open);
    void scheduleRefresh();
    void refreshTotalAndChart();
    int addItemRow() const;
    void selectAsCurrent(int row);

    Ui::WorkoutEditDialog *ui = nullptr;
    ErgoTestItemDelegate *delegate = nullptr;
    ErgoTestModel *workout = nullptr;
    AppSettings *settings = nullptr;
    WorkoutChart *workoutChart = nullptr;
    bool *acceptedFlag = nullptr;
    Save saveWorkout;
    QList<QShortcut *> tableShortcuts;
    bool editorOpen = false;
    QWidget *openEditor = nullptr;
    bool refreshPending = false;
};
