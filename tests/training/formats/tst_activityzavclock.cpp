#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/zavfixture.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

// Rides on the days the clocks change, and across midnight: a binary file
// keeps the start as a date and a time of day, which must come back as the
// same wall-clock time whatever the day's length.
class TestActivityZavClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void cleanupTestCase();
    void startComesBackOnItsWallClock_data();
    void startComesBackOnItsWallClock();
    void startInTheSkippedHour();
    void blockAfterMidnightWithinHalfADay_data();
    void blockAfterMidnightWithinHalfADay();

private:
    QTemporaryDir dir;
};

namespace {
void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Ten samples a second from the first tick, with a gap after gapAfter
// seconds (0: none) that opens a second block.
QList<ActivitySample> rideOf(int seconds, int gapAfter)
{
    QList<ActivitySample> samples;
    for (int tenth = 1; tenth <= seconds * 10; ++tenth) {
        ActivitySample sample;
        sample.time = (tenth + (gapAfter && tenth > gapAfter * 10 ? 600 : 0)) / 10.0;
        sample.power = uint16_t(100 + tenth % 50);
        samples << sample;
    }
    return samples;
}
} // namespace

void TestActivityZavClock::cleanupTestCase()
{
    qunsetenv("TZ");
    tzset();
}

void TestActivityZavClock::startComesBackOnItsWallClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("offsetAtStart"); // seconds east of UTC, to prove the zone took
    QTest::addColumn<int>("gapAfter");
    QTest::addColumn<int>("offsetAtEnd");
    const QDate berlinSpring(2024, 3, 31), berlinAutumn(2024, 10, 27);
    const QDate sydneySpring(2024, 10, 6), sydneyAutumn(2024, 4, 7);
    QTest::newRow("Berlin, clocks forward") << QByteArray("Europe/Berlin") << QDateTime(berlinSpring, QTime(10, 0)) << 7200 << 0 << 7200;
    QTest::newRow("Berlin, clocks back") << QByteArray("Europe/Berlin") << QDateTime(berlinAutumn, QTime(10, 0)) << 3600 << 0 << 3600;
    QTest::newRow("Berlin, through the change") << QByteArray("Europe/Berlin") << QDateTime(berlinSpring, QTime(1, 50)) << 3600 << 700 << 7200;
    QTest::newRow("Sydney, clocks forward") << QByteArray("Australia/Sydney") << QDateTime(sydneySpring, QTime(10, 0)) << 39600 << 0 << 39600;
    QTest::newRow("Sydney, clocks back") << QByteArray("Australia/Sydney") << QDateTime(sydneyAutumn, QTime(10, 0)) << 36000 << 0 << 36000;
    QTest::newRow("across midnight") << QByteArray("Europe/Berlin") << QDateTime(QDate(2024, 2, 19), QTime(23, 58, 30)) << 3600 << 120 << 3600;
    QTest::newRow("across midnight into the change") << QByteArray("Europe/Berlin") << QDateTime(berlinSpring.addDays(-1), QTime(23, 59)) << 3600 << 90 << 3600;
}

void TestActivityZavClock::startComesBackOnItsWallClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, start);
    QFETCH(int, gapAfter);
    useZone(zone);
    // The row's date-time was built before the zone was set: build it again.
    const QDateTime localStart(start.date(), start.time());
    QTEST(localStart.offsetFromUtc(), "offsetAtStart");

    FitActivityModel model;
    FIT_SESSION_MSG session;
    session.startTime = FitActivityModel::dateTimeToFitTime(localStart);
    model.setSessionMsg(session);
    model.setSamples(rideOf(900, gapAfter), SampleStance::endingAtEach());
    model.setRecordingInterval(1);
    const QString path = dir.filePath("clock.zav");
    QCOMPARE(ActivityZavFileExporter().exportActivity(path, &model), 0);

    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &back), 0);
    QCOMPARE(back.startTime(), localStart);
    QCOMPARE(back.sessionMsg().startTime, session.startTime);
    QCOMPARE(back.sampleCount(), model.sampleCount());
    // Each record holds the tenth its answer ended.
    for (int i = 0; i < model.sampleCount(); ++i) {
        if (back.heldUntilTenths(back.samples().at(i)) != model.heldUntilTenths(model.samples().at(i)))
            QFAIL(qPrintable(QStringLiteral("sample %1 at %2 s back at %3 s").arg(i).arg(model.timeAt(i)).arg(back.timeAt(i))));
    }
    QCOMPARE(back.fitRecords().last().timestamp, model.fitRecords().last().timestamp);
    // FIT's local timestamp: UTC plus the offset at the ride's end.
    const FIT_ACTIVITY_MSG summary = back.activityMsg();
    QTEST(int(summary.localTimestamp - summary.timestamp), "offsetAtEnd");
}

// A device file can name a time of day the clocks skipped that day.
void TestActivityZavClock::startInTheSkippedHour()
{
    using namespace ZavFixture;
    useZone("Europe/Berlin");
    const QDate day(2024, 3, 31);
    QByteArray bytes = header('7', 1, 0, QByteArray("ERGOTEST: \0Ramp", 15), 15, 1, 10,
                              uint16_t(QDate(1880, 1, 1).daysTo(day)));
    bytes += marker('7', "A", 1, 0, 1) + block('7', 900000, 2); // 02:30:00
    bytes += calibration() + dataCount('7', 2) + record('7', 100, 90, 140, 0, 0, 0).repeated(2);
    const QString path = dir.filePath("skipped.zav");
    QVERIFY(writeAll(path, bytes));
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &back), 0);
    QCOMPARE(back.startTime(), QDateTime(day, QTime(3, 30)));
}

// A block whose time of day lies before the end of the block before lies
// on the next day when that puts it less than half a day after that end
// (midnight passed); half a day or more, and the device's clock was set
// back: the block follows at once.
void TestActivityZavClock::blockAfterMidnightWithinHalfADay_data()
{
    QTest::addColumn<QTime>("secondBlock"); // its time of day; the first ends at 20:10:00
    QTest::addColumn<int>("secondStarts");  // seconds after the first block's start
    constexpr int kHalfADay = 43200;
    constexpr int kFirstBlock = 600;
    QTest::newRow("a second less than half a day later")
        << QTime(8, 9, 59) << kFirstBlock + kHalfADay - 1;
    QTest::newRow("half a day later") << QTime(8, 10, 0) << kFirstBlock;
    QTest::newRow("a second more than half a day later") << QTime(8, 10, 1) << kFirstBlock;
    QTest::newRow("a second after midnight") << QTime(0, 0, 1) << kFirstBlock + 13800 + 1;
}

void TestActivityZavClock::blockAfterMidnightWithinHalfADay()
{
    using namespace ZavFixture;
    QFETCH(QTime, secondBlock);
    QFETCH(int, secondStarts);
    useZone("UTC");
    const QDate day(2024, 2, 19);
    QByteArray bytes = header('7', 2, 0, QByteArray("ERGOTEST: \0Ramp", 15), 15, 10, 10,
                              uint16_t(QDate(1880, 1, 1).daysTo(day)));
    bytes += marker('7', "A", 1, 0, 659) + block('7', 7200000, 600) // 20:00:00, 600 s
             + block('7', uint32_t(secondBlock.msecsSinceStartOfDay() / 10), 60);
    bytes += calibration() + dataCount('7', 660) + record('7', 100, 90, 140, 0, 0, 0).repeated(660);
    const QString path = dir.filePath("two blocks.zav");
    QVERIFY(writeAll(path, bytes));
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(path, &back), 0);
    QCOMPARE(back.startTime(), QDateTime(day, QTime(20, 0)));
    QCOMPARE(back.sampleCount(), 660);
    QCOMPARE(back.timeAt(599), 599.0);
    QCOMPARE(back.timeAt(600), double(secondStarts));
    QCOMPARE(back.riddenSeconds(), qint64(secondStarts + 60));
}

ZAV_TEST_MAIN(TestActivityZavClock)
#include "tst_activityzavclock.moc"
