#include "app/singleinstanceguard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>

const char *const SingleInstanceGuard::kKey = "DuvaZozazedoDodevezeRovovoveDodadivir";

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : sharedMemory(key)
{
}

bool SingleInstanceGuard::tryAcquire()
{
    // On Unix a segment outlives a crashed owner. Attaching and detaching
    // once removes such an orphan; a live instance keeps its own attachment,
    // so its segment stays.
    if (sharedMemory.attach())
        sharedMemory.detach();
    return sharedMemory.create(1, QSharedMemory::ReadWrite);
}

int SingleInstanceGuard::showAlreadyRunningNotice()
{
    auto *box = new QMessageBox;
    box->setText("Another Instance of this Software is allready running!");
    box->setWindowTitle("ZAV Ergometer Software");
    box->setWindowModality(Qt::NonModal);
    box->show();
    while (box->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    delete box;
    return 0;
}
