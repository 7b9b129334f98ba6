#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a normal close of every window, so a session
// logout or `kill` ends the program the way File, Close does.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

private:
    static void onSignal(int signalNumber);
    void onNotified();

    QSocketNotifier *notifier = nullptr;
};
