/*
 * Thin wrappers over QSqlQuery that turn each failed prepare or exec into a debug line and a false
 * result. run, runWithValue, insert and readInsertedId are built on prepare and exec, so their
 * failures are logged the same way. containing builds the LIKE patterns that the filters bind. The
 * two schema helpers check the connection's table list before changing anything, so they can run
 * on every database load and change only what is missing.
 */
#include "storage/loggedquery.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtDebug>

bool LoggedQuery::prepare(QSqlQuery &query, const QString &statement)
{
    if (query.prepare(statement))
        return true;
    qDebug().noquote() << query.lastError().text();
    return false;
}

bool LoggedQuery::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qDebug().noquote() << query.lastError().text();
    return false;
}

QString LoggedQuery::containing(const QString &text)
{
    QString escaped = text;
    // The backslash is doubled first, because escaping it after % and _ would also double the
    // backslashes just added. For example, a_b%c becomes %a\_b\%c%.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool LoggedQuery::run(QSqlQuery &query, const QString &statement)
{
    return prepare(query, statement) && exec(query);
}

bool LoggedQuery::runWithValue(QSqlQuery &query, const QString &statement, const QVariant &value)
{
    prepare(query, statement);
    query.bindValue(":value1", value);
    return exec(query);
}

bool LoggedQuery::readInsertedId(QSqlQuery &query, uint32_t *id)
{
    if (!run(query, "SELECT last_insert_rowid();"))
        return false;
    bool read = false;
    // last_insert_rowid yields one row; the loop keeps the last value read and notes whether any
    // value came at all.
    while (query.next()) {
        *id = query.value(0).toUInt();
        read = true;
    }
    return read;
}

LoggedQuery::Insert LoggedQuery::insert(QSqlQuery &query, const QString &statement,
                                        const QVariantList &values, uint32_t *id)
{
    if (!prepare(query, statement))
        return Insert::NotInserted;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!exec(query))
        return Insert::NotInserted;
    // A row that was already inserted stays when its id cannot be read; InsertedWithoutId lets the
    // caller decide whether to take it out again.
    return readInsertedId(query, id) ? Insert::Stored : Insert::InsertedWithoutId;
}

void LoggedQuery::createTableIfMissing(const QSqlDatabase &db, const QString &table,
                                       const QString &statement, const char *createdMessage,
                                       const char *failedMessage)
{
    if (db.tables(QSql::Tables).contains(table))
        return;
    QSqlQuery query(db);
    if (query.exec(statement))
        qDebug("%s", createdMessage);
    else
        qDebug() << failedMessage << query.lastError();
}

void LoggedQuery::addColumnIfMissing(const QSqlDatabase &db, const QString &table,
                                     const QString &column, const QString &declaration)
{
    // A missing table is not created here, and a column already present is left as declared.
    if (!db.tables(QSql::Tables).contains(table) || db.record(table).contains(column))
        return;
    QSqlQuery query(db);
    run(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration));
}
