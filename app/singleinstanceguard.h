#pragma once

#include <QSharedMemory>
#include <QString>

// Holds a one-byte shared-memory segment for as long as the program runs, so
// a second start of the same user can tell that an instance is already
// there. The segment is the user's own: other users on the machine start
// as they please.
class SingleInstanceGuard
{
public:
    static const char *const kKey;

    // The segment's key is the given key joined with the user's identity.
    explicit SingleInstanceGuard(const QString &key = QString::fromLatin1(kKey));

    // True when this process now holds the segment.
    bool tryAcquire();

    // Shows the notice that another instance runs and returns when the user
    // has closed it; the exit code for the second start (0).
    static int showAlreadyRunningNotice();

private:
    static QString userKey(const QString &key);

    QSharedMemory sharedMemory;
};
