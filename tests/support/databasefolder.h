#pragma once

#include "storage/appdatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// A database folder of its own for one test: the real SQLite files, opened
// through AppDatabase as the application opens them.
class DatabaseFolder
{
public:
    DatabaseFolder()
        : database(nullptr, nullptr)
    {
    }
    // In a folder of its own under parent.
    explicit DatabaseFolder(const QString &parent)
        : root(parent + QStringLiteral("/zav-library-XXXXXX")),
          database(nullptr, nullptr)
    {
    }

    bool isValid() const { return root.isValid(); }
    QString path() const { return root.path(); }
    AppDatabase *db() { return &database; }
    void open() { database.on_setDatabasePath(root.path()); }

    // The stored text of a table's CREATE statement.
    static QString schema(const QSqlDatabase &connection, const QString &table)
    {
        QSqlQuery query(connection);
        query.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.addBindValue(table);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    // One value of a statement without parameters, or an invalid variant.
    static QVariant value(const QSqlDatabase &connection, const QString &statement)
    {
        QSqlQuery query(connection);
        return query.exec(statement) && query.next() ? query.value(0) : QVariant();
    }

    static bool exec(const QSqlDatabase &connection, const QString &statement,
                     const QVariantList &values = {})
    {
        QSqlQuery query(connection);
        if (!query.prepare(statement))
            return false;
        for (const QVariant &each : values)
            query.addBindValue(each);
        return query.exec();
    }

    // The identifier of the row with that id in a table of workouts or activities.
    static QString uuidOf(const QSqlDatabase &connection, const QString &table,
                          const QVariant &id)
    {
        QSqlQuery query(connection);
        query.prepare("SELECT uuid FROM " + table + " WHERE id = ?");
        query.addBindValue(id);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir root;
    AppDatabase database;
};
