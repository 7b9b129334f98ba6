/*
 * Tests AthleteTableModel against a fresh pair of SQLite files per test: one holds the Athletes
 * table and the other holds the AthleteImages photo table. init builds a DatabaseFolder,
 * constructs the model on its database and attaches a QAbstractItemModelTester, and only then
 * opens the folder. Each test adds riders from kRiders through addRider, which keeps every record
 * in records so the returned pointer stays usable. lastNames reads back the rows the model
 * currently lists, and photoRows counts photo rows straight from the database. cleanup destroys
 * the tester, the model and the folder in that order.
 */
#include "training/athlete.h"
#include "storage/athletetablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/storage/debugcapture.h"
#include "tests/support/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSet>
#include <memory>

namespace {
// As stored by SQLite: without the leading blanks and the closing semicolon.
QString storedSchema(const char *statement)
{
    // Trimming comes first so that chopped(1) drops the semicolon and not a trailing blank. For
    // example, "  X;  " becomes "X;" and then "X".
    return QString(statement).trimmed().chopped(1);
}

// Gives a small image of one colour. Tests compare loaded photos only after converting them to
// ARGB32, because the image decoded from the stored bytes need not come back in the format it was
// saved in.
QImage testPhoto(Qt::GlobalColor colour)
{
    QImage photo(8, 6, QImage::Format_ARGB32);
    photo.fill(colour);
    return photo;
}

// One row of test data; gender takes the Athlete::kFemale or Athlete::kMale constants.
struct Rider {
    const char *lastName;
    const char *firstName;
    uint8_t gender;
    float crankLength;
};

// "Maler" holds the word male in its name.
const Rider kRiders[] = {{"Maler", "Anna", Athlete::kFemale, 172.5f},
                         {"Schmidt", "Tom", Athlete::kMale, 170.0f},
                         {"Huber", "Femke", Athlete::kFemale, 165.0f},
                         {"Rossi", "Paolo", Athlete::kMale, 175.0f}};
} // namespace

// Qt Test calls init before each slot and cleanup after it, so every test starts with new files
// and an empty model.
class TstAthleteTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFilesGetBothTablesOnce();
    void addStoresRowAndPhotoUnderOneId();
    void addWithoutPhotoStoresEmptyImage();
    void displayAndEditTexts_data();
    void displayAndEditTexts();
    void foreignGenderReadsAsMale();
    void filter_data();
    void filter();
    void updateRewritesRowAndPhoto();
    void photoCanAlwaysBeSetAgain_data();
    void photoCanAlwaysBeSetAgain();
    void failedSavesAreReported_data();
    void failedSavesAreReported();
    void updateOfMissingAthleteStoresNoPhoto();
    void removeDeletesAthleteAndPhoto();
    void failedRemoveKeepsThePhoto();
    void headers();
    void listEditsStayInMemory();
    void outOfRangeIsRefused();

private:
    Athlete *addRider(const Rider &rider, const QImage &photo = QImage());
    QStringList lastNames() const;
    int photoRows() const;

    // Owns the temporary database files; the model reads and writes them through folder->db().
    std::unique_ptr<DatabaseFolder> folder;
    std::unique_ptr<AthleteTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Keeps each added Athlete alive until cleanup, since addRider hands out a raw pointer.
    QList<std::shared_ptr<Athlete>> records;
};

void TstAthleteTableModel::init()
{
    folder = std::make_unique<DatabaseFolder>();
    QVERIFY(folder->isValid());
    model = std::make_unique<AthleteTableModel>(folder->db());
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model and tester exist before the files open. newFilesGetBothTablesOnce relies on this
    // when it expects the table-creation messages from open().
    folder->open();
}

void TstAthleteTableModel::cleanup()
{
    // The tester watches the model and the model uses the folder's database, so each is destroyed
    // before the thing it depends on.
    tester.reset();
    model.reset();
    folder.reset();
    records.clear();
}

Athlete *TstAthleteTableModel::addRider(const Rider &rider, const QImage &photo)
{
    auto athlete = std::make_shared<Athlete>();
    athlete->setLastName(rider.lastName);
    athlete->setFirstName(rider.firstName);
    athlete->setGender(rider.gender);
    // Every rider shares this birth date, which displayAndEditTexts expects to see shown as
    // "01.03.1982".
    athlete->setBirthDate(QDate(1982, 3, 1));
    athlete->setCrankLength(rider.crankLength);
    athlete->setImage(photo);
    model->addAthlete(athlete.get());
    records.append(athlete);
    return athlete.get();
}

QStringList TstAthleteTableModel::lastNames() const
{
    QStringList names;
    // Walks only the rows the model lists, so the result reflects any active filter.
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, AthleteTableModel::LastNameColumn).data().toString();
    return names;
}

int TstAthleteTableModel::photoRows() const
{
    // Counts rows in the image database itself, independent of what the model lists.
    return DatabaseFolder::value(folder->db()->athleteImageDb(),
                                 "SELECT count(*) FROM AthleteImages")
        .toInt();
}

void TstAthleteTableModel::newFilesGetBothTablesOnce()
{
    // init() opened new files: both tables exist, the list is empty.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(DatabaseFolder::schema(folder->db()->athleteDb(), "Athletes"),
             storedSchema("        CREATE TABLE Athletes        (            athleteID INTEGER "
                          "PRIMARY KEY AUTOINCREMENT,            lastName varchar(255),      "
                          "      firstName varchar(255),            gender tinyint,          "
                          "  birthDate date,            crankLength float        );    "));
    QCOMPARE(DatabaseFolder::schema(folder->db()->athleteImageDb(), "AthleteImages"),
             storedSchema("        CREATE TABLE AthleteImages        (            athleteID "
                          "INTEGER PRIMARY KEY,            img image        );    "));

    {
        DebugCapture log;
        // Opening files that already exist must not create either table again.
        folder->open();
        QCOMPARE(log.count("User table created!"), 0);
    }

    DatabaseFolder empty;
    AthleteTableModel onEmpty(empty.db());
    DebugCapture log;
    empty.open();
    // A model on an empty folder creates both tables on open: one message for Athletes and one for
    // AthleteImages, which gives 2.
    QCOMPARE(log.count("User table created!"), 2);
    QCOMPARE(onEmpty.rowCount(), 0);
}

void TstAthleteTableModel::addStoresRowAndPhotoUnderOneId()
{
    // Adding Schmidt first means Maler gets id 2, because ids count up from 1.
    addRider(kRiders[1]);
    const QImage photo = testPhoto(Qt::red);
    Athlete *athlete = addRider(kRiders[0], photo);

    QCOMPARE(athlete->athleteID(), 2u);
    QCOMPARE(model->rowCount(), 2);
    const int row = model->rowOfAthleteId(2);
    QCOMPARE(row, 1);
    QCOMPARE(model->index(row, AthleteTableModel::LastNameColumn).data().toString(),
             QString("Maler"));
    // An id that no row has gives -1.
    QCOMPARE(model->rowOfAthleteId(99), -1);

    QSqlQuery stored(folder->db()->athleteImageDb());
    QVERIFY(stored.exec("SELECT athleteID, img FROM AthleteImages ORDER BY athleteID"));
    QVERIFY(stored.next());
    // Ordered by id, the second row belongs to Maler (id 2); its img column holds PNG bytes.
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toUInt(), 2u);
    const QByteArray png = stored.value(1).toByteArray();
    QVERIFY(png.startsWith("\x89PNG"));

    Athlete loaded;
    // Fills every field of the Athlete from the row at the given index, the photo included.
    model->loadAthlete(model->index(row, 0), &loaded);
    QCOMPARE(loaded.athleteID(), 2u);
    QCOMPARE(loaded.lastName(), QString("Maler"));
    QCOMPARE(loaded.firstName(), QString("Anna"));
    QCOMPARE(loaded.gender(), Athlete::kFemale);
    QCOMPARE(loaded.birthDate(), QDate(1982, 3, 1));
    QCOMPARE(loaded.crankLength(), 172.5f);
    QCOMPARE(loaded.image().convertToFormat(QImage::Format_ARGB32), photo);
}

void TstAthleteTableModel::addWithoutPhotoStoresEmptyImage()
{
    addRider(kRiders[1]);
    // With no photo, the add still writes a photo row for id 1, but with a zero-length image.
    QCOMPARE(DatabaseFolder::value(folder->db()->athleteImageDb(),
                                   "SELECT length(img) FROM AthleteImages WHERE athleteID = 1")
                 .toInt(),
             0);
    Athlete loaded;
    // Shows that loadAthlete overwrites the image with the stored empty one.
    loaded.setImage(testPhoto(Qt::blue)); // replaced, not kept
    model->loadAthlete(model->index(0, 0), &loaded);
    QVERIFY(loaded.image().isNull());
    QCOMPARE(loaded.lastName(), QString("Schmidt"));
}

void TstAthleteTableModel::displayAndEditTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QVariant>("edit");

    // The id column's edit value is unsigned, while its display value is plain text.
    QTest::newRow("id") << 0 << "1" << QVariant(1u);
    QTest::newRow("last name") << 1 << "Maler" << QVariant("Maler");
    QTest::newRow("first name") << 2 << "Anna" << QVariant("Anna");
    // Gender is edited as a bool: false for female here, and true for male as
    // foreignGenderReadsAsMale shows.
    QTest::newRow("gender") << 3 << "Female" << QVariant(false);
    QTest::newRow("date of birth") << 4 << "01.03.1982" << QVariant(QDate(1982, 3, 1));
    // Crank length is shown with one decimal: 172.5 stays "172.5", and 170.0 shows as "170.0".
    QTest::newRow("crank length 172.5") << 5 << "172.5" << QVariant(172.5f);
}

void TstAthleteTableModel::displayAndEditTexts()
{
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QVariant, edit);
    addRider(kRiders[0]);
    const QModelIndex index = model->index(0, column);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), display);
    QCOMPARE(index.data(Qt::EditRole), edit);
    // Every cell is centred and has no tooltip. The flags leave cells non-editable, even though
    // setData works in listEditsStayInMemory.
    QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(!index.data(Qt::ToolTipRole).isValid());
    QCOMPARE(model->flags(index) & Qt::ItemIsEditable, Qt::ItemFlags());
}

void TstAthleteTableModel::foreignGenderReadsAsMale()
{
    addRider(kRiders[1]); // 170.0 mm
    QVERIFY(DatabaseFolder::exec(folder->db()->athleteDb(),
                                 "UPDATE Athletes SET gender = 2 WHERE athleteID = 1"));
    model->reload();
    // A stored 2 is shown as Male, and its edit value is true.
    QCOMPARE(model->index(0, 3).data().toString(), QString("Male"));
    QCOMPARE(model->index(0, 3).data(Qt::EditRole), QVariant(true));
    QCOMPARE(model->index(0, 5).data().toString(), QString("170.0"));
}

void TstAthleteTableModel::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QStringList all = {"Maler", "Schmidt", "Huber", "Rossi"};
    QTest::newRow("empty shows all") << "" << all;
    // "male" is matched as a whole word against gender and as text against names. Schmidt and
    // Rossi match as men and Maler matches by name. Huber does not match, because "female" does
    // not count as the word male.
    QTest::newRow("word male: men and names with it") << "male" << QStringList{"Maler", "Schmidt", "Rossi"};
    QTest::newRow("word male in any case") << "mALe" << QStringList{"Maler", "Schmidt", "Rossi"};
    QTest::newRow("word female: women") << "FEMALE" << QStringList{"Maler", "Huber"};
    // A part of the word matches names only, so no rider is picked by gender.
    QTest::newRow("part of the word: names only") << "mal" << QStringList{"Maler"};
    QTest::newRow("name in another case") << "SCHM" << QStringList{"Schmidt"};
    QTest::newRow("first name") << "femk" << QStringList{"Huber"};
    // The crank length is matched as text: "172" is found in 172.5.
    QTest::newRow("crank length text") << "172" << QStringList{"Maler"};
    // ".0" matches 170.0, 165.0 and 175.0 but not 172.5.
    QTest::newRow("crank length decimals") << ".0" << QStringList{"Schmidt", "Huber", "Rossi"};
    // Ids run from 1 to 4 in the order of kRiders, so "4" picks Rossi.
    QTest::newRow("id") << "4" << QStringList{"Rossi"};
    QTest::newRow("percent as typed") << "%" << QStringList{};
    QTest::newRow("underscore as typed") << "r_ss" << QStringList{};
    QTest::newRow("backslash as typed") << "\\" << QStringList{};
    // The quote is searched as text and does not change the query, so no row matches.
    QTest::newRow("quote is plain text") << "' OR '1'='1" << QStringList{};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TstAthleteTableModel::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    for (const Rider &rider : kRiders)
        addRider(rider);

    model->filter(text);

    QCOMPARE(lastNames(), expected);
    // An empty filter lists all four riders again.
    model->filter(QString());
    QCOMPARE(model->rowCount(), 4);
}

void TstAthleteTableModel::updateRewritesRowAndPhoto()
{
    Athlete *athlete = addRider(kRiders[0], testPhoto(Qt::red));
    addRider(kRiders[1]);
    athlete->setLastName("Maler-Huber");
    athlete->setGender(Athlete::kMale);
    athlete->setBirthDate(QDate(1990, 12, 31));
    athlete->setCrankLength(175.0f);
    athlete->setImage(testPhoto(Qt::green));

    // Rewrites the existing row and photo under the same id instead of adding new ones.
    model->updateAthlete(athlete);

    QCOMPARE(model->rowCount(), 2);
    const int row = model->rowOfAthleteId(athlete->athleteID());
    QCOMPARE(model->index(row, 1).data().toString(), QString("Maler-Huber"));
    QCOMPARE(model->index(row, 3).data().toString(), QString("Male"));
    QCOMPARE(model->index(row, 4).data().toString(), QString("31.12.1990"));
    QCOMPARE(model->index(row, 5).data().toString(), QString("175.0"));
    // The rows are 0 and 1, so 1 - row is Schmidt's row, and it must be unchanged.
    QCOMPARE(model->index(1 - row, 1).data().toString(), QString("Schmidt"));
    Athlete loaded;
    model->loadAthlete(model->index(row, 0), &loaded);
    QCOMPARE(loaded.image().convertToFormat(QImage::Format_ARGB32), testPhoto(Qt::green));
    // The new photo replaces the old one: still one photo row per athlete.
    QCOMPARE(photoRows(), 2);
}

void TstAthleteTableModel::photoCanAlwaysBeSetAgain_data()
{
    QTest::addColumn<QString>("beforeAdd");
    QTest::addColumn<QString>("afterAdd");

    // An athlete without a photo row (lost with an earlier photo file).
    QTest::newRow("photo row missing") << QString() << "DELETE FROM AthleteImages";
    // Left over from an earlier athletes file that was replaced.
    QTest::newRow("stale photo under the new id")
        << "INSERT INTO AthleteImages (athleteID, img) VALUES (1, x'00')" << QString();
}

void TstAthleteTableModel::photoCanAlwaysBeSetAgain()
{
    QFETCH(QString, beforeAdd);
    QFETCH(QString, afterAdd);
    const QSqlDatabase images = folder->db()->athleteImageDb();
    if (!beforeAdd.isEmpty())
        QVERIFY(DatabaseFolder::exec(images, beforeAdd));
    // In the "stale photo" case, the row inserted beforehand already holds id 1 when the add
    // writes its own photo under that id.
    Athlete *athlete = addRider(kRiders[0], testPhoto(Qt::red));
    QCOMPARE(athlete->athleteID(), 1u);
    if (!afterAdd.isEmpty())
        QVERIFY(DatabaseFolder::exec(images, afterAdd));

    athlete->setImage(testPhoto(Qt::yellow));
    model->updateAthlete(athlete);

    Athlete loaded;
    model->loadAthlete(model->index(0, 0), &loaded);
    QCOMPARE(loaded.image().convertToFormat(QImage::Format_ARGB32), testPhoto(Qt::yellow));
    // Both cases end with exactly one photo row, and it holds the new image.
    QCOMPARE(photoRows(), 1);
}

void TstAthleteTableModel::failedSavesAreReported_data()
{
    // update picks updateAthlete over addAthlete; photosReadOnly picks which file refuses writes.
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("photosReadOnly");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedPhotoRows");

    // An add whose photo cannot be stored takes its row out again.
    QTest::newRow("add, athletes read-only") << false << false << QStringList{"Schmidt"} << 1;
    QTest::newRow("add, photos read-only") << false << true << QStringList{"Schmidt"} << 1;
    QTest::newRow("update, athletes read-only") << true << false << QStringList{"Schmidt"} << 1;
    // When only the photo write fails on update, the new last name stays in the list; the red
    // photo stays too.
    QTest::newRow("update, photos read-only")
        << true << true << QStringList{"Rossi"} << 1;
}

void TstAthleteTableModel::failedSavesAreReported()
{
    QFETCH(bool, update);
    QFETCH(bool, photosReadOnly);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedPhotoRows);
    Athlete *stored = addRider(kRiders[1], testPhoto(Qt::red));
    const QSqlDatabase readOnly =
        photosReadOnly ? folder->db()->athleteImageDb() : folder->db()->athleteDb();
    QVERIFY(DatabaseFolder::exec(readOnly, "PRAGMA query_only = ON"));

    Athlete changed;
    // The copy carries Schmidt's id 1, so the update aims at the stored row.
    changed.copyFrom(stored);
    changed.setLastName("Rossi");
    changed.setImage(testPhoto(Qt::green));
    // addAthlete and updateAthlete return true when saving failed.
    const bool failed = update ? model->updateAthlete(&changed) : model->addAthlete(&changed);

    QVERIFY(failed);
    QCOMPARE(lastNames(), expected);
    QCOMPARE(photoRows(), expectedPhotoRows);
    Athlete loaded;
    model->loadAthlete(model->index(0, 0), &loaded);
    // Row 0 keeps the red photo in every case; the failed save never stores the green one.
    QCOMPARE(loaded.image().convertToFormat(QImage::Format_ARGB32), testPhoto(Qt::red));

    QVERIFY(DatabaseFolder::exec(readOnly, "PRAGMA query_only = OFF"));
    // Once the file is writable again, the same call succeeds and returns false.
    QVERIFY(!(update ? model->updateAthlete(&changed) : model->addAthlete(&changed)));
}

void TstAthleteTableModel::updateOfMissingAthleteStoresNoPhoto()
{
    addRider(kRiders[1]);
    Athlete missing;
    // No row has id 99, so the update reports failure and writes no photo under that id.
    missing.setAthleteID(99);
    missing.setLastName("Nobody");
    missing.setImage(testPhoto(Qt::red));

    QVERIFY(model->updateAthlete(&missing));

    QCOMPARE(lastNames(), QStringList{"Schmidt"});
    QCOMPARE(photoRows(), 1);
}

void TstAthleteTableModel::removeDeletesAthleteAndPhoto()
{
    addRider(kRiders[0], testPhoto(Qt::red));
    addRider(kRiders[1], testPhoto(Qt::blue));
    Athlete current;
    // Loaded before the removal, to check that the removal leaves this separate record alone.
    model->loadAthlete(model->index(0, 0), &current);

    // Row 0 is Maler (id 1); both its row and its photo are deleted, and only id 2's photo
    // remains.
    model->removeAthlete(model->index(0, 0));

    QCOMPARE(lastNames(), QStringList{"Schmidt"});
    QCOMPARE(photoRows(), 1);
    QCOMPARE(DatabaseFolder::value(folder->db()->athleteImageDb(),
                                   "SELECT athleteID FROM AthleteImages")
                 .toUInt(),
             2u);
    // The page's own record is a copy and keeps its values.
    QCOMPARE(current.lastName(), QString("Maler"));
    QVERIFY(!current.image().isNull());
}

void TstAthleteTableModel::failedRemoveKeepsThePhoto()
{
    addRider(kRiders[0], testPhoto(Qt::red));
    QSqlDatabase athletes = folder->db()->athleteDb();
    // The trigger aborts every delete on Athletes, so the row removal fails.
    QVERIFY(DatabaseFolder::exec(athletes,
                                 "CREATE TRIGGER keep BEFORE DELETE ON Athletes BEGIN "
                                 "SELECT RAISE(ABORT, 'locked'); END"));

    model->removeAthlete(model->index(0, 0));

    QCOMPARE(model->rowCount(), 1);
    // The photo survives when its athlete row cannot be deleted.
    QCOMPARE(photoRows(), 1);
}

void TstAthleteTableModel::headers()
{
    const QStringList texts = {"Athlete ID",    "Last name",   "First name",
                               "Gender",        "Date of birth", "Crank length"};
    // Each section's size hint is this width by 30 high.
    const QList<int> widths = {100, 250, 150, 120, 200, 120};
    QCOMPARE(model->columnCount(), 6);
    for (int section = 0; section < 6; ++section) {
        QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), texts.at(section));
        QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::SizeHintRole).toSize(),
                 QSize(widths.at(section), 30));
    }
    QVERIFY(!model->headerData(6, Qt::Horizontal).isValid());
    // A section past the last column has no text but still gets a 10 by 30 size hint.
    QCOMPARE(model->headerData(6, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(10, 30));
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

void TstAthleteTableModel::listEditsStayInMemory()
{
    addRider(kRiders[0]);
    // setData in the edit role changes only the listed row; reload below shows the database still
    // holds the old values.
    QVERIFY(model->setData(model->index(0, 1), "Changed"));
    QVERIFY(model->setData(model->index(0, 3), true));
    QVERIFY(model->setData(model->index(0, 5), 180.0));
    QCOMPARE(model->index(0, 1).data().toString(), QString("Changed"));
    QCOMPARE(model->index(0, 3).data().toString(), QString("Male"));
    QCOMPARE(model->index(0, 5).data().toString(), QString("180.0"));
    // Only the edit role is accepted.
    QVERIFY(!model->setData(model->index(0, 1), "x", Qt::DisplayRole));

    QVERIFY(model->insertRows(1, 2));
    QCOMPARE(model->rowCount(), 3);
    // Inserted rows default to 01.01.1982 and Male.
    QCOMPARE(model->index(2, 4).data().toString(), QString("01.01.1982"));
    QCOMPARE(model->index(2, 3).data().toString(), QString("Male"));
    // Removes the edited Maler row and one inserted row, leaving one blank row.
    QVERIFY(model->removeRows(0, 2));
    QCOMPARE(model->rowCount(), 1);

    model->reload();
    // Reading the database again brings back the stored Maler and drops the in-memory rows.
    QCOMPARE(lastNames(), QStringList{"Maler"});
}

void TstAthleteTableModel::outOfRangeIsRefused()
{
    addRider(kRiders[0]);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    // A count of zero, a start past the end and a negative start are each refused with no removal
    // signal.
    QVERIFY(!model->removeRows(0, 0));
    QVERIFY(!model->removeRows(1, 1));
    QVERIFY(!model->removeRows(-1, 1));
    // Inserting is refused at a row beyond rowCount, which is 1 here.
    QVERIFY(!model->insertRows(2, 1));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(!model->index(1, 0).data().isValid());

    Athlete untouched;
    untouched.setLastName("Kept");
    // An invalid index and a null target are both ignored, leaving the record untouched.
    model->loadAthlete(QModelIndex(), &untouched);
    model->loadAthlete(model->index(0, 0), nullptr);
    QCOMPARE(untouched.lastName(), QString("Kept"));
    model->removeAthlete(QModelIndex());
    // A null athlete is reported as a failed save, and no row is added.
    QVERIFY(model->addAthlete(nullptr));
    QVERIFY(model->updateAthlete(nullptr));
    QCOMPARE(model->rowCount(), 1);
}

ZAV_TEST_MAIN(TstAthleteTableModel)
#include "tst_athletetablemodel.moc"
