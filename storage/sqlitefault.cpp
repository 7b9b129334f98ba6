/*
 * Maps an SQLite error's native code to a short phrase that follows a file name. Where the same
 * code can mean either reading or writing, it picks the matching wording. Both isLock and words
 * work from the primary code, so extended codes fall into the same cases.
 */
#include "storage/sqlitefault.h"

#include <QSqlError>

namespace {
// SQLite's primary result codes; an extended code keeps its primary one
// in the low byte.
enum SqliteCode {
    kPermission = 3,
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kInputOutput = 10,
    kCorrupt = 11,
    kFull = 13,
    kCannotOpen = 14,
    kNotADatabase = 26,
};

int primaryCode(const QSqlError &error)
{
    bool numeric = false;
    // The mask keeps the primary code, so an extended code of 261 gives 5, which is busy. A code
    // that is not a number gives -1, which matches no case.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    return numeric ? code : -1;
}
} // namespace

bool SqliteFault::isLock(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == kBusy || code == kLocked;
}

QString SqliteFault::words(const QSqlError &error, Access access)
{
    const bool writing = access == Access::Writing;
    switch (primaryCode(error)) {
    case kBusy:
    case kLocked:
        return QStringLiteral("is locked by another program");
    case kNotADatabase:
        return QStringLiteral("is not a database");
    case kCorrupt:
        return QStringLiteral("is damaged or cut short");
    case kReadOnly:
        return QStringLiteral("is read-only");
    case kPermission:
        return writing ? QStringLiteral("may not be written") : QStringLiteral("may not be read");
    case kInputOutput:
        return writing ? QStringLiteral("cannot be written to the disk")
                       : QStringLiteral("cannot be read from the disk");
    case kFull:
        return QStringLiteral("cannot grow: the disk is full");
    case kCannotOpen:
        return QStringLiteral("cannot be opened");
    // Any other code shows the driver's own database text in parentheses.
    default:
        return (writing ? QStringLiteral("cannot be written (%1)") : QStringLiteral("cannot be read (%1)"))
            .arg(error.databaseText());
    }
}
