/*
 * Checks that FileTransferForm, reached over FileTransferLink, opens a parentless BootloaderDialog
 * once the device reports the main bootloader started, and that later status frames become list
 * lines, a progress-bar value and a close-button state. init builds a fresh link and page for each
 * test and records every line the page emits on sig_log. sendStatus pushes one frame through the
 * link and waits until that record grows, so each check runs only after the page has handled the
 * frame. cleanup deletes the page before the link whose members it was given.
 */
#include "link/devicestatustexts.h"
#include "screens/device/bootloaderdialog.h"
#include "screens/device/filetransferform.h"
#include "tests/screens/device/filetransferlink.h"
#include "tests/support/testmain.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

namespace {
// Looks among top-level windows because the dialog has no parent; returns the first
// BootloaderDialog found, or null while none exists.
BootloaderDialog *shownDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<BootloaderDialog *>(window))
            return dialog;
    return nullptr;
}

// Lines come back in list order, top row first, so comparisons also check their order.
QStringList linesOf(const BootloaderDialog *dialog)
{
    QStringList lines;
    auto *list = dialog->findChild<QListWidget *>("statusListWidget");
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

int barOf(const BootloaderDialog *dialog)
{
    return dialog->findChild<QProgressBar *>("progressBar")->value();
}

bool closeEnabled(const BootloaderDialog *dialog)
{
    return dialog->findChild<QPushButton *>("closeButton")->isEnabled();
}
} // namespace

// The dialog as the file-transfer page opens it, fed by the device's status
// frames over the link.
class TstBootloaderDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startShowsTheDialog();
    void statusLines_data();
    void statusLines();
    void startWhileShownOnlyLogs();
    void closedDialogStartsAfresh();
    void floodKeepsTheLatestLines();
    void pageDeletesItsDialog();

private:
    // Sends the status and waits until the page has logged it.
    bool sendStatus(uint8_t status, uint16_t param = 0);

    std::unique_ptr<FileTransferLink> link;
    std::unique_ptr<FileTransferForm> page;
    QStringList logged;
};

void TstBootloaderDialog::init()
{
    // Any later step would act on a dead link, so a failed connection ends the test here.
    link = std::make_unique<FileTransferLink>();
    QVERIFY(link->connectToDevice());
    page = std::make_unique<FileTransferForm>(nullptr, &link->fileTransfer, &link->sysCtl);
    // Cleared so that sizes and last() see only this test's lines.
    logged.clear();
    connect(page.get(), &FileTransferForm::sig_log, this, [this](QString line) { logged << line; });
}

void TstBootloaderDialog::cleanup()
{
    // The page holds pointers to the link's fileTransfer and sysCtl members, so it must go first.
    page.reset();
    link.reset();
}

bool TstBootloaderDialog::sendStatus(uint8_t status, uint16_t param)
{
    // Counting from the current size makes the wait end on the new line only, not on lines logged
    // before.
    const int before = logged.size();
    link->indoor.sendSystemStatus(status, param);
    // False on a 2 s timeout, or when the newest line is not the bare status text; for a progress
    // frame the page logs no percentage.
    return QTest::qWaitFor([&] { return logged.size() > before; }, 2000)
           && logged.last() == bootloaderStatusText(status);
}

void TstBootloaderDialog::startShowsTheDialog()
{
    QVERIFY(!shownDialog());
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    BootloaderDialog *dialog = shownDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->parent());
    QCOMPARE(dialog->windowTitle(), QString("Ergometer Bootloader"));
    QCOMPARE(dialog->size(), QSize(600, 300));
    QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(linesOf(dialog), QStringList{"Bootloader started..."});
    QCOMPARE(barOf(dialog), 0);
    QVERIFY(!closeEnabled(dialog));
}

void TstBootloaderDialog::statusLines_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("closable");
    // The "main done" row sends param 5 yet expects a full bar, so a done status sets 100 whatever
    // its param.
    QTest::newRow("main progress") << 130 << 42 << "Main Bootloader: Progress:  42%" << 42 << false;
    QTest::newRow("sub progress") << 193 << 7 << "Sub Bootloader: Progress:  7%" << 7 << false;
    QTest::newRow("main done") << 137 << 5 << "Main Bootloader: Update Done" << 100 << false;
    QTest::newRow("sub done") << 200 << 0 << "Sub Bootloader: Update Done" << 100 << false;
    // The only row that enables Close.
    QTest::newRow("file transfer mode")
        << 140 << 0 << "Main Bootloader: In File Transfer Mode..." << 0 << true;
    // An undefined status still logs a line and leaves the bar at 0.
    QTest::newRow("unknown") << 255 << 9 << "SC_DBG: String not defined!" << 0 << false;
}

void TstBootloaderDialog::statusLines()
{
    QFETCH(int, status);
    QFETCH(int, param);
    QFETCH(QString, line);
    QFETCH(int, bar);
    QFETCH(bool, closable);
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    BootloaderDialog *dialog = shownDialog();
    QVERIFY(dialog);

    QVERIFY(sendStatus(uint8_t(status), uint16_t(param)));
    // The page logs the bare status text; the dialog adds the percentage.
    QCOMPARE(logged.last(), bootloaderStatusText(uint16_t(status)));
    QCOMPARE(linesOf(dialog), (QStringList{"Bootloader started...", line}));
    QCOMPARE(barOf(dialog), bar);
    QCOMPARE(closeEnabled(dialog), closable);
}

void TstBootloaderDialog::startWhileShownOnlyLogs()
{
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    QVERIFY(sendStatus(BootloaderDialog::MainProgress, 60));
    BootloaderDialog *dialog = shownDialog();
    QVERIFY(dialog);

    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    // A second start while shown keeps the same dialog and appends a line instead of clearing it.
    QCOMPARE(shownDialog(), dialog);
    QCOMPARE(linesOf(dialog), (QStringList{"Bootloader started...",
                                           "Main Bootloader: Progress:  60%",
                                           "Main Bootloader: Started"}));
    QCOMPARE(barOf(dialog), 60);
}

void TstBootloaderDialog::closedDialogStartsAfresh()
{
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    QVERIFY(sendStatus(BootloaderDialog::MainProgress, 100));
    QVERIFY(sendStatus(BootloaderDialog::MainFileTransferMode));
    BootloaderDialog *dialog = shownDialog();
    QVERIFY(dialog);
    // Close is enabled here only because file-transfer mode was reported just before.
    QTest::mouseClick(dialog->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    // Hidden, it still follows the device; the next start clears it.
    QVERIFY(sendStatus(BootloaderDialog::MainProgress, 30));
    // A start on the hidden dialog shows the same object again, with lines, bar and Close reset.
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    QCOMPARE(shownDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(linesOf(dialog), QStringList{"Bootloader started..."});
    QCOMPARE(barOf(dialog), 0);
    QVERIFY(!closeEnabled(dialog));
}

// A device that streams status frames without end must not grow the list
// (and the time each line takes) without end.
void TstBootloaderDialog::floodKeepsTheLatestLines()
{
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    BootloaderDialog *dialog = shownDialog();
    QVERIFY(dialog);
    const int kept = BootloaderDialog::kMaxStatusLines;
    const int frames = kept + 50;
    const int before = logged.size();
    // Sent back to back without waiting, so the page handles a burst.
    for (int i = 0; i < frames; ++i)
        link->indoor.sendSystemStatus(BootloaderDialog::MainProgress, uint16_t(i));
    // Waits up to 10 s for every frame to be logged before reading the list.
    QTRY_COMPARE_WITH_TIMEOUT(logged.size(), before + frames, 10000);

    const QStringList lines = linesOf(dialog);
    QCOMPARE(lines.size(), kept);
    // The start line and the first 50 progress lines made room for the rest.
    QCOMPARE(lines.first(), QString("Main Bootloader: Progress:  50%"));
    // Of kept + 51 lines, the start line and progress 0 to 49 are dropped, so the list runs from
    // 50 to frames - 1.
    QCOMPARE(lines.last(), QStringLiteral("Main Bootloader: Progress:  %1%").arg(frames - 1));
}

void TstBootloaderDialog::pageDeletesItsDialog()
{
    QVERIFY(sendStatus(BootloaderDialog::MainStarted));
    // QPointer turns null once the dialog is deleted, which is what the check after page.reset()
    // relies on.
    QPointer<BootloaderDialog> dialog = shownDialog();
    QVERIFY(dialog);
    page.reset();
    QVERIFY(!dialog);
}

ZAV_TEST_MAIN(TstBootloaderDialog)
#include "tst_bootloaderdialog.moc"
