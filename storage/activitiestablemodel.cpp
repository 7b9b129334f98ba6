#include "storage/activitiestablemodel.h"
#include "storage/appdatabase.h"
#include "storage/loggedquery.h"
#include "storage/rowfile.h"
#include "storage/sqlitefault.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QSize>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>
#include <algorithm>
#include <iterator>

namespace {
const char *const kCreate =
    "        CREATE TABLE Activities        (            id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "            startTime timestamp,            name varchar(255),            comment "
    "varchar(255),            duration time,            uuid varchar(255)        );    ";
const char *const kSelectAll = "SELECT * FROM Activities";
const char *const kSelectFiltered =
    "SELECT * FROM Activities WHERE                              name LIKE :nameStr ESCAPE '\\' OR "
    "                         comment LIKE :commentStr ESCAPE '\\' OR                      id "
    "LIKE :idStr ESCAPE '\\'";
const char *const kInsert = "INSERT INTO Activities (startTime, name, comment, duration, uuid, fileLayout) "
                            "VALUES (?, ?, ?, ?, ?, ?)";
// Which layout stored a row's binary file. Each code kept in the column
// names one layout for ever: a layout the exporter comes to write gets a
// code of its own, and every code once stored is read as before. Rows
// stored before the column was added have none (NULL, read as 0), whether
// they keep their start with its offset or as local time: those versions
// placed the records alike.
const char *const kLayoutColumn = "fileLayout";
struct StoredLayout {
    int code;
    ZavLayout::Records records;
};
constexpr StoredLayout kStoredLayouts[] = {
    {1, ZavLayout::Records::BeginTheirInterval},
};

constexpr int codeOf(ZavLayout::Records records)
{
    for (const StoredLayout &stored : kStoredLayouts) {
        if (stored.records == records)
            return stored.code;
    }
    return 0;
}

constexpr int kExportersLayout = codeOf(ActivityZavFileExporter::kLayout);
static_assert(kExportersLayout != 0, "the layout the exporter writes needs a code of its own");
const char *const kSelectOne = "SELECT * FROM Activities WHERE uuid = :value1";
const char *const kDelete = "DELETE FROM Activities WHERE uuid = :value1";

constexpr int kHeaderHeight = 30;
constexpr int kOtherSectionWidth = 10;
const char *const kHeaders[ActivitiesTableModel::ColumnCount] = {
    "Activity ID", "Start time", "Athlete name", "Workout name", "Activity duration"};
const int kHeaderWidths[ActivitiesTableModel::ColumnCount] = {100, 250, 250, 250, 150};

// Kept with its offset from UTC on this machine's clock, on which the
// ride's file is written: in the hour the clocks repeat, a local time alone
// names two moments. Rows kept as local time read as before.
QDateTime withOffset(const QDateTime &start)
{
    const QDateTime local = start.toLocalTime();
    return local.isValid() ? local.toOffsetFromUtc(local.offsetFromUtc()) : local;
}

// As stored: with its offset, or as a local time for rows kept without one.
QDateTime storedStart(const QString &text)
{
    return QVariant(text).toDateTime();
}

// The test time ridden; a day or more wraps past midnight.
QTime durationOf(const FitActivityModel &activity)
{
    return QTime(0, 0).addSecs(int(activity.riddenSeconds() % 86400));
}
} // namespace

ActivitiesTableModel::ActivitiesTableModel(AppDatabase *database)
    : LibraryTableModel(database), database(database)
{
    if (database)
        connect(database, &AppDatabase::sig_dbLoaded, this, &ActivitiesTableModel::on_dbLoaded);
}

void ActivitiesTableModel::on_dbLoaded()
{
    LoggedQuery::createTableIfMissing(database->activitiesDb(), "Activities", kCreate,
                                      "Activities table created!",
                                      "Error creating Activities table.");
    LoggedQuery::addColumnIfMissing(database->activitiesDb(), "Activities", kLayoutColumn, "integer");
    reload();
}

int ActivitiesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ids.size());
}

int ActivitiesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool ActivitiesTableModel::hasRow(const QModelIndex &index) const
{
    return index.row() >= 0 && index.row() < ids.size();
}

bool ActivitiesTableModel::isOwnCell(const QModelIndex &index) const
{
    return index.isValid() && hasRow(index) && index.column() < ColumnCount;
}

QVariant ActivitiesTableModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnCell(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(index.row(), index.column());
    case Qt::EditRole:
        return editData(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant ActivitiesTableModel::displayData(int row, int column) const
{
    switch (column) {
    case IdColumn:
        return QString::number(ids.at(row));
    case StartTimeColumn:
        return startTimeAt(row).toString("dd.MM.yyyy - hh:mm:ss");
    case DurationColumn:
        return durations.at(row).toString("hh:mm:ss");
    default:
        return editData(row, column);
    }
}

QVariant ActivitiesTableModel::editData(int row, int column) const
{
    switch (column) {
    case IdColumn:
        return ids.at(row);
    case StartTimeColumn:
        return startTimeAt(row);
    case AthleteColumn:
        return athleteNames.at(row);
    case WorkoutColumn:
        return workoutNames.at(row);
    case DurationColumn:
        return durations.at(row);
    default:
        return QVariant();
    }
}

// On this machine's clock, however the row keeps it.
QDateTime ActivitiesTableModel::startTimeAt(int row) const
{
    return storedStart(startTimeTexts.at(row)).toLocalTime();
}

// How the row's file was laid out, and when its ride began on the clock
// the file's blocks were written on.
ZavLayout ActivitiesTableModel::layoutOf(int row) const
{
    ZavLayout layout;
    layout.rideStart = storedStart(startTimeTexts.at(row));
    const int code = fileLayouts.at(row);
    const auto stored = std::find_if(std::begin(kStoredLayouts), std::end(kStoredLayouts),
                                     [code](const StoredLayout &each) { return each.code == code; });
    if (stored != std::end(kStoredLayouts))
        layout.records = stored->records;
    else
        layout.records = ZavLayout::Records::EndTheirIntervalOrBeginAtTheStart;
    return layout;
}

bool ActivitiesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnCell(index))
        return false;
    const int row = index.row();
    switch (index.column()) {
    case IdColumn:
        ids[row] = value.toUInt();
        break;
    case StartTimeColumn:
        startTimeTexts[row] = value.toDateTime().toString(Qt::ISODateWithMs);
        break;
    case AthleteColumn:
        athleteNames[row] = value.toString();
        break;
    case WorkoutColumn:
        workoutNames[row] = value.toString();
        break;
    case DurationColumn:
        durations[row] = value.toTime();
        break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant ActivitiesTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const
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

bool ActivitiesTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > ids.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        ids.insert(row, 0);
        startTimeTexts.insert(row, QString());
        athleteNames.insert(row, QString());
        workoutNames.insert(row, QString());
        durations.insert(row, QTime(0, 0));
        identifiers.insert(row, QString());
        fileLayouts.insert(row, 0);
    }
    endInsertRows();
    return true;
}

bool ActivitiesTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > ids.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    ids.remove(row, count);
    startTimeTexts.remove(row, count);
    athleteNames.remove(row, count);
    workoutNames.remove(row, count);
    durations.remove(row, count);
    identifiers.remove(row, count);
    fileLayouts.remove(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags ActivitiesTableModel::flags(const QModelIndex &index) const
{
    // The root is no item: it carries no flags.
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEnabled;
}

void ActivitiesTableModel::reload()
{
    select(kSelectAll, QString());
}

void ActivitiesTableModel::filter(const QString &text)
{
    if (text.isEmpty())
        reload();
    else
        select(kSelectFiltered, LoggedQuery::containing(text));
}

void ActivitiesTableModel::select(const QString &statement, const QString &pattern)
{
    QSqlQuery query(database->activitiesDb());
    query.setForwardOnly(true);
    LoggedQuery::prepare(query, statement);
    if (!pattern.isNull()) {
        query.bindValue(":nameStr", pattern);
        query.bindValue(":commentStr", pattern);
        query.bindValue(":idStr", pattern);
    }
    replaceRows(query, database->activitiesDb().databaseName(),
                [this, statement, pattern] { select(statement, pattern); });
}

void ActivitiesTableModel::appendRows(QSqlQuery &query)
{
    const int layoutColumn = query.record().indexOf(kLayoutColumn);
    while (query.next()) {
        ids.append(query.value(0).toUInt());
        startTimeTexts.append(query.value(1).toString());
        athleteNames.append(query.value(2).toString());
        workoutNames.append(query.value(3).toString());
        durations.append(query.value(4).toTime());
        identifiers.append(query.value(5).toString());
        fileLayouts.append(layoutColumn < 0 ? 0 : query.value(layoutColumn).toInt());
    }
}

void ActivitiesTableModel::clearRows()
{
    ids.clear();
    startTimeTexts.clear();
    athleteNames.clear();
    workoutNames.clear();
    durations.clear();
    identifiers.clear();
    fileLayouts.clear();
}

QString ActivitiesTableModel::unavailableReason() const
{
    return database ? database->unavailableReason() : QString();
}

// The ride's FIT time counts from 1989-12-31 00:00 UTC, where 0 stands for
// no time at all; its binary file keeps the day in 16 bits from 1880-01-01.
QString ActivitiesTableModel::startProblem(const QDateTime &start)
{
    const QDateTime earliest = FitActivityModel::fitTimeToDateTime(1).toLocalTime();
    const QDateTime latest(QDate(1880, 1, 1).addDays(ActivityZavFileExporter::kDateBefore1880 - 1),
                           QTime(23, 59, 59));
    if (!start.isValid())
        return QStringLiteral("has no valid start time");
    const QDateTime local = start.toLocalTime();
    if (local >= earliest && local <= latest)
        return QString();
    const QString format = QLatin1String(ActivityZavFileExporter::kShownTime);
    return QStringLiteral("starts at %1, a time the library cannot keep: it keeps rides that start "
                          "from %2 to %3")
        .arg(local.toString(format), earliest.toString(format), latest.toString(format));
}

int ActivitiesTableModel::rowOfId(uint32_t id) const
{
    return int(ids.indexOf(id));
}

RowFile ActivitiesTableModel::fileOf(const QString &uuid) const
{
    return RowFile(database->activitiesPath(), uuid);
}

QString ActivitiesTableModel::rideProblem(const FitActivityModel &activity)
{
    const QString problem = startProblem(activity.startTime());
    return problem.isEmpty() ? ActivityZavFileExporter::problemOf(&activity) : problem;
}

bool ActivitiesTableModel::addActivity(FitActivityModel *activity, uint32_t *newId, QString *failure)
{
    const QString problem = store(activity, newId);
    if (!problem.isEmpty())
        qDebug().noquote() << "Activity not stored:" << problem;
    if (failure)
        *failure = problem;
    return !problem.isEmpty();
}

// The file first, then the row: a ride is never listed without its file,
// and when the row cannot be stored (a full disk) the file goes again.
// Gives why the ride was not stored; empty once it is.
QString ActivitiesTableModel::store(FitActivityModel *activity, uint32_t *newId)
{
    if (!activity)
        return QStringLiteral("There is no ride to store.");
    // Nothing goes into a folder whose databases are not open.
    if (!database->isAvailable()) {
        const QString reason = database->unavailableReason();
        return reason.isEmpty() ? QStringLiteral("The library is not open.") : reason;
    }
    const QString problem = startProblem(activity->startTime());
    if (!problem.isEmpty())
        return QStringLiteral("The ride %1.").arg(problem);
    const QString uuid = AppDatabase::newRowUuid();
    const RowFile file = fileOf(uuid);
    ActivityZavFileExporter exporter;
    if (exporter.exportActivity(file.path(".zav"), activity) != 0) {
        reload();
        if (!exporter.rideProblem().isEmpty())
            return QStringLiteral("The ride %1.").arg(exporter.rideProblem());
        return QStringLiteral("The ride's file %1 %2.").arg(file.path(".zav"), exporter.fileProblem());
    }
    const QString rowProblem = insertRow(*activity, uuid, file, newId);
    reload();
    return rowProblem;
}

// A row that cannot be taken out again keeps its file, so it still opens.
QString ActivitiesTableModel::insertRow(const FitActivityModel &activity, const QString &uuid,
                                        const RowFile &file, uint32_t *newId)
{
    QSqlQuery query(database->activitiesDb());
    uint32_t rowId = 0;
    const LoggedQuery::Insert inserted = LoggedQuery::insert(
        query, kInsert,
        {withOffset(activity.startTime()), activity.athleteName(), activity.comment(),
         durationOf(activity), uuid, kExportersLayout},
        &rowId);
    if (inserted == LoggedQuery::Insert::Stored) {
        if (newId)
            *newId = rowId;
        return QString();
    }
    const QString problem = databaseWriteProblem(query.lastError());
    const bool rowLeft = inserted == LoggedQuery::Insert::InsertedWithoutId && !deleteRow(uuid);
    if (!rowLeft)
        file.remove({".zav"});
    return problem;
}

QString ActivitiesTableModel::databaseWriteProblem(const QSqlError &error) const
{
    return QStringLiteral("%1 %2.").arg(database->activitiesDb().databaseName(),
                                        SqliteFault::words(error, SqliteFault::Access::Writing));
}

bool ActivitiesTableModel::loadActivity(const QModelIndex &index, FitActivityModel *activity)
{
    if (!activity || !hasRow(index))
        return false;
    const QString uuid = identifiers.at(index.row());
    const RowFile file = fileOf(uuid);
    if (!file.isNamed())
        return false;
    QSqlQuery query(database->activitiesDb());
    if (!LoggedQuery::runWithValue(query, kSelectOne, uuid)
        || !readFile(file, layoutOf(index.row()), activity))
        return false;
    activity->setUuid(uuid);
    return true;
}

bool ActivitiesTableModel::readFile(const RowFile &file, const ZavLayout &layout,
                                    FitActivityModel *activity) const
{
    // Each attempt reads into a model of its own: a file read half-way
    // never mixes with the other, nor with what the caller held.
    {
        FitActivityModel fromZav;
        if (ActivityZavFileImporter().importFile(file.path(".zav"), &fromZav, layout) == 0) {
            copyActivity(fromZav, activity, Source::Samples);
            qDebug("Activity zavfile parsed");
            return true;
        }
    }
    FitActivityModel fromFit;
    if (ActivityFitFileImporter().importActivity(file.path(".fit"), &fromFit) == 0) {
        copyActivity(fromFit, activity, Source::FitRecords);
        qDebug("Activity fitfile parsed");
        return true;
    }
    qDebug("Activity file parsing falied !!!");
    return false;
}

void ActivitiesTableModel::copyActivity(const FitActivityModel &from, FitActivityModel *to,
                                        Source source)
{
    // The records take their timestamps from the session's start time, so
    // the session comes first; each list is set the way its importer set
    // it, and the other is rebuilt from it as the importer's was.
    to->clear();
    to->setSessionMsg(from.sessionMsg());
    to->setStartTime(from.startTime());
    if (source == Source::Samples)
        to->setSamples(from.samples(), from.sampleStance());
    else
        to->setFitRecords(from.fitRecords(), from.sampleStance());
    to->setActivityMsg(from.activityMsg());
    to->setUserProfileMsg(from.userProfileMsg());
    to->setCommentMsg(from.commentMsg());
    to->setRecordingInterval(from.recordingInterval());
    to->setComment(from.comment());
    to->workout()->copyFrom(from.workout());
}

void ActivitiesTableModel::removeActivity(const QModelIndex &index)
{
    if (!hasRow(index))
        return;
    const QString uuid = identifiers.at(index.row());
    // A row whose identifier names no file of ours can go; no file is touched.
    const RowFile file = fileOf(uuid);
    if (deleteRow(uuid))
        file.remove({".zav", ".fit"});
    reload();
}

bool ActivitiesTableModel::deleteRow(const QString &uuid)
{
    QSqlQuery query(database->activitiesDb());
    return LoggedQuery::runWithValue(query, kDelete, uuid);
}
