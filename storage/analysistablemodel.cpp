/*
 * Lists the analysis rows of one activity, kept in the Analysis table of the activities database
 * and matched to the activity by its uuid text. Each row is a time span with its description,
 * power, cadence and heart rate figures and a comment. The rows are held column by column in
 * parallel lists: ids, startTimes, durations, and texts, which keeps one list per text field.
 * Every write runs its statement and then rereads the activity's rows through loadByUuid, which
 * hands the query to replaceRows; appendRows and clearRows fill and empty the lists for it. Times
 * become seconds so a chart can find the row it is pointing at.
 */
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/loggedquery.h"

#include <QSize>
#include <QSqlQuery>
#include <QtDebug>

namespace {
// The start and duration are stored as times, and every figure is stored as text.
const char *const kCreate =
    "        CREATE TABLE Analysis        (            id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "            startTime time,            duration time,            description "
    "varchar(255),            avgpower varchar(255),            maxpower varchar(255),"
    "            avgcadence varchar(255),            maxcadence varchar(255),"
    "            avgheartrate varchar(255),            maxheartrate varchar(255),"
    "            comment varchar(255),            uuid varchar(255)        );    ";
// Positional values: the two times first, then the nine texts in the order that bindTexts adds
// them. The order of the column list must match.
const char *const kInsert =
    "INSERT INTO Analysis (startTime, duration, description, avgpower, maxpower, avgcadence, "
    "maxcadence, avgheartrate,  maxheartrate, comment, uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";
// Matching the activity as well as the id: a row of another activity is never changed.
const char *const kUpdate =
    "UPDATE Analysis SET startTime = :value1, duration = :value2, description = :value3, "
    "avgpower = :value4, maxpower = :value5, avgcadence = :value6, maxcadence = :value7, "
    "avgheartrate = :value8,  maxheartrate = :value9, comment = :value10, uuid = :value11 "
    "WHERE id = :value12 AND uuid = :value11";
const char *const kDeleteActivity = "DELETE FROM Analysis WHERE uuid = :value1";
const char *const kDeleteRow = "DELETE FROM Analysis WHERE uuid = :value1 AND id = :value2";
// ORDER BY 2 sorts by the second column, startTime. rowAtTime relies on that order to stop early.
const char *const kSelect = "SELECT * FROM Analysis WHERE uuid = :value1 ORDER BY 2";

constexpr int kHeaderHeight = 30;
const char *const kHeaders[AnalysisTableModel::ColumnCount] = {
    "Start time",  "Duration",    "Description",   "Avg Power",     "Max Power",
    "Avg Cadence", "Max Cadence", "Avg Heartrate", "Max Heartrate", "Comment"};

// Size hints for the header. Columns not named here, and sections out of range, get the narrow
// width.
int headerWidth(int section)
{
    switch (section) {
    case AnalysisTableModel::StartTimeColumn:
    case AnalysisTableModel::DurationColumn:
        return 150;
    case AnalysisTableModel::DescriptionColumn:
    case AnalysisTableModel::CommentColumn:
        return 250;
    default:
        return 10;
    }
}

// The time as "hh:mm:ss", empty for a time that could not be read, as
// QTime::toString writes it: put together by hand, since the page reads
// every row's times whenever it fits its columns and the general format
// takes many times as long.
QString clockText(const QTime &time)
{
    if (!time.isValid())
        return QString();
    // Each part of a valid time is below 60, so two digits always suffice. For example, 7:05:09
    // gives the parts 7, 5 and 9.
    const int parts[] = {time.hour(), time.minute(), time.second()};
    // The text starts as eight colons. The digits fill positions 0, 1, 3, 4, 6 and 7, so the
    // colons at 2 and 5 stay; 7:05:09 becomes "07:05:09".
    QString text(8, QLatin1Char(':'));
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = QLatin1Char(char('0' + parts[i] / 10));
        text[3 * i + 1] = QLatin1Char(char('0' + parts[i] % 10));
    }
    return text;
}

double secondsOf(const QTime &time)
{
    // An unreadable stored time counts as 00:00:00.
    return time.msecsSinceStartOfDay() / 1000.0;
}

// Each text is added as the next positional value, after those already bound.
void bindTexts(QSqlQuery &query, const QStringList &values)
{
    for (const QString &value : values)
        query.addBindValue(value);
}
} // namespace

// With no database, nothing is connected, so on_dbLoaded never runs for this model.
AnalysisTableModel::AnalysisTableModel(AppDatabase *database)
    : LibraryTableModel(database), database(database)
{
    if (database)
        connect(database, &AppDatabase::sig_dbLoaded, this, &AnalysisTableModel::on_dbLoaded);
}

// No rows are read here. They come back only when an activity's rows are loaded by uuid.
void AnalysisTableModel::on_dbLoaded()
{
    LoggedQuery::createTableIfMissing(database->activitiesDb(), "Analysis", kCreate,
                                      "Analysis table created!", "Error creating Analysis table.");
    // Rows read from the files that were just closed are not this folder's.
    dropRows();
}

int AnalysisTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ids.size());
}

int AnalysisTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool AnalysisTableModel::isOwnCell(const QModelIndex &index) const
{
    // A valid index never has a negative row or column, so only the upper bounds are checked.
    return index.isValid() && index.row() < ids.size() && index.column() < ColumnCount;
}

QVariant AnalysisTableModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnCell(index))
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Display and edit differ only in the time columns.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellData(index.row(), index.column(), role == Qt::DisplayRole);
    return QVariant();
}

QVariant AnalysisTableModel::cellData(int row, int column, bool forDisplay) const
{
    // For display a time is given as text; for editing it is given as the QTime itself.
    if (column == StartTimeColumn || column == DurationColumn) {
        const QTime &time = column == StartTimeColumn ? startTimes.at(row) : durations.at(row);
        return forDisplay ? QVariant(clockText(time)) : QVariant(time);
    }
    // The columns from DescriptionColumn on map in order to the text lists, so DescriptionColumn
    // reads texts[0].
    return texts[size_t(column - DescriptionColumn)].at(row);
}

QVariant AnalysisTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section >= 0 && section < ColumnCount ? QString(kHeaders[section]) : QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(headerWidth(section), kHeaderHeight);
    return QVariant();
}

Qt::ItemFlags AnalysisTableModel::flags(const QModelIndex &index) const
{
    // The root is no item: it carries no flags.
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEnabled;
}

bool AnalysisTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnCell(index))
        return false;
    const int row = index.row();
    if (index.column() == StartTimeColumn)
        startTimes[row] = value.toTime();
    else if (index.column() == DurationColumn)
        durations[row] = value.toTime();
    else
        texts[size_t(index.column() - DescriptionColumn)][row] = value.toString();
    emit dataChanged(index, index);
    return true;
}

bool AnalysisTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // An empty or negative count is accepted and inserts nothing, but only once the parent and row
    // have passed their checks. removeRows refuses such a count instead.
    if (parent.isValid() || row < 0 || row > ids.size())
        return false;
    if (count < 1)
        return true;
    // The new rows hold id 0, 00:00 times and empty texts, in the model only; nothing is written
    // to the table.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        ids.insert(row, 0);
        startTimes.insert(row, QTime(0, 0));
        durations.insert(row, QTime(0, 0));
        for (QStringList &list : texts)
            list.insert(row, QString());
    }
    endInsertRows();
    return true;
}

bool AnalysisTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // A range that runs past the last row is refused.
    if (parent.isValid() || count < 1 || row < 0 || row + count > ids.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    ids.remove(row, count);
    startTimes.remove(row, count);
    durations.remove(row, count);
    for (QStringList &list : texts)
        list.remove(row, count);
    endRemoveRows();
    return true;
}

// Returns true on failure. *id is set only when the insert ran and its row id could be read. The
// activity's rows are reread whether or not the insert succeeded.
bool AnalysisTableModel::insertAnalysis(QTime startTime, QTime duration, QString description,
                                        QString avgPower, QString maxPower, QString avgCadence,
                                        QString maxCadence, QString avgHeartrate,
                                        QString maxHeartrate, QString comment, QString uuid,
                                        uint32_t *id)
{
    QSqlQuery query(database->activitiesDb());
    LoggedQuery::prepare(query, kInsert);
    query.addBindValue(startTime);
    query.addBindValue(duration);
    bindTexts(query, {description, avgPower, maxPower, avgCadence, maxCadence, avgHeartrate,
                      maxHeartrate, comment, uuid});
    const bool failed = !LoggedQuery::exec(query);
    // After a failed insert the last row id belongs to an earlier row.
    uint32_t rowId = 0;
    if (!failed && LoggedQuery::readInsertedId(query, &rowId) && id)
        *id = rowId;
    loadByUuid(uuid);
    return failed;
}

bool AnalysisTableModel::updateAnalysis(QTime startTime, QTime duration, QString description,
                                        QString avgPower, QString maxPower, QString avgCadence,
                                        QString maxCadence, QString avgHeartrate,
                                        QString maxHeartrate, QString comment, QString uuid,
                                        uint32_t id)
{
    QSqlQuery query(database->activitiesDb());
    LoggedQuery::prepare(query, kUpdate);
    const QStringList values = {description, avgPower,     maxPower,     avgCadence, maxCadence,
                                avgHeartrate, maxHeartrate, comment,      uuid};
    query.bindValue(":value1", startTime);
    query.bindValue(":value2", duration);
    // i + 3 binds the description to :value3 and so on, up to the uuid at :value11. The WHERE
    // clause uses that same :value11.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(QString(":value%1").arg(i + 3), values.at(i));
    query.bindValue(":value12", id);
    bool failed = !LoggedQuery::exec(query);
    // A statement that ran but changed no row counts as a failure. This happens when the id is
    // unknown or belongs to another activity.
    if (!failed && query.numRowsAffected() < 1) {
        qDebug("Analysis row %u of that activity not found.", id);
        failed = true;
    }
    loadByUuid(uuid);
    return failed;
}

// Removes every analysis row of the activity from the table. The held lists are not reread, so
// they keep showing those rows until the next load.
void AnalysisTableModel::deleteAnalysis(QString uuid)
{
    QSqlQuery query(database->activitiesDb());
    LoggedQuery::runWithValue(query, kDeleteActivity, uuid);
}

// The row's id and the given uuid must both match for a row to be deleted, so passing another
// activity's uuid deletes nothing. The rows of the given uuid are reread afterwards.
void AnalysisTableModel::deleteRow(int row, QString uuid)
{
    if (row < 0 || row >= ids.size())
        return;
    QSqlQuery query(database->activitiesDb());
    LoggedQuery::prepare(query, kDeleteRow);
    query.bindValue(":value1", uuid);
    query.bindValue(":value2", ids.at(row));
    LoggedQuery::exec(query);
    loadByUuid(uuid);
}

void AnalysisTableModel::loadByUuid(QString uuid)
{
    QSqlQuery query(database->activitiesDb());
    query.setForwardOnly(true);
    LoggedQuery::prepare(query, kSelect);
    query.bindValue(":value1", uuid);
    // Another activity's rows are never shown as this one's.
    const bool sameActivity = ids.isEmpty() || texts[ActivityUuid].first() == uuid;
    // The callback reruns this same load with the same uuid.
    replaceRows(query, database->activitiesDb().databaseName(), [this, uuid] { loadByUuid(uuid); },
                sameActivity ? OnFailure::KeepRows : OnFailure::DropRows);
}

QString AnalysisTableModel::unavailableReason() const
{
    return database ? database->unavailableReason() : QString();
}

// True when at least one row is held after the load. It is false both when the activity has no
// analysis and when a failed read dropped the rows.
bool AnalysisTableModel::selectActivity(QString uuid)
{
    loadByUuid(uuid);
    return !ids.isEmpty();
}

// Relies on SELECT * giving the columns in the order kCreate declares: id, startTime, duration,
// then the texts from column 3 on.
void AnalysisTableModel::appendRows(QSqlQuery &query)
{
    while (query.next()) {
        ids.append(query.value(0).toUInt());
        startTimes.append(query.value(1).toTime());
        durations.append(query.value(2).toTime());
        for (int field = 0; field < TextFieldCount; ++field)
            texts[size_t(field)].append(query.value(3 + field).toString());
    }
}

void AnalysisTableModel::clearRows()
{
    ids.clear();
    startTimes.clear();
    durations.clear();
    for (QStringList &list : texts)
        list.clear();
}

// The first row with that id, or -1 when no row has it.
int AnalysisTableModel::rowOfId(uint32_t id) const
{
    return int(ids.indexOf(id));
}

double AnalysisTableModel::startSeconds(int row) const
{
    return secondsOf(startTimes.at(row));
}

// A row starting at 00:10:00 that lasts 00:02:30 ends at 600 + 150 = 750 seconds.
double AnalysisTableModel::endSeconds(int row) const
{
    return startSeconds(row) + secondsOf(durations.at(row));
}

// Rows run in start order, and the walk stops at the first row that starts after x. Among the rows
// whose open span holds x, the last one found wins. For rows 60–120 and 100–200, x = 110 gives row
// 1. x = 60 gives -1, since a span's own edges do not count.
int AnalysisTableModel::rowAtTime(double x) const
{
    int found = -1;
    for (int row = 0; row < ids.size(); ++row) {
        const double start = startSeconds(row);
        if (start > x)
            break;
        if (start < x && x < endSeconds(row))
            found = row;
    }
    return found;
}

// Both pointers are written whenever the row exists. The result is true only for a span longer
// than zero, so a zero duration writes equal values and returns false.
bool AnalysisTableModel::rowTimeRange(const QModelIndex &index, double *start, double *end) const
{
    if (!start || !end || index.row() < 0 || index.row() >= ids.size())
        return false;
    *start = startSeconds(index.row());
    *end = endSeconds(index.row());
    return *end > *start;
}
