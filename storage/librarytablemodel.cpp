#include "storage/librarytablemodel.h"
#include "storage/appdatabase.h"
#include "storage/loggedquery.h"
#include "storage/sqlitefault.h"

#include <QSqlError>
#include <QSqlQuery>

LibraryTableModel::LibraryTableModel(AppDatabase *database)
{
    // The rows listed came from files that are closed now: a library that
    // cannot be opened lists none of another one's.
    if (database)
        connect(database, &AppDatabase::sig_dbUnavailable, this, &LibraryTableModel::dropRows);
}

void LibraryTableModel::readAgainIfFailed()
{
    if (!failedRead)
        return;
    // Taken first: the read sets it again when it fails again.
    const std::function<void()> read = std::move(failedRead);
    failedRead = nullptr;
    read();
}

void LibraryTableModel::replaceRows(QSqlQuery &query, const QString &databaseFile,
                                    std::function<void()> again, OnFailure onFailure)
{
    if (!LoggedQuery::exec(query)) {
        if (onFailure == OnFailure::DropRows)
            dropRows();
        problem = QStringLiteral("The library cannot be read: %1 %2.")
                      .arg(databaseFile, SqliteFault::words(query.lastError()));
        failedRead = std::move(again);
        emit sig_readFailed(problem);
        return;
    }
    problem.clear();
    failedRead = nullptr;
    beginResetModel();
    clearRows();
    appendRows(query);
    endResetModel();
}

void LibraryTableModel::dropRows()
{
    problem.clear();
    failedRead = nullptr;
    beginResetModel();
    clearRows();
    endResetModel();
}
