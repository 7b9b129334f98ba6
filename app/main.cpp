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

    MainWindow window(nullptr, &application);
#ifdef Q_OS_UNIX
    // A termination request closes through the window, which stores a ride first.
    TerminationWatcher terminationWatcher;
    QObject::connect(&terminationWatcher, &TerminationWatcher::sig_terminationRequested, &window,
                     &MainWindow::on_terminationRequested);
#endif
    window.show();
    return application.exec();
}
