/*
 * Tests the activities page. Each test gets a library in a temporary database folder, an
 * ActivityForm shown on it, and a DialogAnswerer that answers the message boxes and file dialogs
 * the page opens, in the order they were queued. Rides are added straight to the table model. The
 * page is then driven with mouse clicks, keys, drops and dialogs, and the tests check the rows,
 * the selection, the chart and the texts of the boxes seen. Import and export go through real
 * files in a temporary folder, including files each reader refuses. cleanup fails any test that
 * leaves a queued answer unused.
 */
#include "screens/library/activityexport.h"
#include "screens/library/activityform.h"
#include "charts/activitychart.h"
#include "storage/activitiestablemodel.h"
#include "storage/appsettings.h"
#include "tests/charts/chartsupport.h"
#include "tests/screens/library/ridefixture.h"
#include "tests/support/databasefolder.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/documentsfolder.h"
#include "tests/support/heldlock.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filesizelimit.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "tests/training/formats/fitsdkscripts.h"
#include "tests/training/formats/zavfixture.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/zavzavdecoder.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHash>
#include <QJsonArray>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <memory>
#include <sys/stat.h>

using RideFixture::tenMinutes;

namespace {
// Chooses this filter in the dialog's file type list with the keyboard, as
// a user does, so the dialog announces the choice.
void chooseFilter(QFileDialog *files, const QString &filter)
{
    // The combo box is found by the object name Qt's file dialog gives it; when it is absent,
    // QVERIFY returns early.
    auto *types = files->findChild<QComboBox *>("fileTypeCombo");
    QVERIFY(types);
    const int wanted = types->findText(filter);
    QVERIFY(wanted >= 0);
    // One key press per step toward the wanted row, at most count presses, so a combo that does
    // not move cannot loop for ever.
    for (int step = 0; step < types->count() && types->currentIndex() != wanted; ++step)
        QTest::keyClick(types, types->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    // Checks that the dialog itself took the choice, not only the combo box.
    QCOMPARE(files->selectedNameFilter(), filter);
}

// Picks these files (one, or several by name) with this filter in the
// next file dialog and accepts it.
void chooseFiles(DialogAnswerer &answerer, const QStringList &paths, const QString &filter)
{
    // Paths and filter are captured by value because the answer runs later, when the dialog opens,
    // after this function has returned.
    answerer.answerWith([paths, filter](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // Keeps the dialog from asking before it replaces an existing file, so accept() closes it
        // at once.
        files->setOption(QFileDialog::DontConfirmOverwrite);
        chooseFilter(files, filter);
        // All the files must share the first one's folder, since only their names go into the edit
        // field.
        files->setDirectory(QFileInfo(paths.first()).absolutePath());
        QStringList names;
        for (const QString &path : paths)
            names << QFileInfo(path).fileName();
        // Typed as a user would: the dialog's file list fills in later.
        files->findChild<QLineEdit *>("fileNameEdit")
            ->setText(names.size() == 1 ? names.first() : '"' + names.join("\" \"") + '"');
        dialog->accept();
    });
}

// A FIT activity laid out as the format describes it: a minute of records
// a second from 10:00 UTC that day, and a session that starts at FIT time 1.
QByteArray sessionAtFitTimeOne(const QDate &day)
{
    // The records start at 10:00 UTC that day; the session's start field is 1, long before them.
    const uint32_t first = FitActivityModel::dateTimeToFitTime(QDateTime(day, QTime(10, 0), Qt::UTC));
    FitFileBuilder fit;
    fit.fileId(1, 4).definition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}});
    for (uint32_t second = 0; second < 60; ++second) {
        QByteArray record;
        // Each record holds a four-byte timestamp, one second after the one before, then a
        // two-byte value of 180.
        FitFileBuilder::appendInt(record, first + second, 4);
        FitFileBuilder::appendInt(record, 180, 2);
        fit.data(1, record);
    }
    QByteArray session;
    // The session's first field holds 1 and the second holds the last record's time, 59 s after
    // the first.
    FitFileBuilder::appendInt(session, 1, 4);
    FitFileBuilder::appendInt(session, first + 59, 4);
    return fit.definition(2, 18, {{2, 4, 0x86}, {253, 4, 0x86}}).data(2, session).bytes();
}

// Counts the block headers the decoder reports. A decode error gives -1, so a test can tell a
// broken file from one with no blocks.
int blocksOf(const QString &path)
{
    int blocks = 0;
    ZAVZavDecoder decoder;
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockHeaderMsg,
                     [&blocks](ZAV_FILE_BLOCK_HEADER_MSG) { ++blocks; });
    return decoder.decodeFile(path) == 0 ? blocks : -1;
}
} // namespace

class TstActivityForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickLoadsOnceUntilTheListChanges();
    void doubleClickHandsThePagesOwnRide();
    void selectByIdMakesTheRowCurrent();
    void chartShowsTheTargetsAndTheRideAsRidden();
    void chartWithoutAWorkoutSpansTheRide_data();
    void chartWithoutAWorkoutSpansTheRide();
    void unreadableRideEmptiesThePage();
    void deleteAsks_data();
    void deleteAsks();
    void dropImportsRideFiles_data();
    void dropImportsRideFiles();
    void importDialog_data();
    void importDialog();
    void importRideCarryingAnSdkWorkout_data();
    void importRideCarryingAnSdkWorkout();
    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void exportSavesTheProposalInTheDocumentsFolder_data();
    void exportSavesTheProposalInTheDocumentsFolder();
    void exportNameIsSafe_data();
    void exportNameIsSafe();
    void failedExportWarnsAndKeepsTheOlderFile_data();
    void failedExportWarnsAndKeepsTheOlderFile();
    void recordingIntervalSetsTheRide();
    void unopenedLibraryIsShownAndTakesNothing();
    void lockedLibraryKeepsItsRidesOrSaysWhy_data();
    void lockedLibraryKeepsItsRidesOrSaysWhy();

private:
    uint32_t add(FitActivityModel &ride);
    // Looked up by object name on each call rather than kept.
    QTableView *table() const { return form->findChild<QTableView *>("activitiesTableView"); }
    FitActivityModel *pageRide() const
    {
        // The first direct child of this type; children of children are not searched.
        return form->findChild<FitActivityModel *>(QString(), Qt::FindDirectChildrenOnly);
    }
    void clickRow(int row);
    void doubleClickRow(int row);
    uint32_t idOfRow(int row) const
    {
        // Column 0 holds the row's id under EditRole.
        return activities->index(row, 0).data(Qt::EditRole).toUInt();
    }
    QList<int> selectedRows() const;
    QString write(const QString &name, const QByteArray &bytes) const;
    QString exportRide(const QString &name, const QString &filter);
    void writeRefusedRides() const;

    // These are made afresh in init and dropped in cleanup, for every test function and data row.
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::unique_ptr<ActivityForm> form;
    std::unique_ptr<DialogAnswerer> answerer;
    // Rides the FIT SDK writes, each once for the run.
    FitSdkScripts sdk;
    // Not reset in cleanup: the files written and the answers the script gave carry over from one
    // data row to the next.
    QTemporaryDir sdkFiles;
    QHash<QString, QJsonObject> sdkWritten;
};

void TstActivityForm::init()
{
    // Lets the ride pointer that sig_onActivityDoubleClicked carries be held in a QSignalSpy's
    // QVariant.
    qRegisterMetaType<FitActivityModel *>();
    folder = std::make_unique<DatabaseFolder>();
    files = std::make_unique<QTemporaryDir>();
    settings = std::make_unique<AppSettings>();
    activities = std::make_unique<ActivitiesTableModel>(folder->db());
    // The models are built on the database before the folder is opened.
    folder->open();
    form = std::make_unique<ActivityForm>(nullptr, activities.get(), settings.get());
    // Shown at a fixed size, so the table lays out rows that clicks can reach.
    form->resize(1200, 800);
    form->show();
    answerer = std::make_unique<DialogAnswerer>();
}

void TstActivityForm::cleanup()
{
    // Every queued answer must have been used; one left over means a dialog the test expected
    // never came.
    QCOMPARE(answerer->pending(), 0);
    // The answerer goes first, the form before the models it was given, and the folder last, since
    // the models were built on its database.
    answerer.reset();
    form.reset();
    activities.reset();
    settings.reset();
    files.reset();
    folder.reset();
}

uint32_t TstActivityForm::add(FitActivityModel &ride)
{
    uint32_t id = 0;
    // addActivity answers false on success; a failure gives id 0.
    return activities->addActivity(&ride, &id) ? 0 : id;
}

void TstActivityForm::clickRow(int row)
{
    // Clicks the centre of the row's cell in column 1, so the row must be in view.
    const QModelIndex index = activities->index(row, 1);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(index).center());
}

// As a user's: a click, then the second press of a double-click.
void TstActivityForm::doubleClickRow(int row)
{
    const QPoint cell = table()->visualRect(activities->index(row, 1)).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell);
}

QList<int> TstActivityForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : table()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

QString TstActivityForm::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = files->filePath(name);
    // An empty path tells the caller that the write failed.
    return DatabaseFolder::writeFile(path, bytes) ? path : QString();
}

void TstActivityForm::clickLoadsOnceUntilTheListChanges()
{
    add(*tenMinutes("Anna"));
    add(*tenMinutes("Bert"));
    auto *chart = form->findChild<ActivityChart *>();
    clickRow(0);
    QCOMPARE(pageRide()->athleteName(), QString("Anna"));
    QVERIFY(chart->shownActivity() == pageRide());
    // 600 points: the ten-minute ride's one sample a second.
    QCOMPARE(chart->powerGraph()->dataCount(), 600);

    // The ride shown is not read again.
    pageRide()->clear();
    clickRow(0);
    QVERIFY(pageRide()->athleteName().isEmpty());

    // After a search the row number loaded last holds another ride: it loads.
    QTest::keyClicks(form->findChild<QLineEdit *>("searchLineEdit"), "Bert");
    QCOMPARE(activities->rowCount(), 1);
    clickRow(0);
    QCOMPARE(pageRide()->athleteName(), QString("Bert"));
    // No message box came up in any of these steps.
    QCOMPARE(answerer->seen().size(), 0);
}

void TstActivityForm::doubleClickHandsThePagesOwnRide()
{
    add(*tenMinutes("Anna"));
    QSignalSpy handed(form.get(), &ActivityForm::sig_onActivityDoubleClicked);
    // Run twice, clearing the page's ride first each time, so every double-click must reload it
    // and hand out that same model.
    for (int time = 0; time < 2; ++time) {
        pageRide()->clear();
        doubleClickRow(0);
        QCOMPARE(handed.size(), time + 1);
        QVERIFY(handed.last().first().value<FitActivityModel *>() == pageRide());
        QCOMPARE(pageRide()->athleteName(), QString("Anna"));
    }
}

// After an import or a test's end the new ride is shown, selected, and the
// current row: Export and Delete act on it.
void TstActivityForm::selectByIdMakesTheRowCurrent()
{
    QList<uint32_t> ids;
    // Thirty rides, so that the list overflows once the form is 500 px high.
    for (int i = 0; i < 30; ++i)
        ids << add(*tenMinutes(QString("Rider %1").arg(i)));
    form->resize(1200, 500);
    QCoreApplication::processEvents();
    table()->scrollToBottom();
    // Row 2 must be out of view first, so that selecting it shows the table scrolls to it.
    QVERIFY(!table()->viewport()->rect().intersects(table()->visualRect(activities->index(2, 0))));

    form->selectActivityById(ids.at(2));
    QCOMPARE(selectedRows(), QList<int>{2});
    QCOMPARE(table()->currentIndex().row(), 2);
    QVERIFY(table()->viewport()->rect().contains(table()->visualRect(activities->index(2, 0))));
    QCOMPARE(pageRide()->athleteName(), QString("Rider 2"));

    // An id no row has changes nothing.
    form->selectActivityById(ids.last() + 1);
    QCOMPARE(selectedRows(), QList<int>{2});

    // Delete acts on row 2: afterwards its id has no row left.
    answerer->answer(QMessageBox::Yes);
    form->findChild<QPushButton *>("deleteActivityButton")->click();
    QCOMPARE(activities->rowCount(), 29);
    QCOMPARE(activities->rowOfId(ids.at(2)), -1);
}

void TstActivityForm::unreadableRideEmptiesThePage()
{
    add(*tenMinutes("Anna"));
    add(*tenMinutes("Bert"));
    clickRow(0);
    // Each ride's binary file is named by its uuid in the activities folder. Removing Bert's file
    // makes his row unreadable.
    const QString bert =
        DatabaseFolder::uuidOf(folder->db()->activitiesDb(), "Activities", idOfRow(1));
    QVERIFY(QFile::remove(folder->db()->activitiesPath() + bert + ".zav"));

    answerer->answer(QMessageBox::Ok);
    clickRow(1);
    // Polled, since the box may come up after the click has returned.
    QTRY_COMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().first().informativeText, QString("The activity could not be read!"));
    QCOMPARE(pageRide()->sampleCount(), 0);
    QCOMPARE(form->findChild<ActivityChart *>()->powerGraph()->dataCount(), 0);

    // Neither an export nor a double-click acts on Anna's ride any more.
    QSignalSpy handed(form.get(), &ActivityForm::sig_onActivityDoubleClicked);
    // Between them, the export and the double-click raise one more box. No ride is handed out, and
    // the page stays empty.
    form->findChild<QPushButton *>("exportActivityButton")->click();
    answerer->answer(QMessageBox::Ok);
    doubleClickRow(1);
    QTRY_COMPARE(answerer->seen().size(), 2);
    QCOMPARE(handed.size(), 0);
    QCOMPARE(pageRide()->sampleCount(), 0);
}

void TstActivityForm::deleteAsks_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsLeft");
    // A key of 0 means the Delete button is clicked; an answer of -1 means no box is expected.
    QTest::newRow("button, No") << 0 << int(QMessageBox::No) << 2;
    QTest::newRow("button, Yes") << 0 << int(QMessageBox::Yes) << 1;
    QTest::newRow("Delete key, Yes") << int(Qt::Key_Delete) << int(QMessageBox::Yes) << 1;
    // Escape opens no question and deletes nothing.
    QTest::newRow("Escape key") << int(Qt::Key_Escape) << -1 << 2;
}

void TstActivityForm::deleteAsks()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(int, rowsLeft);
    add(*tenMinutes("Anna"));
    add(*tenMinutes("Bert"));
    clickRow(0);
    if (answer != -1)
        answerer->answer(QMessageBox::StandardButton(answer));
    if (key)
        QTest::keyClick(table(), Qt::Key(key));
    else
        form->findChild<QPushButton *>("deleteActivityButton")->click();
    // The rows left depend on the answer: No and Escape keep both rides.
    QCOMPARE(activities->rowCount(), rowsLeft);
    QCOMPARE(answerer->seen().size(), answer == -1 ? 0 : 1);
    if (answer != -1)
        QCOMPARE(answerer->seen().first().informativeText,
                 QString("Do you really want to delete the selected Activity?"));
    // The chart keeps the ride it showed.
    QCOMPARE(form->findChild<ActivityChart *>()->powerGraph()->dataCount(), 600);
}

void TstActivityForm::dropImportsRideFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("warnings");
    // b.txt is passed over without a box, so the two ride files are stored and nothing is warned.
    QTest::newRow("fit, text, zav") << QStringList{"a.fit", "b.txt", "c.zav"} << 2 << 0;
    // Each refused ride file is named in a box; track.tar.fit is no FIT file.
    QTest::newRow("refused")
        << QStringList{"track.tar.fit", "folder.fit", "fifo.fit", "big.fit",
                       "https://127.0.0.1/x.fit"}
        << 0 << 4;
}

void TstActivityForm::dropImportsRideFiles()
{
    QFETCH(QStringList, names);
    QFETCH(int, stored);
    QFETCH(int, warnings);
    auto ride = tenMinutes("Dropped");
    QCOMPARE(ActivityFitFileExporter().exportActivity(files->filePath("a.fit"), ride.get()), 0);
    QCOMPARE(ActivityZavFileExporter().exportActivity(files->filePath("c.zav"), ride.get()), 0);
    QVERIFY(QFile::copy(files->filePath("a.fit"), files->filePath("track.tar.fit")));
    write("b.txt", "not a ride");
    QVERIFY(QDir(files->path()).mkdir("folder.fit"));
    // A FIFO under a .fit name, made with owner read and write.
    QCOMPARE(mkfifo(QFile::encodeName(files->filePath("fifo.fit")).constData(), 0600), 0);
    QFile big(files->filePath("big.fit"));
    // One byte past the FIT reader's cap; resize lengthens the file without the test writing any
    // data.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(ActivityFitFileImporter::kMaxFileBytes + 1));
    big.close();

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(files->filePath(name)));
    for (int i = 0; i < warnings; ++i)
        answerer->answer(QMessageBox::Ok);
    QMimeData mime;
    mime.setUrls(urls);
    auto *frame = form->findChild<QFrame *>("dropTargetFrame");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // The drop is sent only after the frame has accepted the drag's entry.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // The files are read once the drop has returned.
    QCOMPARE(activities->rowCount(), 0);
    QTRY_COMPARE(answerer->pending(), 0);
    QTRY_COMPARE(activities->rowCount(), stored);
    QCOMPARE(answerer->seen().size(), warnings);
    if (stored) {
        // c.zav came last: the row of the highest id.
        const uint32_t last = std::max(idOfRow(0), idOfRow(1));
        QTRY_COMPARE(selectedRows(), QList<int>{activities->rowOfId(last)});
        // The page shows the last ride imported, all 600 samples of it.
        QCOMPARE(pageRide()->sampleCount(), 600);
    } else {
        QVERIFY(selectedRows().isEmpty());
    }
}

void TstActivityForm::importDialog_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("folderBroken");
    QTest::addColumn<qint64>("paddedTo");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("warning");
    // A paddedTo of 0 leaves the file as written. stored is the row count after the import. An
    // empty warning means the file dialog is the only dialog seen.
    QTest::newRow("fit") << QStringList{"a.fit"} << "*.fit" << false << 0LL << 1 << "";
    QTest::newRow("zav") << QStringList{"c.zav"} << "*.zav" << false << 0LL << 1 << "";
    // Two files picked together with the FIT filter store nothing and raise no warning.
    QTest::newRow("two files") << QStringList{"a.fit", "c.zav"} << "*.fit" << false << 0LL << 0 << "";
    QTest::newRow("zav read as fit") << QStringList{"c.zav"} << "*.fit" << false << 0LL << 0
                                     << "FIT file import failed!\n%1 is not a FIT file";
    // Each ride file refused is named with what its reader met.
    const QString fitFailed = "FIT file import failed!\n%1 ";
    const QString zavFailed = "ZAV file import failed!\n%1 ";
    QTest::newRow("empty fit") << QStringList{"empty.fit"} << "*.fit" << false << 0LL << 0
                               << fitFailed + "is empty";
    QTest::newRow("13 bytes of fit") << QStringList{"header.fit"} << "*.fit" << false << 0LL << 0
                                     << fitFailed + "is not a FIT file";
    QTest::newRow("fit cut short") << QStringList{"cut.fit"} << "*.fit" << false << 0LL << 0
                                   << fitFailed + "is cut short: it ends inside a message";
    QTest::newRow("fit checksum") << QStringList{"checksum.fit"} << "*.fit" << false << 0LL << 0
                                  << fitFailed + "is damaged: its checksum does not match";
    QTest::newRow("zav cut short") << QStringList{"cut.zav"} << "*.zav" << false << 0LL << 0
                                   << zavFailed + "is cut short: it ends inside its markers";
    QTest::newRow("zav of interval 0")
        << QStringList{"interval.zav"} << "*.zav" << false << 0LL << 0
        << zavFailed + "has a recording interval of 0 s: its records have no times";
    QTest::newRow("zav of 65536 markers")
        << QStringList{"markers.zav"} << "*.zav" << false << 0LL << 0
        << zavFailed + "holds markers for more than 65535 steps, the steps a workout holds";
    // Starts the library cannot keep are named before anything is stored.
    const QString keeps = ", a time the library cannot keep: it keeps rides that start from "
                          + FitActivityModel::fitTimeToDateTime(1).toLocalTime().toString("dd.MM.yyyy - hh:mm:ss")
                          + " to 05.06.2059 - 23:59:59";
    QTest::newRow("fit of 2059") << QStringList{"2059.fit"} << "*.fit" << false << 0LL << 0
                                 << fitFailed + "starts at 01.07.2059 - 12:00:00" + keeps;
    QTest::newRow("zav of 2059") << QStringList{"2059.zav"} << "*.zav" << false << 0LL << 0
                                 << zavFailed + "starts at 06.06.2059 - 01:00:00" + keeps;
    QTest::newRow("zav of 1989") << QStringList{"1989.zav"} << "*.zav" << false << 0LL << 0
                                 << zavFailed + "starts at 01.06.1989 - 01:00:00" + keeps;
    // A session that starts at FIT time 1 over records of 2021: the ride's
    // file keeps no record that late after its start, which is said before
    // anything is written.
    const auto fitTime = [](int year, int month) {
        return FitActivityModel::dateTimeToFitTime(QDateTime(QDate(year, month, 1), QTime(10, 0), Qt::UTC));
    };
    const auto shown = [](uint32_t fitSeconds) {
        return FitActivityModel::fitTimeToDateTime(fitSeconds).toLocalTime().toString("dd.MM.yyyy - hh:mm:ss");
    };
    const QString tooLate = fitFailed + "starts at " + shown(1) + " and ends at %2, later than a binary "
                            "activity file can hold for that start (up to " + shown(1 + 4294966) + ")";
    // Both rows start at FIT time 1. Their records, in March and in December 2021, end past the
    // span allowed, and the end is shown in local time.
    QTest::newRow("fit of FIT time 1, records of March 2021")
        << QStringList{"march2021.fit"} << "*.fit" << false << 0LL << 0
        << QString(tooLate).replace("%2", shown(fitTime(2021, 3) + 59));
    QTest::newRow("fit of FIT time 1, records of December 2021")
        << QStringList{"december2021.fit"} << "*.fit" << false << 0LL << 0
        << QString(tooLate).replace("%2", shown(fitTime(2021, 12) + 59));
    // The ride's file, named by the new row's id, is named with the reason.
    QTest::newRow("not stored") << QStringList{"a.fit"} << "*.fit" << true << 0LL << 0
                                << "The activity of %1 could not be stored!\nThe ride's file "
                                   "<library>/activities/<id>.zav cannot be made: <library>/activities "
                                   "is not a folder.";
    // Each format has its own cap; bytes after a ride's data are not read.
    const qint64 zavCap = ActivityZavFileImporter::kMaxFileBytes;
    const qint64 fitCap = ActivityFitFileImporter::kMaxFileBytes;
    // At its cap the padded file still imports; the bytes after the ride's data are not read.
    QTest::newRow("zav at its cap") << QStringList{"c.zav"} << "*.zav" << false << zavCap << 1 << "";
    QTest::newRow("zav over its cap")
        << QStringList{"c.zav"} << "*.zav" << false << zavCap + 1 << 0
        << "ZAV file import failed!\n%1 is larger than " + QString::number(zavCap) + " bytes";
    QTest::newRow("fit at its cap") << QStringList{"a.fit"} << "*.fit" << false << fitCap << 1 << "";
    // A small file that counts one record more than a ride holds: the bound is named.
    QTest::newRow("zav over the record bound")
        << QStringList{"over.zav"} << "*.zav" << false << 0LL << 0
        << "ZAV file import failed!\n%1 holds more than 1000000 records, the most a ride may hold";
    QTest::newRow("fit over its cap")
        << QStringList{"a.fit"} << "*.fit" << false << fitCap + 1 << 0
        << "FIT file import failed!\n%1 is larger than " + QString::number(fitCap) + " bytes";
}

void TstActivityForm::importDialog()
{
    QFETCH(QStringList, names);
    QFETCH(QString, filter);
    QFETCH(bool, folderBroken);
    QFETCH(qint64, paddedTo);
    QFETCH(int, stored);
    QFETCH(QString, warning);
    auto ride = tenMinutes("Imported");
    QCOMPARE(ActivityFitFileExporter().exportActivity(files->filePath("a.fit"), ride.get()), 0);
    QCOMPARE(ActivityZavFileExporter().exportActivity(files->filePath("c.zav"), ride.get()), 0);
    using namespace ZavFixture;
    // One record more than the decoder allows, though the file itself stays small.
    const uint32_t over = ZAVZavDecoder::kMaxRecords + 1;
    // A file whose marker, block and count all claim one record past the bound, with no record
    // data behind them.
    write("over.zav", header('9', 1, 0) + marker('9', "m", 1, 0, over - 1) + block('9', 0, over)
                          + calibration() + dataCount('9', over));
    writeRefusedRides();
    // Padding the first chosen file makes it longer than its data without changing the ride.
    if (paddedTo > 0)
        QVERIFY(QFile(files->filePath(names.first())).resize(paddedTo));
    if (folderBroken) {
        // Where the rides' folder was is a file now: no ride file can be written.
        const QString rides = folder->db()->activitiesPath();
        QVERIFY(QDir(rides).removeRecursively());
        QVERIFY(DatabaseFolder::writeFile(QDir::cleanPath(rides), "in the way"));
    }
    QStringList paths;
    for (const QString &name : names)
        paths << files->filePath(name);
    chooseFiles(*answerer, paths, filter);
    // An answer for the warning box is queued only when a warning is expected.
    if (!warning.isEmpty())
        answerer->answer(QMessageBox::Ok);
    form->findChild<QPushButton *>("importActivityButton")->click();
    QCOMPARE(activities->rowCount(), stored);
    // The file dialog counts as one dialog seen; a warning makes two.
    QCOMPARE(answerer->seen().size(), warning.isEmpty() ? 1 : 2);
    if (!warning.isEmpty()) {
        QString told = answerer->seen().last().informativeText;
        // Ids of 32 lowercase hex digits become <id>, so the text compares whatever id the new row
        // got.
        told.replace(QRegularExpression("[0-9a-f]{32}"), "<id>");
        // %1 stands for the first chosen path, and <library> for the library folder's path.
        QCOMPARE(told, QString(warning.contains("%1") ? warning.arg(paths.first()) : warning)
                           .replace("<library>", folder->path()));
    }
    if (stored) {
        QCOMPARE(selectedRows(), QList<int>{0});
        QCOMPARE(table()->currentIndex().row(), 0);
        QCOMPARE(pageRide()->athleteName(), QString("Imported"));
        // The ride imported is the one exported.
        const QString again = exportRide("again.zav", "*.zav");
        FitActivityModel back;
        QCOMPARE(ActivityZavFileImporter().importFile(again, &back), 0);
        QCOMPARE(back.athleteName(), QString("Imported"));
        QCOMPARE(back.sampleCount(), 600);
    }
}

void TstActivityForm::importRideCarryingAnSdkWorkout_data()
{
    // The forms fitsdk_encode_workout.mjs writes, each a minute's ride of another
    // maker that carries the workout.
    QTest::addColumn<QString>("sdkForm");
    QTest::newRow("5,000 steps numbered past 4095") << "numbered past 4095";
    // Its two passes were laid out for ever.
    QTest::newRow("one step more than a workout holds and a repeat") << "cap and a repeat";
}

// A ride is stored with its workout in the order the workout's writer
// numbered it, or refused in the words the workout's reader gives.
void TstActivityForm::importRideCarryingAnSdkWorkout()
{
    QFETCH(QString, sdkForm);
    const QString sdkFile = sdkFiles.filePath(sdkForm + ".fit");
    // The script runs once per form for the whole run; the JSON it answers is kept in sdkWritten.
    if (!sdkWritten.contains(sdkForm)) {
        const QString missing = sdk.locate();
        // locate names whatever is missing; a non-empty answer fails the test with that text.
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        sdkWritten.insert(sdkForm, sdk.run("fitsdk_encode_workout.mjs", {sdkFile, sdkForm, "ride"}));
    }
    const QJsonObject expected = sdkWritten.value(sdkForm);
    const QString path = files->filePath("ride.fit");
    // Copied into the test's own folder, so each data row imports a fresh file.
    QVERIFY(QFile::copy(sdkFile, path));
    // A non-empty refusal means the ride must be refused with exactly that reason after the path.
    const QString refusal = expected.value("refusal").toString();
    chooseFiles(*answerer, {path}, "*.fit");
    if (!refusal.isEmpty())
        answerer->answer(QMessageBox::Ok);

    form->findChild<QPushButton *>("importActivityButton")->click();

    if (!refusal.isEmpty()) {
        QCOMPARE(activities->rowCount(), 0);
        QCOMPARE(answerer->seen().size(), 2);
        QCOMPARE(answerer->seen().last().informativeText, "FIT file import failed!\n" + path + " " + refusal);
        return;
    }
    QCOMPARE(activities->rowCount(), 1);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(pageRide()->sampleCount(), 60);
    const ErgoTestModel *workout = pageRide()->workout();
    QCOMPARE(workout->workoutName(), expected.value("name").toString());
    const QJsonArray steps = expected.value("steps").toArray();
    QCOMPARE(workout->rowCount(), int(steps.size()));
    // Step i is checked against the script's step i, so the order in which the writer numbered the
    // steps must survive the import.
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps.at(i).toObject();
        QCOMPARE(workout->stepComment(uint16_t(i)), step.value("comment").toString());
        QCOMPARE(int(workout->stepPower(uint16_t(i))), step.value("power").toInt());
    }
}

// Beside a.fit and c.zav: ride files each of their readers refuses, and
// rides that start where the library keeps none.
void TstActivityForm::writeRefusedRides() const
{
    using namespace ZavFixture;
    const QByteArray fit = DatabaseFolder::readFile(files->filePath("a.fit"));
    // The files cut below need a real file of some size to be cut from.
    QVERIFY(fit.size() > 1000);
    write("empty.fit", QByteArray());
    write("header.fit", fit.left(13));
    write("cut.fit", fit.left(fit.size() / 2));
    QByteArray checksum = fit;
    // XOR with 0x5A changes the last byte, so the file stays its full length but its checksum no
    // longer matches.
    checksum[checksum.size() - 1] = char(checksum.at(checksum.size() - 1) ^ 0x5A);
    write("checksum.fit", checksum);
    // The first 200 bytes of a good .zav file, which importDialog_data expects to end inside its
    // markers.
    write("cut.zav", DatabaseFolder::readFile(files->filePath("c.zav")).left(200));
    const QByteArray oneRecord = record('7', 150, 90, 120, 8000, 0, 200);
    // The length is given as 15 so the NUL in the middle is kept, where a plain C string would
    // end.
    const QByteArray comment("ERGOTEST: \0Ramp", 15);
    // A one-record file that importDialog_data expects to be refused for its recording interval of
    // 0.
    write("interval.zav", header('7', 1, 0, comment, 15, 0, 10) + marker('7', "m", 1, 0, 0)
                              + block('7', 360000, 1) + calibration() + dataCount('7', 1) + oneRecord);
    // Markers that alternate between a late and an early record: a filler
    // and a step for every other one.
    QByteArray markers = header('5', 1, 0xFFFF) + marker('5', "m", 1, 0, 0);
    // 65535 markers after the first: the odd ones at record 60000, the even ones at 0, each
    // carrying one value of 100.
    for (int i = 1; i <= 0xFFFF; ++i)
        markers += i % 2 ? marker('5', "", 1, 60000, 60000, {100}) : marker('5', "", 1, 0, 0, {100});
    write("markers.zav", markers + block('5', 0, 1) + calibration() + dataCount('5', 1)
                             + QByteArray("\x20\x1F\x09\x5A\x82", 5));
    // Days since 1880-01-01: 0xFFFF stands for days before it, 1989-06-01 is day 39963.
    const QList<QPair<QString, uint16_t>> zavDays = {{"2059.zav", 0xFFFF}, {"1989.zav", 39963}};
    for (const auto &[name, day] : zavDays)
        write(name, header('7', 1, 0, comment, 15, 1, 10, day) + marker('7', "m", 1, 0, 0)
                        + block('7', 360000, 1) + calibration() + dataCount('7', 1) + oneRecord);
    auto late = tenMinutes("Late");
    FIT_SESSION_MSG session = late->sessionMsg();
    // Noon local time on 1 July 2059, a start the library refuses.
    session.startTime = FitActivityModel::dateTimeToFitTime(QDateTime(QDate(2059, 7, 1), QTime(12, 0)));
    late->setSessionMsg(session);
    // The samples are set again, with the stance they had, once the session's start has changed.
    late->setSamples(late->samples(), late->sampleStance());
    QCOMPARE(ActivityFitFileExporter().exportActivity(files->filePath("2059.fit"), late.get()), 0);
    // Both files start at FIT time 1, with records on the first of March and on the first of
    // December 2021.
    write("march2021.fit", sessionAtFitTimeOne(QDate(2021, 3, 1)));
    write("december2021.fit", sessionAtFitTimeOne(QDate(2021, 12, 1)));
}

QString TstActivityForm::exportRide(const QString &name, const QString &filter)
{
    const QString path = files->filePath(name);
    // The file dialog's answer is queued before the click opens it.
    chooseFiles(*answerer, {path}, filter);
    form->findChild<QPushButton *>("exportActivityButton")->click();
    return path;
}

void TstActivityForm::exportWritesTheChosenFormat_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // filter is the one chosen, name the one typed, and written the one file expected on disk.
    QTest::newRow("fit") << "*.fit" << "ride.fit" << "ride.fit";
    QTest::newRow("zav") << "*.zav" << "ride.zav" << "ride.zav";
    // The filter picks the format, whatever the name's extension.
    QTest::newRow("png") << "*.png" << "chart.dat" << "chart.dat";
    QTest::newRow("jpg") << "*.jpg" << "chart.jpg" << "chart.jpg";
    QTest::newRow("pdf") << "*.pdf" << "chart.pdf" << "chart.pdf";
    // A name without extension gets the filter's.
    QTest::newRow("fit, no extension") << "*.fit" << "ride" << "ride.fit";
    QTest::newRow("zav, no extension") << "*.zav" << "ride" << "ride.zav";
    QTest::newRow("png, no extension") << "*.png" << "chart" << "chart.png";
}

void TstActivityForm::exportWritesTheChosenFormat()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, written);
    // Ten minutes ridden of a fifteen-minute workout.
    const auto ridden = tenMinutes("Exported");
    // Adds a second, five-minute step at 150 W that the ride never reached: the workout lasts 900
    // s, the ride 600.
    ridden->workout()->setSteps({QTime(0, 10), QTime(0, 5)}, {200, 150}, {0, 0}, {0, 0}, {0.0f, 0.0f},
                                {1, 1}, {"steady", "easy"});
    // Stored and opened by a click, so the export starts from the page's own ride.
    add(*ridden);
    clickRow(0);
    exportRide(name, filter);
    const QString path = files->filePath(written);
    QCOMPARE(answerer->seen().size(), 1);
    // The written file is the only file in the folder: no temporary or extra file is left.
    QCOMPARE(QDir(files->path()).entryList(QDir::Files), QStringList{written});

    if (filter == "*.fit" || filter == "*.zav") {
        FitActivityModel back;
        const int status = filter == "*.fit"
                               ? ActivityFitFileImporter().importActivity(path, &back)
                               : ActivityZavFileImporter().importFile(path, &back);
        QCOMPARE(status, 0);
        QCOMPARE(back.athleteName(), QString("Exported"));
        QCOMPARE(back.workout()->totalDuration(), 900u);
        // A ride recorded once a second is read back and written again as such.
        QCOMPARE(int(back.recordingInterval()), 10);
        // Every value as it was ridden, each holding the ride up to the same
        // moment. FIT keeps the start's whole second.
        const FitActivityModel *shown = ridden.get();
        const QDateTime start = pageRide()->startTime();
        // FIT drops the milliseconds: a start of 10:00:00.700 comes back as 10:00:00.
        QCOMPARE(back.startTime(), filter == "*.fit" ? start.addMSecs(-start.time().msec()) : start);
        QCOMPARE(back.sampleCount(), shown->sampleCount());
        for (int i = 0; i < shown->sampleCount(); ++i) {
            const ActivitySample &a = shown->samples().at(i);
            const ActivitySample &b = back.samples().at(i);
            // Samples are compared by the tenth each holds the ride until, not by their raw times,
            // along with every value.
            if (shown->heldUntilTenths(a) != back.heldUntilTenths(b) || a.power != b.power || a.cadence != b.cadence
                || a.heartRate != b.heartRate || a.speed != b.speed)
                QFAIL(qPrintable(QString("sample %1 at %2 s: %3 W %4 rpm %5 bpm, back at %6 s: %7 W %8 rpm %9 bpm")
                                     .arg(i).arg(a.time).arg(a.power).arg(a.cadence).arg(a.heartRate)
                                     .arg(b.time).arg(b.power).arg(b.cadence).arg(b.heartRate)));
        }
        QCOMPARE(back.averagePower(), shown->averagePower());
        QCOMPARE(back.averageCadence(), shown->averageCadence());
        QCOMPARE(back.maxHeartRate(), shown->maxHeartRate());
        QCOMPARE(back.workout()->workoutName(), QString("Fixture workout"));
        // The ride's comment carries the workout's name.
        QCOMPARE(back.comment(), QString("Fixture workout"));
        // One block of the ride, and one of the record that closes the step
        // not reached (no part of the ride read back).
        if (filter == "*.zav")
            QCOMPARE(blocksOf(path), 2);
        return;
    }
    const QByteArray bytes = DatabaseFolder::readFile(path);
    if (filter == "*.pdf") {
        // Every PDF file begins with %PDF.
        QVERIFY(bytes.startsWith("%PDF"));
        // The file chosen is the creator, in UTF-16 as the writer stores it.
        QByteArray creator("/Creator (\xFE\xFF");
        for (const QChar c : path)
            creator.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        QVERIFY(bytes.contains(creator + ')'));
        return;
    }
    const QImage image = QImage::fromData(bytes);
    // The image is 1920×1200, whatever the form's size on screen.
    QCOMPARE(image.size(), QSize(1920, 1200));
    const QColor corner = image.pixelColor(0, 0);
    if (filter == "*.png") {
        // PNG keeps transparency, so the corner is clear; JPEG has no alpha, and its corner comes
        // out near white.
        QCOMPARE(corner.alpha(), 0);
        saveWidgetImage(image, "exported-activity");
    } else {
        QVERIFY2(corner.red() > 250 && corner.green() > 250 && corner.blue() > 250,
                 qPrintable(corner.name()));
    }
}

void TstActivityForm::exportSavesTheProposalInTheDocumentsFolder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("documentsFolder"); // false: the user has none
    QTest::newRow("first filter") << "*.fit" << true;
    QTest::newRow("filter changed") << "*.zav" << true;
    QTest::newRow("no documents folder") << "*.fit" << false;
}

// Saved as proposed, the ride lands in the documents folder (the home
// folder without one, never the working directory) under the proposed name
// with the chosen filter's extension.
void TstActivityForm::exportSavesTheProposalInTheDocumentsFolder()
{
    QFETCH(QString, filter);
    QFETCH(bool, documentsFolder);
    // The folder the dialog must open in: the documents folder, or when there is none, the one
    // documentsFolderMade gives.
    const QString folder = documentsFolderMade(documentsFolder);
    QVERIFY(!folder.isEmpty());
    auto ride = tenMinutes("Anna");
    add(*ride);
    clickRow(0);
    answerer->answerWith([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        QCOMPARE(files->directory().absolutePath(), QDir(folder).absolutePath());
        chooseFilter(files, filter);
        static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, with its checks
    });
    form->findChild<QPushButton *>("exportActivityButton")->click();

    // The page's proposed name plus the chosen filter's suffix, so after a filter change the file
    // ends in .zav.
    const QString name = ActivityExport::defaultFileName(*ride) + '.' + ActivityExport::suffixOf(filter);
    const QString path = QDir(folder).filePath(name);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    FitActivityModel back;
    QCOMPARE(filter == "*.fit" ? ActivityFitFileImporter().importActivity(path, &back)
                               : ActivityZavFileImporter().importFile(path, &back),
             0);
    QCOMPARE(back.athleteName(), QString("Anna"));
    // The file is removed so that the documents folder made for the test can be removed.
    QVERIFY(QFile::remove(path));
    QVERIFY(documentsFolderRemoved());
}

void TstActivityForm::exportNameIsSafe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Anna Muster" << "Anna Muster";
    // Slashes and backslashes become underscores and the leading dots drop: ../x/..\evil gives
    // _x_.._evil.
    QTest::newRow("separators") << "../x/..\\evil" << "_x_.._evil";
    QTest::newRow("reserved") << "a:b*c?d\"e<f>g|h" << "a_b_c_d_e_f_g_h";
    // The tab and the 0x01 each become an underscore.
    QTest::newRow("control") << QString("tab\there\x01") << "tab_here_";
    QTest::newRow("leading dots") << "..hidden" << "hidden";
}

void TstActivityForm::exportNameIsSafe()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(ActivityExport::safeFileName(name), safe);
    // Only the separators row goes on to check the dialog.
    if (QTest::currentDataTag() != QLatin1String("separators"))
        return;
    // The save dialog proposes the safe name, in the dialog's own folder.
    auto ride = tenMinutes(name);
    add(*ride);
    clickRow(0);
    QString proposed;
    answerer->answerWith([&proposed](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        proposed = files->findChild<QLineEdit *>("fileNameEdit")->text();
        QCOMPARE(files->nameFilters(), (QStringList{"*.fit", "*.zav", "*.pdf", "*.png", "*.jpg"}));
        // The dialog is rejected, so nothing is written.
        files->reject();
    });
    form->findChild<QPushButton *>("exportActivityButton")->click();
    // The proposal is the safe name, " - ", the session start as yyyy-MM-dd-hh-mm-ss, and .fit
    // from the first filter.
    const QString start = FitActivityModel::fitTimeToDateTime(ride->sessionMsg().startTime)
                              .toString("yyyy-MM-dd-hh-mm-ss");
    QCOMPARE(proposed, safe + " - " + start + ".fit");
}

void TstActivityForm::failedExportWarnsAndKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("filter");
    // One row for each filter the page offers.
    for (const QString &filter : ActivityExport::nameFilters())
        QTest::newRow(qPrintable(filter)) << filter;
}

void TstActivityForm::failedExportWarnsAndKeepsTheOlderFile()
{
    QFETCH(QString, filter);
    add(*tenMinutes("Anna"));
    clickRow(0);
    // Named with the filter's extension, so it is the file the export replaces.
    const QString older = write("older." + ActivityExport::suffixOf(filter), "the older file");
    // With file writes capped at 2000 bytes, the ride's export cannot finish.
    FileSizeLimit limit(2000);
    if (!limit.isActive())
        QSKIP("no file size limit here");
    chooseFiles(*answerer, {older}, filter);
    answerer->answer(QMessageBox::Ok);
    form->findChild<QPushButton *>("exportActivityButton")->click();
    QCOMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().last().informativeText,
             QString("The activity could not be exported to %1!").arg(older));
    // The older content survives, and no partial or temporary file is left beside it.
    QCOMPARE(DatabaseFolder::readFile(older), QByteArray("the older file"));
    QCOMPARE(QDir(files->path()).entryList(QDir::Files), QStringList{QFileInfo(older).fileName()});
}

// A ride that never reached its step's 200 W target nor its 95 rpm, and
// stopped half-way through the workout: stored and shown, the targets are
// drawn whole and the ride ends at its last sample.
void TstActivityForm::chartShowsTheTargetsAndTheRideAsRidden()
{
    // 30 samples at 165 W, one a second from 1 s to 30 s.
    QList<ActivitySample> samples = RideFixture::samplesFromTo(1, 30, 1, 165);
    for (ActivitySample &sample : samples)
        sample.cadence = 80;
    // A 20 s step at 200 W, controlled by power, and a 40 s step at 95 rpm, controlled by cadence;
    // the workout lasts 60 s, twice the ride.
    add(*RideFixture::ride("Short", {{20, 200, 1, "hard"}, {40, 95, 2, "spin"}}, samples));
    clickRow(0);
    auto *chart = form->findChild<ActivityChart *>();
    QCOMPARE(chart->powerAxis()->range().upper, 220.0);   // 200 W and a tenth
    QCOMPARE(chart->cadenceAxis()->range().upper, 104.0); // 95 rpm and a tenth
    // The time axis spans the whole workout, not only the 30 s ridden.
    QCOMPARE(chart->timeAxis()->range().upper, 60.0);
    const QList<QPointF> power = pointsOf(chart->powerGraph());
    QCOMPARE(power.size(), 30);
    // Stored, the last record holds the second from 29 s on.
    QCOMPARE(power.last(), QPointF(29, 165));
}

// Stored and shown, a ride without a workout is charted from its start to
// the end of the time its last sample holds.
void TstActivityForm::chartWithoutAWorkoutSpansTheRide_data()
{
    QTest::addColumn<QList<ActivitySample>>("samples");
    QTest::addColumn<int>("recordTenths"); // records that begin what they hold; 0 for live answers
    QTest::addColumn<int>("intervalTenths");
    QTest::addColumn<double>("end");
    // Twenty records from 0 s, each beginning a second, end at 20 s.
    QTest::newRow("records a second from 0 s") << RideFixture::samplesFromTo(0, 19, 1, 100) << 10 << 10 << 20.0;
    QTest::newRow("answers a second from 1 s") << RideFixture::samplesFromTo(1, 20, 1, 100) << 0 << 10 << 20.0;
    // Stored a record a second: the last answer's second ends at 120 s.
    QTest::newRow("answers every 0.5 s, stored at 1.0 s")
        << RideFixture::samplesFromTo(0.5, 119.5, 0.5, 100) << 0 << 10 << 120.0;
    // Twenty records 0.7 s apart, from 0 s to 13.3 s; the last one holds the ride until 14.0 s.
    QTest::newRow("records of 0.7 s") << RideFixture::samplesFromTo(0, 13.3, 0.7, 100) << 7 << 7 << 14.0;
    // Answers every tenth of a second, stored at an interval of one tenth: the last answer, at
    // 12.3 s, ends the ride.
    QTest::newRow("answers every 0.1 s") << RideFixture::samplesFromTo(0.1, 12.3, 0.1, 100) << 0 << 1 << 12.3;
}

void TstActivityForm::chartWithoutAWorkoutSpansTheRide()
{
    QFETCH(QList<ActivitySample>, samples);
    QFETCH(int, recordTenths);
    QFETCH(int, intervalTenths);
    QFETCH(double, end);
    add(*RideFixture::ride("Free", {}, samples, uint8_t(intervalTenths),
                           recordTenths ? SampleStance::beginningEach(recordTenths)
                                        : SampleStance::endingAtEach()));
    clickRow(0);
    auto *chart = form->findChild<ActivityChart *>();
    QCOMPARE(chart->timeAxis()->range().lower, 0.0);
    // Compared within 1e-9, since steps of 0.7 s do not add up exactly in binary.
    QVERIFY2(qAbs(chart->timeAxis()->range().upper - end) < 1e-9,
             qPrintable(QString::number(chart->timeAxis()->range().upper)));
}

void TstActivityForm::recordingIntervalSetsTheRide()
{
    // A setting of 3 gives the page's ride an interval of 7, and 0 gives 10; the ride follows the
    // setting at once.
    settings->setRecordingIntervall(3);
    QCOMPARE(int(pageRide()->recordingInterval()), 7);
    settings->setRecordingIntervall(0);
    QCOMPARE(int(pageRide()->recordingInterval()), 10);
}

// A library whose database is no SQLite file lists nothing of the one
// before, says so in place of the rows, and refuses an import with the
// reason before anything is read or written; a good folder next brings
// the rows back without a word.
void TstActivityForm::unopenedLibraryIsShownAndTakesNothing()
{
    add(*tenMinutes("Anna"));
    QCOMPARE(activities->rowCount(), 1);
    clickRow(0);
    auto *chart = form->findChild<ActivityChart *>();
    QCOMPARE(chart->powerGraph()->dataCount(), 600);
    // a.fit is written before the switch, for the import that is refused later.
    QCOMPARE(ActivityFitFileExporter().exportActivity(files->filePath("a.fit"), tenMinutes("B").get()), 0);
    QTemporaryDir spoiled;
    const QString database = spoiled.filePath("zavErgo_Workouts.db3");
    // 8192 bytes of 'x' under the database's name: a file that is no SQLite database.
    QVERIFY(DatabaseFolder::writeFile(database, QByteArray(8192, 'x')));
    auto *notice = table()->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());

    folder->db()->on_setDatabasePath(spoiled.path());

    const QString reason =
        "The library in " + spoiled.path() + " cannot be opened: " + database + " is not a database.";
    QCOMPARE(activities->rowCount(), 0);
    QCOMPARE(pageRide()->sampleCount(), 0);
    QCOMPARE(chart->powerGraph()->dataCount(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), reason);
    // The notice covers the table's whole viewport.
    QCOMPARE(notice->geometry(), table()->viewport()->rect());
    saveWidgetImage(form->grab().toImage(), "activities-library-unavailable");
    chooseFiles(*answerer, {files->filePath("a.fit")}, "*.fit");
    answerer->answer(QMessageBox::Ok);
    form->findChild<QPushButton *>("importActivityButton")->click();
    QCOMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().last().informativeText,
             "FIT file import failed!\n" + files->filePath("a.fit") + " cannot be stored. " + reason);
    // Nothing was added beside the spoiled file, not even a journal or a lock file, and its bytes
    // are unchanged.
    QCOMPARE(QDir(spoiled.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"zavErgo_Workouts.db3"});
    QCOMPARE(DatabaseFolder::readFile(database), QByteArray(8192, 'x'));

    // Opening the library's own folder again brings back its row and hides the notice.
    folder->open();

    QCOMPARE(activities->rowCount(), 1);
    QVERIFY(!notice->isVisible());
}

void TstActivityForm::lockedLibraryKeepsItsRidesOrSaysWhy_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("rides listed") << QStringList{"Anna", "Bert"};
    QTest::newRow("no ride yet") << QStringList();
}

// A ride stored while another program holds the library locked, as at a
// test's end: the page keeps the rides it listed, or says why it lists
// none, and lists every ride again when it is opened once the lock is gone.
void TstActivityForm::lockedLibraryKeepsItsRidesOrSaysWhy()
{
    QFETCH(QStringList, listed);
    for (const QString &athlete : listed)
        add(*tenMinutes(athlete));
    if (!listed.isEmpty())
        clickRow(0);
    auto *notice = table()->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
    QVERIFY(notice);
    const QString database = folder->path() + "/zavErgo_Workouts.db3";
    {
        HeldLock lock(database);
        QVERIFY2(lock.isHeld(), qPrintable(lock.lastError()));
        // Carla's row, inserted inside the lock's open transaction, appears only after the commit.
        QVERIFY(lock.exec("INSERT INTO Activities (name, uuid) VALUES ('Carla', 'c')"));
        uint32_t id = 0;
        QString failure;

        // addActivity answers true on failure and puts the reason in failure.
        QVERIFY(activities->addActivity(tenMinutes("Lost").get(), &id, &failure));

        QCOMPARE(failure, database + " is locked by another program.");
        QCOMPARE(table()->model()->rowCount(), listed.size());
        for (int row = 0; row < listed.size(); ++row)
            QCOMPARE(table()->model()->index(row, 2).data().toString(), listed.at(row));
        QCOMPARE(notice->isVisible(), listed.isEmpty());
        if (listed.isEmpty())
            QCOMPARE(notice->text(), "The library cannot be read: " + database + " is locked by another program.");
        else
            QCOMPARE(pageRide()->athleteName(), listed.first());
        saveWidgetImage(form->grab().toImage(), "activities-library-locked-" + QString::number(listed.size()));
        QVERIFY(lock.commit());
    }

    // Leaving the page and coming back.
    form->hide();
    form->show();

    // Showing the page again reads the library once more; the rows plus Carla are awaited for up
    // to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(table()->model()->rowCount(), listed.size() + 1, 10000);
    QCOMPARE(table()->model()->index(listed.size(), 2).data().toString(), QString("Carla"));
    QVERIFY(!notice->isVisible());
    // No message box came up through any of this: the lock is shown in the notice or not at all.
    QCOMPARE(answerer->seen().size(), 0);
}

ZAV_TEST_MAIN(TstActivityForm)
#include "tst_activityform.moc"
