#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a request to close, which the main
// window carries out as its close button does (a running test is stopped and
// its ride stored first), so a session logout, `kill` or a closed terminal
// loses nothing. Once a signal has come the program is ending: further ones
// are the same request, and they stay caught after the watcher has gone, so
// none kills the program halfway through its shutdown.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void sig_terminationRequested();

private:
    static void onSignal(int signalNumber);
    void onNotified();

    QSocketNotifier *notifier = nullptr;
    bool watchesHangUp = false;
};
