/*
 * Drives the workout library page against a temporary database folder: rows stored through its
 * table model, clicks and keys on its table, the editor dialog it opens, file dialogs for import
 * and export, and drag-and-drop onto its drop frame. Modal dialogs are answered by a
 * DialogAnswerer; each test queues its answers before the action that opens the boxes and then
 * reads what was seen. Helpers in the anonymous namespace write files that must be refused, such
 * as FIFOs, device links, damaged or foreign FIT files and .erg files with values out of range,
 * and lock folders so that saving fails. init() builds the folder, the page and the answerer
 * afresh for each test; cleanup() tears them down in reverse and checks that no wait cursor was
 * left set. The FIT SDK's output files are written once and kept for the whole run.
 */
#include "charts/workoutchart.h"
#include "screens/library/workouteditdialog.h"
#include "screens/library/workoutform.h"
#include "storage/appsettings.h"
#include "storage/workouttablemodel.h"
#include "tests/screens/library/workoutsteps.h"
#include "tests/support/databasefolder.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testmain.h"
#include "tests/support/windowactivation.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "tests/training/formats/fitsdkscripts.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/fitmessages.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sets or clears the immutable flag of a folder through the FS_IOC_GETFLAGS and FS_IOC_SETFLAGS
// ioctls; it returns false when the folder cannot be opened or either ioctl fails, as on a
// filesystem without the flag or for a process without the right to change it.
bool setImmutable(const QString &path, bool on)
{
    // O_DIRECTORY makes the open fail on anything but a folder; a read-only descriptor is enough
    // for the flag ioctls.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; every other flag is written back as it was read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A folder nobody may write into while the object lives: read-only, and
// immutable when the tests run as root, whom permissions do not stop.
class LockedFolder
{
public:
    // Root ignores permission bits, so for root the immutable flag is used; anyone else keeps read
    // and search rights on the folder but loses write.
    explicit LockedFolder(const QString &path) : path(path)
    {
        locked = asRoot ? setImmutable(path, true)
                        : QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Restores owner read, write and search; the mode is set outright rather than restored to
    // whatever it was before.
    ~LockedFolder()
    {
        if (asRoot)
            setImmutable(path, false);
        else
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // False when the lock could not be set; the tests then skip the case.
    bool isLocked() const { return locked; }

private:
    QString path;
    // Decided once, when the object is built, from the effective user id.
    bool asRoot = ::geteuid() == 0;
    // Left false unless the constructor's lock succeeded.
    bool locked = false;
};

// The editor filled as a user would: a name and steps of these seconds, then Apply.
std::function<void(QDialog *)> applyInEditor(const QString &name, const QList<int> &seconds)
{
    // name and seconds are captured by value, since the lambda runs later, when the editor opens.
    return [name, seconds](QDialog *dialog) {
        // The editor's step model is reached through its table view and cast to ErgoTestModel.
        auto *steps = qobject_cast<ErgoTestModel *>(
            dialog->findChild<QTableView *>("workoutTableView")->model());
        // Every existing step is removed first, so the workout ends with exactly these steps.
        steps->removeRows(0, steps->rowCount());
        for (int i = 0; i < seconds.size(); ++i) {
            steps->insertRow(i);
            // Only the time column is set; the other columns keep what a new row gets.
            steps->setData(steps->index(i, ErgoTestModel::TimeColumn),
                           ErgoTestModel::stepDurationTime(uint32_t(seconds.at(i))));
        }
        dialog->findChild<QLineEdit *>("testNameLineEdit")->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    };
}

// Each character as a key press that carries it, as a keyboard or an input
// method delivers it (QTest::keyClicks sends Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // Iterates UTF-16 units: a character outside the basic plane goes as two events, each carrying
    // one surrogate.
    for (const QChar character : text) {
        // Key_unknown with text asks the widget to insert that text without a key code to act on.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        // A release follows each press, as from a real keyboard.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

// Steps of these seconds at 200 W each, as long plans hold them.
std::unique_ptr<ErgoTestModel> evenWorkout(const QString &name, const QList<int> &seconds)
{
    // Every step gets 200 W and 90 rpm; only the durations differ.
    QList<WorkoutStep> steps;
    for (const int stepSeconds : seconds)
        steps << WorkoutStep{stepSeconds, 200, 90, 1};
    auto workout = workoutOf(steps);
    // Named so the tests can find the row it becomes.
    workout->setWorkoutName(name);
    return workout;
}

// A workout no ride of which could be stored at every start, and why.
const QList<int> kTooLongSteps(66, 65535);
// The shared tail of every warning about such a workout, from the editor and from both importers.
const QString kTooLong = "lasts 4325310 s (50 d 01:28:30), longer than a ride of it can be stored for every start: "
                         "a binary activity file holds at most 4208567 s (48 d 17:02:47) of a workout for a ride "
                         "started at any time of day";

// What the XML reader says of "no workout", after the file's name.
const QString kNotXml = " is not XML: Start tag expected. (line 1, column 1)";

// Skip message for the unreadable-file cases when the tests run as root.
const char *const kRootReadsEverything =
    "Runs as root, who reads a file of mode 000: no unreadable file can be made here";

// An .erg file of one step of 60 s, 200 W at 90 rpm, one scaled value of
// which (6000, 1600 or 2880) is written as another text.
bool writeErgStepWith(const QString &path, const char *value, const char *written)
{
    // Starts from a real export so the rest of the file stays valid; the exporter returns true on
    // failure, hence false here.
    if (WorkoutErgFileExporter().exportWorkout(path, workoutOf({{60, 200, 90, 1}}).get()))
        return false;
    QByteArray text = DatabaseFolder::readFile(path);
    // Quotes are part of the match, so only the whole attribute value is swapped; every quoted
    // occurrence of it is replaced.
    text.replace('"' + QByteArray(value) + '"', '"' + QByteArray(written) + '"');
    return DatabaseFolder::writeFile(path, text);
}

// A workout file whose one step sets a value the editor cannot hold: what
// the workout itself holds is exported, the rest written by hand.
bool makeBeyondTheEditorFile(const QString &kind, const QString &path, bool fit)
{
    // Power and cadence beyond the editor's limits can still be held by a workout and exported as
    // usual.
    if (kind == "5000 W" || kind == "251 rpm") {
        const WorkoutStep step = kind == "5000 W" ? WorkoutStep{60, 5000, 90, 1} : WorkoutStep{60, 200, 251, 1};
        const auto workout = workoutOf({step});
        return fit ? !WorkoutFitFileExporter().exportWorkout(path, workout.get())
                   : !WorkoutErgFileExporter().exportWorkout(path, workout.get());
    }
    if (fit) {
        FitFileBuilder file;
        // Built by hand, since a 70000 s step is more than a workout holds and could not be
        // exported; the warning expected for it names step "Long" at 70000 s.
        file.fileId(kFitManufacturerZav, 5)
            .definition(0, 27, FitFileBuilder::workoutStepFields())
            .data(0, FitFileBuilder::workoutStep("Long", 0, 70000 * 1000, 4, 200));
        return DatabaseFolder::writeFile(path, file.bytes());
    }
    // The time or the cadence written larger.
    return kind == "300 rpm" ? writeErgStepWith(path, "2880", "9600") : writeErgStepWith(path, "6000", "7000000");
}

// A workout file whose steps other writers mean otherwise than they read
// before: FIT zones, repeats and control-by codes, .erg numbers.
bool makeMisreadFile(const QString &kind, const QString &path, bool fit)
{
    if (fit) {
        FitFileBuilder file;
        file.fileId(kFitManufacturerZav, 5);
        // Message 0xFF11 (65297) is written raw with fields 0, 4 and 5, holding 200, 4 and 60 in
        // that order; repeatedWorkoutRoundTrip reads those fields as power, control-by and
        // seconds, so step 1 asks for control-by 4.
        if (kind == "control by 4") {
            QByteArray body;
            FitFileBuilder::appendInt(body, 200, 2);
            body.append(char(4));
            FitFileBuilder::appendInt(body, 60, 2);
            file.definition(0, 0xFF11, {{0, 2, 0x84}, {4, 1, 0x02}, {5, 2, 0x84}}).data(0, body);
            return DatabaseFolder::writeFile(path, file.bytes());
        }
        // The workout-step definition FitFileBuilder::workoutStepFields supplies, used by both
        // remaining kinds.
        file.definition(0, 27, FitFileBuilder::workoutStepFields());
        if (kind == "power zone")
            file.data(0, FitFileBuilder::workoutStep("Tempo", 0, 60000, 4, 3));
        else
            file.data(0, FitFileBuilder::workoutStep("On", 0, 60000, 4, 200))
                .data(0, kind == "repeat until a time" ? FitFileBuilder::workoutStep("", 7, 0, 0, 600000)
                                                        : FitFileBuilder::workoutStep("", 6, 0, 0, 70000));
        return DatabaseFolder::writeFile(path, file.bytes());
    }
    if (kind == "-60 s")
        return writeErgStepWith(path, "6000", "-6000");
    if (kind == "9.000,5 s")
        return writeErgStepWith(path, "6000", "9.000,5");
    // The last misread kind puts a value too large for 32 bits where 1600 stood.
    return writeErgStepWith(path, "1600", "40000000000");
}

// A FIT workout file spoilt as named: its checksum, its end, its file_id.
bool makeDamagedFitFile(const QString &kind, const QString &path)
{
    // Files without a file_id, or with a maker other than kFitManufacturerZav, are built by hand;
    // the expected warning reads manufacturer 1 for the other maker.
    if (kind == "no file id" || kind == "other maker") {
        FitFileBuilder file;
        if (kind == "other maker")
            file.fileId(1, 5);
        file.definition(0, 27, FitFileBuilder::workoutStepFields())
            .data(0, FitFileBuilder::workoutStep("Go", 0, 60000, 4, 200));
        return DatabaseFolder::writeFile(path, file.bytes());
    }
    // The other two kinds start from a good exported file, which returns true only on failure.
    if (WorkoutFitFileExporter().exportWorkout(path, namedWorkout("Spoilt", {60}).get()))
        return false;
    QByteArray bytes = DatabaseFolder::readFile(path);
    if (kind == "bad crc")
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
    else
        bytes.chop(12);
    return DatabaseFolder::writeFile(path, bytes);
}

// What the page must not take as a workout, under path: a FIFO (opening it
// would block), a link to a device, a workout file nobody may read, an
// empty file, one that is no XML, a FIT file that is damaged or not the
// maker's, a workout the test could not run (no steps, 0 s in all) or one
// the editor could not hold, in the format the path's suffix names.
bool makeRefusedFile(const QString &kind, const QString &path)
{
    // The format follows the path's suffix; anything but .fit is written as .erg.
    const bool fit = path.endsWith(".fit");
    // exportAs turns the exporters' true-on-failure into true on success.
    const auto exportAs = [fit, &path](const ErgoTestModel &workout) {
        return fit ? !WorkoutFitFileExporter().exportWorkout(path, &workout)
                   : !WorkoutErgFileExporter().exportWorkout(path, &workout);
    };
    if (kind == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind.startsWith("/dev/"))
        return QFile::link(kind, path);
    if (kind == "empty")
        return DatabaseFolder::writeFile(path, QByteArray());
    if (kind == "not xml")
        return DatabaseFolder::writeFile(path, "no workout");
    // A FIT file of nothing but its file_id: no step messages at all.
    if (kind == "no steps" && fit)
        return DatabaseFolder::writeFile(path,
                                         FitFileBuilder().fileId(kFitManufacturerZav, 5).bytes());
    // A well-formed .erg root holding one variable and no steps.
    if (kind == "no steps")
        return DatabaseFolder::writeFile(path, "<ZAVErgoFile>\n    <Variable Name=\"Commentary\" "
                                               "Value=\"Empty\"/>\n</ZAVErgoFile>\n");
    if (kind == "0 s")
        return exportAs(*namedWorkout("Zero", {0, 0}));
    if (kind == "too long")
        return exportAs(*evenWorkout("Long", kTooLongSteps));
    if (kind == "5000 W" || kind == "300 rpm" || kind == "251 rpm" || kind == "70000 s")
        return makeBeyondTheEditorFile(kind, path, fit);
    if (kind == "power zone" || kind == "repeat until a time" || kind == "70000 passes" || kind == "control by 4"
        || kind == "-60 s" || kind == "9.000,5 s" || kind == "5000000000 W")
        return makeMisreadFile(kind, path, fit);
    if (kind == "bad crc" || kind == "cut short" || kind == "no file id" || kind == "other maker")
        return makeDamagedFitFile(kind, path);
    // Any other kind: a valid export made mode 000, so that only root could still read it.
    return exportAs(*namedWorkout("Unreadable", {60}))
           && QFile::setPermissions(path, QFileDevice::Permissions());
}

// A file dialog answered with a filter and the names typed into its name field.
std::function<void(QDialog *)> chooseFiles(const QString &filter, const QString &folder,
                                           const QStringList &names, QString *suggested = nullptr)
{
    // [=] copies filter, folder, names and the suggested pointer; what suggested points to must
    // outlive the answer.
    return [=](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // The name field of the Qt-built file dialog, found by its object name.
        auto *nameField = files->findChild<QLineEdit *>("fileNameEdit");
        // Records the name the page proposed, before it is overwritten.
        if (suggested)
            *suggested = nameField->text();
        // Overwriting is confirmed in the test's place.
        files->setOption(QFileDialog::DontConfirmOverwrite);
        files->selectNameFilter(filter);
        files->setDirectory(folder);
        // Several names go as a quoted, space-separated list, which QFileDialog reads as several
        // files: a.erg and b.erg become "a.erg" "b.erg".
        nameField->setText(names.size() == 1 ? names.first() : '"' + names.join("\" \"") + '"');
        dialog->accept(); // QFileDialog::accept through the base, where it is public
    };
}
} // namespace

// Fixture rebuilt for each test by init(): a library folder, a scratch folder, the current
// workout, the page and an answerer for its boxes.
class TstWorkoutForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickAfterListChangeLoads_data();
    void clickAfterListChangeLoads();
    void focusBackKeepsChosenWorkout_data();
    void focusBackKeepsChosenWorkout();
    void unreadableRowWarnsAndOpensNoEditor();
    void addEditCancelThroughEditor();
    void failedSaveKeepsEditorOpen_data();
    void failedSaveKeepsEditorOpen();
    void longNameListedAsLoaded_data();
    void longNameListedAsLoaded();
    void tableKeysActOnPress_data();
    void tableKeysActOnPress();
    void importThreeSecondBroken();
    void importNotStoredKeepsCurrent();
    void unopenedLibraryRefusesImports();
    void importRefusesWhatIsNoWorkout_data();
    void importRefusesWhatIsNoWorkout();
    void importReadsDecimalErgValues_data();
    void importReadsDecimalErgValues();
    void repeatedWorkoutRoundTrip();
    void importKeepsStepsNumberedPast4095InOrder();
    void drops_data();
    void drops();
    void exportByFilterUnderTypedName_data();
    void exportByFilterUnderTypedName();
    void exportToLockedFolderWarnsAndKeepsOlderFile();
    void exportRightAfterApplyWritesTheFile_data();
    void exportRightAfterApplyWritesTheFile();

private:
    // Returns the new row's id, or 0 when the table model refuses the workout.
    uint32_t store(const QString &name, const QList<int> &seconds);
    void clickRow(int row);
    QStringList names() const;
    QString writeErg(const QString &fileName, const QString &workoutName);
    QString sdkWorkout(const QString &form, const QString &path);
    QTableView *table() const { return page->findChild<QTableView *>("workoutTableView"); }
    QPushButton *button(const char *name) const
    {
        return page->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    AppSettings settings;
    // The temporary library folder and its database; the page and every stored row live in it.
    std::unique_ptr<DatabaseFolder> folder;
    // Scratch folder for files imported, exported or made to be refused.
    std::unique_ptr<QTemporaryDir> files;
    // The workout the page loads a chosen row into; the tests read it to see which workout is
    // current.
    std::unique_ptr<ErgoTestModel> current;
    std::unique_ptr<WorkoutForm> page;
    // Created after the page and destroyed before it, so it answers every box the page opens in
    // between.
    std::unique_ptr<DialogAnswerer> answerer;
    // The FIT SDK's files, each written once for the run.
    FitSdkScripts sdk;
    QTemporaryDir sdkFiles;
    // For each form name, what the SDK script printed when it wrote that form.
    QHash<QString, QJsonObject> sdkWritten;
};

void TstWorkoutForm::init()
{
    folder = std::make_unique<DatabaseFolder>();
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid() && files->isValid());
    current = std::make_unique<ErgoTestModel>();
    // The page is built on the folder's database and then the folder is opened.
    page = std::make_unique<WorkoutForm>(nullptr, current.get(), folder->db(), &settings);
    folder->open();
    answerer = std::make_unique<DialogAnswerer>();
    // A fixed size gives the table room, so the rows clickRow aims at are visible.
    page->resize(1200, 800);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TstWorkoutForm::cleanup()
{
    // Reverse order of init(): the answerer and the page go before the model and the folder they
    // refer to.
    answerer.reset();
    page.reset();
    current.reset();
    files.reset();
    folder.reset();
    // A wait cursor still set here was left by some path of the page that set it and never
    // restored it.
    QVERIFY(!QApplication::overrideCursor());
}

uint32_t TstWorkoutForm::store(const QString &name, const QList<int> &seconds)
{
    uint32_t id = 0;
    const auto workout = namedWorkout(name, seconds);
    // addWorkout returns true on failure, so the id is returned only when it succeeded.
    return page->tableModel()->addWorkout(workout.get(), &id) ? 0 : id;
}

void TstWorkoutForm::clickRow(int row)
{
    // The centre of the row's column-1 cell, in the viewport's coordinates, where a user's click
    // would land.
    const QRect cell = table()->visualRect(page->tableModel()->index(row, 1));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList TstWorkoutForm::names() const
{
    QStringList texts;
    // Names as the table model shows them now, after any search filter.
    for (int row = 0; row < page->tableModel()->rowCount(); ++row)
        texts << page->tableModel()->index(row, WorkoutTableModel::NameColumn).data().toString();
    return texts;
}

QString TstWorkoutForm::writeErg(const QString &fileName, const QString &workoutName)
{
    // Two steps of 60 s and 120 s under the given name; an empty string means the export failed.
    const QString path = files->filePath(fileName);
    const auto workout = namedWorkout(workoutName, {60, 120});
    return WorkoutErgFileExporter().exportWorkout(path, workout.get()) ? QString() : path;
}

// A copy at path of the workout file the FIT SDK writes in this form
// (fitsdk_encode_workout.mjs), and what it printed of it; an empty path
// when the SDK is missing or failed.
QString TstWorkoutForm::sdkWorkout(const QString &form, const QString &path)
{
    const QString written = sdkFiles.filePath(form + ".fit");
    // Each form is written once per run; later calls only copy the file already written.
    if (!sdkWritten.contains(form)) {
        // locate() returns a message when the SDK cannot be found and an empty string when it can;
        // the message is logged and the caller's check of the path fails.
        const QString missing = sdk.locate();
        if (!missing.isEmpty()) {
            qWarning().noquote() << missing;
            return QString();
        }
        sdkWritten.insert(form, sdk.run("fitsdk_encode_workout.mjs", {written, form}));
    }
    // QFile::copy does not overwrite, so nothing may already stand at path.
    return QFile::copy(written, path) ? path : QString();
}

// before: how the list changes after row 0 (Ramp) was loaded; loaded: the workout that row 0 must
// load afterwards.
void TstWorkoutForm::clickAfterListChangeLoads_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("search") << "search" << "Sprint";
    QTest::newRow("add") << "add" << "Ramp";
    QTest::newRow("delete") << "delete" << "Sprint";
}

// The row number clicked last may hold another workout after the list
// changed: a click on it loads that one.
void TstWorkoutForm::clickAfterListChangeLoads()
{
    QFETCH(QString, before);
    QFETCH(QString, loaded);
    // Ramp lasts 60 + 120 = 180 s, Sprint 30 s; the duration check at the end tells them apart.
    store("Ramp", {60, 120});
    store("Sprint", {30});
    clickRow(0);
    QCOMPARE(current->workoutName(), QString("Ramp"));

    if (before == "search") {
        // Filtering by "Spr" leaves Sprint alone, in row 0.
        QTest::keyClicks(page->findChild<QLineEdit *>("searchLineEdit"), "Spr");
    } else if (before == "add") {
        // The editor is filled and applied as soon as Add opens it.
        answerer->answerWith(applyInEditor("Added", {300}));
        QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);
        QCOMPARE(current->workoutName(), QString("Added"));
    } else {
        // Yes confirms deleting the loaded Ramp.
        answerer->answer(QMessageBox::Yes);
        QTest::mouseClick(button("deleteAthleteButton"), Qt::LeftButton);
        QCOMPARE(names(), QStringList{"Sprint"});
    }
    // The workout just added is the current row; after the others there is none.
    QCOMPARE(table()->currentIndex().isValid(), before == "add");
    // The same row number as the first click: it must load whatever that row shows now.
    clickRow(0);

    QCOMPARE(current->workoutName(), loaded);
    // The chart must follow the current workout too.
    QCOMPARE(page->chart()->workout()->workoutName(), loaded);
    QCOMPARE(current->totalDuration(), loaded == "Ramp" ? 180u : 30u);
}

// action: what changes the list after row B or C was chosen; chosen: the workout that must stay
// current once the focus comes back.
void TstWorkoutForm::focusBackKeepsChosenWorkout_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("edit B by Return") << "edit" << "B edited";
    QTest::newRow("delete C by the Delete key") << "delete" << "C";
    QTest::newRow("search, then Tab into the table") << "search" << "B";
}

// After the list reloads the table has no current row but the one just
// applied; the focus that comes back with the window (or by Tab) must not
// make row 0 the current workout.
void TstWorkoutForm::focusBackKeepsChosenWorkout()
{
    QFETCH(QString, action);
    QFETCH(QString, chosen);
    store("A", {60});
    store("B", {30});
    store("C", {45});
    // The window is activated before the first click, so the later activation is a return of
    // focus.
    QVERIFY(activateAgain(page.get()));
    // Delete acts on C in row 2; edit and search start from B in row 1.
    clickRow(action == "delete" ? 2 : 1);
    // Focus as after the user's click.
    table()->setFocus(Qt::MouseFocusReason);

    if (action == "edit") {
        answerer->answerWith(applyInEditor("B edited", {90}));
        // Return on the table opens the editor for the current row.
        QTest::keyClick(table(), Qt::Key_Return);
    } else if (action == "delete") {
        answerer->answer(QMessageBox::Yes);
        QTest::keyClick(table(), Qt::Key_Delete);
        QCOMPARE(names(), (QStringList{"A", "B"}));
    } else {
        auto *search = page->findChild<QLineEdit *>("searchLineEdit");
        search->setFocus(Qt::MouseFocusReason);
        // A blank typed and erased makes the list reload without leaving any row out.
        QTest::keyClicks(search, " ");
        QTest::keyClick(search, Qt::Key_Backspace);
    }
    // Every queued answer was used, so the editor or the confirmation did open.
    QCOMPARE(answerer->pending(), 0);
    // The workout just applied is the current row; after the others there is none.
    const bool applied = action == "edit";
    QCOMPARE(table()->currentIndex().isValid(), applied);
    // After a search the table is reached by Tab; otherwise the window is activated again, which
    // gives the table its focus back.
    if (action == "search")
        QTest::keyClick(page->findChild<QLineEdit *>("searchLineEdit"), Qt::Key_Tab);
    else
        QVERIFY(activateAgain(page.get()));
    QTRY_VERIFY(table()->hasFocus());
    // A short wait lets queued focus handling run before the checks.
    QTest::qWait(50);

    // The focus coming back must not load row 0 (A): the chosen workout stays current.
    QCOMPARE(current->workoutName(), chosen);
    QCOMPARE(page->chart()->workout()->workoutName(), chosen);
    QCOMPARE(table()->currentIndex().isValid(), applied);
    // Delete asks about the workout applied; else it has no row to act on
    // until one is chosen.
    if (applied) {
        QCOMPARE(table()->currentIndex().siblingAtColumn(WorkoutTableModel::NameColumn).data(),
                 QVariant(chosen));
        // No declines the delete that the key below asks about.
        answerer->answer(QMessageBox::No);
    }
    QTest::keyClick(table(), Qt::Key_Delete);
    // Boxes seen: edit opened the editor and then the delete question (2), delete opened one box
    // and the key finds no row to ask about (1), search opened none (0).
    QCOMPARE(answerer->seen().size(), action == "search" ? 0 : applied ? 2 : 1);
}

void TstWorkoutForm::unreadableRowWarnsAndOpensNoEditor()
{
    // Lost is stored first and Kept second; the clicks below treat row 0 as Lost and row 1 as
    // Kept.
    const uint32_t lost = store("Lost", {60});
    store("Kept", {30});
    // A stored workout's file is the workouts folder, the row's uuid looked up by its id in the
    // Workouts table, and ".fit".
    const QString lostFile = folder->db()->workoutsPath()
                             + DatabaseFolder::uuidOf(folder->db()->workoutDb(), "Workouts", lost)
                             + ".fit";
    // Only the file goes; the row stays listed.
    QVERIFY(QFile::remove(lostFile));
    // Row 1, Kept, loads with no box, so the answers are queued only after it.
    clickRow(1);
    answerer->answer(QMessageBox::Ok);
    answerer->answer(QMessageBox::Ok);

    // Row 0, Lost, fails to load with one warning, and Kept stays current.
    clickRow(0);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(current->workoutName(), QString("Kept"));
    const QRect cell = table()->visualRect(page->tableModel()->index(0, 1));
    // A double click, which would open the editor on a readable row, only warns again.
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(answerer->seen().size(), 2);
    for (const DialogAnswerer::Seen &seen : answerer->seen()) {
        QCOMPARE(seen.className, QString("QMessageBox"));
        QVERIFY(seen.informativeText.startsWith("Workout file could not be read!"));
    }
    QCOMPARE(current->workoutName(), QString("Kept"));
    // Warning did not write the file back.
    QVERIFY(!QFile::exists(lostFile));
}

void TstWorkoutForm::addEditCancelThroughEditor()
{
    answerer->answerWith(applyInEditor("New", {300, 60}));
    QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);
    QCOMPARE(names(), QStringList{"New"});
    QCOMPARE(current->workoutName(), QString("New"));
    // 300 + 60 = 360 s.
    QCOMPARE(current->totalDuration(), 360u);
    // Highlighted and current.
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table()->currentIndex().row(), 0);

    clickRow(0);
    answerer->answerWith(applyInEditor("Renamed", {90}));
    // Return on the table edits the current row.
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(names(), QStringList{"Renamed"});
    QCOMPARE(current->workoutName(), QString("Renamed"));
    ErgoTestModel stored;
    // Reloaded from storage, so the rename and the new 90 s step were stored, not only shown.
    QVERIFY(page->tableModel()->loadWorkout(page->tableModel()->index(0, 0), &stored));
    QCOMPARE(stored.workoutName(), QString("Renamed"));
    QCOMPARE(stored.totalDuration(), 90u);

    // Cancel in a new workout's editor adds nothing and leaves the current workout as it was.
    answerer->answerWith([](QDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    });
    QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);
    QCOMPARE(names(), QStringList{"Renamed"});
    QCOMPARE(current->workoutName(), QString("Renamed"));
    // Three editors opened in all: add, edit and the cancelled add.
    QCOMPARE(answerer->seen().size(), 3);
}

// Each row: whether the failing Apply edits a row or adds one, the cause of the failure, and the
// warning the editor must show for it.
void TstWorkoutForm::failedSaveKeepsEditorOpen_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("warning");
    // Every failure opens with this line; a reason follows on the next line when there is one, and
    // a locked folder gives none.
    const QString failed = "Warning: Workout could not be saved!";
    for (const bool edit : {false, true}) {
        const char *action = edit ? "edit" : "add";
        // A workout that cannot be ridden is refused before it is stored.
        QTest::addRow("%s: no steps", action)
            << edit << "no steps" << failed + "\nA workout needs at least one step.";
        QTest::addRow("%s: steps of 0 s", action)
            << edit << "0 s" << failed + "\nA workout must last longer than 0 s.";
        QTest::addRow("%s: folder locked", action) << edit << "locked" << failed;
        // 66 steps of 65,535 s: no ride of it that starts late in the day
        // could be stored.
        QTest::addRow("%s: longer than a ride of it can be stored", action)
            << edit << "too long" << failed + "\nThe workout " + kTooLong + ".";
    }
}

// Apply fails for the chosen cause, the editor stays open with what was typed and nothing in the
// library or the current workout changes; the cause is then mended and Apply again stores one 45 s
// step named Typed.
void TstWorkoutForm::failedSaveKeepsEditorOpen()
{
    QFETCH(bool, edit);
    QFETCH(QString, why);
    QFETCH(QString, warning);
    store("Ramp", {60});
    clickRow(0);
    table()->setFocus(Qt::MouseFocusReason);
    // Declared outside the lambda so the lambda can unlock the folder by resetting it halfway
    // through.
    std::unique_ptr<LockedFolder> locked;
    if (why == "locked") {
        locked = std::make_unique<LockedFolder>(folder->db()->workoutsPath());
        // Locking can fail, for instance where the immutable flag cannot be set; the case is then
        // skipped.
        if (!locked->isLocked())
            QSKIP("This folder cannot be locked here");
    }
    QStringList warnings;
    bool waitCursorOverBox = true;
    bool openAfterFailure = false;
    QString keptName;
    QString currentMeanwhile;
    QStringList namesMeanwhile;
    // Captures by reference: the lambda runs inside the click below, while these locals live.
    answerer->answerWith([&](QDialog *dialog) {
        auto *steps = qobject_cast<ErgoTestModel *>(
            dialog->findChild<QTableView *>("workoutTableView")->model());
        auto *name = dialog->findChild<QLineEdit *>("testNameLineEdit");
        // The steps that make Apply fail: none, two of 0 s, the 66 too-long ones, or one 45 s step
        // for the locked folder.
        const QList<int> seconds = why == "no steps"   ? QList<int>()
                                   : why == "0 s"      ? QList<int>{0, 0}
                                   : why == "too long" ? kTooLongSteps
                                                       : QList<int>{45};
        steps->removeRows(0, steps->rowCount());
        for (int i = 0; i < seconds.size(); ++i) {
            steps->insertRow(i);
            steps->setData(steps->index(i, ErgoTestModel::TimeColumn),
                           ErgoTestModel::stepDurationTime(uint32_t(seconds.at(i))));
        }
        name->setText("Typed");
        {
            // A second answerer, alive only around the first Apply, takes the warning that Apply
            // raises.
            DialogAnswerer inEditor;
            inEditor.answerWith([&waitCursorOverBox](QDialog *) {
                // Records whether the wait cursor was still set when the warning showed; it must
                // not be.
                waitCursorOverBox = QApplication::overrideCursor() != nullptr;
            });
            QTest::mouseClick(dialog->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
            // Main text and informative text joined, as the expected warnings are written.
            for (const DialogAnswerer::Seen &seen : inEditor.seen())
                warnings << seen.text + ": " + seen.informativeText;
        }
        // Read right after the failure, before anything is mended.
        openAfterFailure = dialog->isVisible();
        keptName = name->text();
        currentMeanwhile = current->workoutName();
        namesMeanwhile = names();
        // Mended, it is stored: one step of 45 s, a folder open again; Apply again.
        locked.reset();
        steps->removeRows(0, steps->rowCount());
        steps->insertRow(0);
        steps->setData(steps->index(0, ErgoTestModel::TimeColumn),
                       ErgoTestModel::stepDurationTime(45));
        QTest::mouseClick(dialog->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    });

    if (edit)
        QTest::keyClick(table(), Qt::Key_Return);
    else
        QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);

    // Only the editor reached the outer answerer; the warning went to the inner one.
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(warnings, QStringList{warning});
    QVERIFY(!waitCursorOverBox);
    QVERIFY(openAfterFailure);
    QCOMPARE(keptName, QString("Typed"));
    QCOMPARE(currentMeanwhile, QString("Ramp"));
    QCOMPARE(namesMeanwhile, QStringList{"Ramp"});
    // Editing replaces Ramp; adding lists both.
    QCOMPARE(names(), edit ? QStringList{"Typed"} : (QStringList{"Ramp", "Typed"}));
    QCOMPARE(current->workoutName(), QString("Typed"));
    QCOMPARE(current->totalDuration(), 45u);
}

// Each row: how the name enters, the name, and what the field and the library keep of it. 95
// letters stop at 90 characters, while 49 umlauts (98 bytes) and 33 CJK characters (99 bytes) are
// the most that fit into 99 bytes.
void TstWorkoutForm::longNameListedAsLoaded_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    const QString umlaut = QString::fromUtf8("\xc3\xa4");
    const QString cjk = QString::fromUtf8("\xe5\xb1\xb1");
    QTest::newRow("95 letters typed") << "typed" << QString(95, 'a') << QString(90, 'a');
    QTest::newRow("90 umlauts typed") << "typed" << umlaut.repeated(90) << umlaut.repeated(49);
    QTest::newRow("90 CJK characters typed") << "typed" << cjk.repeated(90) << cjk.repeated(33);
    QTest::newRow("90 umlauts pasted") << "pasted" << umlaut.repeated(90) << umlaut.repeated(49);
    QTest::newRow("90 umlauts imported") << "imported" << umlaut.repeated(90)
                                         << umlaut.repeated(49);
}

// The table, the workout file and the editor keep one and the same name.
void TstWorkoutForm::longNameListedAsLoaded()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QString typed;
    // An .erg written with the full name; the import must cut it as the editor does.
    if (how == "imported") {
        QVERIFY(!writeErg("long.erg", name).isEmpty());
        answerer->answerWith(chooseFiles("*.erg", files->path(), {"long.erg"}));
        QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);
    } else {
        answerer->answerWith([&](QDialog *dialog) {
            auto *steps = qobject_cast<ErgoTestModel *>(
                dialog->findChild<QTableView *>("workoutTableView")->model());
            steps->insertRow(0);
            steps->setData(steps->index(0, ErgoTestModel::TimeColumn),
                           ErgoTestModel::stepDurationTime(60));
            auto *field = dialog->findChild<QLineEdit *>("testNameLineEdit");
            field->setFocus();
            if (how == "typed") {
                // Typed one character per key event, so the field's limit applies at each
                // insertion.
                typeText(field, name);
            } else {
                QApplication::clipboard()->setText(name);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            }
            // What the field holds just before Apply.
            typed = field->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
        });
        QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);
        // Checked only when the name was typed or pasted; an import opens no editor.
        QCOMPARE(typed, kept);
    }
    // One box: the editor, or the file dialog for an import.
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(names(), QStringList{kept});
    QCOMPARE(current->workoutName(), kept);
    ErgoTestModel loaded;
    // The stored file, loaded again, carries the same name.
    QVERIFY(page->tableModel()->loadWorkout(page->tableModel()->index(0, 0), &loaded));
    QCOMPARE(loaded.workoutName(), kept);

    // An edit shows that name and, applied, writes it back unchanged.
    clickRow(0);
    answerer->answerWith([&typed](QDialog *dialog) {
        typed = dialog->findChild<QLineEdit *>("testNameLineEdit")->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
    });
    // Opening and applying unchanged must not cut the name any further.
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(typed, kept);
    QCOMPARE(names(), QStringList{kept});
}

// Each row: the event type, the key, whether the press is an auto-repeat, and the class of the
// dialog that must open, empty for none. Only a fresh press acts.
void TstWorkoutForm::tableKeysActOnPress_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QString>("opened");
    const int press = QEvent::KeyPress;
    const int release = QEvent::KeyRelease;
    QTest::newRow("Delete asks") << press << int(Qt::Key_Delete) << false << "QMessageBox";
    QTest::newRow("held Delete") << press << int(Qt::Key_Delete) << true << "";
    QTest::newRow("Delete released") << release << int(Qt::Key_Delete) << false << "";
    QTest::newRow("Enter edits") << press << int(Qt::Key_Enter) << false << "WorkoutEditDialog";
    QTest::newRow("Return edits") << press << int(Qt::Key_Return) << false << "WorkoutEditDialog";
    // The release of the Enter that answered a box lands on the table.
    QTest::newRow("Enter released") << release << int(Qt::Key_Enter) << false << "";
}

void TstWorkoutForm::tableKeysActOnPress()
{
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(QString, opened);
    store("Ramp", {60});
    clickRow(0);
    // Records whichever dialog opens without acting in it.
    answerer->answerWith([](QDialog *) {});

    // Sent straight to the table, so the type and auto-repeat flag are exactly as given.
    QKeyEvent event(QEvent::Type(type), key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(table(), &event);

    QStringList seen;
    for (const DialogAnswerer::Seen &each : answerer->seen())
        seen << each.className;
    QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
    // No row was deleted in any case.
    QCOMPARE(names(), QStringList{"Ramp"});
}

// Three files chosen at once, the middle one no XML: the other two are imported, one warning names
// the broken file, and the last one read becomes current.
void TstWorkoutForm::importThreeSecondBroken()
{
    QVERIFY(!writeErg("a.erg", "First").isEmpty());
    QVERIFY(DatabaseFolder::writeFile(files->filePath("b.erg"), "no workout"));
    QVERIFY(!writeErg("c.erg", "Third").isEmpty());
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"a.erg", "b.erg", "c.erg"}));
    bool waitCursorOverBox = true;
    // The second answer meets the warning box and records whether the wait cursor was still set.
    answerer->answerWith([&waitCursorOverBox](QDialog *) {
        waitCursorOverBox = QApplication::overrideCursor() != nullptr;
    });

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(names(), (QStringList{"First", "Third"}));
    QCOMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().at(1).informativeText,
             "ERG file import failed!\n" + files->filePath("b.erg") + kNotXml);
    // The wait cursor was lifted before the warning showed.
    QVERIFY(!waitCursorOverBox);
    QCOMPARE(current->workoutName(), QString("Third"));
    QCOMPARE(page->chart()->workout()->workoutName(), QString("Third"));
}

// Each row: the dropped name, how the file is made, the size to pad it to (0 for none), whether a
// row named Dropped appears, and the expected informative text, where %1 stands for the path.
void TstWorkoutForm::drops_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("paddedTo");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("warning");
    // The suffix matches whatever its case.
    QTest::newRow("upper-case erg") << "plan.ERG" << "erg" << 0LL << true << "";
    QTest::newRow("fit") << "plan.fit" << "fit" << 0LL << true << "";
    // A name with a further dot is ignored without a box.
    QTest::newRow("further dot") << "plan.week.erg" << "erg" << 0LL << false << "";
    // Neither .erg nor .fit: ignored without a box.
    QTest::newRow("text file") << "notes.txt" << "erg" << 0LL << false << "";
    // What is no regular file, or cannot be read, is named in the format's box.
    const QString noFile = "%1 is not a regular file";
    QTest::newRow("folder") << "x.fit" << "folder" << 0LL << false
                            << "FIT file import failed!\n" + noFile;
    QTest::newRow("fifo") << "y.erg" << "fifo" << 0LL << false
                          << "ERG file import failed!\n" + noFile;
    QTest::newRow("link to /dev/zero") << "z.fit" << "/dev/zero" << 0LL << false
                                       << "FIT file import failed!\n" + noFile;
    QTest::newRow("link to /dev/null") << "n.erg" << "/dev/null" << 0LL << false
                                       << "ERG file import failed!\n" + noFile;
    QTest::newRow("unreadable") << "u.erg" << "unreadable" << 0LL << false
                                << "ERG file import failed!\n%1 cannot be read";
    QTest::newRow("workout of 0 s")
        << "zero.erg" << "0 s" << 0LL << false
        << "ERG file import failed!\n%1 holds no workout to ride. A workout must last longer than 0 s.";
    QTest::newRow("workout longer than a ride of it can be stored")
        << "long.fit" << "too long" << 0LL << false << "FIT file import failed!\n%1 holds a workout that " + kTooLong;
    // Exactly the longest workout the activity file holds for any start: accepted.
    QTest::newRow("the longest workout a ride of it is stored with at every start")
        << "longest.erg" << "longest" << 0LL << true << "";
    // The .erg re-encoded as UTF-16 with a byte-order mark still reads.
    QTest::newRow("UTF-16 erg") << "plan16.erg" << "utf-16" << 0LL << true << "";
    // Only local files are taken; a remote URL is ignored without a box.
    QTest::newRow("https url") << "plan.erg" << "url" << 0LL << false << "";
    // Plain text holding a path, not a URL, is ignored.
    QTest::newRow("text only") << "plan.erg" << "text" << 0LL << false << "";
    // Each format has its own cap, and a larger file is refused with a warning.
    const qint64 ergCap = WorkoutErgFileImporter::kMaxFileBytes;
    const qint64 fitCap = WorkoutFitFileImporter::kMaxFileBytes;
    QTest::newRow("erg at its cap") << "cap.erg" << "erg" << ergCap << true << "";
    QTest::newRow("oversized") << "big.erg" << "erg" << ergCap + 1 << false
                               << "ERG file import failed!\n%1 is larger than " + QString::number(ergCap)
                                      + " bytes";
    // 1.12 MB, under the cap: the reader refuses it before building it.
    QTest::newRow("nested 160,000 deep")
        << "deep.erg" << "deep" << 0LL << false
        << "ERG file import failed!\n%1 is nested deeper than 32 levels";
    QTest::newRow("fit at its cap") << "cap.fit" << "fit" << fitCap << true << "";
    QTest::newRow("fit over its cap") << "big.fit" << "fit" << fitCap + 1 << false
                                      << "FIT file import failed!\n%1 is larger than "
                                             + QString::number(fitCap) + " bytes";
}

void TstWorkoutForm::drops()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(qint64, paddedTo);
    QFETCH(bool, imported);
    QFETCH(QString, warning);
    const QString path = files->filePath(name);
    // Owned here; the drag and drop events only borrow it.
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(path)});
    if (kind == "erg") {
        QVERIFY(!writeErg(name, "Dropped").isEmpty());
    } else if (kind == "utf-16") {
        QVERIFY(!writeErg(name, "Dropped").isEmpty());
        const QString text = QString::fromUtf8(DatabaseFolder::readFile(path));
        // Re-encoded as UTF-16 little-endian with a byte-order mark.
        QVERIFY(DatabaseFolder::writeFile(
            path, QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text)));
    } else if (kind == "fit") {
        const auto workout = namedWorkout("Dropped", {60});
        QVERIFY(!WorkoutFitFileExporter().exportWorkout(path, workout.get()));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "longest") {
        // 64 steps of 65,535 s and one of 14,327 s: 4,208,567 s.
        const auto workout = evenWorkout("Dropped", QList<int>(64, 65535) << 14327);
        // Must equal the activity exporter's cap exactly, so this is the longest workout accepted.
        QCOMPARE(workout->totalDuration(), ActivityZavFileExporter::kMaxWorkoutSeconds);
        QVERIFY(!WorkoutErgFileExporter().exportWorkout(path, workout.get()));
    } else if (kind == "fifo" || kind.startsWith("/dev/") || kind == "unreadable"
               || kind == "0 s" || kind == "too long") {
        if (kind == "unreadable" && ::geteuid() == 0)
            QSKIP(kRootReadsEverything);
        QVERIFY(makeRefusedFile(kind, path));
    } else if (kind == "deep") {
        // 160,000 nested elements, far past the 32 levels the reader allows.
        QVERIFY(DatabaseFolder::writeFile(path, QByteArray("<a>").repeated(160000)
                                                    + QByteArray("</a>").repeated(160000)));
    } else if (kind == "url") {
        // A web URL named like the file; no file is written.
        mime->setUrls({QUrl("https://127.0.0.1/" + name)});
    } else {
        // Fresh mime data with text only and no URLs.
        mime = std::make_unique<QMimeData>();
        mime->setText(path);
    }
    if (paddedTo > 0) {
        // Blanks after the root element, zeros after the FIT file's CRC: neither is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // The bytes needed to reach exactly paddedTo; for .fit, resize() extends the file with
        // zeros.
        const qint64 padding = paddedTo - file.size();
        QVERIFY(kind == "erg" ? file.write(QByteArray(padding, ' ')) == padding : file.resize(paddedTo));
    }
    // A box where none is due is a fault; it is answered, not waited for.
    answerer->answer(QMessageBox::Ok);
    auto *target = page->findChild<QWidget *>("dropTargetFrame");

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // The enter event must be accepted, or the drop would never be delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The wait lets queued import work finish before the checks.
    QTest::qWait(50);

    QCOMPARE(names(), imported ? QStringList{"Dropped"} : QStringList());
    QCOMPARE(current->workoutName(), imported ? QString("Dropped") : QString());
    QCOMPARE(answerer->seen().size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QCOMPARE(answerer->seen().first().informativeText,
                 warning.contains("%1") ? warning.arg(path) : warning);
}

// The chosen filter, not the typed name's suffix, picks the format, and no suffix is added.
void TstWorkoutForm::exportByFilterUnderTypedName_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::newRow("FIT under an erg name") << "*.fit" << "a.erg";
    QTest::newRow("ERG under a fit name") << "*.erg" << "a.fit";
    QTest::newRow("no extension added") << "*.erg" << "plain";
}

void TstWorkoutForm::exportByFilterUnderTypedName()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    // The name holds "#", "(" and ")", which the suggested file name must leave out.
    store("Ramp #1 (FTP)", {60, 120});
    clickRow(0);
    QString suggested;
    answerer->answerWith(chooseFiles(filter, files->path(), {typed}, &suggested));

    QTest::mouseClick(button("exportWorkoutPushButton"), Qt::LeftButton);

    // Spaces stay; "#", "(" and ")" are dropped.
    QCOMPARE(suggested, QString("Ramp 1 FTP"));
    // Exactly one file, under the name typed.
    QCOMPARE(QDir(files->path()).entryList(QDir::Files), QStringList{typed});
    ErgoTestModel written;
    const QString path = files->filePath(typed);
    // Read back with the filter's importer, which returns true on failure.
    const bool failed = filter == "*.fit" ? WorkoutFitFileImporter().importWorkout(path, &written)
                                          : WorkoutErgFileImporter().importWorkout(path, &written);
    QVERIFY(!failed);
    // The file holds the workout's full name, not the suggested file name.
    QCOMPARE(written.workoutName(), QString("Ramp #1 (FTP)"));
    QCOMPARE(written.totalDuration(), 180u);
}

// Exporting into a read-only folder over an existing file: the warning names the file and its old
// content stays.
void TstWorkoutForm::exportToLockedFolderWarnsAndKeepsOlderFile()
{
    store("Ramp", {60});
    clickRow(0);
    const QString older = files->filePath("old.erg");
    QVERIFY(DatabaseFolder::writeFile(older, "older"));
    LockedFolder locked(files->path());
    if (!locked.isLocked())
        QSKIP("This folder cannot be locked here");
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"old.erg"}));
    // For the warning that follows the file dialog.
    answerer->answer(QMessageBox::Ok);

    QTest::mouseClick(button("exportWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().at(1).informativeText,
             QString("Workout could not be exported to %1!").arg(older));
    // The file was neither truncated nor replaced.
    QCOMPARE(DatabaseFolder::readFile(older), QByteArray("older"));
}

void TstWorkoutForm::exportRightAfterApplyWritesTheFile_data()
{
    // Decides whether the applied workout is a new one or an edited row.
    QTest::addColumn<bool>("edit"); // false: added
    QTest::newRow("added") << false;
    QTest::newRow("edited") << true;
}

// The row Apply highlights is the current one: Export writes the workout
// just applied, and Delete would ask about it.
void TstWorkoutForm::exportRightAfterApplyWritesTheFile()
{
    QFETCH(bool, edit);
    // Another row, so the applied one is not alone and has to be made current.
    store("Other", {45});
    answerer->answerWith(applyInEditor("Applied", {90, 30}));
    if (edit) {
        store("Edited", {60});
        // The row is looked up by name, since rows need not follow the order of storing.
        clickRow(int(names().indexOf("Edited")));
        QTest::keyClick(table(), Qt::Key_Return);
    } else {
        QTest::mouseClick(button("addAthleteButton"), Qt::LeftButton);
    }
    // Both the editor and, for an edit, the table's Return were answered.
    QCOMPARE(answerer->pending(), 0);
    const QModelIndex currentRow = table()->currentIndex();
    QVERIFY(currentRow.isValid());
    QCOMPARE(page->tableModel()->index(currentRow.row(), WorkoutTableModel::NameColumn).data(),
             QVariant("Applied"));
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 1);
    // One row is highlighted, and it is the current row.
    QCOMPARE(table()->selectionModel()->selectedRows().first().row(), currentRow.row());
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"applied.erg"}));

    QTest::mouseClick(button("exportWorkoutPushButton"), Qt::LeftButton);

    // The editor and the file dialog; no warning.
    QCOMPARE(answerer->seen().size(), 2);
    ErgoTestModel written;
    QVERIFY(!WorkoutErgFileImporter().importWorkout(files->filePath("applied.erg"), &written));
    QCOMPARE(written.workoutName(), QString("Applied"));
    // 90 + 30 = 120 s.
    QCOMPARE(written.totalDuration(), 120u);
    QCOMPARE(current->workoutName(), QString("Applied"));
}

// A file read well that cannot be stored (the workouts folder refuses it):
// warned of, and the workout chosen before stays current.
void TstWorkoutForm::importNotStoredKeepsCurrent()
{
    store("Ramp", {60});
    clickRow(0);
    QVERIFY(!writeErg("new.erg", "Imported").isEmpty());
    // Locking the workouts folder makes storing fail after the file was read well.
    LockedFolder locked(folder->db()->workoutsPath());
    if (!locked.isLocked())
        QSKIP("This folder cannot be locked here");
    // The file dialog first, then OK for the warning it leads to.
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"new.erg"}));
    answerer->answer(QMessageBox::Ok);

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(answerer->seen().size(), 2);
    QCOMPARE(answerer->seen().at(1).informativeText, QString("Workout could not be saved!"));
    QCOMPARE(names(), QStringList{"Ramp"});
    QCOMPARE(current->workoutName(), QString("Ramp"));
    // The chart still shows the workout chosen before.
    QCOMPARE(page->chart()->workout()->workoutName(), QString("Ramp"));
}

// A library whose database is no SQLite file says so in place of the
// rows, and refuses an import with the reason before the file is read or
// anything is written; a good folder next brings the rows back.
void TstWorkoutForm::unopenedLibraryRefusesImports()
{
    store("Ramp", {60});
    clickRow(0);
    QVERIFY(!writeErg("new.erg", "Imported").isEmpty());
    QTemporaryDir spoiled;
    // A file under the library's database name, holding text instead of a SQLite database.
    const QString database = spoiled.filePath("zavErgo_Workouts.db3");
    QVERIFY(DatabaseFolder::writeFile(database, "no SQLite here"));
    // Switches the library to the folder holding that file.
    folder->db()->on_setDatabasePath(spoiled.path());
    auto *table = page->findChild<QTableView *>("workoutTableView");
    // The notice is a label inside the table's viewport.
    auto *notice = table->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
    const QString reason =
        "The library in " + spoiled.path() + " cannot be opened: " + database + " is not a database.";
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), reason);
    QCOMPARE(names(), QStringList());
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"new.erg"}));
    answerer->answer(QMessageBox::Ok);

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(answerer->seen().size(), 2);
    // The refusal names the file and then repeats the library's reason word for word.
    QCOMPARE(answerer->seen().at(1).informativeText,
             "ERG file import failed!\n" + files->filePath("new.erg") + " cannot be stored. " + reason);
    QCOMPARE(current->workoutName(), QString("Ramp"));
    // Nothing was created next to the database, and the file itself is unchanged.
    QCOMPARE(QDir(spoiled.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"zavErgo_Workouts.db3"});
    QCOMPARE(DatabaseFolder::readFile(database), QByteArray("no SQLite here"));

    // Reopening the good folder brings the rows back and hides the notice.
    folder->open();

    QCOMPARE(names(), QStringList{"Ramp"});
    QVERIFY(!notice->isVisible());
}

// Each row: the file dialog's filter, which also gives the suffix, how the refused file is made,
// and the expected informative text, where %1 stands for its path.
void TstWorkoutForm::importRefusesWhatIsNoWorkout_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");
    const QString ergFailed = "ERG file import failed!\n";
    const QString fitFailed = "FIT file import failed!\n";
    QTest::newRow("fifo") << "*.erg" << "fifo" << ergFailed + "%1 is not a regular file";
    QTest::newRow("link to /dev/zero") << "*.fit" << "/dev/zero"
                                       << fitFailed + "%1 is not a regular file";
    QTest::newRow("link to /dev/null") << "*.erg" << "/dev/null"
                                       << ergFailed + "%1 is not a regular file";
    QTest::newRow("unreadable") << "*.erg" << "unreadable" << ergFailed + "%1 cannot be read";
    QTest::newRow("empty erg") << "*.erg" << "empty" << ergFailed + "%1 is empty";
    QTest::newRow("empty fit") << "*.fit" << "empty" << fitFailed + "%1 is empty";
    QTest::newRow("erg that is no XML") << "*.erg" << "not xml" << ergFailed + "%1" + kNotXml;
    QTest::newRow("fit with a bad CRC") << "*.fit" << "bad crc"
                                        << fitFailed + "%1 is damaged: its checksum does not match";
    QTest::newRow("fit cut short") << "*.fit" << "cut short"
                                   << fitFailed + "%1 is cut short: it ends inside a message";
    QTest::newRow("fit that is text") << "*.fit" << "not xml" << fitFailed + "%1 is not a FIT file";
    QTest::newRow("fit without a file identity")
        << "*.fit" << "no file id" << fitFailed + "%1 has no file identity (file_id) naming its maker";
    // Manufacturer 1 is what makeDamagedFitFile writes for another maker.
    QTest::newRow("fit of another maker")
        << "*.fit" << "other maker"
        << fitFailed + "%1 comes from another maker (manufacturer 1); only workouts of manufacturer 6 are read";
    // What Apply refuses, for the same reasons.
    const QString noStep = "%1 holds no workout to ride. A workout needs at least one step.";
    QTest::newRow("erg without sections") << "*.erg" << "no steps" << ergFailed + noStep;
    QTest::newRow("fit without steps") << "*.fit" << "no steps" << fitFailed + noStep;
    const QString tooShort = "%1 holds no workout to ride. A workout must last longer than 0 s.";
    QTest::newRow("erg of 0 s") << "*.erg" << "0 s" << ergFailed + tooShort;
    QTest::newRow("fit of 0 s") << "*.fit" << "0 s" << fitFailed + tooShort;
    const QString tooLong = "%1 holds a workout that " + kTooLong;
    QTest::newRow("erg longer than a ride of it can be stored") << "*.erg" << "too long" << ergFailed + tooLong;
    QTest::newRow("fit longer than a ride of it can be stored") << "*.fit" << "too long" << fitFailed + tooLong;
    // What the editor cannot hold is not changed to fit.
    const QString power = "%1 sets step 1 to 5000 W; a workout step takes at most 4096 W";
    QTest::newRow("erg of 5000 W") << "*.erg" << "5000 W" << ergFailed + power;
    QTest::newRow("fit of 5000 W") << "*.fit" << "5000 W" << fitFailed + power;
    QTest::newRow("erg of 300 rpm")
        << "*.erg" << "300 rpm" << ergFailed + "%1 sets step 1 to 300 rpm; a workout step takes at most 250 rpm";
    QTest::newRow("fit of 251 rpm")
        << "*.fit" << "251 rpm" << fitFailed + "%1 sets step 1 to 251 rpm; a workout step takes at most 250 rpm";
    QTest::newRow("erg step of 70000 s")
        << "*.erg" << "70000 s" << ergFailed + "%1 sets step 1 to 70000 s; a workout step takes at most 65535 s";
    QTest::newRow("fit step of 70000 s")
        << "*.fit" << "70000 s"
        << fitFailed + "%1 sets step 1 \"Long\" to 70000 s; a workout step takes at most 65535 s";
    // What other writers mean otherwise than the program reads.
    QTest::newRow("fit step in a power zone")
        << "*.fit" << "power zone"
        << fitFailed + "%1 sets step 1 \"Tempo\" to power zone 3; a workout step takes its target in W, "
                       "and the program knows no power zones";
    QTest::newRow("fit repeat until a time")
        << "*.fit" << "repeat until a time"
        << fitFailed + "%1 sets step 2 to repeat until a time; the program lays out only repeats of a number "
                       "of passes";
    // The two passes were laid out for ever.
    QTest::newRow("fit of one step more than a workout holds and a repeat, by the FIT SDK")
        << "*.fit" << "SDK: cap and a repeat"
        << fitFailed + "%1 adds step 65536, which makes 65536 steps; a workout holds at most 65535 steps";
    QTest::newRow("fit repeat past the steps a workout holds")
        << "*.fit" << "70000 passes"
        << fitFailed + "%1 sets step 2 to 70000 passes, which make 70000 steps; a workout holds at most "
                       "65535 steps";
    // The warning lists every code the program accepts.
    QTest::newRow("fit step of a control-by the program cannot send")
        << "*.fit" << "control by 4"
        << fitFailed + "%1 sets step 1 to control by 4; the program controls a step by 0 (idle), 1 (power), "
                       "2 (cadence), 3 (heart rate) or 6 (offset)";
    QTest::newRow("erg of a negative time")
        << "*.erg" << "-60 s" << ergFailed + "%1 sets step 1 to -60 s; a workout step takes at least 0 s";
    QTest::newRow("erg of digits that are no number")
        << "*.erg" << "9.000,5 s"
        << ergFailed + "%1 sets step 1 to \"9.000,5\" as its time; that is no number this program reads";
    QTest::newRow("erg of a power beyond 32 bits")
        << "*.erg" << "5000000000 W"
        << ergFailed + "%1 sets step 1 to 5000000000 W; a workout step takes at most 4096 W";
}

// Chosen with a workout after it: the refused file gets its box, the
// workout is still imported and becomes current.
void TstWorkoutForm::importRefusesWhatIsNoWorkout()
{
    QFETCH(QString, filter);
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    if (kind == "unreadable" && ::geteuid() == 0)
        QSKIP(kRootReadsEverything);
    // "*.erg" gives the suffix ".erg".
    const QString suffix = filter.mid(1);
    const QString refused = files->filePath("refused" + suffix);
    // Kinds that start with "SDK: " name a form the FIT SDK script writes.
    if (kind.startsWith("SDK: "))
        QVERIFY(!sdkWorkout(kind.mid(5), refused).isEmpty());
    else
        QVERIFY(makeRefusedFile(kind, refused));
    const auto workout = namedWorkout("After", {60});
    const QString after = files->filePath("after" + suffix);
    QVERIFY(filter == "*.erg" ? !WorkoutErgFileExporter().exportWorkout(after, workout.get())
                              : !WorkoutFitFileExporter().exportWorkout(after, workout.get()));
    // Both names in one pick: the refused file first, then the good one.
    answerer->answerWith(
        chooseFiles(filter, files->path(), {"refused" + suffix, "after" + suffix}));
    // OK for the refusal box.
    answerer->answer(QMessageBox::Ok);

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(answerer->pending(), 0);
    QCOMPARE(answerer->seen().size(), 2);
    // The box's main text; the reason is in its informative text.
    QCOMPARE(answerer->seen().at(1).text, QString("Warning"));
    QCOMPARE(answerer->seen().at(1).informativeText,
             warning.contains("%1") ? warning.arg(refused) : warning);
    QCOMPARE(names(), QStringList{"After"});
    // The good file after the refused one was still imported and became current.
    QCOMPARE(current->workoutName(), QString("After"));
}

// Each row: how 6000, the first step's value that must read as 60 s, is written in the file.
void TstWorkoutForm::importReadsDecimalErgValues_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("whole numbers") << QByteArray("6000");
    QTest::newRow("a decimal point") << QByteArray("6000.0");
    QTest::newRow("a decimal comma") << QByteArray("6000,0");
    QTest::newRow("a decimal rounded up") << QByteArray("5999.5");
    QTest::newRow("an exponent") << QByteArray("6e3");
}

// Other programs write decimals: read as the numbers they are, where they
// used to read as 0 s and be refused.
void TstWorkoutForm::importReadsDecimalErgValues()
{
    QFETCH(QByteArray, written);
    const QString path = writeErg("decimals.erg", "Decimals");
    QVERIFY(!path.isEmpty());
    QByteArray text = DatabaseFolder::readFile(path);
    // The tail after the first four characters is added to 12000 as well: "5999.5" gives "12000.5"
    // and "6000,0" gives "12000,0", while "6e3" and "6000" leave 12000 as it is; both steps must
    // still read as 60 s and 120 s.
    text.replace("\"6000\"", "\"" + written + "\"").replace("\"12000\"", "\"12000" + written.mid(4) + "\"");
    QVERIFY(DatabaseFolder::writeFile(path, text));
    answerer->answerWith(chooseFiles("*.erg", files->path(), {"decimals.erg"}));
    answerer->answer(QMessageBox::Ok); // for a refusal, which must not come

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    // Only the file dialog opened; the OK stays unused.
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->pending(), 1);
    QCOMPARE(names(), QStringList{"Decimals"});
    QCOMPARE(current->stepDuration(0), uint16_t(60));
    QCOMPARE(current->stepDuration(1), uint16_t(120));
}

// A workout of nested repeats written by the FIT SDK: imported step for
// step, stored, loaded from its stored file, exported, and read by the SDK.
void TstWorkoutForm::repeatedWorkoutRoundTrip()
{
    // A local FitSdkScripts, and a file written into the scratch folder rather than the run-wide
    // cache.
    FitSdkScripts sdk;
    const QString missing = sdk.locate();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QJsonObject written = sdk.run("fitsdk_encode_workout.mjs", {files->filePath("repeats.fit"), "repeats"});
    const QJsonArray steps = written.value("steps").toArray();
    // The SDK script reports 27 steps once its repeats are laid out.
    QCOMPARE(steps.size(), 27);
    store("Other", {60});
    answerer->answerWith(chooseFiles("*.fit", files->path(), {"repeats.fit"}));
    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);
    QCOMPARE(answerer->seen().size(), 1);
    // The imported workout is found by name, since its row position is not fixed.
    const int imported = names().indexOf("SDK 5 x 3 min");
    QVERIFY(imported >= 0);

    // The import made its row current; another row first, so the click loads
    // the stored file.
    clickRow(names().indexOf("Other"));
    // Other has one step, so a different workout is loaded before the click below.
    QCOMPARE(current->rowCount(), 1);
    clickRow(imported);
    QCOMPARE(current->rowCount(), int(steps.size()));
    answerer->answerWith(chooseFiles("*.fit", files->path(), {"exported.fit"}));
    QTest::mouseClick(button("exportWorkoutPushButton"), Qt::LeftButton);
    QCOMPARE(answerer->pending(), 0);

    const QJsonObject decoded = sdk.run("fitsdk_decode.mjs", {files->filePath("exported.fit")});
    QVERIFY(decoded.value("integrity").toBool());
    QCOMPARE(decoded.value("errors").toArray().size(), 0);
    const QJsonObject messages = decoded.value("messages").toObject();
    // The maker's messages are unknown to the SDK: keyed by number there.
    QCOMPARE(messages.value("65298").toArray().at(0).toObject().value("1").toString(),
             written.value("name").toString());
    const QJsonArray exported = messages.value("65297").toArray();
    QCOMPARE(exported.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps.at(i).toObject();
        const QJsonObject message = exported.at(i).toObject();
        QCOMPARE(message.value("5").toInt(), step.value("seconds").toInt());
        QCOMPARE(message.value("0").toInt(), step.value("power").toInt());
        QCOMPARE(message.value("4").toInt(), step.value("controlBy").toInt());
        QCOMPARE(message.value("6").toString(), step.value("comment").toString());
    }
}

// A plan of 5,000 steps the FIT SDK numbers 0 to 4999 is taken in the
// order its writer numbered it; only the message_index's low 12 bits were
// kept, and step 4097 stood second.
void TstWorkoutForm::importKeepsStepsNumberedPast4095InOrder()
{
    QVERIFY(!sdkWorkout("numbered past 4095", files->filePath("numbered.fit")).isEmpty());
    // What the SDK printed when it wrote this form, kept by sdkWorkout.
    const QJsonObject written = sdkWritten.value("numbered past 4095");
    answerer->answerWith(chooseFiles("*.fit", files->path(), {"numbered.fit"}));
    answerer->answer(QMessageBox::Ok); // for a refusal, which must not come

    QTest::mouseClick(button("importWorkoutPushButton"), Qt::LeftButton);

    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(names(), QStringList{written.value("name").toString()});
    const QJsonArray steps = written.value("steps").toArray();
    QCOMPARE(current->rowCount(), int(steps.size()));
    // Each step's comment and power must match the SDK's step at the same index, so the order
    // follows the full step numbering.
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps.at(i).toObject();
        QCOMPARE(current->stepComment(uint16_t(i)), step.value("comment").toString());
        QCOMPARE(int(current->stepPower(uint16_t(i))), step.value("power").toInt());
    }
}

ZAV_TEST_MAIN(TstWorkoutForm)
#include "tst_workoutform.moc"
