#pragma once

#include "storage/librarytablemodel.h"

#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>

class AppDatabase;
class ErgoTestModel;
class QSqlQuery;
class RowFile;

// The library of workouts: table Workouts holds what the list shows (id,
// name, total duration) and each row's identifier; the steps live only in
// the row's FIT workout file, the identifier followed by ".fit" in the
// workouts folder.
class WorkoutTableModel : public LibraryTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, NameColumn, DurationColumn, ColumnCount };

    explicit WorkoutTableModel(AppDatabase *database);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // True on failure, leaving neither row nor file; newId is set only on
    // success.
    bool addWorkout(ErgoTestModel *workout, uint32_t *newId);
    // True on failure. The file is replaced, whole, only once the row has
    // changed; a failure leaves both as they were.
    bool updateWorkout(const QModelIndex &index, ErgoTestModel *workout);
    // True when the workout was filled from the row's file.
    bool loadWorkout(const QModelIndex &index, ErgoTestModel *workout);
    // Deletes the row and, when that succeeded, its file.
    void removeWorkout(const QModelIndex &index);
    // Only the rows whose name, stored duration text or id contain the
    // text; an empty text shows all.
    void filter(const QString &text);
    void reload();
    // The first row with that id, or -1.
    int rowOfId(uint32_t id) const;

private slots:
    void on_dbLoaded();

private:
    bool hasRow(const QModelIndex &index) const;
    bool isOwnCell(const QModelIndex &index) const;
    RowFile fileOf(const QString &uuid) const;
    bool deleteRow(const QString &uuid);
    void select(const QString &statement, const QString &pattern);
    void appendRows(QSqlQuery &query) override;
    void clearRows() override;

    AppDatabase *database = nullptr;
    QList<uint32_t> ids;
    QList<QString> names;
    QList<QTime> durations;
    QList<QString> identifiers;
};
