#pragma once

#include "storage/librarytablemodel.h"
#include "training/formats/zavlayout.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>

class AppDatabase;
class FitActivityModel;
class QSqlError;
class QSqlQuery;
class RowFile;

// The list of recorded activities: table Activities holds what the list
// shows (id, start time, athlete, workout, duration) and each row's
// identifier; the ride itself is the row's binary activity file, the
// identifier followed by ".zav" in the activities folder, or else a FIT
// activity file of the same name followed by ".fit".
class ActivitiesTableModel : public LibraryTableModel
{
    Q_OBJECT

public:
    enum Column {
        IdColumn,
        StartTimeColumn,
        AthleteColumn,
        WorkoutColumn,
        DurationColumn,
        ColumnCount
    };

    explicit ActivitiesTableModel(AppDatabase *database);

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
    // success. A failure is given in *failure, as a sentence that names the
    // library, the ride's file or the database and why.
    bool addActivity(FitActivityModel *activity, uint32_t *newId, QString *failure = nullptr);
    // True when the activity was filled from the row's file; on failure the
    // activity is left as it was.
    bool loadActivity(const QModelIndex &index, FitActivityModel *activity);
    // Deletes the row and, when that succeeded, its files. Its analysis
    // rows stay.
    void removeActivity(const QModelIndex &index);
    // Only the rows whose athlete, workout or id contain the text; an
    // empty text shows all.
    void filter(const QString &text);
    void reload();
    // The first row with that id, or -1.
    int rowOfId(uint32_t id) const;
    // Why the library cannot be used, in words; empty while it can.
    QString unavailableReason() const;
    // Why a ride that starts then cannot be stored, as words that follow
    // the name of its file and name the time; empty when the library and
    // the ride's binary file can keep that start.
    static QString startProblem(const QDateTime &start);
    // Why the ride cannot be stored, known before anything is written: its
    // start, or what its binary file cannot hold; as words that follow the
    // name of its file, empty when it can be stored.
    static QString rideProblem(const FitActivityModel &activity);

private slots:
    void on_dbLoaded();

private:
    enum class Source { Samples, FitRecords };

    bool hasRow(const QModelIndex &index) const;
    bool isOwnCell(const QModelIndex &index) const;
    QVariant displayData(int row, int column) const;
    QVariant editData(int row, int column) const;
    QDateTime startTimeAt(int row) const;
    ZavLayout layoutOf(int row) const;
    RowFile fileOf(const QString &uuid) const;
    QString store(FitActivityModel *activity, uint32_t *newId);
    QString insertRow(const FitActivityModel &activity, const QString &uuid, const RowFile &file,
                      uint32_t *newId);
    QString databaseWriteProblem(const QSqlError &error) const;
    bool readFile(const RowFile &file, const ZavLayout &layout, FitActivityModel *activity) const;
    static void copyActivity(const FitActivityModel &from, FitActivityModel *to, Source source);
    bool deleteRow(const QString &uuid);
    void select(const QString &statement, const QString &pattern);
    void appendRows(QSqlQuery &query) override;
    void clearRows() override;

    AppDatabase *database = nullptr;
    QList<uint32_t> ids;
    // As stored: a date-time costs more to make than all else in a row,
    // so only the rows shown are converted.
    QList<QString> startTimeTexts;
    QList<QString> athleteNames;
    QList<QString> workoutNames;
    QList<QTime> durations;
    QList<QString> identifiers;
    QList<int> fileLayouts; // 0 for rows stored before layouts were kept
};
