#pragma once

#include <QString>

class QSqlError;

// What an SQLite error says of a database file, as words that follow the
// file's name ("is locked by another program"), for a user who cannot
// read the driver's own texts.
class SqliteFault
{
public:
    static QString words(const QSqlError &error);
    // Another connection holds the file's lock: it may soon let it go.
    static bool isLock(const QSqlError &error);
};
