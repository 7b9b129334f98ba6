#pragma once

#include <QList>
#include <QModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class AppDatabase;
class AppSettings;
class ErgoTestModel;
class LastRowHandled;
class QEvent;
class QKeyEvent;
class QUrl;
class WaitCursor;
class WorkoutChart;
class WorkoutItemDelegate;
class WorkoutTableModel;

namespace Ui {
class WorkoutForm;
}

// The library of workouts: lists and searches them, previews the chosen one
// and makes it the shared current workout; creates, edits, deletes, imports
// (dialog or drop) and exports workouts.
class WorkoutForm : public QWidget
{
    Q_OBJECT

public:
    WorkoutForm(QWidget *parent, ErgoTestModel *currentWorkout, AppDatabase *db,
                AppSettings *settings);
    ~WorkoutForm() override;

    WorkoutTableModel *tableModel() const { return workoutTableModel; }
    WorkoutChart *chart() const { return workoutChart; }

    // While a test runs its workout stays current: one stored meanwhile (a
    // dialog left open) goes to the library and becomes current after it.
    void setTestRunning(bool running);

signals:
    void sig_nextPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_tableViewClicked(QModelIndex index);
    void on_tableViewDoubleClicked(QModelIndex index);
    void on_tableViewSelectionChanged(QModelIndex current, QModelIndex previous);
    void on_addWorkoutButtonClicked();
    void on_deleteWorkoutButtonClicked();
    void on_nextButtonClicked();
    void on_exportWorkoutButtonClicked();
    void on_importWorkoutButtonClicked();
    void on_searchLineEditReturnPressed();
    void on_searchLineEditTextChanged();

private:
    enum class FileFormat { Erg, Fit, Other };

    void connectButtons();
    void setUpTable();
    void setUpChart();
    void setDescription();
    // True once the editor stored the workout through save.
    bool runEditor(ErgoTestModel *workout, std::function<bool(ErgoTestModel *)> save);
    bool storeNew(ErgoTestModel *workout, uint32_t *id);
    bool storeEdited(ErgoTestModel *workout, uint32_t id);
    void takeInWorkout(ErgoTestModel *workout, WaitCursor &wait);
    void showAsCurrent(ErgoTestModel *workout);
    void selectRowById(uint32_t id);
    uint32_t idOfRow(const QModelIndex &index) const;
    void importWorkoutFile(const QString &path, FileFormat format);
    // The format's import failure box, with the reason when one is known:
    // one for each chosen or dropped workout file that is not imported.
    void showImportFailure(FileFormat format, const QString &reason = QString());
    void importDroppedFiles(const QList<QUrl> &urls);
    bool isDropTarget(const QObject *watched) const;
    void handleDropEvent(QEvent *event);

    Ui::WorkoutForm *ui = nullptr;
    AppSettings *settings = nullptr;
    AppDatabase *database = nullptr;
    ErgoTestModel *currentWorkout = nullptr;
    WorkoutTableModel *workoutTableModel = nullptr;
    WorkoutItemDelegate *itemDelegate = nullptr;
    WorkoutChart *workoutChart = nullptr;
    LastRowHandled *lastRowHandled = nullptr;
    bool testRunning = false;
    std::unique_ptr<ErgoTestModel> currentAfterTest;
};
