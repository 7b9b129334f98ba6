#pragma once

#include "storage/librarytablemodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>

class AppDatabase;
class QSqlQuery;

// The analysis rows of one activity at a time: time spans with the mean and
// maximum power, cadence and heart rate as finished display texts, a
// description and a comment. Table Analysis ties them to their activity by
// the activity's row identifier; the model holds the rows of the activity
// loaded last, in start-time order, and reloads them after every change.
class AnalysisTableModel : public LibraryTableModel
{
    Q_OBJECT

public:
    enum Column {
        StartTimeColumn,
        DurationColumn,
        DescriptionColumn,
        AvgPowerColumn,
        MaxPowerColumn,
        AvgCadenceColumn,
        MaxCadenceColumn,
        AvgHeartrateColumn,
        MaxHeartrateColumn,
        CommentColumn,
        ColumnCount
    };

    explicit AnalysisTableModel(AppDatabase *database);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // True on failure; the new row's id goes to id only after a successful insert.
    bool insertAnalysis(QTime startTime, QTime duration, QString description, QString avgPower,
                        QString maxPower, QString avgCadence, QString maxCadence,
                        QString avgHeartrate, QString maxHeartrate, QString comment,
                        QString uuid, uint32_t *id);
    // True on failure, also when no row has both that id and that activity.
    bool updateAnalysis(QTime startTime, QTime duration, QString description, QString avgPower,
                        QString maxPower, QString avgCadence, QString maxCadence,
                        QString avgHeartrate, QString maxHeartrate, QString comment,
                        QString uuid, uint32_t id);
    // Every row of the activity; the caller reloads.
    void deleteAnalysis(QString uuid);
    void deleteRow(int row, QString uuid);
    void loadByUuid(QString uuid);
    // True when the activity has at least one row.
    bool selectActivity(QString uuid);
    // Why the library cannot be used, in words; empty while it can.
    QString unavailableReason() const;

    int rowOfId(uint32_t id) const;
    // The last row whose span holds x strictly inside, or -1.
    int rowAtTime(double x) const;
    // The row's span in seconds; false for a zero span or a row that is not there.
    bool rowTimeRange(const QModelIndex &index, double *start, double *end) const;

private slots:
    void on_dbLoaded();

private:
    // The text columns in table order, from description to the activity identifier.
    enum TextField {
        Description,
        AvgPower,
        MaxPower,
        AvgCadence,
        MaxCadence,
        AvgHeartrate,
        MaxHeartrate,
        Comment,
        ActivityUuid,
        TextFieldCount
    };

    bool isOwnCell(const QModelIndex &index) const;
    QVariant cellData(int row, int column, bool forDisplay) const;
    double startSeconds(int row) const;
    double endSeconds(int row) const;
    void clearRows() override;
    void appendRows(QSqlQuery &query) override;

    AppDatabase *database = nullptr;
    QList<uint32_t> ids;
    QList<QTime> startTimes;
    QList<QTime> durations;
    std::array<QStringList, TextFieldCount> texts;
};
