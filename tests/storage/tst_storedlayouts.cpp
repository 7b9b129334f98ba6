#include "storage/activitiestablemodel.h"
#include "tests/support/databasefolder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/zavfixture.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <QTime>

// Rides the library stored in the layouts its earlier versions wrote, each
// a row (its start kept as local time without an offset, or, by the
// version before this one, with its offset) and a file made here byte by
// byte: they open as they always did, in any zone.
namespace {
struct Marker {
    uint8_t active;
    uint32_t first;
    uint32_t last;
    uint16_t power;
};

struct Block {
    uint32_t hundredths; // time of day
    uint32_t count;
};

struct Layout {
    uint8_t intervalTenths;
    QList<Block> blocks;
    QList<Marker> markers; // marker 0 is the whole ride
    QList<uint16_t> powers; // one per record; 0 closes a step not reached
};

constexpr uint32_t kTenOClock = 3600000; // hundredths of a second
const QDate kDay(2024, 2, 19);

QByteArray fileOf(const Layout &layout)
{
    using namespace ZavFixture;
    QByteArray bytes = header('7', uint16_t(layout.blocks.size()), uint16_t(layout.markers.size() - 1),
                              QByteArray("ERGOTEST: \0Ramp", 15), 15, layout.intervalTenths, 10,
                              uint16_t(QDate(1880, 1, 1).daysTo(kDay)));
    for (int i = 0; i < layout.markers.size(); ++i) {
        const Marker &m = layout.markers.at(i);
        bytes += marker('7', i == 0 ? "Erika" : "", m.active, m.first, m.last, {m.power, 140, 90, 30, 0});
    }
    for (const Block &b : layout.blocks)
        bytes += block('7', b.hundredths, b.count);
    bytes += calibration() + dataCount('7', uint32_t(layout.powers.size()));
    for (uint16_t power : layout.powers)
        bytes += power ? record('7', power, 90, 140, 8333, 0, 210) : record('7', 0, 0, 0, 0, 0, 210);
    return bytes;
}

QList<uint16_t> powersOf(int at100, int at200, int closing)
{
    return QList<uint16_t>(at100, 100) + QList<uint16_t>(at200, 200) + QList<uint16_t>(closing, 0);
}

QList<double> timesFrom(double first, double every, int count)
{
    QList<double> times;
    for (int i = 0; i < count; ++i)
        times << std::round((first + i * every) * 10.0) / 10.0;
    return times;
}

// A row as a version stored it, with its file; a layout code of NULL where
// that version kept none.
bool storeRow(DatabaseFolder &folder, const Layout &layout, const QString &rowStart,
              const QVariant &code = QVariant())
{
    const QString uuid = QStringLiteral("0123456789abcdef0123456789abcdef");
    return DatabaseFolder::writeFile(folder.db()->activitiesPath() + uuid + ".zav", fileOf(layout))
           && DatabaseFolder::exec(folder.db()->activitiesDb(),
                                   "INSERT INTO Activities (startTime, name, comment, duration, uuid, fileLayout) "
                                   "VALUES (?, 'Erika', 'Ramp', '00:00:06.000', ?, ?)",
                                   {rowStart, uuid, code});
}

QString stepsOf(const ErgoTestModel *workout)
{
    QStringList steps;
    for (int i = 0; i < workout->rowCount(); ++i)
        steps << QStringLiteral("%1s %2W").arg(workout->stepDuration(uint16_t(i))).arg(workout->stepPower(uint16_t(i)));
    return steps.join(QStringLiteral(", "));
}
// 0.1 s, two steps of 2 s, stopped at 3.0 s, the first block at the start's
// millisecond; the file closes the second step with a record at 4 s.
Layout twoStepRide()
{
    return Layout{1, {{kTenOClock + 43, 30}, {kTenOClock + 443, 1}},
                  {{1, 0, 29, 150}, {1, 0, 20, 100}, {1, 20, 30, 200}}, powersOf(20, 10, 1)};
}
} // namespace

Q_DECLARE_METATYPE(Layout)

class TstStoredLayouts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("TZ");
        tzset();
    }
    void opensAsBefore_data();
    void opensAsBefore();
    void earlierLibraryKeepsItsRows();
    void layoutCodeKeepsItsMeaning();
    void unknownLayoutCodeReadsAsNone_data();
    void unknownLayoutCodeReadsAsNone();
};

void TstStoredLayouts::opensAsBefore_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("rowStart");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("ridden");
    QTest::addColumn<QByteArray>("zone"); // opened under it; empty: this machine's
    QTest::addColumn<QString>("shown");   // the list's start
    const QString ten = QStringLiteral("19.02.2024 - 10:00:00");

    // 0.1 s, two steps of 2 s, stopped at 3.0 s; each file closes the
    // second step with a record at 4 s.
    QTest::newRow("first block at the start's millisecond")
        << twoStepRide()
        << "2024-02-19T10:00:00.437" << timesFrom(0.4, 0.1, 30) << "2s 100W, 2s 200W" << 4 << QByteArray() << ten;
    QTest::newRow("first block at its first record, 0.1 s")
        << Layout{1, {{kTenOClock + 10, 30}, {kTenOClock + 400, 1}}, {{1, 0, 29, 150}, {1, 0, 19, 100}, {1, 19, 30, 200}},
                  powersOf(20, 10, 1)}
        << "2024-02-19T10:00:00.437" << timesFrom(0.1, 0.1, 30) << "2s 100W, 2s 200W" << 3 << QByteArray() << ten;
    QTest::newRow("an answer at the start instant, 0.1 s")
        << Layout{1, {{kTenOClock, 30}, {kTenOClock + 400, 1}}, {{1, 0, 29, 150}, {1, 0, 20, 100}, {1, 20, 30, 200}},
                  powersOf(21, 9, 1)}
        << "2024-02-19T10:00:00.020" << timesFrom(0.0, 0.1, 30) << "2s 100W, 2s 200W" << 3 << QByteArray() << ten;
    // The link answered at the start instant, then not for 1.2 s: the
    // record at the start instant holds the tenth up to it, not a second.
    QTest::newRow("an answer at the start instant, the next 1.2 s later, 0.1 s")
        << Layout{1, {{kTenOClock, 1}, {kTenOClock + 120, 19}, {kTenOClock + 400, 1}},
                  {{1, 0, 19, 150}, {1, 0, 9, 100}, {1, 9, 20, 200}}, powersOf(10, 10, 1)}
        << "2024-02-19T10:00:00.437" << (QList<double>{0.0} + timesFrom(1.2, 0.1, 19)) << "2s 100W, 2s 200W" << 3
        << QByteArray() << ten;
    // 1.0 s, steps of 3 s and 5 s, ridden to 6 s.
    QTest::newRow("a block of no records at the start, 1.0 s")
        << Layout{10, {{kTenOClock, 0}, {kTenOClock + 100, 6}, {kTenOClock + 800, 1}},
                  {{1, 0, 5, 150}, {1, 0, 2, 100}, {1, 2, 6, 200}}, powersOf(3, 3, 1)}
        << "2024-02-19T10:00:00.437" << timesFrom(1, 1, 6) << "3s 100W, 5s 200W" << 6 << QByteArray() << ten;
    QTest::newRow("first block at its first record, 1.0 s")
        << Layout{10, {{kTenOClock + 100, 6}, {kTenOClock + 800, 1}}, {{1, 0, 5, 150}, {1, 0, 2, 100}, {1, 2, 6, 200}},
                  powersOf(3, 3, 1)}
        << "2024-02-19T10:00:00.437" << timesFrom(1, 1, 6) << "3s 100W, 5s 200W" << 6 << QByteArray() << ten;
    // A FIT ride, or answers once a second from the start instant: each
    // record holds the second that begins at it.
    QTest::newRow("records a second from the start instant")
        << Layout{10, {{kTenOClock, 6}, {kTenOClock + 800, 1}}, {{1, 0, 5, 150}, {1, 0, 3, 100}, {1, 3, 6, 200}},
                  powersOf(3, 3, 1)}
        << "2024-02-19T10:00:00.000" << timesFrom(0, 1, 6) << "3s 100W, 5s 200W" << 6 << QByteArray() << ten;
    // Kept with the offset of its clock, each record at the end of the
    // interval it holds, the blocks from the start's whole second; opened
    // where it was stored and under other zones.
    const Layout endOfInterval{1, {{kTenOClock + 10, 30}, {kTenOClock + 400, 1}},
                               {{1, 0, 29, 150}, {1, 0, 19, 100}, {1, 19, 30, 200}}, powersOf(20, 10, 1)};
    for (const auto &[zone, shown] : {std::pair{"Europe/Berlin", "19.02.2024 - 10:00:00"},
                                      std::pair{"Europe/London", "19.02.2024 - 09:00:00"},
                                      std::pair{"Europe/Helsinki", "19.02.2024 - 11:00:00"}}) {
        QTest::newRow(qPrintable(QStringLiteral("start with its offset, 0.1 s, opened under %1").arg(zone)))
            << endOfInterval << "2024-02-19T10:00:00.437+01:00" << timesFrom(0.1, 0.1, 30) << "2s 100W, 2s 200W"
            << 3 << QByteArray(zone) << QString(shown);
    }
}

void TstStoredLayouts::opensAsBefore()
{
    QFETCH(Layout, layout);
    QFETCH(QString, rowStart);
    QFETCH(QByteArray, zone);
    if (!zone.isEmpty()) {
        qputenv("TZ", zone);
        tzset();
    }
    DatabaseFolder folder;
    QVERIFY(folder.isValid());
    ActivitiesTableModel activities(folder.db());
    folder.open();
    QVERIFY(storeRow(folder, layout, rowStart));
    activities.reload();
    QTEST(activities.index(0, ActivitiesTableModel::StartTimeColumn).data().toString(), "shown");

    FitActivityModel ride;
    QVERIFY(activities.loadActivity(activities.index(0, 0), &ride));
    const QDateTime stored = QVariant(rowStart).toDateTime();
    QCOMPARE(ride.startTime(), stored.addMSecs(-stored.time().msec()));
    QList<double> times;
    for (const ActivitySample &sample : ride.samples())
        times << sample.time;
    QTEST(times, "times");
    QTEST(stepsOf(ride.workout()), "steps");
    QTEST(int(ride.riddenSeconds()), "ridden");
}

// A library an earlier version made has a table without the layout column:
// opened, the table gains it, its rows read as before, and a ride stored
// now is kept with the layout it was stored in.
void TstStoredLayouts::earlierLibraryKeepsItsRows()
{
    DatabaseFolder folder;
    QVERIFY(folder.isValid());
    const QString uuid = QStringLiteral("0123456789abcdef0123456789abcdef");
    {
        QSqlDatabase earlier = QSqlDatabase::addDatabase("QSQLITE", "earlier");
        earlier.setDatabaseName(folder.path() + "/" + AppDatabase::kWorkoutFile);
        QVERIFY(earlier.open());
        QVERIFY(DatabaseFolder::exec(earlier, "CREATE TABLE Activities (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                              "startTime timestamp, name varchar(255), comment varchar(255), "
                                              "duration time, uuid varchar(255))"));
        QVERIFY(DatabaseFolder::exec(earlier,
                                     "INSERT INTO Activities (startTime, name, comment, duration, uuid) "
                                     "VALUES ('2024-02-19T10:00:00.437', 'Erika', 'Ramp', '00:00:06.000', ?)",
                                     {uuid}));
        earlier.close();
    }
    QSqlDatabase::removeDatabase("earlier");
    const Layout layout{10, {{kTenOClock + 100, 6}, {kTenOClock + 800, 1}},
                        {{1, 0, 5, 150}, {1, 0, 2, 100}, {1, 2, 6, 200}}, powersOf(3, 3, 1)};
    const QString files = folder.path() + "/" + AppDatabase::kActivitiesFolder + "/";
    QVERIFY(QDir().mkpath(files));
    QVERIFY(DatabaseFolder::writeFile(files + uuid + ".zav", fileOf(layout)));

    ActivitiesTableModel activities(folder.db());
    folder.open();
    QCOMPARE(activities.rowCount(), 1);
    FitActivityModel ride;
    QVERIFY(activities.loadActivity(activities.index(0, 0), &ride));
    QCOMPARE(stepsOf(ride.workout()), QStringLiteral("3s 100W, 5s 200W"));
    QCOMPARE(int(ride.riddenSeconds()), 6);

    uint32_t id = 0;
    QVERIFY(!activities.addActivity(&ride, &id));
    QCOMPARE(DatabaseFolder::value(folder.db()->activitiesDb(), "SELECT count(*) FROM Activities WHERE fileLayout = 1").toInt(), 1);
    QCOMPARE(DatabaseFolder::value(folder.db()->activitiesDb(), "SELECT count(*) FROM Activities WHERE fileLayout IS NULL").toInt(), 1);
    FitActivityModel again;
    QVERIFY(activities.loadActivity(activities.index(activities.rowOfId(id), 0), &again));
    QCOMPARE(stepsOf(again.workout()), QStringLiteral("3s 100W, 5s 200W"));
    QCOMPARE(int(again.riddenSeconds()), 6);
}

// The code 1 a row keeps names records at the beginning of the interval
// each holds, the first block at the ride's start to the hundredth, for
// ever: whatever the exporter comes to write, such a row reads so.
void TstStoredLayouts::layoutCodeKeepsItsMeaning()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    DatabaseFolder folder;
    QVERIFY(folder.isValid());
    ActivitiesTableModel activities(folder.db());
    folder.open();
    const Layout layout = twoStepRide();
    QVERIFY(storeRow(folder, layout, "2024-02-19T10:00:00.437+01:00", 1));
    activities.reload();
    FitActivityModel ride;
    QVERIFY(activities.loadActivity(activities.index(0, 0), &ride));
    QCOMPARE(ride.startTime(), QDateTime(kDay, QTime(10, 0, 0, 430)));
    QList<double> times;
    for (const ActivitySample &sample : ride.samples())
        times << sample.time;
    QCOMPARE(times, timesFrom(0.0, 0.1, 30));
    QCOMPARE(ride.heldUntilTenths(ride.samples().first()), qint64(1));
    QCOMPARE(stepsOf(ride.workout()), QStringLiteral("2s 100W, 2s 200W"));
    QCOMPARE(int(ride.riddenSeconds()), 3);
}

void TstStoredLayouts::unknownLayoutCodeReadsAsNone_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("the next code") << 2;
    QTest::newRow("a code far on") << 255;
}

// A code a later version may store, for a layout this one does not know:
// the row opens and its ride reads as a row kept without a code reads, and
// the code stays as it was stored.
void TstStoredLayouts::unknownLayoutCodeReadsAsNone()
{
    QFETCH(int, code);
    DatabaseFolder folder;
    QVERIFY(folder.isValid());
    ActivitiesTableModel activities(folder.db());
    folder.open();
    const Layout layout = twoStepRide();
    QVERIFY(storeRow(folder, layout, "2024-02-19T10:00:00.437", code));
    const auto read = [&](FitActivityModel &ride) {
        activities.reload();
        return activities.rowCount() == 1 && activities.loadActivity(activities.index(0, 0), &ride);
    };
    FitActivityModel ride;
    QVERIFY(read(ride));
    QCOMPARE(DatabaseFolder::value(folder.db()->activitiesDb(), "SELECT fileLayout FROM Activities").toInt(), code);
    QVERIFY(DatabaseFolder::exec(folder.db()->activitiesDb(), "UPDATE Activities SET fileLayout = NULL"));
    FitActivityModel withoutCode;
    QVERIFY(read(withoutCode));

    QList<double> times;
    for (const ActivitySample &sample : ride.samples())
        times << sample.time;
    QCOMPARE(times, timesFrom(0.4, 0.1, 30));
    QCOMPARE(ride.startTime(), withoutCode.startTime());
    QCOMPARE(ride.samples().size(), withoutCode.samples().size());
    for (int i = 0; i < ride.samples().size(); ++i)
        QCOMPARE(ride.heldUntilTenths(ride.samples().at(i)), withoutCode.heldUntilTenths(withoutCode.samples().at(i)));
    QCOMPARE(stepsOf(ride.workout()), stepsOf(withoutCode.workout()));
    QCOMPARE(ride.riddenSeconds(), withoutCode.riddenSeconds());
    QCOMPARE(int(ride.riddenSeconds()), 4);
}

ZAV_TEST_MAIN(TstStoredLayouts)
#include "tst_storedlayouts.moc"
