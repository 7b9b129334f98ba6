/*
 * Keeps the Workouts rows in four parallel lists, one entry per row at the same index. appendRows
 * fills them after a select, and clearRows empties them, both inside replaceRows. When a select
 * fails, replaceRows keeps the old rows and remembers the select so it can be retried. Adding,
 * updating and removing write the database and the FIT file, then reload, so the lists are read
 * anew. setData, insertRows and removeRows change only the lists. File paths come only through
 * RowFile, so an identifier that fails its check is never turned into a path.
 */
#include "storage/workouttablemodel.h"
#include "storage/appdatabase.h"
#include "storage/loggedquery.h"
#include "storage/rowfile.h"
#include "training/ergotestmodel.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/stagedfile.h"
#include "training/formats/workoutfitfileimporter.h"

#include <QSize>
#include <QSqlQuery>
#include <QtDebug>

namespace {
// appendRows reads the columns by position (id, name, duration, uuid), so their order in this
// statement must stay.
const char *const kCreate =
    "        CREATE TABLE Workouts        (            id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "            name varchar(255),            duration time,            uuid varchar(255)  "
    "      );    ";
const char *const kSelectAll = "SELECT * FROM Workouts";
// Each LIKE names the backslash as its escape, which matches the patterns that
// LoggedQuery::containing builds. The three comparisons share the one :filterStr that select
// binds.
const char *const kSelectFiltered =
    "SELECT * FROM Workouts WHERE                              name LIKE :filterStr ESCAPE '\\' OR "
    "                         duration LIKE :filterStr ESCAPE '\\' OR                      id "
    "LIKE :filterStr ESCAPE '\\'";
const char *const kInsert = "INSERT INTO Workouts (name, duration, uuid) VALUES (?, ?, ?)";
// Rows are found by uuid, the value that also names the row's file.
const char *const kUpdate =
    "UPDATE Workouts SET name = :value1, duration = :value2 WHERE uuid = :value3";
const char *const kSelectOne = "SELECT * FROM Workouts WHERE uuid = :value1";
const char *const kDelete = "DELETE FROM Workouts WHERE uuid = :value1";
const char *const kFileExtension = ".fit";

constexpr int kHeaderHeight = 30;
constexpr int kOtherSectionWidth = 10;
const char *const kHeaders[WorkoutTableModel::ColumnCount] = {"Workout ID", "Workout name",
                                                              "Workout duration"};
const int kHeaderWidths[WorkoutTableModel::ColumnCount] = {100, 250, 150};

// The sum of the step durations as a time of day; a day or more wraps.
QTime durationOf(const ErgoTestModel &workout)
{
    // For example, steps totalling 90000 seconds exceed a day by 3600 and show as 01:00:00.
    return QTime(0, 0).addSecs(int(workout.totalDuration() % 86400));
}
} // namespace

WorkoutTableModel::WorkoutTableModel(AppDatabase *database)
    : LibraryTableModel(database), database(database)
{
    // The rows are read anew each time the database reports that it has loaded.
    if (database)
        connect(database, &AppDatabase::sig_dbLoaded, this, &WorkoutTableModel::on_dbLoaded);
}

void WorkoutTableModel::on_dbLoaded()
{
    // The table is created before the first select, so a new database lists no rows instead of
    // failing the read.
    LoggedQuery::createTableIfMissing(database->workoutDb(), "Workouts", kCreate,
                                      "Workout table created!", "Error creating workout table.");
    reload();
}

int WorkoutTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ids.size());
}

int WorkoutTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool WorkoutTableModel::hasRow(const QModelIndex &index) const
{
    // Only ids is checked; since the four lists grow and shrink together, the bound holds for
    // names, durations and identifiers too.
    return index.row() >= 0 && index.row() < ids.size();
}

bool WorkoutTableModel::isOwnCell(const QModelIndex &index) const
{
    return index.isValid() && hasRow(index) && index.column() < ColumnCount;
}

QVariant WorkoutTableModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnCell(index))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // The id is shown as text but edited as a number; the duration is shown as hh:mm:ss but
        // edited as a QTime.
        if (index.column() == IdColumn)
            return QString::number(ids.at(row));
        if (index.column() == DurationColumn)
            return durations.at(row).toString("hh:mm:ss");
        // Any other column that isOwnCell lets through, which here is only NameColumn, gives the
        // name.
        return names.at(row);
    case Qt::EditRole:
        if (index.column() == IdColumn)
            return ids.at(row);
        if (index.column() == DurationColumn)
            return durations.at(row);
        return names.at(row);
    case Qt::TextAlignmentRole:
        // Every cell is centred, whatever its column.
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

bool WorkoutTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnCell(index))
        return false;
    const int row = index.row();
    // Only the lists change, never the database, so the next reload replaces the edit with what is
    // stored.
    if (index.column() == IdColumn)
        ids[row] = value.toUInt();
    else if (index.column() == NameColumn)
        names[row] = value.toString();
    else
        durations[row] = value.toTime();
    emit dataChanged(index, index);
    return true;
}

QVariant WorkoutTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const bool known = section >= 0 && section < ColumnCount;
    if (role == Qt::DisplayRole)
        return known ? QString(kHeaders[section]) : QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(known ? kHeaderWidths[section] : kOtherSectionWidth, kHeaderHeight);
    return QVariant();
}

bool WorkoutTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // row may equal the row count, which appends. New rows start with id 0 and an empty
    // identifier, so they name no file.
    if (parent.isValid() || count < 1 || row < 0 || row > ids.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        ids.insert(row, 0);
        names.insert(row, QString());
        durations.insert(row, QTime(0, 0));
        identifiers.insert(row, QString());
    }
    endInsertRows();
    return true;
}

bool WorkoutTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // For example, with 5 rows, row 3 and count 2 removes rows 3 and 4, while count 3 is refused.
    if (parent.isValid() || count < 1 || row < 0 || row + count > ids.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    ids.remove(row, count);
    names.remove(row, count);
    durations.remove(row, count);
    identifiers.remove(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags WorkoutTableModel::flags(const QModelIndex &index) const
{
    // The root is no item: it carries no flags.
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    // ItemIsEditable is never added, so views cannot edit cells in place.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEnabled;
}

RowFile WorkoutTableModel::fileOf(const QString &uuid) const
{
    // Each file of a row is found through RowFile, which refuses a malformed identifier and then
    // yields empty paths.
    return RowFile(database->workoutsPath(), uuid);
}

void WorkoutTableModel::reload()
{
    // A null pattern tells select to bind nothing, because this statement has no placeholder.
    select(kSelectAll, QString());
}

void WorkoutTableModel::filter(const QString &text)
{
    if (text.isEmpty())
        reload();
    else
        select(kSelectFiltered, LoggedQuery::containing(text));
}

void WorkoutTableModel::select(const QString &statement, const QString &pattern)
{
    QSqlQuery query(database->workoutDb());
    // appendRows reads the result once, front to back, which is all a forward-only query needs.
    query.setForwardOnly(true);
    LoggedQuery::prepare(query, statement);
    // isNull is used rather than isEmpty: containing never returns an empty pattern, so only a
    // null one means there is nothing to bind.
    if (!pattern.isNull())
        query.bindValue(":filterStr", pattern);
    // statement and pattern are captured by value, so a retry repeats this exact search. this is
    // captured too, which holds because the function is kept in the model's own failedRead.
    replaceRows(query, database->workoutDb().databaseName(),
                [this, statement, pattern] { select(statement, pattern); });
}

void WorkoutTableModel::appendRows(QSqlQuery &query)
{
    // This runs right after clearRows inside the reset, so the lists refill from empty and stay
    // the same length.
    while (query.next()) {
        // toUInt turns a NULL or non-numeric id into 0.
        ids.append(query.value(0).toUInt());
        names.append(query.value(1).toString());
        durations.append(query.value(2).toTime());
        identifiers.append(query.value(3).toString());
    }
}

void WorkoutTableModel::clearRows()
{
    ids.clear();
    names.clear();
    durations.clear();
    identifiers.clear();
}

int WorkoutTableModel::rowOfId(uint32_t id) const
{
    // Rows added by insertRows all carry id 0, so asking for 0 finds the first of them.
    return int(ids.indexOf(id));
}

// The file first, then the row: a workout is never listed without its file,
// and when the row cannot be stored (a full disk) the file goes again.
bool WorkoutTableModel::addWorkout(ErgoTestModel *workout, uint32_t *newId)
{
    // Nothing goes into a folder whose databases are not open.
    if (!workout || !database->isAvailable())
        return true;
    // A fresh identifier names both the file and the row, which ties them together before either
    // exists.
    const QString uuid = AppDatabase::newRowUuid();
    const RowFile file = fileOf(uuid);
    // Like this method, exportWorkout returns true on failure.
    if (WorkoutFitFileExporter().exportWorkout(file.path(kFileExtension), workout)) {
        qDebug("Workout file could not be written.");
        // Reloading even here keeps the listed rows in step with the database after every attempt.
        reload();
        return true;
    }
    QSqlQuery query(database->workoutDb());
    uint32_t rowId = 0;
    const LoggedQuery::Insert inserted = LoggedQuery::insert(
        query, kInsert, {workout->workoutName(), durationOf(*workout), uuid}, &rowId);
    // A row that cannot be taken out again keeps its file, so it still loads.
    const bool rowLeft = inserted == LoggedQuery::Insert::InsertedWithoutId && !deleteRow(uuid);
    // The file goes when no row was inserted, or when the inserted row was deleted again.
    if (inserted != LoggedQuery::Insert::Stored && !rowLeft)
        file.remove({kFileExtension});
    if (inserted == LoggedQuery::Insert::Stored && newId)
        *newId = rowId;
    reload();
    // Both NotInserted and InsertedWithoutId count as failure here, even when the row stays.
    return inserted != LoggedQuery::Insert::Stored;
}

// The new file waits beside the old one and replaces it only once the row
// has changed, so a refused update leaves both as they were.
bool WorkoutTableModel::updateWorkout(const QModelIndex &index, ErgoTestModel *workout)
{
    if (!workout || !hasRow(index) || !database->isAvailable())
        return true;
    // The identifier comes from the listed row; a row added by insertRows has none, so its path is
    // empty and it fails below.
    const QString uuid = identifiers.at(index.row());
    const QString path = fileOf(uuid).path(kFileExtension);
    if (path.isEmpty())
        return true;
    StagedFile staged(path);
    // failed carries the first failure; the update and the commit below run only while it is still
    // false.
    bool failed = !staged.isReady() || WorkoutFitFileExporter().exportWorkout(staged.stagingPath(), workout);
    if (failed) {
        qDebug("Workout file could not be written.");
    } else {
        QSqlQuery query(database->workoutDb());
        failed = !LoggedQuery::prepare(query, kUpdate);
        if (!failed) {
            query.bindValue(":value1", workout->workoutName());
            query.bindValue(":value2", durationOf(*workout));
            query.bindValue(":value3", uuid);
            failed = !LoggedQuery::exec(query);
        }
        if (!failed && !staged.commit()) {
            qDebug("Workout file could not be replaced.");
            failed = true;
        }
    }
    // Reloaded on every outcome, so a failed update still shows what is stored.
    reload();
    return failed;
}

bool WorkoutTableModel::loadWorkout(const QModelIndex &index, ErgoTestModel *workout)
{
    if (!workout || !hasRow(index))
        return false;
    const QString uuid = identifiers.at(index.row());
    const QString path = fileOf(uuid).path(kFileExtension);
    if (path.isEmpty())
        return false;
    QSqlQuery query(database->workoutDb());
    // The select has to run before the file is read; its result rows are not read.
    if (!LoggedQuery::runWithValue(query, kSelectOne, uuid))
        return false;
    // The importer returns true on failure, and this method inverts that, returning true on
    // success.
    if (WorkoutFitFileImporter().importWorkout(path, workout)) {
        qDebug("Workout file parsing falied !!!");
        return false;
    }
    qDebug("Workout file parsed");
    return true;
}

void WorkoutTableModel::removeWorkout(const QModelIndex &index)
{
    if (!hasRow(index))
        return;
    const QString uuid = identifiers.at(index.row());
    // A row whose identifier names no file of ours can go; no file is touched.
    const RowFile file = fileOf(uuid);
    // A failed delete keeps the file, so a row that stays listed still loads.
    if (deleteRow(uuid))
        file.remove({kFileExtension});
    reload();
}

bool WorkoutTableModel::deleteRow(const QString &uuid)
{
    QSqlQuery query(database->workoutDb());
    // True when the DELETE ran, including when no row had that uuid.
    return LoggedQuery::runWithValue(query, kDelete, uuid);
}
