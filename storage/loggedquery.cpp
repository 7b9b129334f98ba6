#include "storage/loggedquery.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

bool LoggedQuery::run(QSqlQuery &query, const QString &statement)
{
    return prepare(query, statement) && exec(query);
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
