#pragma once

#include <QString>
#include <cstdint>

class QSqlDatabase;
class QSqlQuery;
class QVariant;
template <typename T> class QList;
using QVariantList = QList<QVariant>;

// The table models' one way to run SQL: every failure is written as a debug
// message with the driver's error text and reported to the caller as false.
class LoggedQuery
{
public:
    static bool prepare(QSqlQuery &query, const QString &statement);
    static bool exec(QSqlQuery &query);
    // Prepares and executes a statement without parameters.
    static bool run(QSqlQuery &query, const QString &statement);
    // Prepares a statement with the one parameter :value1, binds it and
    // executes; a failed prepare is logged and the execution still tried.
    static bool runWithValue(QSqlQuery &query, const QString &statement, const QVariant &value);
    // Right after an insert on the query's connection: the new row's id.
    // False, id untouched, when none could be read.
    static bool readInsertedId(QSqlQuery &query, uint32_t *id);

    enum class Insert { Stored, NotInserted, InsertedWithoutId };
    // Prepares an insert, binds the values in order, executes it and reads
    // the new row's id (id untouched unless Stored).
    static Insert insert(QSqlQuery &query, const QString &statement, const QVariantList &values,
                         uint32_t *id);

    // A LIKE pattern that finds the text anywhere, with "%" and "_" in it
    // matched as typed; its statement names the escape: LIKE ... ESCAPE '\'.
    static QString containing(const QString &text);

    // Executes the CREATE statement unless the connection already has a
    // table of exactly that name; logs createdMessage, or failedMessage with
    // the whole error object.
    static void createTableIfMissing(const QSqlDatabase &db, const QString &table,
                                     const QString &statement, const char *createdMessage,
                                     const char *failedMessage);
    // Adds the column, declared as given, to a table that lacks it; logs
    // the error text on failure.
    static void addColumnIfMissing(const QSqlDatabase &db, const QString &table,
                                   const QString &column, const QString &declaration);
};
