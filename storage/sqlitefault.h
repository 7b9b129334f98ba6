#pragma once

#include <QString>

class QSqlError;

// What an SQLite error says of a database file, as words that follow the
// file's name ("is locked by another program"), for a user who cannot
// read the driver's own texts. A fault met while changing the file is told
// as a failed write.
class SqliteFault
{
public:
    enum class Access { Reading, Writing };

    static QString words(const QSqlError &error, Access access = Access::Reading);
    // Another connection holds the file's lock: it may soon let it go.
    static bool isLock(const QSqlError &error);
};
