#include "screens/device/filetransferform.h"

#include "link/devicestatustexts.h"
#include "link/filetransfer.h"
#include "link/scmsysctl.h"
#include "screens/common/localfile.h"
#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "screens/device/bootloaderdialog.h"
#include "ui_filetransferform.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {
// The engine checks an upload's size and tells the user why it refuses one,
// so the page only keeps out what cannot be read safely.
constexpr qint64 kNoSizeCap = std::numeric_limits<qint64>::max();
// The status line as the form starts it: nothing to report.
const QString kNoStatus = QStringLiteral("---");

QString helpText()
{
    return QStringLiteral(
               "To get a list of the FIT files stored on the Ergometer click get file list. <br/>"
               "The Ergometer stores the last 28 workouts as backup. <br/><br/>"
               "You can upload new firmware to the Ergometer using drag and drop on the drop "
               "target below. <br/><br/>")
           + productLinkSentence(
               QStringLiteral("For more information on how to transfer files click "),
               QStringLiteral("#CE1B1B"));
}

// Firmware and service-book files are told apart by their complete suffix,
// exactly as the device names them.
QString uploadProblem(const QString &path)
{
    const QString suffix = completeSuffixOf(path);
    if (suffix != QLatin1String("sfi") && suffix != QLatin1String("sb"))
        return QStringLiteral("%1 is neither a firmware (.sfi) nor a service-book (.sb) file")
            .arg(path);
    return localFileProblem(path, kNoSizeCap);
}

// Reads at most one byte more than the device can take, so an oversized
// file is known as such without being read whole.
QString readUploadFile(const QString &path, QByteArray &contents)
{
    const QString problem = localFileProblem(path, kNoSizeCap);
    if (!problem.isEmpty())
        return problem;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be opened").arg(path);
    contents = file.read(FileTransfer::kMaxUploadBytes + 1);
    if (contents.size() != std::min(file.size(), FileTransfer::kMaxUploadBytes + 1))
        return QStringLiteral("%1 could not be read whole").arg(path);
    return QString();
}
} // namespace

FileTransferForm::FileTransferForm(QWidget *parent, ScmFileTransfer *fileTransferProtocol,
                                   ScmSysCtl *sysCtl)
    : QWidget(parent),
      ui(new Ui::FileTransferForm),
      scmFileTransfer(fileTransferProtocol),
      scmSysCtl(sysCtl)
{
    ui->setupUi(this);
    connect(ui->getFileListButton, &QPushButton::clicked, this,
            &FileTransferForm::on_getFileListButtonClicked);
    connect(ui->downloadActivityFileButton, &QPushButton::clicked, this,
            &FileTransferForm::on_downloadActivityFileButtonClicked);
    connect(ui->uploadFilePushButton, &QPushButton::clicked, this,
            &FileTransferForm::on_uploadFileButtonClicked);
    connect(ui->deleteFilePushButton, &QPushButton::clicked, this,
            &FileTransferForm::on_deleteFileButtonClicked);

    // Kept for the page's life and deleted with it.
    fileTransfer = new FileTransfer(scmFileTransfer);
    fileTransfer->setParent(this);
    connect(fileTransfer, &FileTransfer::sig_fileList, this,
            &FileTransferForm::on_fileTransferFileList);
    connect(fileTransfer, &FileTransfer::sig_progress, this,
            &FileTransferForm::on_fileTransferSessionProgress);
    connect(fileTransfer, &FileTransfer::sig_sessionResponse, this,
            &FileTransferForm::on_fileTransferSessionResponse);
    connect(fileTransfer, &FileTransfer::sig_fileDeleted, this,
            &FileTransferForm::on_fileTransferDeleteFileResponse);
    connect(scmSysCtl, &ScmSysCtl::sig_sysStatusResp, this, &FileTransferForm::on_sysStatusResp);

    ui->descriptionTextLabel->setText(helpText());
    ui->descriptionTextLabel->setTextFormat(Qt::RichText);
    ui->descriptionTextLabel->setOpenExternalLinks(true);

    ui->dropTargetFrame->setAcceptDrops(true);
    for (QObject *target : {static_cast<QObject *>(ui->dropTargetFrame),
                            static_cast<QObject *>(ui->dropTargetHeaderLabel),
                            static_cast<QObject *>(ui->dropTargetImageLabel)})
        target->installEventFilter(this);
}

FileTransferForm::~FileTransferForm()
{
    delete bootloaderDialog;
    delete ui;
}

void FileTransferForm::on_getFileListButtonClicked()
{
    // The status tells what the last request did; a list that comes shows
    // itself, one that fails says why.
    if (requestFileList())
        ui->statusLabel->setText(kNoStatus);
}

// The engine forgets its names as soon as a list is asked for, and a list
// may wait behind a saved download's closing result or fail: a row left
// from before would only be refused as not listed. A refused request
// leaves the names, and so the rows and their selection, as they were.
bool FileTransferForm::requestFileList()
{
    if (fileTransfer->getFileList())
        return false;
    showFileList(fileTransfer->listedFiles());
    return true;
}

void FileTransferForm::on_fileTransferFileList(QMap<uint32_t, QString> &keyList)
{
    showFileList(keyList);
    followTransferState();
}

void FileTransferForm::showFileList(const QMap<uint32_t, QString> &names)
{
    ui->fileListWidget->clear();
    for (const QString &name : names)
        ui->fileListWidget->addItem(name);
    // The names are date and time, so the newest ride comes first.
    ui->fileListWidget->sortItems(Qt::DescendingOrder);
}

QString FileTransferForm::currentFileName() const
{
    const int row = ui->fileListWidget->currentRow();
    if (row < 0 || row >= ui->fileListWidget->count())
        return QString();
    return ui->fileListWidget->item(row)->text();
}

void FileTransferForm::on_downloadActivityFileButtonClicked()
{
    const QString name = currentFileName();
    if (name.isEmpty())
        return;
    const QString path = chooseDownloadTarget(name);
    if (path.isEmpty())
        return;
    if (fileTransfer->downloadActivityFile(name, path))
        return; // the engine's reason follows
    showTransferStarted(QStringLiteral("Downloading Activity File..."));
}

// The dialog proposes the device's name in the documents folder and adds the
// suffix itself, so its overwrite question is about the file really written.
QString FileTransferForm::chooseDownloadTarget(const QString &name)
{
    QFileDialog dialog(this, tr("Save File"), documentsFolder(), tr("Files (*.fit)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("fit"));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void FileTransferForm::on_uploadFileButtonClicked()
{
    QFileDialog dialog(nullptr, QString(), documentsFolder());
    dialog.setNameFilter(QStringLiteral("*.sfi *.sb"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    // The filter does not stop a typed name.
    const QString path = dialog.selectedFiles().first();
    const QString problem = uploadProblem(path);
    if (!problem.isEmpty()) {
        qDebug().noquote() << "File Transfer: not uploaded:" << problem;
        return;
    }
    confirmUpload(path);
}

// The file is read once, before the question, and those bytes are sent:
// what is confirmed is what goes out, whatever happens to the file meanwhile.
void FileTransferForm::confirmUpload(const QString &path)
{
    QByteArray contents;
    const QString problem = readUploadFile(path, contents);
    if (!problem.isEmpty()) {
        qDebug().noquote() << "File Transfer: not uploaded:" << problem;
        return;
    }
    const QString name = QFileInfo(path).fileName();
    // A file the device cannot take is refused with the engine's reason, unasked.
    if (contents.size() <= FileTransfer::kMaxUploadBytes) {
        const QString question = tr("Do you really want to upload %1 (%2 bytes) to the Ergometer?")
                                     .arg(name)
                                     .arg(contents.size());
        if (!askQuestion(question))
            return;
    }
    if (fileTransfer->uploadFileContents(name, contents))
        return; // the engine's reason follows
    showTransferStarted(QStringLiteral("Uploading File..."));
}

void FileTransferForm::on_deleteFileButtonClicked()
{
    const QString name = currentFileName();
    if (name.isEmpty())
        return;
    if (askQuestion(tr("Do you really want to delete the selected file?")))
        fileTransfer->deleteFile(name);
}

void FileTransferForm::on_fileTransferDeleteFileResponse(bool success, QString name)
{
    // The status line answers the file just chosen in its own words; the log,
    // read later, names it.
    emit sig_log(FileTransfer::resultText(
        success ? FileTransfer::DeleteDoneResult : FileTransfer::DeleteRefusedResult, name));
    ui->statusLabel->setText(success ? QStringLiteral("File was deleted successfully.")
                                     : QStringLiteral("Delete file failed!"));
    if (success)
        requestFileList();
    followTransferState();
}

void FileTransferForm::on_fileTransferSessionProgress(uint8_t progress)
{
    ui->progressBar->setValue(progress);
    followTransferState();
}

void FileTransferForm::on_fileTransferSessionResponse(uint16_t resp, QString respStr)
{
    emit sig_log(respStr);
    // A start refused because one transfer runs leaves that one's status and bar.
    if (resp != FileTransfer::BusyResult) {
        ui->statusLabel->setText(respStr);
        if (!FileTransfer::isSuccessResult(resp))
            ui->progressBar->setValue(0);
    }
    followTransferState();
}

void FileTransferForm::showTransferStarted(const QString &status)
{
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->statusLabel->setText(status);
    updateTransferControls();
}

// The engine can end a transfer right after a signal (a download's last
// progress comes before its file is saved), so look again once it returns.
void FileTransferForm::followTransferState()
{
    updateTransferControls();
    QTimer::singleShot(0, this, &FileTransferForm::updateTransferControls);
}

void FileTransferForm::updateTransferControls()
{
    const bool idle = !fileTransfer->isTransferRunning();
    for (QWidget *control : {static_cast<QWidget *>(ui->getFileListButton),
                             static_cast<QWidget *>(ui->downloadActivityFileButton),
                             static_cast<QWidget *>(ui->uploadFilePushButton),
                             static_cast<QWidget *>(ui->deleteFilePushButton),
                             static_cast<QWidget *>(ui->dropTargetFrame)})
        control->setEnabled(idle);
    ui->dropTargetFrame->setAcceptDrops(idle);
}

bool FileTransferForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool dropTarget = watched == ui->dropTargetFrame
                            || watched == ui->dropTargetHeaderLabel
                            || watched == ui->dropTargetImageLabel;
    if (dropTarget && event->type() == QEvent::DragEnter)
        handleDragEnter(static_cast<QDragEnterEvent *>(event));
    else if (dropTarget && event->type() == QEvent::Drop)
        handleDrop(static_cast<QDropEvent *>(event));
    // The frame goes on to handle every event as usual.
    return false;
}

void FileTransferForm::handleDragEnter(QDragEnterEvent *event) const
{
    const QMimeData *mime = event->mimeData();
    const bool localFile = mime && mime->hasUrls() && mime->urls().first().isLocalFile();
    if (localFile && !fileTransfer->isTransferRunning())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileTransferForm::handleDrop(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasUrls() || fileTransfer->isTransferRunning())
        return;
    const QList<QUrl> urls = mime->urls();
    QString path;
    QString problem = localFileProblem(urls.first(), kNoSizeCap, &path);
    if (problem.isEmpty())
        problem = uploadProblem(path);
    if (!problem.isEmpty()) {
        qDebug().noquote() << "File Transfer: drop ignored:" << problem;
        return;
    }
    event->acceptProposedAction();
    for (const QUrl &url : urls)
        qDebug().noquote() << url.toString();
    // Asked once the drop has returned, so the drag source is not held.
    openFromEventLoop(this, [this, path] { confirmUpload(path); });
}

void FileTransferForm::on_sysStatusResp(uint16_t sysStatus, uint16_t param)
{
    Q_UNUSED(param)
    const QString text = bootloaderStatusText(sysStatus);
    if (sysStatus == BootloaderDialog::MainStarted)
        showBootloaderDialog();
    emit sig_log(text);
}

void FileTransferForm::showBootloaderDialog()
{
    if (!bootloaderDialog) {
        bootloaderDialog = new BootloaderDialog(nullptr, scmSysCtl);
        // From now on the dialog hears each status before the page, so a
        // later start that resets it keeps only its first line, as this one.
        disconnect(scmSysCtl, &ScmSysCtl::sig_sysStatusResp, this,
                   &FileTransferForm::on_sysStatusResp);
        connect(scmSysCtl, &ScmSysCtl::sig_sysStatusResp, this,
                &FileTransferForm::on_sysStatusResp);
    }
    if (bootloaderDialog->isVisible())
        return;
    bootloaderDialog->reset();
    bootloaderDialog->show();
}
