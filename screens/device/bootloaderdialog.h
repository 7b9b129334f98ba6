#pragma once

#include <QDialog>
#include <cstdint>

class ScmSysCtl;

namespace Ui {
class BootloaderDialog;
}

// Follows a firmware update: each bootloader status the device reports
// becomes a line, its progress fills the bar, and Close is offered once the
// device is back in file-transfer mode.
class BootloaderDialog : public QDialog
{
    Q_OBJECT

public:
    // The bootloader steps the dialog acts on.
    enum Status : uint16_t {
        MainStarted = 128,
        MainProgress = 130,
        MainUpdateDone = 137,
        MainFileTransferMode = 140,
        SubProgress = 193,
        SubUpdateDone = 200,
    };

    // The list keeps the latest lines only: a device may stream statuses without end.
    static constexpr int kMaxStatusLines = 500;

    BootloaderDialog(QWidget *parent, ScmSysCtl *scmSysCtl);
    ~BootloaderDialog() override;

    // Back to the first line of a new update: list cleared, bar at 0, Close off.
    void reset();

private slots:
    void on_closeButtonClicked();
    void on_sysStatusResp(uint16_t sysStatus, uint16_t param);

private:
    Ui::BootloaderDialog *ui;
    ScmSysCtl *scmSysCtl;
};
