/*
 * Drives a shown WorkoutEditDialog with real key presses, mouse clicks and clipboard pastes, then
 * checks what reaches the workout model it edits, its total-time label and its chart. Each test
 * calls open() to build a workout named "Ramp" from step lengths and a fresh dialog bound to that
 * workout, to the shared settings and to the accepted flag. The tests then act on child widgets
 * found by object name. Data-driven tests pair a _data function that fills rows with a test body
 * that fetches them. The last two tests open the editor over a maximized host window to check its
 * geometry and its chart's labels on the real screen.
 */
#include "charts/workoutchart.h"
#include "screens/library/workouteditdialog.h"
#include "storage/appsettings.h"
#include "tests/screens/library/workoutsteps.h"
#include "tests/support/axistextlayout.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testmain.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <memory>

// Test fixture holding one workout and one dialog at a time; open() rebuilds both for each test,
// while settings lives for the whole run and is handed to every dialog.
class TstWorkoutEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Run by QtTest after every test function, so each test starts with no dialog and no workout
    // left over.
    void cleanup();
    void addItemPositions_data();
    void addItemPositions();
    void addItemFromKeyboardAddsNothing();
    void downAndUpExtendSelectionForDelete();
    void shortcutsIdleInCellEditorAndNameField();
    void keysGoToTheCellTabMovedTo();
    void stepTableLeftWithCtrlTab_data();
    void stepTableLeftWithCtrlTab();
    void editorsCommit_data();
    void editorsCommit();
    void totalBeyondADayInHours();
    void clearKeepsNameThatApplyWrites();
    void namePasteKeepsWholeCharacters_data();
    void namePasteKeepsWholeCharacters();
    void removingLastStepEmptiesTotalAndChart();
    void opensWithinTheScreen();
    void chartReadsWithinTheScreen();

private:
    // controlBy, when given, sets each step's control-by code in step order; editorsCommit relies
    // on it to start a step at code 3 or 6.
    void open(const QList<int> &seconds, const QList<int> &controlBy = {});
    // Adds each listed row to the selection without moving the current index; rows are selected in
    // list order, so {1, 0} selects row 1 first.
    void selectRows(const QList<int> &rows);
    void clickUnderMouse(const char *button);
    // Finds a descendant of the dialog by type and object name; the result is null when no child
    // of that type bears the name.
    template <typename T> T *child(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    QTableView *table() const { return child<QTableView>("workoutTableView"); }
    // The total-time label's text, in hours, minutes and seconds as totalBeyondADayInHours shows.
    QString total() const { return child<QLabel>("testTimeLabel")->text(); }

    // Shared by every dialog the tests open and never reset between tests.
    AppSettings settings;
    std::unique_ptr<ErgoTestModel> workout;
    // Destroyed before the workout in cleanup(), because the dialog was handed a raw pointer to
    // it.
    std::unique_ptr<WorkoutEditDialog> dialog;
    // The dialog writes through the pointer it is given; open() clears it so every test starts
    // from false and can tell whether Apply went through.
    bool accepted = false;
};

void TstWorkoutEditDialog::cleanup()
{
    // Order matters: the dialog goes while the workout it points to still exists.
    dialog.reset();
    workout.reset();
}

void TstWorkoutEditDialog::open(const QList<int> &seconds, const QList<int> &controlBy)
{
    // The steps get rising powers; the expected lists below show three steps as 100, 200 and 300 W
    // and four as 100 to 400 W.
    workout = namedWorkout("Ramp", seconds, controlBy);
    accepted = false;
    // A null parent makes the dialog a top-level window of its own.
    dialog = std::make_unique<WorkoutEditDialog>(nullptr, workout.get(), &settings, &accepted);
    dialog->show();
    // Keys go to the focus widget of the active window, so every key test needs the dialog active
    // first.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

void TstWorkoutEditDialog::selectRows(const QList<int> &rows)
{
    for (int row : rows)
        table()->selectionModel()->select(workout->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TstWorkoutEditDialog::clickUnderMouse(const char *name)
{
    // Every caller passes the name of a push button that exists; a wrong name gives null here.
    auto *button = child<QPushButton>(name);
    // QTest clicks move no pointer: the button is told it is under it.
    button->setAttribute(Qt::WA_UnderMouse, true);
    QTest::mouseClick(button, Qt::LeftButton);
    button->setAttribute(Qt::WA_UnderMouse, false);
    // Lets events queued by the click run before the caller compares the model.
    QCoreApplication::processEvents();
}

// Each row: the rows selected before Add, and the step powers after it, where the new step shows
// as 0 W. With row 1 selected the new step goes before it (100, 0, 200, 300); with the last row
// selected it goes after it (100, 200, 300, 0); with none it goes to the top.
void TstWorkoutEditDialog::addItemPositions_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("powers");
    QTest::newRow("one row: before it") << QList<int>{1} << QList<int>{100, 0, 200, 300};
    QTest::newRow("the last row: after it") << QList<int>{2} << QList<int>{100, 200, 300, 0};
    QTest::newRow("none: at the top") << QList<int>{} << QList<int>{0, 100, 200, 300};
    // Rows 1 then 0 are selected and the step lands before row 1: the first row selected decides,
    // not the lowest.
    QTest::newRow("several: the first selected decides")
        << QList<int>{1, 0} << QList<int>{100, 0, 200, 300};
}

void TstWorkoutEditDialog::addItemPositions()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, powers);
    // Three 60 s steps of 100, 200 and 300 W.
    open({60, 60, 60});
    selectRows(selected);

    clickUnderMouse("addItemButton");

    // Compares every step's power in order, so both the position and the count of new steps are
    // checked.
    QCOMPARE(powersOf(*workout), powers);
}

// Space, Return and Enter on the focused Add button must add no step and leave the dialog open.
void TstWorkoutEditDialog::addItemFromKeyboardAddsNothing()
{
    open({60});
    auto *add = child<QPushButton>("addItemButton");
    // A default or auto-default button would take Return and Enter in a dialog, so none may be;
    // the failure message names the button that is.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
    // Focus on Add, so each key below is delivered to that button.
    add->setFocus();

    QTest::keyClick(add, Qt::Key_Space);
    QTest::keyClick(add, Qt::Key_Return);
    QTest::keyClick(add, Qt::Key_Enter);

    // One step still: none of the three keys added a step.
    QCOMPARE(workout->rowCount(), 1);
    // Still visible: Return and Enter neither accepted nor rejected the dialog.
    QVERIFY(dialog->isVisible());
}

// Starting on row 1 of four, Down three times walks to rows 2 and 3 and then past the end, which
// appends a 0 W step as row 4; Up then moves back to row 3 while rows 1 to 4 stay selected, so
// Delete removes four steps and leaves the 100 W one.
void TstWorkoutEditDialog::downAndUpExtendSelectionForDelete()
{
    open({60, 60, 60, 60});
    // Key events need the table focused; the dialog's own focus would not route them to it.
    table()->setFocus();
    // Row 1 is both current and selected, so the Downs below extend the selection from it.
    table()->selectionModel()->setCurrentIndex(
        workout->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Down);
    // Down on the last row appended a step and moved to it.
    QCOMPARE(powersOf(*workout), (QList<int>{100, 200, 300, 400, 0}));
    QCOMPARE(table()->currentIndex().row(), 4);
    QTest::keyClick(table(), Qt::Key_Up);
    QCOMPARE(table()->currentIndex().row(), 3);
    // Up moved the current row but kept all four rows selected.
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 4);

    QTest::keyClick(table(), Qt::Key_Delete);

    // Only row 0, at 100 W, is left after Delete.
    QCOMPARE(powersOf(*workout), QList<int>{100});
    // NoUpdate moves the current index to row 0 without touching the selection.
    table()->selectionModel()->setCurrentIndex(workout->index(0, 0), QItemSelectionModel::NoUpdate);
    // Up on the first row moves nowhere and, unlike Down on the last row, adds no step.
    QTest::keyClick(table(), Qt::Key_Up);
    QCOMPARE(table()->currentIndex().row(), 0);
    // Still one step: Up at the top prepends nothing.
    QCOMPARE(workout->rowCount(), 1);
}

// While the name field or a cell editor has focus, the table's own handling of Down, Up and Delete
// stays out of the way.
void TstWorkoutEditDialog::shortcutsIdleInCellEditorAndNameField()
{
    open({60, 60});
    selectRows({0, 1});
    // On the last row, Down in the table would append a step.
    table()->selectionModel()->setCurrentIndex(workout->index(1, 0), QItemSelectionModel::NoUpdate);
    // The name field holds "Ramp", the name open() gave the workout.
    auto *name = child<QLineEdit>("testNameLineEdit");
    name->setFocus();
    name->setCursorPosition(0);
    // Delete with the cursor at 0 takes the first letter, leaving "amp"; Down in a one-line field
    // changes nothing.
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClick(name, Qt::Key_Down);
    QCOMPARE(name->text(), QString("amp"));
    // Two steps still: Down in the name field did not reach the table, whose current row is the
    // last.
    QCOMPARE(workout->rowCount(), 2);

    table()->selectionModel()->setCurrentIndex(workout->index(0, ErgoTestModel::PowerColumn),
                                               QItemSelectionModel::NoUpdate);
    // Opens the power cell's editor, which takes the focus; that is how it is found below.
    table()->edit(table()->currentIndex());
    auto *power = qobject_cast<QSpinBox *>(QApplication::focusWidget());
    QVERIFY(power);
    // From 100 W, Up, Down, Down step to 99 W, and Delete acts inside the spin box, not on the
    // rows.
    QTest::keyClick(power, Qt::Key_Up);
    QTest::keyClick(power, Qt::Key_Down);
    QTest::keyClick(power, Qt::Key_Down);
    QTest::keyClick(power, Qt::Key_Delete);
    // The arrows stepped the editor's value; no step was added or removed.
    QCOMPARE(power->value(), 99);
    QCOMPARE(workout->rowCount(), 2);

    // The buttons still act while a cell is edited.
    QTest::mouseClick(child<QPushButton>("deleteItemButton"), Qt::LeftButton);
    // Both rows were selected, so Delete removes both even with the editor open.
    QCOMPARE(workout->rowCount(), 0);
}

// Tab commits the cell and opens the next one's editor before the dialog
// hears that the first closed: the keys still belong to the open editor.
void TstWorkoutEditDialog::keysGoToTheCellTabMovedTo()
{
    // Two 60 s steps; the editing starts on row 0's time cell so that Tab moves to its power cell.
    open({60, 60});
    table()->setFocus();
    const QModelIndex time = workout->index(0, ErgoTestModel::TimeColumn);
    table()->selectionModel()->setCurrentIndex(time, QItemSelectionModel::NoUpdate);
    table()->edit(time);
    // A time cell opens a QTimeEdit, which took the focus.
    QVERIFY(qobject_cast<QTimeEdit *>(QApplication::focusWidget()));

    // Sent to the focused time editor, as a real Tab would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *power = qobject_cast<QSpinBox *>(QApplication::focusWidget());
    QVERIFY(power);
    QCOMPARE(table()->currentIndex(), workout->index(0, ErgoTestModel::PowerColumn));
    // Up, Up, Down leave the value one above where it started, so each key reached the editor Tab
    // opened.
    const int before = power->value();
    QTest::keyClick(power, Qt::Key_Up);
    QTest::keyClick(power, Qt::Key_Up);
    QTest::keyClick(power, Qt::Key_Down);
    QCOMPARE(power->value(), before + 1);
    QTest::keyClick(power, Qt::Key_Delete);

    // Delete in the editor removed no step, row 0 stays current and at most one row is selected.
    QCOMPARE(workout->rowCount(), 2);
    QCOMPARE(table()->currentIndex().row(), 0);
    QVERIFY(table()->selectionModel()->selectedRows().size() <= 1);
}

// Each row: whether a cell editor is open first, the key with its modifiers, and the object name
// of the widget that must have the focus afterwards.
void TstWorkoutEditDialog::stepTableLeftWithCtrlTab_data()
{
    // Read as a flag in the test body, where it decides whether a value is typed before the key.
    QTest::addColumn<bool>("editing"); // from a cell whose editor is open
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("reached");
    // Modifiers travel as int because the data column is declared int; the test casts them back.
    const int ctrl = int(Qt::ControlModifier);
    // Shift+Tab reaches a widget as Backtab.
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    // From the table, the next control is the Add button and the previous one is the name field.
    QTest::newRow("Ctrl+Tab") << false << int(Qt::Key_Tab) << ctrl << "addItemButton";
    QTest::newRow("Ctrl+Shift+Tab")
        << false << int(Qt::Key_Backtab) << ctrlShift << "testNameLineEdit";
    QTest::newRow("Ctrl+Tab from an edited cell")
        << true << int(Qt::Key_Tab) << ctrl << "addItemButton";
    QTest::newRow("Ctrl+Shift+Tab from an edited cell")
        << true << int(Qt::Key_Backtab) << ctrlShift << "testNameLineEdit";
    // Plain Tab keeps the focus in the table and moves the current cell one column on, from power
    // to cadence.
    QTest::newRow("Tab stays among the cells") << false << int(Qt::Key_Tab) << 0 << "workoutTableView";
}

// The step table keeps Tab for moving between its cells; Ctrl+Tab and
// Ctrl+Shift+Tab leave it for the next and the previous control, from an
// open cell editor too, whose value is kept.
void TstWorkoutEditDialog::stepTableLeftWithCtrlTab()
{
    QFETCH(bool, editing);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, reached);
    open({60, 60});
    // The table gets the focus as by keyboard navigation before the key is sent.
    table()->setFocus(Qt::TabFocusReason);
    // Row 1 holds 200 W; with an editor open, 250 typed over it must be kept.
    const QModelIndex power = workout->index(1, ErgoTestModel::PowerColumn);
    table()->selectionModel()->setCurrentIndex(power, QItemSelectionModel::NoUpdate);
    if (editing) {
        table()->edit(power);
        auto *editor = qobject_cast<QSpinBox *>(QApplication::focusWidget());
        QVERIFY(editor);
        // The whole value is selected first, so the typed digits replace 200 rather than add to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, "250");
    }

    // Sent to whatever has the focus: the table, or the open spin box when editing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget());
    // The widget that ends with the focus is named by its object name, as the data rows list them.
    QCOMPARE(QApplication::focusWidget()->objectName(), reached);
    if (editing)
        QCOMPARE(powersOf(*workout), (QList<int>{100, 250}));
    else if (reached == "workoutTableView")
        QCOMPARE(table()->currentIndex(), workout->index(1, ErgoTestModel::CadenceColumn));
}

// Each row: the column edited, the step's control-by code to start from, what goes into the
// editor, and what the model must hold after Enter.
void TstWorkoutEditDialog::editorsCommit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("controlBy");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<QVariant>("stored");
    // 18:12:15 is 65535 s (18 × 3600 + 12 × 60 + 15), the longest step the time editor allows, so
    // 23:59:59 set on it is held there.
    QTest::newRow("duration held at what the workout keeps")
        << int(ErgoTestModel::TimeColumn) << 1 << QVariant(QTime(23, 59, 59))
        << QVariant(QTime(18, 12, 15));
    // The 60 s step shows 00:01:00; typing "45" replaces its seconds and gives 00:01:45.
    QTest::newRow("typing replaces the seconds") << int(ErgoTestModel::TimeColumn) << 1
                                                 << QVariant("45") << QVariant(QTime(0, 1, 45));
    // Set through setValue, 5000 is held at the spin box's maximum of 4096.
    QTest::newRow("power at most 4096") << int(ErgoTestModel::PowerColumn) << 1 << QVariant(5000)
                                        << QVariant(4096);
    // Likewise 300 rpm is held at the cadence maximum of 250.
    QTest::newRow("cadence at most 250") << int(ErgoTestModel::CadenceColumn) << 1
                                         << QVariant(300) << QVariant(250);
    // A step at code 3 or 6 opens a combo of three choices with none chosen; Enter without a
    // choice must keep the step's own code.
    QTest::newRow("heart-rate step left unchosen") << int(ErgoTestModel::ControlByColumn) << 3
                                                   << QVariant() << QVariant(3);
    QTest::newRow("offset step left unchosen") << int(ErgoTestModel::ControlByColumn) << 6
                                               << QVariant() << QVariant(6);
    // Choosing index 2 on the offset step stores code 2.
    QTest::newRow("offset step made cadence") << int(ErgoTestModel::ControlByColumn) << 6
                                              << QVariant(2) << QVariant(2);
    QTest::newRow("comment") << int(ErgoTestModel::CommentColumn) << 1 << QVariant("warm up")
                             << QVariant("warm up");
}

void TstWorkoutEditDialog::editorsCommit()
{
    QFETCH(int, column);
    QFETCH(int, controlBy);
    QFETCH(QVariant, entered);
    QFETCH(QVariant, stored);
    open({60}, {controlBy});
    const QModelIndex cell = workout->index(0, column);
    table()->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    table()->edit(cell);
    // indexWidget returns the editor edit() opened in that cell, null if it opened none.
    QWidget *editor = table()->indexWidget(cell);
    QVERIFY(editor);

    if (auto *time = qobject_cast<QTimeEdit *>(editor)) {
        // A string is typed key by key into the editor; any other value goes in through setTime,
        // which the editor bounds.
        if (entered.typeId() == QMetaType::QString)
            QTest::keyClicks(time, entered.toString());
        else
            time->setTime(entered.toTime());
        // Checked before Enter: the editor itself already shows the bounded or typed time.
        QCOMPARE(time->time(), stored.toTime());
    }
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(entered.toInt());
    else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Three choices, and an unchosen one shows index -1.
        QCOMPARE(combo->count(), 3);
        if (entered.isValid())
            combo->setCurrentIndex(entered.toInt());
        else
            QCOMPARE(combo->currentIndex(), -1);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The comment column opens a plain line edit.
        line->setText(entered.toString());
    }
    // Enter commits the editor's value to the model and closes the editor.
    QTest::keyClick(editor, Qt::Key_Enter);

    // QTRY_COMPARE waits for the commit, which may arrive through the event loop after the key.
    QTRY_COMPARE(workout->index(0, column).data(Qt::EditRole), stored);
}

// Two steps of 45000 s make 90000 s, shown as 25:00:00: the hours keep counting past 24 instead of
// wrapping, and totalTimeText formats 65535 s the same way as 18:12:15.
void TstWorkoutEditDialog::totalBeyondADayInHours()
{
    open({45000, 45000});
    QCOMPARE(total(), QString("25:00:00"));
    QCOMPARE(WorkoutEditDialog::totalTimeText(65535), QString("18:12:15"));
}

// Clear empties the steps and the workout's name but leaves the name field as it was; Apply with
// no steps warns and keeps the dialog open, and once a step exists Apply writes the field's name
// back into the workout.
void TstWorkoutEditDialog::clearKeepsNameThatApplyWrites()
{
    open({60, 120});
    QTest::mouseClick(child<QPushButton>("clearTestButton"), Qt::LeftButton);
    QCOMPARE(workout->rowCount(), 0);
    QCOMPARE(workout->workoutName(), QString());
    // QTRY_COMPARE: the total label may update through the event loop after the rows go.
    QTRY_COMPARE(total(), QString("00:00:00"));
    QCOMPARE(child<QLineEdit>("testNameLineEdit")->text(), QString("Ramp"));
    // No steps: nothing the test could run, so Apply refuses it.
    DialogAnswerer answerer;
    // The OK answer is queued before the click that opens the warning box.
    answerer.answer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("applyButton"), Qt::LeftButton);
    // Exactly one box: the refusal.
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!accepted);
    QVERIFY(dialog->isVisible());
    // A 30 s step added straight to the model is enough for Apply to take the workout.
    workout->insertRow(0);
    workout->setData(workout->index(0, ErgoTestModel::TimeColumn),
                     ErgoTestModel::stepDurationTime(30));

    QTest::mouseClick(child<QPushButton>("applyButton"), Qt::LeftButton);

    QCOMPARE(workout->workoutName(), QString("Ramp"));
    QVERIFY(accepted);
    QVERIFY(!dialog->isVisible());
}

// Each row: the name field's text, where the cursor stands, what is pasted, and what the field and
// the stored name must read afterwards.
void TstWorkoutEditDialog::namePasteKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    // A character outside the basic plane: two UTF-16 units, four UTF-8 bytes.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x9a\xb4");
    const QString umlaut = QString::fromUtf8("\xc3\xa4");
    // 89 one-byte letters leave room for one more character under the field's limit of 90.
    const QString letters(89, 'a');
    QTest::newRow("after 89 letters: the 90th character")
        << letters << 89 << emoji << letters + emoji;
    // The same paste at the start is kept too: the limit depends on the count, not on where the
    // paste goes.
    QTest::newRow("before 89 letters") << letters << 0 << emoji << emoji + letters;
    // Of two pasted emoji only the first fits, and it is kept whole.
    QTest::newRow("two after 89 letters: one")
        << letters << 89 << emoji + emoji << letters + emoji;
    // At 90 letters nothing more is taken, not even half a pair.
    QTest::newRow("after 90 letters: no room")
        << QString(90, 'a') << 90 << emoji << QString(90, 'a');
    // 47 umlauts are 94 bytes: the 4 of the emoji fit into 99, after 48 they do not.
    QTest::newRow("after 47 umlauts")
        << umlaut.repeated(47) << 47 << emoji << umlaut.repeated(47) + emoji;
    QTest::newRow("after 48 umlauts: no room")
        << umlaut.repeated(48) << 48 << emoji << umlaut.repeated(48);
}

// The field's limit counts characters: a pasted pair is kept or left out
// whole, never cut into a half that is stored as "?".
void TstWorkoutEditDialog::namePasteKeepsWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    open({60});
    auto *name = child<QLineEdit>("testNameLineEdit");
    // Every starting text fits, so setText keeps it unchanged, as the next check makes sure.
    name->setText(before);
    QCOMPARE(name->text(), before);
    name->setFocus();
    name->setCursorPosition(cursor);
    // The paste goes through the clipboard and Ctrl+V, as a user's would.
    QApplication::clipboard()->setText(pasted);

    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(name->text(), kept);
    // Apply must store the name exactly as the field shows it.
    QTest::mouseClick(child<QPushButton>("applyButton"), Qt::LeftButton);
    QVERIFY(accepted);
    QCOMPARE(workout->workoutName(), kept);
}

// One 90 s step shows 00:01:30; deleting it empties the total and the chart's target-power graph,
// and Cancel then closes without accepting.
void TstWorkoutEditDialog::removingLastStepEmptiesTotalAndChart()
{
    open({90});
    QCOMPARE(total(), QString("00:01:30"));
    // The graph holds points before the delete, so finding it empty afterwards shows a change.
    QVERIFY(!dialog->chart()->targetPowerGraph()->data()->isEmpty());
    selectRows({0});

    QTest::mouseClick(child<QPushButton>("deleteItemButton"), Qt::LeftButton);

    QCOMPARE(workout->rowCount(), 0);
    // QTRY_COMPARE: the label follows the model through the event loop.
    QTRY_COMPARE(total(), QString("00:00:00"));
    QVERIFY(dialog->chart()->targetPowerGraph()->data()->isEmpty());
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    QVERIFY(!accepted);
    QVERIFY(!dialog->isVisible());
}

// Opened from a window that fills a laptop's screen (its panel left out),
// as the workouts page opens it, the editor and its Apply and Cancel lie
// on that screen.
void TstWorkoutEditDialog::opensWithinTheScreen()
{
    // A maximized plain widget stands in for the main window, filling what the screen leaves free.
    QWidget host;
    host.setWindowState(Qt::WindowMaximized);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // availableGeometry leaves out panels and docks; the dialog's frame must lie within it.
    const QRect room = host.screen()->availableGeometry();
    // The screen must be shorter than the editor's designed 707 px, or fitting on it would prove
    // nothing.
    QVERIFY2(room.height() < 707, "the screen has room for the editor's designed size");
    // Run so (tests/support/panelscreen.sh), the screen has a panel, which
    // the editor must leave free.
    if (qEnvironmentVariableIsSet("ZAV_PANEL_SCREEN"))
        QVERIFY2(room.height() < host.screen()->geometry().height(), "the screen has no panel");
    // Stored in the fixture so cleanup() releases it; the editor here is local.
    workout = namedWorkout("Ramp", {60, 60});
    // Goes before its host does.
    const auto editor = std::make_unique<WorkoutEditDialog>(&host, workout.get(), &settings, &accepted);
    // Qt::Window makes the dialog its own top-level window while the host stays its parent.
    editor->setWindowFlags(Qt::Window);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // frameGeometry includes the window decorations, so the title bar and borders must fit as
    // well.
    const QRect frame = editor->frameGeometry();
    QVERIFY2(room.contains(frame), qPrintable(QString("%1 x %2 at %3, %4 on a screen of %5 x %6")
                                                   .arg(frame.width())
                                                   .arg(frame.height())
                                                   .arg(frame.x())
                                                   .arg(frame.y())
                                                   .arg(room.width())
                                                   .arg(room.height())));
    for (const char *name : {"applyButton", "cancelButton"}) {
        auto *button = editor->findChild<QPushButton *>(QString::fromLatin1(name));
        // Each button's rectangle in global coordinates, compared with the screen's available
        // area.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(room.contains(onScreen), name);
    }
}

// Opened so on a workout of power and cadence steps, the editor's chart
// draws its axes' titles whole and no tick label or title over another or
// past its edge.
void TstWorkoutEditDialog::chartReadsWithinTheScreen()
{
    QWidget host;
    host.setWindowState(Qt::WindowMaximized);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Two power steps and a cadence step, so the chart shows both a power and a cadence axis.
    workout = namedWorkout("Ramp", {300, 600, 300}, {1, 1, 2});
    // Goes before its host does.
    const auto editor = std::make_unique<WorkoutEditDialog>(&host, workout.get(), &settings, &accepted);
    editor->setWindowFlags(Qt::Window);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    WorkoutChart *chart = editor->chart();
    // replot lays out the axes before their text is measured.
    chart->replot();
    // Each entry describes one title or tick label out of place; the list joined forms the failure
    // message.
    const QStringList faults = AxisTextLayout::faults(*chart, QStringLiteral("the editor's chart"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QStringList titles;
    // Only visible axes count, and sorting removes the order the chart keeps them in.
    for (QCPAxis *axis : chart->axisRect()->axes())
        if (axis->visible())
            titles << axis->label();
    titles.sort();
    QCOMPARE(titles, (QStringList{"Cadence [rpm]", "Power [W]", "Time [s]"}));
}

ZAV_TEST_MAIN(TstWorkoutEditDialog)
#include "tst_workouteditdialog.moc"
