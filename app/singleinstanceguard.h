#pragma once

#include <QSharedMemory>
#include <QString>

// Holds a one-byte shared-memory segment for as long as the program runs, so
// a second start can tell that an instance is already there.
class SingleInstanceGuard
{
public:
    static const char *const kKey;

    explicit SingleInstanceGuard(const QString &key = QString::fromLatin1(kKey));

    // True when this process now holds the segment.
    bool tryAcquire();

    // Shows the notice that another instance runs and returns when the user
    // has closed it; the exit code for the second start (0).
    static int showAlreadyRunningNotice();

private:
    QSharedMemory sharedMemory;
};
