/*
 * Drives the file transfer page end to end against a fake ergometer link and checks the status
 * label, the sig_log lines, the progress bar, the file list and which request ids reached the
 * device. Each test gets a fresh FileTransferLink from init, whose fake store holds two activity
 * files, and a page built over it. The tests click buttons, send drag-and-drop events and answer
 * modal dialogs through DialogAnswerer, whose answers must be queued before the click that opens
 * their dialog. Helpers such as listFiles, prepareRequest and startRequest bring the page to a
 * known state that several data-driven tests share, and cleanup destroys the page before the link
 * it points into.
 */
#include "link/devicestatustexts.h"
#include "link/filetransfer.h"
#include "screens/device/filetransferform.h"
#include "tests/screens/device/filetransferlink.h"
#include "tests/support/databasefolder.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Two store keys one apart. kOlderName and kNewerName are the rows the page is expected to show
// for them, and the list is expected newest first, so kNewerKey's row sits at index 0.
constexpr uint32_t kOlderKey = 1000000000u;
constexpr uint32_t kNewerKey = 1000000001u;
const QString kOlderName = "2021_09_08_01_46_40.fit";
const QString kNewerName = "2021_09_08_01_46_41.fit";
// Progress text the page shows as soon as a download starts; the tests compare it right after the
// click, without waiting.
const QString kDownloading = "Downloading Activity File...";
// Status text while nothing has set it; tests expect it after refused or ignored actions, and
// after a list that succeeds.
const QString kUntouchedStatus = "---";
// Message ids the tests look for in link->sentIds to tell which requests the page really sent.
constexpr uint8_t kDownloadRequest = 0xE5;
constexpr uint8_t kUploadRequest = 0xE7;
constexpr uint8_t kDeleteRequest = 0xEA;
// After a successful delete the log line names the file, while the status line does not.
const QString kOlderDeleted = "File was deleted successfully: 2021_09_08_01_46_40.fit";
const QString kDeletedStatus = "File was deleted successfully.";

// Builds 2500 bytes of varying pattern, so that a truncated or replaced upload differs from it.
// uploadSendsTheBytesConfirmed expects "2500 bytes" in the question because of this length.
QByteArray firmwareBytes()
{
    QByteArray bytes;
    // char(i * 7 + 3) wraps modulo 256; for example i = 40 gives 283, which is stored as 27.
    for (int i = 0; i < 2500; ++i)
        bytes.append(char(i * 7 + 3));
    return bytes;
}

// The folder the save dialog proposes. init wipes and recreates it, so every test starts with no
// download left there by an earlier one.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Takes the name the save dialog proposes; a replace question on the way
// gets this answer. The answerer running this cannot answer a box opened
// from inside it, so a second one does.
std::function<void(QDialog *)> saveProposedName(QMessageBox::StandardButton replace)
{
    return [replace](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        // A failed check returns from the lambda before accept is called.
        QVERIFY(files);
        // Created inside the outer callback so it is waiting before accept() can open the replace
        // question; it answers only that box and is destroyed when the lambda returns.
        DialogAnswerer replaceQuestion;
        replaceQuestion.answer(replace);
        static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, with its checks
    };
}

// Chooses this file in the open dialog, as if its name were typed.
std::function<void(QDialog *)> openFile(const QString &path)
{
    return [path](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // selectFile leaves the name field alone while it has the focus.
        if (QWidget *focused = files->focusWidget())
            focused->clearFocus();
        // The path goes through the dialog's own selection, so accept validates it as it would a
        // typed name.
        files->selectFile(path);
        static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, with its checks
    };
}
// Opens the FIFO for writing as soon as anyone reads it, so a program that
// opens it is let go again; records that it had to.
class FifoUnblocker
{
public:
    // The worker starts at once and polls up to 300 times, 10 ms apart, so for about three
    // seconds. Under POSIX a non-blocking open for writing fails while no reader has the FIFO
    // open, so success means a reader opened it. Opening and closing at once releases that reader
    // from its blocking open, and it then reads end of file.
    explicit FifoUnblocker(const QString &path) : fifoPath(QFile::encodeName(path))
    {
        worker = std::thread([this] {
            for (int attempt = 0; attempt < 300 && !stopping; ++attempt) {
                const int fd = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                    return;
                }
                ::usleep(10000);
            }
        });
    }
    // Setting stopping ends the loop at its next check, at most one 10 ms sleep later. The join is
    // required because destroying a joinable std::thread terminates the program.
    ~FifoUnblocker()
    {
        stopping = true;
        worker.join();
    }
    // True only if some reader opened the FIFO while the worker was polling.
    bool wasOpened() const { return opened; }

private:
    QByteArray fifoPath;
    // Atomic because the worker thread writes these flags while the test thread reads them.
    std::atomic<bool> opened{false};
    std::atomic<bool> stopping{false};
    std::thread worker;
};
} // namespace

class TstFileTransferForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpTextWithoutLink();
    void fileListNewestFirst();
    void downloadSavesTheStoredFile();
    void stalledDownloadKeepsTheOldFile();
    void silentDeviceTimesOut_data();
    void silentDeviceTimesOut();
    void deviceResultAnswersTheRequest_data();
    void deviceResultAnswersTheRequest();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void rowsShownAreTheEnginesList_data();
    void rowsShownAreTheEnginesList();
    void drops_data();
    void drops();
    void uploadButtonAppliesTheSuffixRule_data();
    void uploadButtonAppliesTheSuffixRule();
    void secondStartWhileOneRuns();
    void savedDownloadIsTheOutcome_data();
    void savedDownloadIsTheOutcome();
    void resultsNobodyAwaitsLeaveTheStatus();
    void uploadSendsTheBytesConfirmed_data();
    void uploadSendsTheBytesConfirmed();
    void unaskedFileListsAreDropped();
    void unaskedDeleteAnswersChangeNothing_data();
    void unaskedDeleteAnswersChangeNothing();
    void deleteAcrossALostLink_data();
    void deleteAcrossALostLink();
    void twoDeletesAcrossALostLink_data();
    void twoDeletesAcrossALostLink();

private:
    // Each lookup goes by object name and returns null when no child has that name.
    QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(name); }
    QListWidget *fileList() const { return page->findChild<QListWidget *>("fileListWidget"); }
    QProgressBar *progressBar() const { return page->findChild<QProgressBar *>("progressBar"); }
    QWidget *dropTarget() const { return page->findChild<QWidget *>("dropTargetFrame"); }
    // Dereferences the lookup directly, so a page without the label crashes the run rather than
    // failing one check.
    QString status() const { return page->findChild<QLabel *>("statusLabel")->text(); }
    QList<QWidget *> transferControls() const;
    // True only when every transfer control exists, matches the wanted enabled state, and the drop
    // target's acceptDrops matches too. A missing control makes both controlsEnabled(true) and
    // controlsEnabled(false) return false.
    bool controlsEnabled(bool enabled) const;
    bool listFiles();
    void selectFile(const QString &name);
    bool prepareRequest(const QString &firmware);
    bool startRequest(const QString &request, const QString &firmware, DialogAnswerer &answerer);
    void pressDownloadAndDelete();

    // The page holds raw pointers into link (fileTransfer and sysCtl), so the page must go first;
    // cleanup resets in that order.
    std::unique_ptr<FileTransferLink> link;
    std::unique_ptr<FileTransferForm> page;
    // The page's own FileTransfer child, owned by the page; tests use it to change time-outs and
    // to read its counters.
    FileTransfer *engine = nullptr;
    // Every sig_log line since init, in the order it was emitted; several tests compare the whole
    // list.
    QStringList logged;
};

void TstFileTransferForm::init()
{
    link = std::make_unique<FileTransferLink>();
    // The connection must stand before the store is filled and the page is built over it.
    QVERIFY(link->connectToDevice());
    link->store.setFile(kOlderKey, FakeFileStore::fitActivityBlob(kOlderKey, 120));
    link->store.setFile(kNewerKey, FakeFileStore::fitActivityBlob(kNewerKey, 60));
    page = std::make_unique<FileTransferForm>(nullptr, &link->fileTransfer, &link->sysCtl);
    // findChild returns the first FileTransfer among the page's descendants; the tests take it to
    // be the engine the page drives.
    engine = page->findChild<FileTransfer *>();
    QVERIFY(engine);
    logged.clear();
    connect(page.get(), &FileTransferForm::sig_log, this, [this](QString line) { logged << line; });
    // Wiping and recreating the folder means the save dialog meets an existing file only when a
    // test writes one, as stalledDownloadKeepsTheOldFile does.
    QDir(documentsFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(documentsFolder()));
}

void TstFileTransferForm::cleanup()
{
    page.reset();
    link.reset();
}

QList<QWidget *> TstFileTransferForm::transferControls() const
{
    // The four request buttons and the drop target, all of which a running transfer is expected to
    // disable.
    return {button("getFileListButton"), button("downloadActivityFileButton"),
            button("uploadFilePushButton"), button("deleteFilePushButton"), dropTarget()};
}

bool TstFileTransferForm::controlsEnabled(bool enabled) const
{
    for (QWidget *control : transferControls())
        if (!control || control->isEnabled() != enabled)
            return false;
    return dropTarget()->acceptDrops() == enabled;
}

bool TstFileTransferForm::listFiles()
{
    // Clearing first keeps the wait below from passing on rows from an earlier list.
    fileList()->clear();
    QTest::mouseClick(button("getFileListButton"), Qt::LeftButton);
    // Waits up to 3 s for as many rows as the store has files, two after init, and returns false
    // on time-out. With an empty store it passes at once, since the cleared list already matches.
    return QTest::qWaitFor([this] { return fileList()->count() == link->store.files().size(); },
                           3000);
}

void TstFileTransferForm::selectFile(const QString &name)
{
    // Only an exact match counts, and exactly one row must carry the name; on failure QCOMPARE
    // returns before any row is made current.
    const auto items = fileList()->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    fileList()->setCurrentItem(items.first());
}

// A firmware file to upload and the device's files listed with the older
// one selected; false when the list failed. The engine keeps its own
// response time-out: a busy machine's answer over loopback stays far below it.
bool TstFileTransferForm::prepareRequest(const QString &firmware)
{
    // The || short-circuits, so no list is asked for when writing the firmware file failed.
    if (!DatabaseFolder::writeFile(firmware, firmwareBytes()) || !listFiles())
        return false;
    selectFile(kOlderName);
    // False when selectFile failed its check and left no current row.
    return fileList()->currentItem() != nullptr;
}

// Clicks the button of a list, download (of the selected file) or upload
// (of the firmware) request and answers the dialogs on the way; false when
// a transfer did not show as started.
bool TstFileTransferForm::startRequest(const QString &request, const QString &firmware,
                                       DialogAnswerer &answerer)
{
    // A list shows no visible start to check, so this branch reports true at once.
    if (request == "list") {
        QTest::mouseClick(button("getFileListButton"), Qt::LeftButton);
        return true;
    }
    if (request == "download") {
        // Accepts the proposed save name, answering Yes should a replace question open, and then
        // reports whether the click disabled the controls.
        answerer.answerWith(saveProposedName(QMessageBox::Yes));
        QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
        return controlsEnabled(false);
    }
    // Any other request is an upload. Answers are queued in the order their dialogs open: the open
    // dialog, then the confirmation question.
    answerer.answerWith(openFile(firmware));
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(button("uploadFilePushButton"), Qt::LeftButton);
    return status() == "Uploading File..." && controlsEnabled(false);
}

void TstFileTransferForm::helpTextWithoutLink()
{
    auto *help = page->findChild<QLabel *>("descriptionTextLabel");
    QVERIFY(help);
    // Rich text together with openExternalLinks lets any link in the help text open in the
    // browser.
    QCOMPARE(help->textFormat(), Qt::RichText);
    QVERIFY(help->openExternalLinks());
    QVERIFY(help->text().startsWith("To get a list of the FIT files stored on the Ergometer"));
    QVERIFY(help->text().endsWith("drop target below. <br/><br/>"));
    // Built without the maker's site, the last sentence is left out.
    QVERIFY(!help->text().contains("<a"));
    // While idle, the drop target takes drops.
    QVERIFY(dropTarget()->acceptDrops());
}

void TstFileTransferForm::fileListNewestFirst()
{
    QVERIFY(listFiles());
    // The newer key's row is listed first.
    QCOMPARE(fileList()->item(0)->text(), kNewerName);
    QCOMPARE(fileList()->item(1)->text(), kOlderName);
}

void TstFileTransferForm::downloadSavesTheStoredFile()
{
    QVERIFY(listFiles());
    selectFile(kOlderName);
    const QString target = QDir(documentsFolder()).filePath(kOlderName);
    DialogAnswerer answerer;
    // Checks that the save dialog proposes the selected row's name in the documents folder, with
    // "fit" as its default suffix.
    answerer.answerWith([](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        QCOMPARE(files->windowTitle(), QString("Save File"));
        QCOMPARE(files->defaultSuffix(), QString("fit"));
        QCOMPARE(files->selectedFiles(), QStringList{QDir(documentsFolder()).filePath(kOlderName)});
        static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, with its checks
    });
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    // The click sets the progress text synchronously and disables every control until the download
    // ends.
    QCOMPARE(status(), kDownloading);
    QVERIFY(controlsEnabled(false));
    QTRY_COMPARE_WITH_TIMEOUT(status(), fileTransferStatusText(FakeFileStore::DownloadSuccess),
                              5000);
    // The saved file matches the store's bytes for the older key exactly.
    QCOMPARE(DatabaseFolder::readFile(target), link->store.files().value(kOlderKey));
    QCOMPARE(progressBar()->value(), 100);
    QVERIFY(controlsEnabled(true));
    QVERIFY(logged.contains(fileTransferStatusText(FakeFileStore::DownloadSuccess)));

    // The file is there now: it is replaced only after Yes.
    const QByteArray first = DatabaseFolder::readFile(target);
    // A different blob is put under the same key, so a second download shows up as a change on
    // disk.
    link->store.setFile(kOlderKey, FakeFileStore::fitActivityBlob(kOlderKey, 30));
    link->sentIds.clear();
    answerer.answerWith(saveProposedName(QMessageBox::No));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    // Answering No to the replace question sends no download request and leaves the saved file as
    // it was.
    QVERIFY(!link->sentIds.contains(kDownloadRequest));
    QCOMPARE(DatabaseFolder::readFile(target), first);

    answerer.answerWith(saveProposedName(QMessageBox::Yes));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    QCOMPARE(status(), kDownloading);
    // Answering Yes downloads again and overwrites the file with the store's new blob.
    QTRY_COMPARE_WITH_TIMEOUT(DatabaseFolder::readFile(target),
                              link->store.files().value(kOlderKey), 5000);
}

void TstFileTransferForm::stalledDownloadKeepsTheOldFile()
{
    const QString target = QDir(documentsFolder()).filePath(kOlderName);
    QVERIFY(DatabaseFolder::writeFile(target, "the ride saved before"));
    // With 256-byte chunks and a stall after two, the device stops sending partway through the
    // file.
    link->store.setDownloadChunkSize(256);
    link->store.setStallAfterChunks(2);
    engine->setDownloadTimeout(1500); // far above a chunk's way over loopback, even when busy
    QVERIFY(listFiles());
    selectFile(kOlderName);
    DialogAnswerer answerer;
    answerer.answerWith(saveProposedName(QMessageBox::Yes));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    QCOMPARE(status(), kDownloading);
    // Some progress arrives before the stall, which shows that the download had really started.
    QTRY_VERIFY(progressBar()->value() > 0);

    // The engine gives up after its 1500 ms download time-out and shows its stall result.
    QTRY_COMPARE(status(), FileTransfer::resultText(FileTransfer::DownloadStalledResult));
    QCOMPARE(progressBar()->value(), 0);
    // The partial download never replaced the file saved before.
    QCOMPARE(DatabaseFolder::readFile(target), QByteArray("the ride saved before"));
    QVERIFY(controlsEnabled(true));
}

void TstFileTransferForm::silentDeviceTimesOut_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("list") << "list";
    QTest::newRow("download") << "download";
    QTest::newRow("upload") << "upload";
}

void TstFileTransferForm::silentDeviceTimesOut()
{
    QFETCH(QString, request);
    QTemporaryDir folder;
    const QString firmware = folder.filePath("update.sfi");
    QVERIFY(prepareRequest(firmware));
    // The fake device answers nothing, so every request ends on the engine's response time-out.
    link->device.setSilent(true);

    DialogAnswerer answerer;
    QVERIFY(startRequest(request, firmware, answerer));
    // The same time-out text is shown and logged whichever request was sent.
    QTRY_COMPARE(status(), QString("Network timeout!"));
    QVERIFY(logged.contains("Network timeout!"));
    QCOMPARE(progressBar()->value(), 0);
    QVERIFY(controlsEnabled(true));

    // The list that follows comes: the time-out no longer stands there.
    link->device.setSilent(false);
    QVERIFY(listFiles());
    // The next successful list resets the status to its untouched text.
    QCOMPARE(status(), kUntouchedStatus);
}

void TstFileTransferForm::deviceResultAnswersTheRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<uint8_t>("requestId");
    QTest::addColumn<int>("code");
    // Each row pairs a request with the id the device answers it on and the result code it sends
    // back; the download row sends code 0.
    QTest::newRow("list") << "list" << uint8_t(0xE0) << int(FakeFileStore::TransferError);
    QTest::newRow("download") << "download" << kDownloadRequest << 0;
    QTest::newRow("upload") << "upload" << kUploadRequest << int(FakeFileStore::TransferError);
}

// The device turns the request down with a session result: its reason stays
// on the page, and no time-out replaces it.
void TstFileTransferForm::deviceResultAnswersTheRequest()
{
    QFETCH(QString, request);
    QFETCH(uint8_t, requestId);
    QFETCH(int, code);
    QTemporaryDir folder;
    const QString firmware = folder.filePath("update.sfi");
    QVERIFY(prepareRequest(firmware));
    // Makes the fake device answer requestId with a session result whose single payload byte is
    // code.
    link->device.setAnswer(requestId, 0, 0xE9, 0, QByteArray(1, char(code)));

    DialogAnswerer answerer;
    QVERIFY(startRequest(request, firmware, answerer));
    const QString reason = fileTransferStatusText(uint16_t(code));
    QTRY_COMPARE(status(), reason);
    // Waiting past kResponseTimeoutMs means a time-out still running would have overwritten the
    // status by now.
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 500); // past any time-out left running
    QCOMPARE(status(), reason);
    // The device's reason is the only log line: no time-out and no progress text was logged.
    QCOMPARE(logged, QStringList{reason});
    QCOMPARE(progressBar()->value(), 0);
    QVERIFY(controlsEnabled(true));
}

void TstFileTransferForm::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("kept"); // the device refuses to delete the file
    QTest::newRow("yes") << true << false;
    QTest::newRow("yes, the device keeps the file") << true << true;
    QTest::newRow("no") << false << false;
}

// The device's answer is shown and logged, naming the file.
void TstFileTransferForm::deleteAsksFirst()
{
    QFETCH(bool, yes);
    QFETCH(bool, kept);
    // The store then refuses to delete the older file.
    if (kept)
        link->store.keepOnDelete(kOlderKey);
    QVERIFY(listFiles());
    selectFile(kOlderName);
    link->sentIds.clear();
    DialogAnswerer answerer;
    answerer.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);
    // Exactly one dialog opens, the confirmation, and its wording is checked.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().informativeText,
             QString("Do you really want to delete the selected file?"));
    if (!yes) {
        // Answering No sends no request at all.
        QVERIFY(link->sentIds.isEmpty());
        return;
    }
    QCOMPARE(link->sentIds, QList<uint8_t>{kDeleteRequest});
    // The log names the file in both outcomes, while the status line does not.
    const QString outcome = kept ? QString("Delete file failed: %1").arg(kOlderName) : kOlderDeleted;
    QTRY_COMPARE(status(), kept ? QString("Delete file failed!") : kDeletedStatus);
    QCOMPARE(logged, QStringList{outcome});
    if (kept) {
        // After a refused delete nothing more is sent, and both rows stay.
        QTest::qWait(100);
        QCOMPARE(link->sentIds, QList<uint8_t>{kDeleteRequest});
        QCOMPARE(fileList()->count(), 2);
        return;
    }
    // After a successful delete only the newer row remains, and the store no longer holds the
    // older file.
    QTRY_COMPARE(fileList()->count(), 1);
    QCOMPARE(fileList()->item(0)->text(), kNewerName);
    QVERIFY(!link->store.files().contains(kOlderKey));
}

void TstFileTransferForm::rowsShownAreTheEnginesList_data()
{
    QTest::addColumn<QString>("before"); // what the list request follows
    QTest::addColumn<int>("rowsAfter");  // rows once the request is over
    // Rows name what comes before the list request, with the row count expected once the list is
    // answered: two after a download, one after a delete, none after a refused list.
    QTest::newRow("saved download, closing result due") << "download" << 2;
    QTest::newRow("delete") << "delete" << 1;
    QTest::newRow("list refused") << "refused list" << 0;
}

// The engine forgets its names when a list is asked for: until the answer
// comes, and after a failed list, the page offers no row the engine would refuse.
void TstFileTransferForm::rowsShownAreTheEnginesList()
{
    QFETCH(QString, before);
    QFETCH(int, rowsAfter);
    QVERIFY(listFiles());
    selectFile(kOlderName);
    DialogAnswerer answerer;
    if (before == "download") {
        // A closing result of -1 means the device sends none, as savedDownloadIsTheOutcome's data
        // describes.
        link->store.setClosingResult(-1);
        answerer.answerWith(saveProposedName(QMessageBox::Yes));
        QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
        QTRY_COMPARE(status(), fileTransferStatusText(FakeFileStore::DownloadSuccess));
        QTest::mouseClick(button("getFileListButton"), Qt::LeftButton);
    } else if (before == "delete") {
        // The list's answer comes well after the buttons below are pressed,
        // and well within the engine's wait for it.
        link->device.setAnswerDelay(2000);
        // The 2000 ms answer delay stays well below this 6000 ms wait, so the list is late but
        // does not time out.
        engine->setResponseTimeout(6000);
        answerer.answer(QMessageBox::Yes);
        QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);
        QTRY_COMPARE(status(), kDeletedStatus);
    } else {
        // The device refuses the list with a session result carrying TransferError.
        link->device.setAnswer(0xE0, 0, 0xE9, 0, QByteArray(1, char(FakeFileStore::TransferError)));
        QTest::mouseClick(button("getFileListButton"), Qt::LeftButton);
        QTRY_COMPARE(status(), fileTransferStatusText(FakeFileStore::TransferError));
    }
    // While a list is outstanding, or after one has failed, the page shows no rows.
    QCOMPARE(fileList()->count(), 0);
    // With no row left, download and delete must do nothing.
    pressDownloadAndDelete();

    // The list answer, if any, brings the expected rows; the second check, 100 ms later, makes
    // sure the count stays put.
    QTRY_COMPARE_WITH_TIMEOUT(fileList()->count(), rowsAfter, 10000);
    QTest::qWait(100);
    QCOMPARE(fileList()->count(), rowsAfter);
}

// Presses both buttons on whatever row is current, saying yes to every dialog.
void TstFileTransferForm::pressDownloadAndDelete()
{
    // Sent ids and the status are noted first, so anything either button changes shows up.
    link->sentIds.clear();
    const QString shown = status();
    DialogAnswerer answerer;
    answerer.answerWith(saveProposedName(QMessageBox::Yes));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);
    QTest::qWait(50);
    // No dialog opened and nothing was sent; the queued answers simply go unused.
    QCOMPARE(answerer.seen().size(), 0);
    QVERIFY(link->sentIds.isEmpty());
    QCOMPARE(status(), shown);
}

void TstFileTransferForm::drops_data()
{
    // Columns: the dragged entry, whether the drag enter is accepted, whether a confirmation is
    // asked, and the status expected at the end.
    QTest::addColumn<QString>("drag");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("outcome");
    const QString uploaded = fileTransferStatusText(FakeFileStore::UploadSuccess);
    // The rows show the rule: only a lower-case .sfi or .sb suffix with no further dot is
    // uploaded. Text-only and remote-URL drags are not even entered, folders and FIFOs are entered
    // but dropped silently, and an empty file is asked about and then refused by the engine.
    QTest::newRow("firmware") << "update.sfi" << true << true << uploaded;
    QTest::newRow("service book") << "x.sb" << true << true << uploaded;
    QTest::newRow("upper-case suffix") << "update.SFI" << true << false << kUntouchedStatus;
    QTest::newRow("further dot") << "update.beta.sfi" << true << false << kUntouchedStatus;
    QTest::newRow("text file") << "notes.txt" << true << false << kUntouchedStatus;
    QTest::newRow("text only") << "text" << false << false << kUntouchedStatus;
    QTest::newRow("remote url") << "remote" << false << false << kUntouchedStatus;
    QTest::newRow("folder") << "folder" << true << false << kUntouchedStatus;
    QTest::newRow("fifo") << "fifo" << true << false << kUntouchedStatus;
    QTest::newRow("empty file") << "empty" << true << true
                                << FileTransfer::resultText(FileTransfer::UploadEmptyResult);
}

void TstFileTransferForm::drops()
{
    QFETCH(QString, drag);
    QFETCH(bool, entered);
    QFETCH(bool, asks);
    QFETCH(QString, outcome);
    QTemporaryDir folder;
    QMimeData mime;
    QString path = folder.filePath(drag);
    if (drag == "text") {
        mime.setText(folder.filePath("update.sfi"));
    } else if (drag == "remote") {
        mime.setUrls({QUrl("https://127.0.0.1/update.sfi")});
    } else {
        // Folder, FIFO and empty file all use x.sfi, so the suffix passes and only the kind or
        // size of the entry decides the outcome.
        if (drag == "folder" || drag == "fifo" || drag == "empty")
            path = folder.filePath("x.sfi");
        if (drag == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (drag == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(DatabaseFolder::writeFile(path,
                                              drag == "empty" ? QByteArray() : firmwareBytes()));
        mime.setUrls({QUrl::fromLocalFile(path)});
    }

    // The drag enter alone decides whether the target takes the drag.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget(), &enter);
    QCOMPARE(enter.isAccepted(), entered);

    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    // The drop is sent even when the enter was refused, to show that the drop handler does its own
    // checks.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget(), &drop);
    // Nothing is asked while the drop event is being delivered.
    QVERIFY(answerer.seen().isEmpty());

    if (asks) {
        QTRY_COMPARE(answerer.seen().size(), 1);
        const QString question = answerer.seen().first().informativeText;
        // The question names the file and its size, for example "2500 bytes" for update.sfi and "0
        // bytes" for the empty file.
        QVERIFY2(question.contains(QFileInfo(path).fileName())
                     && question.contains(QString::number(QFileInfo(path).size()) + " bytes"),
                 qPrintable(question));
        QTRY_COMPARE_WITH_TIMEOUT(status(), outcome, 5000);
    } else {
        QTest::qWait(100);
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(status(), outcome);
    }
    const bool uploaded = outcome == fileTransferStatusText(FakeFileStore::UploadSuccess);
    // The upload request goes out only when the upload succeeds, and the store then holds the
    // firmware bytes under the file's name.
    QCOMPARE(link->sentIds.contains(kUploadRequest), uploaded);
    if (uploaded)
        QCOMPARE(link->store.uploads().value(QFileInfo(path).fileName().toUtf8()), firmwareBytes());
}

void TstFileTransferForm::uploadButtonAppliesTheSuffixRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("firmware") << "update.sfi" << false << true
                              << fileTransferStatusText(FakeFileStore::UploadSuccess);
    // A name outside the dialog's filter, chosen as if typed, is refused without a question.
    QTest::newRow("typed past the filter") << "notes.txt" << false << false << kUntouchedStatus;
    QTest::newRow("refused by the engine")
        << "empty.sfi" << true << true << FileTransfer::resultText(FileTransfer::UploadEmptyResult);
}

void TstFileTransferForm::uploadButtonAppliesTheSuffixRule()
{
    QFETCH(QString, name);
    QFETCH(bool, empty);
    QFETCH(bool, asks);
    QFETCH(QString, outcome);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QVERIFY(DatabaseFolder::writeFile(path, empty ? QByteArray() : firmwareBytes()));
    DialogAnswerer answerer;
    answerer.answerWith(openFile(path));
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(button("uploadFilePushButton"), Qt::LeftButton);
    // Two dialogs, the open dialog and the confirmation, when the suffix passes; otherwise only
    // the open dialog.
    QCOMPARE(answerer.seen().size(), asks ? 2 : 1);
    if (asks)
        QVERIFY(answerer.seen().at(1).informativeText.contains(name));
    // A refused start shows no progress text; its reason follows.
    const bool started = asks && !empty;
    QCOMPARE(status(), started ? QString("Uploading File...") : kUntouchedStatus);
    // The controls are disabled exactly when the upload started.
    QCOMPARE(controlsEnabled(false), started);

    QTRY_COMPARE_WITH_TIMEOUT(status(), outcome, 5000);
    const bool uploaded = outcome == fileTransferStatusText(FakeFileStore::UploadSuccess);
    QCOMPARE(link->sentIds.contains(kUploadRequest), uploaded);
    if (uploaded) {
        QCOMPARE(link->store.uploads().value(name.toUtf8()), firmwareBytes());
        QCOMPARE(progressBar()->value(), 100);
    }
    QVERIFY(controlsEnabled(true));
}

void TstFileTransferForm::secondStartWhileOneRuns()
{
    QTemporaryDir folder;
    const QString firmware = folder.filePath("update.sfi");
    QVERIFY(DatabaseFolder::writeFile(firmware, firmwareBytes()));
    // Stalling after the first chunk keeps the download running while the other starts are tried.
    link->store.setDownloadChunkSize(256);
    link->store.setStallAfterChunks(1);
    QVERIFY(listFiles());
    selectFile(kOlderName);
    DialogAnswerer answerer;
    answerer.answerWith(saveProposedName(QMessageBox::Yes));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    QTRY_VERIFY(progressBar()->value() > 0);
    const int progress = progressBar()->value();
    QVERIFY(controlsEnabled(false));
    link->sentIds.clear();

    // A Yes is queued in case a delete question opened; the count checked further down shows that
    // none did.
    answerer.answer(QMessageBox::Yes);
    // Clicks on all four buttons while they are disabled.
    for (const char *name : {"getFileListButton", "downloadActivityFileButton",
                             "uploadFilePushButton", "deleteFilePushButton"})
        QTest::mouseClick(button(name), Qt::LeftButton);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(firmware)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget(), &enter);
    // A busy page refuses the drag at the enter event.
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget(), &drop);
    // The engine itself refuses as well; its reason only goes to the log.
    QVERIFY(engine->getFileList());
    const QString busy = FileTransfer::resultText(FileTransfer::BusyResult);
    QTRY_VERIFY(logged.contains(busy));

    QTest::qWait(100);
    // Nothing reached the device, and the running download's status and progress are untouched.
    QVERIFY(link->sentIds.isEmpty());
    QCOMPARE(answerer.seen().size(), 1); // the save dialog of the first start
    QCOMPARE(status(), kDownloading);
    QCOMPARE(progressBar()->value(), progress);
}

void TstFileTransferForm::savedDownloadIsTheOutcome_data()
{
    // Each closing result should leave the saved-file text as the outcome.
    QTest::addColumn<int>("closing"); // the device's closing result, -1 none
    QTest::newRow("closed with time-out") << 2;
    QTest::newRow("closed with error") << 4;
    QTest::newRow("not closed") << -1;
}

void TstFileTransferForm::savedDownloadIsTheOutcome()
{
    QFETCH(int, closing);
    link->store.setClosingResult(closing);
    QVERIFY(listFiles());
    selectFile(kOlderName);
    const QString target = QDir(documentsFolder()).filePath(kOlderName);
    DialogAnswerer answerer;
    answerer.answerWith(saveProposedName(QMessageBox::Yes));
    QTest::mouseClick(button("downloadActivityFileButton"), Qt::LeftButton);
    QCOMPARE(status(), kDownloading);

    const QString saved = fileTransferStatusText(FakeFileStore::DownloadSuccess);
    QTRY_COMPARE_WITH_TIMEOUT(status(), saved, 10000);
    QCOMPARE(DatabaseFolder::readFile(target), link->store.files().value(kOlderKey));
    // Waits past the response time-out to show that neither a late closing result nor a time-out
    // replaces the saved text or adds a log line.
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 200);
    QCOMPARE(status(), saved);
    QCOMPARE(progressBar()->value(), 100);
    QCOMPARE(logged, QStringList{saved});
    QVERIFY(controlsEnabled(true));
}

void TstFileTransferForm::resultsNobodyAwaitsLeaveTheStatus()
{
    QVERIFY(listFiles());
    // 30 marks the bar, so any change by the page shows up.
    progressBar()->setValue(30);
    QSignalSpy results(&link->fileTransfer, &ScmFileTransfer::sig_sessionResp);
    // Three session results that no request is waiting for; the spy shows that all three reached
    // ScmFileTransfer before the page's state is checked.
    for (uint8_t code : {FakeFileStore::UploadSuccess, FakeFileStore::DownloadSuccess,
                         FakeFileStore::TransferError})
        link->device.sendUnsolicited(0xE9, 0, QByteArray(1, char(code)));
    QTRY_COMPARE(results.count(), 3);
    QTest::qWait(50);
    QCOMPARE(status(), kUntouchedStatus);
    // The page ignored them all: status, progress and log stay as they were.
    QCOMPARE(progressBar()->value(), 30);
    QVERIFY(logged.isEmpty());
}

void TstFileTransferForm::uploadSendsTheBytesConfirmed_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("file rewritten during the question") << false;
    QTest::newRow("FIFO put in its place during the question") << true;
}

void TstFileTransferForm::uploadSendsTheBytesConfirmed()
{
    QFETCH(bool, fifo);
    QTemporaryDir folder;
    const QString path = folder.filePath("update.sfi");
    QVERIFY(DatabaseFolder::writeFile(path, firmwareBytes()));
    std::unique_ptr<FifoUnblocker> unblocker;
    DialogAnswerer answerer;
    answerer.answerWith(openFile(path));
    // While the confirmation question is open, the file under the path is replaced: either with
    // 4000 bytes of 'z' or with a FIFO that FifoUnblocker watches.
    answerer.answerWith([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        // The question quotes the 2500 bytes that were there when it was asked.
        QVERIFY(box->informativeText().contains("2500 bytes"));
        QVERIFY(QFile::remove(path));
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            unblocker = std::make_unique<FifoUnblocker>(path);
        } else {
            QVERIFY(DatabaseFolder::writeFile(path, QByteArray(4000, 'z')));
        }
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(button("uploadFilePushButton"), Qt::LeftButton);
    QCOMPARE(answerer.seen().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(status(), fileTransferStatusText(FakeFileStore::UploadSuccess), 5000);
    // The upload carries the 2500 bytes that were confirmed, not what replaced them.
    QCOMPARE(link->store.uploads().value("update.sfi"), firmwareBytes());
    if (unblocker)
        QVERIFY(!unblocker->wasOpened());
}

void TstFileTransferForm::unaskedFileListsAreDropped()
{
    QVERIFY(listFiles());
    QSignalSpy lists(&link->fileTransfer, &ScmFileTransfer::sig_actFileListResp);
    for (int round = 0; round < 10; ++round) {
        // Each payload is a leading byte 255 followed by 255 keys, each written most significant
        // byte first.
        QByteArray payload(1, char(255));
        for (uint32_t i = 0; i < 255; ++i) {
            // Keys run from 1100000000 in round 0 to 1100000000 + 9 * 255 + 254 = 1100002549 in
            // round 9, so all 2550 keys are distinct and differ from the store's.
            const uint32_t key = 1100000000u + uint32_t(round) * 255 + i;
            payload += QByteArray(1, char(key >> 24)) + QByteArray(1, char(key >> 16))
                       + QByteArray(1, char(key >> 8)) + QByteArray(1, char(key));
        }
        link->device.sendUnsolicited(0xE0, 0, payload);
    }
    QTRY_COMPARE(lists.count(), 10);
    QTest::qWait(50);
    // All ten lists reached the link, yet the page still shows only the two rows it asked for.
    QCOMPARE(fileList()->count(), 2);
    QCOMPARE(fileList()->item(0)->text(), kNewerName);
}

void TstFileTransferForm::unaskedDeleteAnswersChangeNothing_data()
{
    QTest::addColumn<bool>("deletedFirst"); // the user deleted a file, and it was answered
    QTest::addColumn<char>("answer");
    QTest::newRow("success, nothing asked") << false << char(2);
    QTest::newRow("failure, nothing asked") << false << char(1);
    QTest::newRow("failure, after the asked one") << true << char(1);
}

// A delete answer nobody asked for reports no deletion and asks for no list.
void TstFileTransferForm::unaskedDeleteAnswersChangeNothing()
{
    QFETCH(bool, deletedFirst);
    QFETCH(char, answer);
    QVERIFY(listFiles());
    // The status that must survive the unasked answer: untouched, or the asked delete's success
    // text.
    QString shown = kUntouchedStatus;
    if (deletedFirst) {
        selectFile(kOlderName);
        DialogAnswerer answerer;
        answerer.answer(QMessageBox::Yes);
        QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);
        QTRY_COMPARE(status(), kDeletedStatus);
        QTRY_COMPARE(fileList()->count(), 1);
        shown = status();
    }
    link->sentIds.clear();
    const int files = fileList()->count();
    QSignalSpy answers(&link->fileTransfer, &ScmFileTransfer::sig_deleteFileResp);
    // Per the row names, 2 is a success answer and 1 a failure.
    link->device.sendUnsolicited(kDeleteRequest, 0, QByteArray(1, answer));
    QVERIFY(answers.wait(3000));
    QTest::qWait(50);
    QCOMPARE(status(), shown);
    QVERIFY(link->sentIds.isEmpty());
    QCOMPARE(fileList()->count(), files);
    // The engine counts exactly one unasked answer; in the third row the asked delete's answer was
    // already matched, so only the extra one is counted.
    QCOMPARE(engine->unaskedAnswerCount(), quint64(1));
}

void TstFileTransferForm::deleteAcrossALostLink_data()
{
    QTest::addColumn<bool>("carriedOut"); // the device deleted the file before the link went
    QTest::newRow("carried out, its answer lost") << true;
    QTest::newRow("lost before the device took it") << false;
}

// The link goes while a delete is on its way: the page says so, naming the
// file, and once the device is back its list shows, and the status tells,
// what the device did.
void TstFileTransferForm::deleteAcrossALostLink()
{
    QFETCH(bool, carriedOut);
    QVERIFY(listFiles());
    selectFile(kOlderName);
    // The fake device drops the link on the delete, either after deleting the file or before
    // taking the request.
    link->device.dropLinkOn(kDeleteRequest, carriedOut ? FakeErgometer::LinkLoss::AfterCarriedOut
                                                       : FakeErgometer::LinkLoss::BeforeTaken);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);

    // The unanswered result is expected to name the file, and it is logged once the link goes.
    const QString lost = FileTransfer::resultText(FileTransfer::DeleteUnansweredResult, kOlderName);
    QVERIFY(lost.contains(kOlderName));
    QTRY_VERIFY_WITH_TIMEOUT(logged.contains(lost), 10000);
    const QString outcome = carriedOut
                                ? kOlderDeleted
                                : FileTransfer::resultText(FileTransfer::DeleteNotDoneResult, kOlderName);
    // After the link is back the status states what the device really did, and that is the last
    // log line.
    QTRY_COMPARE_WITH_TIMEOUT(status(), outcome, 10000);
    QCOMPARE(logged.last(), outcome);
    const QStringList rows = carriedOut ? QStringList{kNewerName} : QStringList{kNewerName, kOlderName};
    const auto shownRows = [this] {
        QStringList names;
        for (int i = 0; i < fileList()->count(); ++i)
            names << fileList()->item(i)->text();
        return names;
    };
    // The rows shown follow the device's real file set.
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(), rows, 10000);
    QCOMPARE(link->store.files().contains(kOlderKey), !carriedOut);
    QVERIFY(controlsEnabled(true));
}

void TstFileTransferForm::twoDeletesAcrossALostLink_data()
{
    QTest::addColumn<bool>("firstKept"); // the device keeps the file deleted first, else the second
    QTest::newRow("first deleted, second kept") << false;
    QTest::newRow("first kept, second deleted") << true;
}

// Both deletes go out, the device carries out one, and the link goes before
// either answer comes. Once it is back, each outcome names its file on the
// log page, and the status line ends on the one that failed.
void TstFileTransferForm::twoDeletesAcrossALostLink()
{
    QFETCH(bool, firstKept);
    const QString keptName = firstKept ? kOlderName : kNewerName;
    const QString deletedName = firstKept ? kNewerName : kOlderName;
    // The store refuses to delete one of the two files, chosen by the row.
    link->store.keepOnDelete(firstKept ? kOlderKey : kNewerKey);
    QVERIFY(listFiles());
    // Counts the delete frames the fake device has received so far.
    const auto deletesReceived = [this] {
        int count = 0;
        for (const FakeFrame &frame : link->device.received())
            count += frame.msgId == kDeleteRequest ? 1 : 0;
        return count;
    };
    // The device's answers are lost on the way.
    link->device.setSilent(true);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    answerer.answer(QMessageBox::Yes);
    for (const QString &name : {kOlderName, kNewerName}) {
        selectFile(name);
        const int before = deletesReceived();
        QTest::mouseClick(button("deleteFilePushButton"), Qt::LeftButton);
        // Each delete must reach the device before the next row is selected, so that both are
        // outstanding at once.
        QTRY_COMPARE_WITH_TIMEOUT(deletesReceived(), before + 1, 10000);
    }
    link->device.setSilent(false);
    // Answers are turned back on, and the link then drops before any answer gets through.
    link->device.dropConnection();

    const QString done = FileTransfer::resultText(FileTransfer::DeleteDoneResult, deletedName);
    const QString notDone = FileTransfer::resultText(FileTransfer::DeleteNotDoneResult, keptName);
    QVERIFY(done.contains(deletedName) && notDone.contains(keptName));
    QTRY_VERIFY_WITH_TIMEOUT(logged.contains(done) && logged.contains(notDone), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(fileList()->count(), 1, 10000);
    QCOMPARE(fileList()->item(0)->text(), keptName);
    // The status ends on the failed delete whichever of the two was sent first.
    QCOMPARE(status(), notDone);
    for (const QString &name : {kOlderName, kNewerName})
        QVERIFY(logged.contains(
            FileTransfer::resultText(FileTransfer::DeleteUnansweredResult, name)));
    QCOMPARE(logged.last(), notDone);
    // 300 ms later nothing has replaced it.
    QTest::qWait(300);
    QCOMPARE(status(), notDone);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output is included right below.
ZAV_TEST_MAIN(TstFileTransferForm)
#include "tst_filetransferform.moc"
