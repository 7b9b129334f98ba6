#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// Another program in the middle of a write to a database file: a
// connection of its own that holds the file locked ("BEGIN IMMEDIATE" or
// "BEGIN EXCLUSIVE") until it commits. It lets go when it ends.
class HeldLock
{
public:
    explicit HeldLock(const QString &file, const QString &transaction = QStringLiteral("BEGIN EXCLUSIVE"))
        : name(QStringLiteral("HeldLock%1").arg(++count()))
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        holder.setDatabaseName(file);
        held = holder.open() && exec(transaction);
    }
    ~HeldLock()
    {
        {
            QSqlDatabase holder = QSqlDatabase::database(name, false);
            if (held)
                QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    // False when the lock could not be taken; why is lastError.
    bool isHeld() const { return held; }
    QString lastError() const { return error; }
    // A statement of the holder's write, such as its own new row.
    bool exec(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(name, false));
        if (query.exec(statement))
            return true;
        error = query.lastError().text();
        return false;
    }
    // The write done, or given up: the lock is let go.
    bool commit() { return end(QStringLiteral("COMMIT")); }
    bool rollBack() { return end(QStringLiteral("ROLLBACK")); }

private:
    bool end(const QString &statement)
    {
        if (!held || !exec(statement))
            return false;
        held = false;
        return true;
    }
    static int &count()
    {
        static int made = 0;
        return made;
    }

    QString name;
    QString error;
    bool held = false;
};
