/*
 * Shows the bootloader's status reports from the system-control link as a capped list of lines and
 * a progress bar. The constructor connects the status signal and calls reset(). Each status then
 * adds its text: progress statuses move the bar and add a percentage, done statuses fill the bar,
 * and file-transfer mode turns Close on.
 */
#include "screens/device/bootloaderdialog.h"

#include "link/devicestatustexts.h"
#include "link/scmsysctl.h"
#include "screens/common/formtextwidths.h"
#include "ui_bootloaderdialog.h"

BootloaderDialog::BootloaderDialog(QWidget *parent, ScmSysCtl *sysCtl)
    : QDialog(parent), ui(new Ui::BootloaderDialog), scmSysCtl(sysCtl)
{
    ui->setupUi(this);
    connect(scmSysCtl, &ScmSysCtl::sig_sysStatusResp, this, &BootloaderDialog::on_sysStatusResp);
    reset();
    connect(ui->closeButton, &QPushButton::clicked, this, &BootloaderDialog::on_closeButtonClicked);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    // A window of its own, yet it never keeps the program running once the
    // main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    FormTextWidths::fit(this);
}

BootloaderDialog::~BootloaderDialog()
{
    delete ui;
}

void BootloaderDialog::reset()
{
    ui->statusListWidget->clear();
    ui->progressBar->setValue(0);
    ui->closeButton->setEnabled(false);
    ui->statusListWidget->addItem(QStringLiteral("Bootloader started..."));
}

void BootloaderDialog::on_closeButtonClicked()
{
    close();
}

void BootloaderDialog::on_sysStatusResp(uint16_t sysStatus, uint16_t param)
{
    QString line = bootloaderStatusText(sysStatus);
    switch (sysStatus) {
    case MainProgress:
    case SubProgress:
        ui->progressBar->setValue(param);
        // A progress status with param 42 sets the bar to 42, and its line is the status text
        // followed by " 42%".
        line += QStringLiteral(" %1%").arg(param);
        break;
    case MainUpdateDone:
    case SubUpdateDone:
        ui->progressBar->setValue(100);
        break;
    case MainFileTransferMode:
        ui->closeButton->setEnabled(true);
        break;
    default:
        break;
    }
    QListWidget *list = ui->statusListWidget;
    list->addItem(line);
    // Removes items from the top, so when the 501st line arrives the oldest goes and 500 remain.
    while (list->count() > kMaxStatusLines)
        delete list->takeItem(0);
    list->scrollToBottom();
}
