#include "app/mainwindow.h"
#include "app/singleinstanceguard.h"

#include <QApplication>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include "app/terminationwatcher.h"
#endif

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SingleInstanceGuard guard;
    if (!guard.tryAcquire())
        return SingleInstanceGuard::showAlreadyRunningNotice();

#ifdef Q_OS_UNIX
    TerminationWatcher terminationWatcher;
#endif
    MainWindow window(nullptr, &application);
    QObject::connect(&terminationWatcher, &TerminationWatcher::sig_terminationRequested, &window,
                     &MainWindow::on_terminationRequested);
    window.show();
    return application.exec();
}
