#include "app/singleinstanceguard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <QDir>
#endif

const char *const SingleInstanceGuard::kKey = "DuvaZozazedoDodevezeRovovoveDodadivir";

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : sharedMemory(userKey(key))
{
}

// On Unix the segment and its key file are machine-wide, and the segment can
// be read by its owner only: one key for all would let one user's running or
// crashed instance stop every other user.
QString SingleInstanceGuard::userKey(const QString &key)
{
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = QDir::homePath();
#endif
    return key + QLatin1Char('-') + user;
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
