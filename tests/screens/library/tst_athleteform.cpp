/*
 * Qt Test cases cover AthleteForm, the page with the athlete table, a details panel, search, and
 * the add, edit, delete and next buttons, running on a temporary database from DatabaseFolder.
 * init builds a fresh folder, page and spy on sig_athleteChanged before each test, and cleanup
 * tears them down. Athletes are added straight through the table model; tests then click rows with
 * the mouse or press keys on the table. Dialogs and message boxes opened by an action are answered
 * by DialogAnswerer callbacks queued before that action, in the order the dialogs will appear.
 * Checks cover the table rows, the details fields, the Athlete pointer last announced, and what
 * the database holds.
 */
#include "screens/library/athleteform.h"
#include "storage/athletetablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/support/dialoganswerer.h"
#include "tests/screens/library/testphotos.h"
#include "tests/support/testmain.h"
#include "tests/support/windowactivation.h"
#include "training/athlete.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <memory>

namespace {
template <typename T>
T *childOf(QWidget *widget, const char *name)
{
    // The lookup matches both object name and type, and returns nullptr when nothing matches.
    return widget->findChild<T *>(name);
}

void clickOk(QDialog *dialog)
{
    QTest::mouseClick(childOf<QPushButton>(dialog, "okButton"), Qt::LeftButton);
}

// The athlete announced last, or nullptr.
Athlete *announced(const QSignalSpy &spy)
{
    // The spy holds one argument list per emission, and the first argument of the last one is the
    // announced athlete. It can be nullptr when the page announces that no athlete is chosen.
    return spy.isEmpty() ? nullptr : spy.last().at(0).value<Athlete *>();
}
} // namespace

class TstAthleteForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithoutAthlete();
    void detailsShowTheRow_data();
    void detailsShowTheRow();
    void corruptDateShownAsMissing();
    void addStoresThePhoto();
    void editFindsItsAthleteAfterASearch();
    void cancelStoresNothing();
    void focusBackKeepsChosenAthlete_data();
    void focusBackKeepsChosenAthlete();
    void deleting_data();
    void deleting();
    void failedSaveKeepsDialogOpen_data();
    void failedSaveKeepsDialogOpen();
    void keysActOnPress_data();
    void keysActOnPress();

private:
    uint32_t addAthlete(const QString &lastName, uint8_t gender = Athlete::kMale,
                        float crankLength = 172.5f, const QImage &photo = QImage());
    void clickRow(int row);
    void doubleClickRow(int row);
    QModelIndex currentIndex() const { return table->currentIndex(); }
    QString field(const char *name) const { return childOf<QLineEdit>(page.get(), name)->text(); }
    QStringList lastNames() const;

    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AthleteForm> page;
    std::unique_ptr<QSignalSpy> changed;
    QTableView *table = nullptr;
    AthleteTableModel *model = nullptr;
};

void TstAthleteForm::init()
{
    // Athlete* must be a registered meta type before the QSignalSpy is built, or the spy cannot
    // record the signal's argument.
    qRegisterMetaType<Athlete *>();
    folder = std::make_unique<DatabaseFolder>();
    QVERIFY(folder->isValid());
    page = std::make_unique<AthleteForm>(nullptr, folder->db());
    // The spy is created before the folder is opened, so every announcement from that point on is
    // counted.
    changed = std::make_unique<QSignalSpy>(page.get(), &AthleteForm::sig_athleteChanged);
    folder->open();
    table = childOf<QTableView>(page.get(), "athleteTableView");
    model = qobject_cast<AthleteTableModel *>(table->model());
    QVERIFY(model);
    // A fixed size lets rows and header sections get real visual rects for the mouse clicks to
    // hit.
    page->resize(1200, 800);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TstAthleteForm::cleanup()
{
    // Teardown runs in reverse order of construction: the spy watches the page, and the page was
    // built on the folder's database, so the folder goes last.
    changed.reset();
    page.reset();
    folder.reset();
}

uint32_t TstAthleteForm::addAthlete(const QString &lastName, uint8_t gender, float crankLength,
                                    const QImage &photo)
{
    Athlete athlete;
    athlete.setLastName(lastName);
    athlete.setFirstName("Kim");
    athlete.setGender(gender);
    athlete.setBirthDate(QDate(1982, 3, 1));
    athlete.setCrankLength(crankLength);
    athlete.setImage(photo);
    // Adding through the model opens no dialog and announces nothing; startsWithoutAthlete checks
    // that the count stays 0. The model writes the new ID back into the local athlete, which is
    // why it is read afterwards.
    model->addAthlete(&athlete);
    return athlete.athleteID();
}

void TstAthleteForm::clickRow(int row)
{
    const QRect cell = table->visualRect(model->index(row, AthleteTableModel::LastNameColumn));
    // The click lands in the centre of the row's last-name cell, in viewport coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// As a mouse delivers it: the double click follows a click on the same cell.
void TstAthleteForm::doubleClickRow(int row)
{
    clickRow(row);
    const QRect cell = table->visualRect(model->index(row, AthleteTableModel::LastNameColumn));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The release ends the press so that no button stays held for the next event.
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList TstAthleteForm::lastNames() const
{
    QStringList names;
    // Rows are read in model order, so an active search filter shows up in the result.
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, AthleteTableModel::LastNameColumn).data().toString();
    return names;
}

void TstAthleteForm::startsWithoutAthlete()
{
    addAthlete("Huber");
    addAthlete("Maler");
    QCOMPARE(changed->count(), 0);
    // With no row chosen the description has no link and the ID field is empty.
    QVERIFY(!childOf<QLabel>(page.get(), "descriptionTextLabel")->text().contains("<a"));
    QVERIFY(field("athleteIdLineEdit").isEmpty());

    // The model keeps its order; a header click sorts nothing.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->columnViewportPosition(1) + 5, 5));
    QCOMPARE(lastNames(), (QStringList{"Huber", "Maler"}));

    // Next emits sig_nextPage once even with no athlete chosen, and announces no athlete.
    QSignalSpy next(page.get(), &AthleteForm::sig_nextPage);
    QTest::mouseClick(childOf<QPushButton>(page.get(), "nextButton"), Qt::LeftButton);
    QCOMPARE(next.count(), 1);
    QCOMPARE(changed->count(), 0);
}

void TstAthleteForm::detailsShowTheRow_data()
{
    QTest::addColumn<uint8_t>("gender");
    QTest::addColumn<float>("crankLength");
    QTest::addColumn<QImage>("photo");
    QTest::addColumn<QString>("genderText");
    QTest::addColumn<QString>("crankText");
    // 145 lies below the spin box range and is shown as its minimum, 150.0.
    QTest::newRow("female, crank below the range")
        << Athlete::kFemale << 145.0f << QImage() << "Female" << "150.0";
    QTest::newRow("male with a photo")
        << Athlete::kMale << 172.5f << photoOf({40, 30}, Qt::red) << "Male" << "172.5";
}

void TstAthleteForm::detailsShowTheRow()
{
    QFETCH(uint8_t, gender);
    QFETCH(float, crankLength);
    QFETCH(QImage, photo);
    QFETCH(QString, genderText);
    QFETCH(QString, crankText);
    addAthlete("Other");
    const uint32_t id = addAthlete("Huber", gender, crankLength, photo);

    // Row 1 is Huber, because the model keeps insertion order and "Other" was added first.
    clickRow(1);

    QCOMPARE(field("athleteIdLineEdit"), QString::number(id));
    QCOMPARE(field("lastNameLineEdit"), QString("Huber"));
    QCOMPARE(field("firstNameLineEdit"), QString("Kim"));
    QCOMPARE(field("genderLineEdit"), genderText);
    QCOMPARE(childOf<QDateEdit>(page.get(), "dateOfBirthDateEdit")->date(), QDate(1982, 3, 1));
    QCOMPARE(childOf<QDoubleSpinBox>(page.get(), "crankLengthDoubleSpinBox")->text(), crankText);
    QCOMPARE(comparable(childOf<QLabel>(page.get(), "imageLabel")->pixmap().toImage()),
             comparable(photo));

    // Every load announces the page's one record, again on the same row.
    QVERIFY(changed->count() >= 1);
    Athlete *current = announced(*changed);
    QVERIFY(current);
    QCOMPARE(current->lastName(), QString("Huber"));
    // Clicking the same row again announces again (loads + 1). Clicking row 0 announces the very
    // same pointer, now filled with Other's fields: the page reuses one Athlete object.
    const int loads = changed->count();
    clickRow(1);
    QCOMPARE(changed->count(), loads + 1);
    clickRow(0);
    QCOMPARE(announced(*changed), current);
    QCOMPARE(current->lastName(), QString("Other"));
}

// A row whose date of birth cannot be read: never another athlete's date.
void TstAthleteForm::corruptDateShownAsMissing()
{
    addAthlete("Huber");
    const uint32_t broken = addAthlete("Maler");
    // Raw SQL writes text that is not a date into Maler's row, and the model is reloaded so it
    // reads that text.
    QVERIFY(DatabaseFolder::exec(folder->db()->athleteDb(),
                                 "UPDATE Athletes SET birthDate = 'no date' WHERE athleteID = ?",
                                 {broken}));
    model->reload();
    auto *shown = childOf<QDateEdit>(page.get(), "dateOfBirthDateEdit");
    const QRegularExpression digit("\\d");
    // Row 0 is loaded first so the date edit holds a valid date; loading row 1 must then clear it,
    // not keep Huber's date.
    clickRow(0);
    QCOMPARE(shown->date(), QDate(1982, 3, 1));

    clickRow(1);
    QCOMPARE(field("lastNameLineEdit"), QString("Maler"));
    QVERIFY2(!shown->text().contains(digit), qPrintable(shown->text()));

    // The dialog shows it missing too; Ok keeps it missing, a date entered is stored.
    QStringList inDialog;
    // The two answers are used in order, one for each double-click below. The first keeps the
    // missing date, and the second enters 1990-05-06.
    DialogAnswerer answerer;
    answerer.answerWith([&](QDialog *dialog) {
        inDialog << childOf<QDateEdit>(dialog, "dateOfBirthDateEdit")->text();
        clickOk(dialog);
    });
    answerer.answerWith([&](QDialog *dialog) {
        auto *date = childOf<QDateEdit>(dialog, "dateOfBirthDateEdit");
        inDialog << date->text();
        date->setDate(QDate(1990, 5, 6));
        clickOk(dialog);
    });
    doubleClickRow(1);
    Athlete stored;
    // The row is looked up by ID because saving may move rows.
    model->loadAthlete(model->index(model->rowOfAthleteId(broken), 0), &stored);
    QCOMPARE(stored.lastName(), QString("Maler"));
    QVERIFY(!stored.birthDate().isValid());
    QVERIFY2(!shown->text().contains(digit), qPrintable(shown->text()));
    doubleClickRow(1);

    QCOMPARE(inDialog.size(), 2);
    for (const QString &text : inDialog)
        QVERIFY2(!text.contains(digit), qPrintable(text));
    model->loadAthlete(model->index(model->rowOfAthleteId(broken), 0), &stored);
    QCOMPARE(stored.birthDate(), QDate(1990, 5, 6));
    QCOMPARE(shown->date(), QDate(1990, 5, 6));
}

void TstAthleteForm::addStoresThePhoto()
{
    addAthlete("Huber");
    const QImage snapshot = photoOf({640, 480}, Qt::blue);
    QImage shown;
    DialogAnswerer answerer;
    answerer.answerWith([&](QDialog *dialog) {
        // A new athlete starts with a crank length of 175.0.
        QCOMPARE(childOf<QDoubleSpinBox>(dialog, "crankLengthDoubleSpinBox")->value(), 175.0);
        childOf<QLineEdit>(dialog, "lastNameLineEdit")->setText("Maler");
        childOf<QComboBox>(dialog, "genderComboBox")->setCurrentIndex(0);
        // The dialog's capture slot is called by name, exactly as the name is spelled, handing it
        // the snapshot the way a camera would. The label then shows a smaller, scaled copy.
        QVERIFY(QMetaObject::invokeMethod(dialog, "on_imageCptured", Q_ARG(int, 1),
                                          Q_ARG(QImage, snapshot)));
        shown = childOf<QLabel>(dialog, "imageLabel")->pixmap().toImage();
        clickOk(dialog);
    });

    QTest::mouseClick(childOf<QPushButton>(page.get(), "addAthleteButton"), Qt::LeftButton);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(lastNames(), (QStringList{"Huber", "Maler"}));
    // After the add, the new row is selected but the table has no current index.
    QVERIFY(table->selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(!currentIndex().isValid());
    QCOMPARE(field("lastNameLineEdit"), QString("Maler"));
    QCOMPARE(field("genderLineEdit"), QString("Female"));
    QCOMPARE(announced(*changed)->lastName(), QString("Maler"));

    // The photo as shown in the dialog, read back from the files.
    QVERIFY(!shown.isNull() && shown.width() < snapshot.width());
    // A second model on the same database reads back from storage, so the photo is checked against
    // what was written, not against the page's cache.
    AthleteTableModel fromFiles(folder->db());
    fromFiles.reload();
    Athlete stored;
    fromFiles.loadAthlete(fromFiles.index(1, 0), &stored);
    QCOMPARE(comparable(stored.image()), comparable(shown));
}

void TstAthleteForm::editFindsItsAthleteAfterASearch()
{
    addAthlete("Huber");
    addAthlete("Maler");
    const uint32_t rossi = addAthlete("Rossi", Athlete::kMale, 170.0f, photoOf({10, 10}, Qt::red));
    // Typing "ross" filters the table down to Rossi, who is then model row 0.
    QTest::keyClicks(childOf<QLineEdit>(page.get(), "searchLineEdit"), "ross");
    QCOMPARE(lastNames(), QStringList{"Rossi"});

    DialogAnswerer answerer;
    answerer.answerWith([&](QDialog *dialog) {
        QCOMPARE(childOf<QLineEdit>(dialog, "lastNameLineEdit")->text(), QString("Rossi"));
        childOf<QLineEdit>(dialog, "firstNameLineEdit")->setText("Paola");
        clickOk(dialog);
    });
    doubleClickRow(0);

    QCOMPARE(answerer.seen().size(), 1);
    // The save finds its athlete by ID, not by the filtered row 0; afterwards Rossi sits at model
    // row 2.
    const int row = model->rowOfAthleteId(rossi);
    QCOMPARE(row, 2);
    QCOMPARE(model->index(row, AthleteTableModel::FirstNameColumn).data().toString(),
             QString("Paola"));
    QVERIFY(table->selectionModel()->isRowSelected(row, QModelIndex()));
    QVERIFY(!currentIndex().isValid());
    QCOMPARE(announced(*changed)->athleteID(), rossi);
    QCOMPARE(announced(*changed)->firstName(), QString("Paola"));
    QCOMPARE(field("firstNameLineEdit"), QString("Paola"));
}

void TstAthleteForm::cancelStoresNothing()
{
    DialogAnswerer answerer;
    // The same answer serves both the add and the edit dialog. It types into the last name and
    // then cancels.
    const auto typeAndCancel = [](QDialog *dialog) {
        childOf<QLineEdit>(dialog, "lastNameLineEdit")->setText("Changed");
        QTest::mouseClick(childOf<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    };
    answerer.answerWith(typeAndCancel);
    QTest::mouseClick(childOf<QPushButton>(page.get(), "addAthleteButton"), Qt::LeftButton);
    // A cancelled add leaves the table empty.
    QCOMPARE(model->rowCount(), 0);

    addAthlete("Huber");
    clickRow(0);
    answerer.answerWith(typeAndCancel);
    doubleClickRow(0);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(lastNames(), QStringList{"Huber"});
    QCOMPARE(field("lastNameLineEdit"), QString("Huber"));
    QCOMPARE(announced(*changed)->lastName(), QString("Huber"));
}

void TstAthleteForm::focusBackKeepsChosenAthlete_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("double-click edit of Berta") << "double-click" << "Berta";
    QTest::newRow("edit of Berta by Return") << "return" << "Berta";
    QTest::newRow("delete Clara by the Delete key") << "delete" << "";
}

// After a save or delete the table has no current row; the focus that comes
// back with the window must not make row 0 the test page's athlete.
void TstAthleteForm::focusBackKeepsChosenAthlete()
{
    QFETCH(QString, action);
    QFETCH(QString, chosen);
    addAthlete("Anna");
    addAthlete("Berta");
    addAthlete("Clara");
    QVERIFY(activateAgain(page.get()));
    DialogAnswerer answerer;
    // Delete is answered with Yes in the message box; the edits are answered with Ok in the
    // dialog.
    if (action == "delete")
        answerer.answer(QMessageBox::Yes);
    else
        answerer.answerWith(clickOk);

    if (action == "double-click") {
        doubleClickRow(1);
    } else {
        // Return edits Berta in row 1; Delete removes Clara, the chosen athlete in row 2.
        clickRow(action == "delete" ? 2 : 1);
        table->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(table, action == "delete" ? Qt::Key_Delete : Qt::Key_Return);
    }
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!currentIndex().isValid());
    const int announcements = changed->count();
    QVERIFY(activateAgain(page.get()));
    QTRY_VERIFY(table->hasFocus());
    // A short wait lets any queued focus handling run before the announcements are counted again.
    QTest::qWait(50);

    QCOMPARE(changed->count(), announcements);
    QCOMPARE(field("lastNameLineEdit"), chosen);
    // After Clara is deleted no athlete is chosen, so the name field is empty and the last
    // announcement is nullptr.
    if (chosen.isEmpty())
        QCOMPARE(announced(*changed), nullptr);
    else
        QCOMPARE(announced(*changed)->lastName(), chosen);
    QVERIFY(!currentIndex().isValid());
}

void TstAthleteForm::deleting_data()
{
    QTest::addColumn<bool>("currentOne");
    QTest::newRow("the current athlete") << true;
    QTest::newRow("another athlete") << false;
}

void TstAthleteForm::deleting()
{
    QFETCH(bool, currentOne);
    addAthlete("Huber");
    addAthlete("Maler");
    clickRow(0);
    Athlete *current = announced(*changed);
    if (!currentOne) {
        // The table's current row moves without loading its athlete.
        const QSignalBlocker quiet(table->selectionModel());
        table->setCurrentIndex(model->index(1, 0));
    }
    const int announcements = changed->count();
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);

    QTest::mouseClick(childOf<QPushButton>(page.get(), "deleteAthleteButton"), Qt::LeftButton);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().informativeText,
             QString("Do you really want to delete the selected Athlete?"));
    // Delete removes the table's current row: Huber when the current row is Huber, Maler after the
    // silent move.
    QCOMPARE(lastNames(), QStringList{currentOne ? "Maler" : "Huber"});
    if (currentOne) {
        QCOMPARE(changed->count(), announcements + 1);
        QCOMPARE(announced(*changed), nullptr);
        // The pointer announced earlier is still valid; deleting that athlete resets it to
        // "Default Athlete" with ID 0.
        QCOMPARE(current->firstName(), QString("Default"));
        QCOMPARE(current->lastName(), QString("Athlete"));
        QCOMPARE(current->athleteID(), 0u);
        QVERIFY(field("lastNameLineEdit").isEmpty());
        QVERIFY(field("athleteIdLineEdit").isEmpty());
    } else {
        QCOMPARE(changed->count(), announcements);
        QCOMPARE(current->lastName(), QString("Huber"));
        QCOMPARE(field("lastNameLineEdit"), QString("Huber"));
    }
}

void TstAthleteForm::failedSaveKeepsDialogOpen_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("add") << false;
    QTest::newRow("edit") << true;
}

void TstAthleteForm::failedSaveKeepsDialogOpen()
{
    QFETCH(bool, edit);
    addAthlete("Huber");
    clickRow(0);
    const int announcements = changed->count();
    QVERIFY(DatabaseFolder::exec(folder->db()->athleteDb(), "PRAGMA query_only = ON"));
    QStringList warnings;
    QString keptText;
    bool openAfterFailure = false;
    DialogAnswerer answerer;
    answerer.answerWith([&](QDialog *dialog) {
        auto *lastName = childOf<QLineEdit>(dialog, "lastNameLineEdit");
        lastName->setText("Maler");
        {
            // This inner answerer handles the warning box raised inside the dialog's Ok. It is
            // scoped so it is gone before the second Ok.
            DialogAnswerer inDialog;
            inDialog.answer(QMessageBox::Ok);
            clickOk(dialog);
            for (const DialogAnswerer::Seen &seen : inDialog.seen())
                warnings << seen.text + ": " + seen.informativeText;
        }
        openAfterFailure = dialog->isVisible();
        keptText = lastName->text();
        // Once the database takes writes again, Ok stores what was typed.
        QVERIFY(DatabaseFolder::exec(folder->db()->athleteDb(), "PRAGMA query_only = OFF"));
        clickOk(dialog);
    });

    if (edit)
        doubleClickRow(0);
    else
        QTest::mouseClick(childOf<QPushButton>(page.get(), "addAthleteButton"), Qt::LeftButton);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(warnings, QStringList{"Warning: Athlete could not be saved!"});
    QVERIFY(openAfterFailure);
    QCOMPARE(keptText, QString("Maler"));
    // An edit replaces Huber's name; an add appends Maler as a second row.
    QCOMPARE(lastNames(), edit ? QStringList{"Maler"} : (QStringList{"Huber", "Maler"}));
    QCOMPARE(field("lastNameLineEdit"), QString("Maler"));
    QCOMPARE(announced(*changed)->lastName(), QString("Maler"));
    // Only the successful second Ok announces.
    QVERIFY(changed->count() > announcements);
}

void TstAthleteForm::keysActOnPress_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return edits once") << int(Qt::Key_Return);
    QTest::newRow("Enter edits once") << int(Qt::Key_Enter);
    QTest::newRow("Delete answered with Enter") << int(Qt::Key_Delete);
}

void TstAthleteForm::keysActOnPress()
{
    QFETCH(int, key);
    addAthlete("Huber");
    clickRow(0);
    table->setFocus();
    DialogAnswerer answerer;
    // Ok and No are the defaults: the key pressed in the dialog or box
    // closes it, and its release reaches the table.
    answerer.answerWith([](QDialog *dialog) { QTest::keyPress(dialog, Qt::Key_Return); });
    // The second queued answer must never be used; pending() at the end proves that no second
    // dialog opened.
    answerer.answerDialog(false); // would answer a second dialog

    QTest::keyPress(table, Qt::Key(key));
    QCOMPARE(answerer.seen().size(), 1);
    // For Delete, the box was closed with Return (No), so Return's release arrives first, then
    // Delete's own.
    QTest::keyRelease(table, Qt::Key(key == Qt::Key_Delete ? Qt::Key_Return : key));
    QTest::keyRelease(table, Qt::Key(key));
    // The sixth argument marks this press as auto-repeat; a held-down key must not open another
    // dialog.
    QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(table, &repeated);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.pending(), 1);
    QCOMPARE(lastNames(), QStringList{"Huber"});
    // For Delete the default No kept Huber, so this check covers only Return and Enter.
    if (key != Qt::Key_Delete) {
        // After the save the table has no current row: Return does nothing.
        QVERIFY(!currentIndex().isValid());
        QTest::keyClick(table, Qt::Key(key));
        QCOMPARE(answerer.seen().size(), 1);
    }
}

ZAV_TEST_MAIN(TstAthleteForm)
#include "tst_athleteform.moc"
