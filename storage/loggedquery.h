#pragma once

#include <QString>

class QSqlDatabase;
class QSqlQuery;

// The table models' one way to run SQL: every failure is written as a debug
// message with the driver's error text and reported to the caller as false.
class LoggedQuery
{
public:
    static bool prepare(QSqlQuery &query, const QString &statement);
    static bool exec(QSqlQuery &query);
    // Prepares and executes a statement without parameters.
    static bool run(QSqlQuery &query, const QString &statement);

    // Executes the CREATE statement unless the connection already has a
    // table of exactly that name; logs createdMessage, or failedMessage with
    // the whole error object.
    static void createTableIfMissing(const QSqlDatabase &db, const QString &table,
                                     const QString &statement, const char *createdMessage,
                                     const char *failedMessage);
};
