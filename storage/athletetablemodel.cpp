/*
 * A flat table model of athletes read from the athlete database, with each athlete's photo kept in
 * a separate image database under the same athleteID. When the database reports it is loaded, both
 * tables are created if missing and the rows are reloaded. reload and filter build a SELECT, and
 * select passes it to replaceRows together with a closure that repeats the same query. The model
 * owns the Athlete objects in athletes. addAthlete, updateAthlete and removeAthlete write to the
 * databases and then reload. setData, insertRows and removeRows change only the in-memory rows.
 */
#include "storage/athletetablemodel.h"
#include "storage/appdatabase.h"
#include "training/athlete.h"
#include "storage/loggedquery.h"

#include <QBuffer>
#include <QSize>
#include <QSqlQuery>
#include <QtDebug>
#include <array>

namespace {
// athleteID is generated by AUTOINCREMENT, and gender is written as a bool, so it holds 1 or 0.
const char *const kCreateAthletes =
    "        CREATE TABLE Athletes        (            athleteID INTEGER PRIMARY KEY "
    "AUTOINCREMENT,            lastName varchar(255),            firstName varchar(255),"
    "            gender tinyint,            birthDate date,            crankLength float  "
    "      );    ";
// athleteID here is not generated: it copies the id of the Athletes row, and this table lives in a
// separate database connection.
const char *const kCreateAthleteImages =
    "        CREATE TABLE AthleteImages        (            athleteID INTEGER PRIMARY KEY,"
    "            img image        );    ";
const char *const kSelectAll = "SELECT * FROM Athletes";
// One pattern is bound to every text column, with backslash as the escape character. Gender is
// compared with its own pattern and has no ESCAPE clause.
const char *const kSelectFiltered =
    "SELECT * FROM Athletes WHERE                              lastName LIKE :filterStr ESCAPE "
    "'\\' OR                             firstName LIKE :filterStr ESCAPE '\\' OR             "
    "gender LIKE :genderStr OR                              athleteID LIKE :filterStr ESCAPE '\\' OR"
    "                          crankLength LIKE :filterStr ESCAPE '\\'";
const char *const kInsert = "INSERT INTO Athletes (lastName, firstName, gender, birthDate, "
                            "crankLength) VALUES (?, ?, ?, ?, ?)";
const char *const kUpdate =
    "UPDATE Athletes SET lastName = :value1, firstName = :value2, gender = :value3, "
    "birthDate = :value4, crankLength = :value5 WHERE athleteID = :value6";
// Insert or replace: a photo row that is missing (its first insert failed)
// or left over from an earlier file can always be written again.
const char *const kStorePhoto =
    "INSERT OR REPLACE INTO AthleteImages (athleteID, img) VALUES (?, ?)";
const char *const kSelectPhoto = "SELECT img FROM AthleteImages WHERE athleteID = :idValue";
const char *const kDelete = "DELETE FROM Athletes WHERE athleteID = :idValue";
const char *const kDeletePhoto = "DELETE FROM AthleteImages WHERE athleteID = :idValue";

// SizeHintRole values: every header is 30 high, and any section outside the columns is 10 wide.
constexpr int kHeaderHeight = 30;
constexpr int kOtherSectionWidth = 10;
const std::array<const char *, AthleteTableModel::ColumnCount> kHeaders = {
    "Athlete ID", "Last name", "First name", "Gender", "Date of birth", "Crank length"};
const std::array<int, AthleteTableModel::ColumnCount> kHeaderWidths = {100, 250, 150,
                                                                        120, 200, 120};

// A null image yields an empty array, which is then stored as an empty blob. On a failed encode it
// only logs and returns whatever bytes were written.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qDebug("Athlete photo could not be encoded.");
    return bytes;
}
} // namespace

// With a null database no connection is made, so on_dbLoaded is never triggered from here.
AthleteTableModel::AthleteTableModel(AppDatabase *database)
    : LibraryTableModel(database), database(database)
{
    if (database)
        connect(database, &AppDatabase::sig_dbLoaded, this, &AthleteTableModel::on_dbLoaded);
}

// The model owns every Athlete in athletes.
AthleteTableModel::~AthleteTableModel()
{
    qDeleteAll(athletes);
}

// Each table is created in its own connection before reload, because the first select needs
// Athletes to exist.
void AthleteTableModel::on_dbLoaded()
{
    LoggedQuery::createTableIfMissing(database->athleteDb(), "Athletes", kCreateAthletes,
                                      "User table created!", "Error creating user table.");
    LoggedQuery::createTableIfMissing(database->athleteImageDb(), "AthleteImages",
                                      kCreateAthleteImages, "User table created!",
                                      "Error creating user table.");
    reload();
}

int AthleteTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : int(athletes.size());
}

int AthleteTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Shared guard for data, setData, loadAthlete and removeAthlete. It returns null for an invalid
// index or for a row or column past the end.
const Athlete *AthleteTableModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= athletes.size() || index.column() >= ColumnCount)
        return nullptr;
    return athletes.at(index.row());
}

QVariant AthleteTableModel::data(const QModelIndex &index, int role) const
{
    const Athlete *athlete = recordAt(index);
    if (!athlete)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(*athlete, index.column());
    case Qt::EditRole:
        return editData(*athlete, index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

// Formats for showing: a birth date becomes dd.MM.yyyy, and a crank length of 170 becomes "170.0".
// The names fall through to editData.
QVariant AthleteTableModel::displayData(const Athlete &athlete, int column) const
{
    switch (column) {
    case IdColumn:
        return QString::number(athlete.athleteID());
    case GenderColumn:
        return athlete.genderString();
    case BirthDateColumn:
        return athlete.birthDate().toString("dd.MM.yyyy");
    case CrankLengthColumn:
        return QString::number(athlete.crankLength(), 'f', 1);
    default:
        return editData(athlete, column);
    }
}

// Raw values for editors. Gender becomes a bool, true for any nonzero value, which matches how it
// is stored.
QVariant AthleteTableModel::editData(const Athlete &athlete, int column) const
{
    switch (column) {
    case IdColumn:
        return athlete.athleteID();
    case LastNameColumn:
        return athlete.lastName();
    case FirstNameColumn:
        return athlete.firstName();
    case GenderColumn:
        return athlete.gender() != 0;
    case BirthDateColumn:
        return athlete.birthDate();
    case CrankLengthColumn:
        return athlete.crankLength();
    default:
        return QVariant();
    }
}

// Changes only the in-memory Athlete; nothing is written to the database, so the next reload
// discards the edit.
bool AthleteTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !recordAt(index))
        return false;
    Athlete *athlete = athletes.at(index.row());
    switch (index.column()) {
    case IdColumn:
        athlete->setAthleteID(value.toUInt());
        break;
    case LastNameColumn:
        athlete->setLastName(value.toString());
        break;
    case FirstNameColumn:
        athlete->setFirstName(value.toString());
        break;
    case GenderColumn:
        // true maps to kMale, mirroring editData and appendRows.
        athlete->setGender(value.toBool() ? Athlete::kMale : Athlete::kFemale);
        break;
    case BirthDateColumn:
        athlete->setBirthDate(value.toDate());
        break;
    case CrankLengthColumn:
        athlete->setCrankLength(value.toFloat());
        break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant AthleteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const bool known = section >= 0 && section < ColumnCount;
    if (role == Qt::DisplayRole)
        return known ? QString(kHeaders[size_t(section)]) : QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(known ? kHeaderWidths[size_t(section)] : kOtherSectionWidth, kHeaderHeight);
    return QVariant();
}

// Adds blank Athletes in memory only. A row equal to the size appends; for example, row 2 with
// count 3 fills rows 2 to 4.
bool AthleteTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > athletes.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        athletes.insert(row, new Athlete);
    endInsertRows();
    return true;
}

bool AthleteTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > athletes.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // takeAt at the same row each time, because later rows shift down; for example, row 1 with
    // count 2 frees the old rows 1 and 2.
    for (int i = 0; i < count; ++i)
        delete athletes.takeAt(row);
    endRemoveRows();
    return true;
}

// ItemIsEditable is never added, so views open no editors and setData is reached only by direct
// calls.
Qt::ItemFlags AthleteTableModel::flags(const QModelIndex &index) const
{
    // The root is no item: it carries no flags.
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEnabled;
}

void AthleteTableModel::reload()
{
    // The null pattern makes select bind nothing, matching kSelectAll's lack of placeholders.
    select(kSelectAll, QString(), QString());
}

void AthleteTableModel::filter(const QString &text)
{
    if (text.isEmpty()) {
        reload();
        return;
    }
    // The gender is stored as 1 or 0; only the whole word names it.
    const QString word = text.toUpper();
    QString genderPattern;
    if (word == "MALE" || word == "FEMALE")
        genderPattern = "%" + QString::number(word == "MALE" ? 1 : 0) + "%";
    select(kSelectFiltered, LoggedQuery::containing(text), genderPattern);
}

void AthleteTableModel::select(const QString &statement, const QString &pattern,
                               const QString &genderPattern)
{
    QSqlQuery query(database->athleteDb());
    // Forward-only, because appendRows reads each row once, in order.
    query.setForwardOnly(true);
    LoggedQuery::prepare(query, statement);
    if (!pattern.isNull()) {
        query.bindValue(":filterStr", pattern);
        query.bindValue(":genderStr", genderPattern);
    }
    // The closure captures this and copies of the arguments, so a later rerun repeats exactly this
    // select on this model.
    replaceRows(query, database->athleteDb().databaseName(),
                [this, statement, pattern, genderPattern] { select(statement, pattern, genderPattern); });
}

// Columns are read by position, which relies on SELECT * returning the CREATE TABLE order, id
// through crankLength. Rows are appended to the existing list, not replacing it.
void AthleteTableModel::appendRows(QSqlQuery &query)
{
    while (query.next()) {
        auto *athlete = new Athlete;
        athlete->setAthleteID(query.value(0).toUInt());
        athlete->setLastName(query.value(1).toString());
        athlete->setFirstName(query.value(2).toString());
        athlete->setGender(query.value(3).toBool() ? Athlete::kMale : Athlete::kFemale);
        athlete->setBirthDate(query.value(4).toDate());
        athlete->setCrankLength(query.value(5).toFloat());
        athletes.append(athlete);
    }
}

void AthleteTableModel::clearRows()
{
    // Frees first, then clears, so no dangling pointers stay in the list.
    qDeleteAll(athletes);
    athletes.clear();
}

// Scans from the end, so with duplicate ids it returns the last match, and -1 when there is none.
int AthleteTableModel::rowOfAthleteId(uint32_t id) const
{
    for (int row = int(athletes.size()) - 1; row >= 0; --row) {
        if (athletes.at(row)->athleteID() == id)
            return row;
    }
    return -1;
}

// Returns true on failure, and a null athlete counts as a failure. Insert, read the generated id,
// write it into the athlete, then store the photo; if the photo fails, the new row is deleted.
// Reload runs in every case.
bool AthleteTableModel::addAthlete(Athlete *athlete)
{
    if (!athlete)
        return true;
    QSqlQuery query(database->athleteDb());
    LoggedQuery::prepare(query, kInsert);
    query.addBindValue(athlete->lastName());
    query.addBindValue(athlete->firstName());
    query.addBindValue(athlete->gender() != 0);
    query.addBindValue(athlete->birthDate());
    query.addBindValue(athlete->crankLength());
    bool failed = !LoggedQuery::exec(query);
    uint32_t id = 0;
    if (!failed && !LoggedQuery::readInsertedId(query, &id)) {
        qDebug("Athlete id could not be read.");
        failed = true;
    }
    if (!failed) {
        athlete->setAthleteID(id);
        // An athlete reported as not saved leaves no row behind.
        failed = !storePhoto(id, *athlete);
        if (failed)
            deleteAthleteRow(id);
    }
    reload();
    return failed;
}

// Same failure convention as addAthlete. If the photo write fails, the updated athlete row stays
// as written.
bool AthleteTableModel::updateAthlete(Athlete *athlete)
{
    if (!athlete)
        return true;
    QSqlQuery query(database->athleteDb());
    LoggedQuery::prepare(query, kUpdate);
    query.bindValue(":value1", athlete->lastName());
    query.bindValue(":value2", athlete->firstName());
    query.bindValue(":value3", athlete->gender() != 0);
    query.bindValue(":value4", athlete->birthDate());
    query.bindValue(":value5", athlete->crankLength());
    query.bindValue(":value6", athlete->athleteID());
    bool failed = !LoggedQuery::exec(query);
    // A photo only ever belongs to a stored athlete.
    if (!failed && query.numRowsAffected() < 1) {
        qDebug("No athlete with id %u to update.", athlete->athleteID());
        failed = true;
    }
    if (!failed)
        failed = !storePhoto(athlete->athleteID(), *athlete);
    reload();
    return failed;
}

// Returns true on success, the opposite of addAthlete and updateAthlete. INSERT OR REPLACE
// overwrites any earlier photo for the id.
bool AthleteTableModel::storePhoto(uint32_t id, const Athlete &athlete)
{
    QSqlQuery query(database->athleteImageDb());
    LoggedQuery::prepare(query, kStorePhoto);
    query.addBindValue(id);
    query.addBindValue(pngOf(athlete.image()));
    return LoggedQuery::exec(query);
}

// Removes only the Athletes row; the photo row is left to the caller.
bool AthleteTableModel::deleteAthleteRow(uint32_t id)
{
    QSqlQuery query(database->athleteDb());
    LoggedQuery::prepare(query, kDelete);
    query.bindValue(":idValue", id);
    return LoggedQuery::exec(query);
}

// Copies the in-memory fields, then the photo. The primary key allows at most one image row, and
// if the query fails the photo stays as copyFrom left it.
void AthleteTableModel::loadAthlete(const QModelIndex &index, Athlete *athlete)
{
    const Athlete *row = recordAt(index);
    if (!row || !athlete)
        return;
    athlete->copyFrom(row);
    QSqlQuery query(database->athleteImageDb());
    LoggedQuery::prepare(query, kSelectPhoto);
    query.bindValue(":idValue", row->athleteID());
    if (!LoggedQuery::exec(query))
        return;
    while (query.next())
        athlete->setImage(QImage::fromData(query.value(0).toByteArray()));
}

// The result of the photo delete is not checked, and reload runs even when nothing was deleted.
void AthleteTableModel::removeAthlete(const QModelIndex &index)
{
    const Athlete *row = recordAt(index);
    if (!row)
        return;
    const uint32_t id = row->athleteID();
    // The photo goes only with its athlete: a failed delete keeps both.
    if (deleteAthleteRow(id)) {
        QSqlQuery photo(database->athleteImageDb());
        LoggedQuery::prepare(photo, kDeletePhoto);
        photo.bindValue(":idValue", id);
        LoggedQuery::exec(photo);
    }
    reload();
}
