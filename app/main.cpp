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
#ifdef Q_OS_UNIX
    // Made first, so that it outlives the window and the guard: a signal
    // during their shutdown would otherwise kill the program and leave the
    // guard's segment behind.
    TerminationWatcher terminationWatcher;
#endif
    SingleInstanceGuard guard;
    if (!guard.tryAcquire()) {
#ifdef Q_OS_UNIX
        // A termination request ends the notice as closing it does.
        QObject::connect(&terminationWatcher, &TerminationWatcher::sig_terminationRequested,
                         &application, &QApplication::closeAllWindows);
#endif
        return SingleInstanceGuard::showAlreadyRunningNotice();
    }

    MainWindow window(nullptr, &application);
#ifdef Q_OS_UNIX
    // A termination request closes through the window, which stores a ride first.
    QObject::connect(&terminationWatcher, &TerminationWatcher::sig_terminationRequested, &window,
                     &MainWindow::on_terminationRequested);
#endif
    window.show();
    return application.exec();
}
