#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <cstdint>

class BootloaderDialog;
class FileTransfer;
class QDragEnterEvent;
class QDropEvent;
class ScmFileTransfer;
class ScmSysCtl;

namespace Ui {
class FileTransferForm;
}

// The device's files: lists the rides stored on the ergometer, downloads one
// to a FIT file, deletes one, and uploads a firmware or service-book file by
// button or by a drop on the drop target. Opens the bootloader dialog when
// the device's bootloader starts. One transfer runs at a time; while it
// runs, the buttons and the drop target are off.
class FileTransferForm : public QWidget
{
    Q_OBJECT

public:
    FileTransferForm(QWidget *parent, ScmFileTransfer *scmFileTransfer, ScmSysCtl *scmSysCtl);
    ~FileTransferForm() override;

signals:
    void sig_log(QString str);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_getFileListButtonClicked();
    void on_uploadFileButtonClicked();
    void on_downloadActivityFileButtonClicked();
    void on_deleteFileButtonClicked();
    void on_fileTransferSessionResponse(uint16_t resp, QString respStr);
    void on_fileTransferSessionProgress(uint8_t progress);
    void on_fileTransferFileList(QMap<uint32_t, QString> &keyList);
    void on_fileTransferDeleteFileResponse(bool success, QString name);
    void on_sysStatusResp(uint16_t sysStatus, uint16_t param);

private:
    bool requestFileList();
    void showFileList(const QMap<uint32_t, QString> &names);
    QString currentFileName() const;
    QString chooseDownloadTarget(const QString &name);
    void handleDragEnter(QDragEnterEvent *event) const;
    void handleDrop(QDropEvent *event);
    void confirmUpload(const QString &path);
    void showTransferStarted(const QString &status);
    void followTransferState();
    void updateTransferControls();
    void showBootloaderDialog();

    Ui::FileTransferForm *ui;
    FileTransfer *fileTransfer;
    ScmFileTransfer *scmFileTransfer;
    ScmSysCtl *scmSysCtl;
    BootloaderDialog *bootloaderDialog = nullptr;
};
