#pragma once

#include "storage/librarytablemodel.h"

#include <QList>
#include <QString>
#include <cstdint>

class AppDatabase;
class Athlete;
class QSqlQuery;

// The library of athletes: table Athletes (names, gender, date of birth,
// crank length) and, in a database file of its own, table AthleteImages
// (the photo as PNG under the same id). The rows are Athlete records owned
// by the model; their photos are read only by loadAthlete.
class AthleteTableModel : public LibraryTableModel
{
    Q_OBJECT

public:
    enum Column {
        IdColumn,
        LastNameColumn,
        FirstNameColumn,
        GenderColumn,
        BirthDateColumn,
        CrankLengthColumn,
        ColumnCount
    };

    explicit AthleteTableModel(AppDatabase *database);
    ~AthleteTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Stores a new athlete with its photo and gives the record its new id.
    // True on failure; then nothing is stored.
    bool addAthlete(Athlete *athlete);
    // Writes the athlete and its photo back under the record's id. True on
    // failure, also when no athlete has that id (then no photo is stored).
    bool updateAthlete(Athlete *athlete);
    // Copies the row into the record and reads its photo.
    void loadAthlete(const QModelIndex &index, Athlete *athlete);
    void removeAthlete(const QModelIndex &index);
    // Only the rows whose names, id or crank length contain the text, or
    // whose gender it names; an empty text shows all.
    void filter(const QString &text);
    void reload();
    // The row of the record with that id (the last of several), or -1.
    int rowOfAthleteId(uint32_t id) const;

private slots:
    void on_dbLoaded();

private:
    const Athlete *recordAt(const QModelIndex &index) const;
    QVariant displayData(const Athlete &athlete, int column) const;
    QVariant editData(const Athlete &athlete, int column) const;
    void select(const QString &statement, const QString &pattern, const QString &genderPattern);
    void appendRows(QSqlQuery &query) override;
    bool storePhoto(uint32_t id, const Athlete &athlete);
    bool deleteAthleteRow(uint32_t id);
    void clearRows() override;

    AppDatabase *database = nullptr;
    QList<Athlete *> athletes;
};
