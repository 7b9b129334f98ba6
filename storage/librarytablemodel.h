#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>

class AppDatabase;
class QSqlQuery;

// The library tables' one rule for reading their rows: the select runs
// before any row is dropped, so a read that fails (another program holding
// the library locked) leaves the rows listed as they were, and why it
// failed is kept until a read succeeds. A read that failed is repeated, as
// it was asked, by readAgainIfFailed.
class LibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LibraryTableModel(AppDatabase *database);

    // Why the last read of the rows failed, as a sentence that names the
    // database file; empty once a read succeeded.
    QString readProblem() const { return problem; }
    // Repeats the last read (the same search, the same activity) when it failed.
    void readAgainIfFailed();

signals:
    // A read failed; readProblem says why.
    void sig_readFailed(QString problem);

protected:
    enum class OnFailure { KeepRows, DropRows };

    // Runs the prepared select. Once it has run, the rows are replaced in
    // one reset: clearRows, then appendRows from the result. When it fails,
    // the rows stay (or go, for rows that belong to something else than
    // was asked for), and again is how to ask once more.
    void replaceRows(QSqlQuery &query, const QString &databaseFile, std::function<void()> again,
                     OnFailure onFailure = OnFailure::KeepRows);
    // No rows, and no failed read to repeat: the files they came from are
    // closed or another library's.
    void dropRows();

    virtual void clearRows() = 0;
    virtual void appendRows(QSqlQuery &query) = 0;

private:
    QString problem;
    std::function<void()> failedRead;
};
