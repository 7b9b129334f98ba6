#include "app/mainwindow.h"
#include "app/singleinstanceguard.h"
#include "app/terminationwatcher.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SingleInstanceGuard guard;
    if (!guard.tryAcquire())
        return SingleInstanceGuard::showAlreadyRunningNotice();

    TerminationWatcher terminationWatcher;
    MainWindow window(nullptr, &application);
    QObject::connect(&terminationWatcher, &TerminationWatcher::sig_terminationRequested, &window,
                     &MainWindow::on_terminationRequested);
    window.show();
    return application.exec();
}
