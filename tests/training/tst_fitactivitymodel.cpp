/*
 * Tests FitActivityModel with QTest. Each slot builds a fresh model and feeds it in one of two
 * ways: live readings through startRecording and insertRecord, or prepared ActivitySample and
 * FIT_REC_MSG lists through setSamples and setFitRecords. It then checks the per-second FIT
 * records, the session, activity, profile and comment messages, and the statistics read back. Live
 * recording needs startRecording before insertRecord, and stopRecording before the session totals
 * are read. Helpers in the anonymous namespace fix the channels a test does not vary, and
 * data-driven slots pair a _data function that adds rows with a body that fetches them.
 */
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "tests/support/testmain.h"

#include <QLoggingCategory>
#include <cstring>
#include <ctime>

namespace {
// Every sample writes a debug line; tests that record many keep them quiet.
struct QuietDebug {
    // Turns off debug output of the default category, which qDebug writes to. The filter is
    // process-wide, so the guard must live for the whole test body.
    QuietDebug() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    // Clearing the rules on destruction lets later tests see debug output again. If a guard
    // outlived its test, the ignoreMessage in insertRecord_writesDebugLine would find no message
    // and fail.
    ~QuietDebug() { QLoggingCategory::setFilterRules(QString()); }
};

// Sets only time, power, cadence and speed. Speed is in the model's stored unit, where 10000 reads
// back as 36 km/h through speedAt, not in km/h.
ActivitySample sampleAt(double time, uint16_t power, uint8_t cadence = 0, int32_t speed = 0)
{
    ActivitySample sample;
    sample.time = time;
    sample.power = power;
    sample.cadence = cadence;
    sample.speed = speed;
    return sample;
}

void insert(FitActivityModel &model, double time, uint16_t power = 100, float speed = 30.0f)
{
    // Feeds one live reading with fixed values for every channel except time, power and speed.
    // Speed here is km/h and is converted on insert, and the model drops the reading unless it is
    // recording.
    model.insertRecord(time, power, 90, 130, speed, 21.0f, 150, 20, 1);
}

void startOn(FitActivityModel &model, const ErgoTestModel *workout = nullptr)
{
    // Starts a recording with age 30, gender 0 and comment "Ramp". The optional workout is copied
    // by the model, as startRecording_copiesWorkout shows.
    model.startRecording(QStringLiteral("Anna Berg"), 30, 0, QStringLiteral("Ramp"), workout);
}
} // namespace

// Each private slot is one QTest case; a slot with a matching _data slot runs once for every row
// that slot adds.
class TestFitActivityModel : public QObject
{
    Q_OBJECT

private slots:
    void insertRecord_roundsTimeToTenths_data();
    void insertRecord_roundsTimeToTenths();
    void insertRecord_convertsAndClampsChannels_data();
    void insertRecord_convertsAndClampsChannels();
    void insertRecord_writesDebugLine();
    void insertRecord_onlyWhileRecording();
    void fitRecords_meanPerWholeSecond();
    void fitRecords_onePerTimestampWhilePaused();
    void fitRecords_onePerSecondRidden_data();
    void fitRecords_onePerSecondRidden();
    void fitRecords_sameTimeAnswersWeighIn();
    void fitRecords_altitudeRoundTrip();
    void invalidValuesCountAsAbsent();
    void localTimestampIsLocalTime();
    void samplesFromFitRecords_signedTimes();
    void startRecording_fillsProfileAndComment();
    void startRecording_nameFieldLimits_data();
    void startRecording_nameFieldLimits();
    void startRecording_copiesWorkout();
    void stopRecording_immediately();
    void stopRecording_120WholeSeconds();
    void stopRecording_summarySpansTheRide();
    void statistics_emptyAndOutOfRange();
    void riddenSeconds_wholeSecondsReached_data();
    void riddenSeconds_wholeSecondsReached();
    void statistics_longRideNeverWraps();
    void setters_takeStartTimeAndAthleteName();
    void clear_keepsStartTime();
    void fitTime_conversions();
};

void TestFitActivityModel::insertRecord_roundsTimeToTenths_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("stored");
    // Times round to the nearest tenth: 12.349 gives 12.3, and 12.35 gives 12.4 even though 12.35
    // has no exact double.
    QTest::newRow("down") << 12.349 << 12.3;
    QTest::newRow("half up") << 12.35 << 12.4;
    // 0.96 rounds up across the whole second to 1.0.
    QTest::newRow("to whole") << 0.96 << 1.0;
    // A time already on a tenth, here 7199.9 s or two hours less a tenth, stays as it is.
    QTest::newRow("from controller ms") << 7199.9 << 7199.9;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TestFitActivityModel::insertRecord_roundsTimeToTenths()
{
    QFETCH(double, time);
    QFETCH(double, stored);
    QuietDebug quiet;
    FitActivityModel model;
    startOn(model);
    insert(model, time);
    QCOMPARE(model.timeAt(0), stored);
}

void TestFitActivityModel::insertRecord_convertsAndClampsChannels_data()
{
    QTest::addColumn<float>("speed");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<int>("altitude");
    QTest::addColumn<int>("storedSpeed");
    QTest::addColumn<int>("storedTemperature");
    QTest::addColumn<int>("storedAltitude");
    // Speed goes from km/h to whole mm/s, so 36 km/h is 10 m/s, stored as 10000. Temperature keeps
    // whole degrees: 25.9 in the next row stores 25, so it is cut rather than rounded.
    QTest::newRow("36 km/h") << 36.0f << 25.0f << 150 << 10000 << 25 << 150;
    // 25.3 km/h is 7027.8 mm/s: rounded, not cut.
    QTest::newRow("rounded speed") << 25.3f << 25.9f << 0 << 7028 << 25 << 0;
    // Temperature clamps to the int8 range, so 300 becomes 127 here and -300 becomes -128 in the
    // next row.
    QTest::newRow("hot") << 0.0f << 300.0f << 4096 << 0 << 127 << 4096;
    QTest::newRow("cold") << 0.0f << -300.0f << 0 << 0 << -128 << 0;
    // Altitude above the int16 maximum is held at 32767 rather than wrapping to a negative value.
    QTest::newRow("altitude held") << 0.0f << 0.0f << 40000 << 0 << 0 << 32767;
}

void TestFitActivityModel::insertRecord_convertsAndClampsChannels()
{
    QFETCH(float, speed);
    QFETCH(float, temperature);
    QFETCH(int, altitude);
    QuietDebug quiet;
    FitActivityModel model;
    startOn(model);
    // Altitude is passed as uint16_t, so 40000 reaches the model unchanged and the model does the
    // clamping.
    model.insertRecord(1.0, 200, 90, 130, speed, temperature, uint16_t(altitude), 0, 0);
    const ActivitySample sample = model.samples().first();
    QTEST(int(sample.speed), "storedSpeed");
    QTEST(int(sample.temperature), "storedTemperature");
    QTEST(int(sample.altitude), "storedAltitude");
    // Distance and latitude have no input in insertRecord and stay zero.
    QCOMPARE(sample.distance, 0);
    QCOMPARE(sample.latitude, 0);
    // speedAt turns mm/s back to km/h by ×36/10000. For the rounded row, 7028 gives about 25.30
    // km/h, not the 25.3 that went in.
    QCOMPARE(model.speedAt(0), float(sample.speed) * 36.0f / 10000.0f);
}

void TestFitActivityModel::insertRecord_writesDebugLine()
{
    FitActivityModel model;
    startOn(model);
    // ignoreMessage swallows this exact text and fails the test if it is not emitted, so the debug
    // line's format and its values 50 and 7 are fixed here. There is no QuietDebug in this slot,
    // or the line would never be written.
    QTest::ignoreMessage(QtDebugMsg, "insert Record cadevnt:  7 torqueValues:  0 torquq:  50 \n");
    model.insertRecord(0.1, 200, 90, 130, 30.0f, 21.0f, 200, 50, 7);
    QCOMPARE(model.sampleCount(), 1);
}

void TestFitActivityModel::insertRecord_onlyWhileRecording()
{
    QuietDebug quiet;
    FitActivityModel model;
    // Before startRecording the reading is dropped.
    insert(model, 1.0);
    QCOMPARE(model.sampleCount(), 0);
    startOn(model);
    QVERIFY(model.isRecording());
    insert(model, 1.0);
    model.stopRecording();
    QVERIFY(!model.isRecording());
    // After stopRecording readings are dropped again, so one sample remains and it condenses to
    // one record.
    insert(model, 2.0);
    QCOMPARE(model.sampleCount(), 1);
    QCOMPARE(model.fitRecords().size(), 1);
}

void TestFitActivityModel::fitRecords_meanPerWholeSecond()
{
    FitActivityModel model;
    // Only startTime matters here: a record's timestamp is startTime plus the whole second its
    // samples end in.
    FIT_SESSION_MSG session;
    session.startTime = 1000;
    model.setSessionMsg(session);
    QList<ActivitySample> samples;
    for (int i = 0; i < 12; ++i) {
        // Twelve samples end at 0.9 s to 2.0 s, with power 100 to 1200, cadence 60 to 71 and speed
        // 1000 to 12000.
        ActivitySample sample = sampleAt((9 + i) / 10.0, uint16_t(100 * (i + 1)), uint8_t(60 + i), 1000 * (i + 1));
        sample.heartRate = uint8_t(100 + i);
        sample.temperature = int8_t(20 + i);
        samples << sample;
    }
    // With endingAtEach, each sample covers the tenth ending at its time. So 0.9 and 1.0 close
    // second 1, and the ten samples from 1.1 to 2.0 fill second 2.
    model.setSamples(samples, SampleStance::endingAtEach());
    const QList<FIT_REC_MSG> records = model.fitRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].timestamp, 1001u);
    QCOMPARE(records[0].power, uint16_t(150)); // 0.9 s and 1.0 s
    QCOMPARE(records[0].cadence, uint8_t(60));  // (60 + 61) / 2, truncated
    // (1000 + 2000) / 2 = 1500.
    QCOMPARE(records[0].speed, uint16_t(1500));
    QCOMPARE(records[0].heartRate, uint8_t(101)); // the closing sample's own
    QCOMPARE(records[0].temperature, int8_t(21));
    QCOMPARE(records[1].timestamp, 1002u);
    QCOMPARE(records[1].power, uint16_t(750)); // 1.1 s to 2.0 s
    // 3000 to 12000 averages 7500, just as power 300 to 1200 averages 750.
    QCOMPARE(records[1].speed, uint16_t(7500));
}

void TestFitActivityModel::fitRecords_onePerTimestampWhilePaused()
{
    FitActivityModel model;
    QList<ActivitySample> samples;
    for (int i = 1; i <= 20; ++i)
        samples << sampleAt(i / 10.0, 100);
    // Paused on a whole second: the test time stands still for 30 polls.
    for (int i = 0; i < 30; ++i)
        samples << sampleAt(2.0, 0);
    // Ticks resume at 2.1 s. Despite the 30 paused samples at 2.0, there is one record each for
    // seconds 1, 2 and 3.
    for (int i = 21; i <= 30; ++i)
        samples << sampleAt(i / 10.0, 100);
    // A sample that goes back in time does not add a record either.
    samples << sampleAt(1.0, 100);
    model.setSamples(samples, SampleStance::endingAtEach());
    // Three records, the last two one second apart: neither the pause nor the late sample at 1.0
    // added a record.
    QCOMPARE(model.fitRecords().size(), 3);
    QCOMPARE(model.fitRecords()[2].timestamp - model.fitRecords()[1].timestamp, 1u);
}

// The test page stamps each answer with the last tick's time, so stamps can
// repeat or skip a tenth, whole seconds included, whatever the phase.
void TestFitActivityModel::fitRecords_onePerSecondRidden_data()
{
    QTest::addColumn<QList<int>>("tenths");
    // Four streams of tenths. Each reaches into second 7 and is expected to give exactly seven
    // records.
    QList<int> fromFirstTick, fromZero, wholeSecondsSkipped, jittered;
    for (int t = 1; t <= 70; ++t)
        fromFirstTick << t;
    // The same ticks with an extra answer at 0.0, which must add no record of its own.
    fromZero << 0 << fromFirstTick;
    for (int t = 1; t <= 70; ++t) {
        // Leaves out tenths 10, 30 and 70, so seconds 1, 3 and 7 have no sample on their whole
        // second and the stream ends at 6.9.
        if (t != 10 && t != 30 && t != 70)
            wholeSecondsSkipped << t;
    }
    for (int t = 0; t <= 70; ++t) {
        // Tenths 3, 10, 17 … 66 appear twice and 20, 30 … 70 are left out. Tenth 10 is among the
        // repeats, so it stays in, twice.
        if (t % 7 == 3)
            jittered << t << t; // answered twice in one tick
        else if (t % 10 != 0 || t == 0)
            jittered << t;       // every whole second after the start skipped
    }
    QTest::newRow("from the first tick") << fromFirstTick;
    QTest::newRow("from 0.0") << fromZero;
    QTest::newRow("whole seconds skipped") << wholeSecondsSkipped;
    QTest::newRow("tenths repeated and skipped") << jittered;
}

void TestFitActivityModel::fitRecords_onePerSecondRidden()
{
    QFETCH(QList<int>, tenths);
    QuietDebug quiet;
    FitActivityModel model;
    startOn(model);
    // Each tick goes through insertRecord, so times are rounded and the recording state is checked
    // as in a live ride.
    for (int t : tenths)
        insert(model, t / 10.0, 200);
    model.stopRecording();
    const QList<FIT_REC_MSG> records = model.fitRecords();
    QCOMPARE(records.size(), 7);
    for (int i = 0; i < records.size(); ++i) {
        // The i-th record is stamped startTime + i + 1, with no gap where a whole second was
        // skipped.
        QCOMPARE(records[i].timestamp, model.sessionMsg().startTime + uint32_t(i + 1));
        QCOMPARE(records[i].power, uint16_t(200));
    }
    // Timer time is in milliseconds: seven ridden seconds give 7000.
    QCOMPARE(model.sessionMsg().totalTimerTime, 7000u);
}

// Paused answers never reach the activity; two answers of the same tenth
// while riding (the poll and the test clock are two timers) are both
// answers ridden and weigh into their second, on a whole second too.
void TestFitActivityModel::fitRecords_sameTimeAnswersWeighIn()
{
    QList<ActivitySample> samples;
    for (int t = 1; t <= 30; ++t) {
        // Thirty tenths from 0.1 s to 3.0 s at 200 W. At 1.5 and at the whole second 2.0, a second
        // answer of 420 W follows with the same time.
        samples << sampleAt(t / 10.0, 200, 90, 5000);
        if (t == 15 || t == 20)
            samples << sampleAt(t / 10.0, 420, 90, 5000);
    }
    FitActivityModel model;
    model.setSamples(samples, SampleStance::endingAtEach());
    const QList<FIT_REC_MSG> records = model.fitRecords();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].power, uint16_t(200));
    // Second 2 holds ten 200 W answers and two 420 W ones: 2840 / 12 = 236, truncated. A same-time
    // answer is weighed in, not dropped.
    QCOMPARE(records[1].power, uint16_t((10 * 200 + 2 * 420) / 12));
    QCOMPARE(records[2].power, uint16_t(200));
    QCOMPARE(records[1].cadence, uint8_t(90));
    QCOMPARE(records[1].speed, uint16_t(5000));
}

// FIT files from other programs mark a value they do not have with the
// field's invalid value; it enters no average or maximum, and a chart sees
// no reading rather than 65535 W.
void TestFitActivityModel::invalidValuesCountAsAbsent()
{
    QList<FIT_REC_MSG> records(3);
    // Each channel is invalid somewhere: power in record 1, cadence and speed in record 0, heart
    // rate in all three.
    const uint16_t powers[] = {100, 0xFFFF, 300};
    const uint8_t cadences[] = {0xFF, 80, 90};
    const uint16_t speeds[] = {0xFFFF, 5000, 7000};
    for (int i = 0; i < 3; ++i) {
        records[i].timestamp = uint32_t(1000 + i);
        records[i].power = powers[i];
        records[i].cadence = cadences[i];
        records[i].heartRate = 0xFF; // no strap
        records[i].speed = speeds[i];
    }
    FitActivityModel model;
    model.setFitRecords(records, SampleStance::beginningEach(10)); // a second each from the ride's start
    // Invalid values also leave the divisor: (100 + 300) / 2 = 200, not a mean that takes in
    // 65535.
    QCOMPARE(model.fitAveragePower(), uint16_t(200));
    QCOMPARE(model.fitMaxPower(), uint16_t(300));
    // (80 + 90) / 2 = 85.
    QCOMPARE(model.fitAverageCadence(), uint8_t(85));
    // With no valid heart rate at all, the average and maximum are 0.
    QCOMPARE(model.fitAverageHeartRate(), uint8_t(0));
    QCOMPARE(model.fitMaxHeartRate(), uint8_t(0));
    // (5000 + 7000) / 2 = 6000 in stored units, then converted to km/h.
    QCOMPARE(model.fitAverageSpeed(), FitActivityModel::speedToKmh(6000));
    QCOMPARE(model.fitMaxSpeed(), FitActivityModel::speedToKmh(7000));

    // Per-sample readers report 0 where the record held the invalid value.
    QCOMPARE(model.powerAt(1), uint16_t(0));
    QCOMPARE(model.heartRateAt(0), uint8_t(0));
    QCOMPARE(model.speedAt(0), 0.0f);
    // Sample statistics skip the same values as the fit* ones.
    QCOMPARE(model.averagePower(), uint16_t(200));
    QCOMPARE(model.maxPower(), uint16_t(300));
    QCOMPARE(model.averageCadence(), uint8_t(85));
    QCOMPARE(model.maxHeartRate(), uint8_t(0));
    QCOMPARE(model.averageSpeed(), FitActivityModel::speedToKmh(6000));

    // Condensed again, a second without a reading keeps the invalid value.
    model.setSamples(model.samples(), model.sampleStance());
    QCOMPARE(model.fitRecords().size(), 3);
    QCOMPARE(model.fitRecords()[1].power, uint16_t(0xFFFF));
    QCOMPARE(model.fitRecords()[0].cadence, uint8_t(0xFF));
    QCOMPARE(model.fitRecords()[2].heartRate, uint8_t(0xFF));
    QCOMPARE(model.fitRecords()[0].speed, uint16_t(0xFFFF));
    QCOMPARE(model.fitRecords()[2].power, uint16_t(300));
}

// The FIT profile's local timestamp is the local time: UTC plus the offset.
void TestFitActivityModel::localTimestampIsLocalTime()
{
    // The old TZ is saved so it can be put back; a null result means TZ was unset.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata"); // 5:30 east, all year
    // tzset makes the C library reread TZ before the model reads local time.
    tzset();
    FitActivityModel model;
    startOn(model);
    model.stopRecording();
    const FIT_ACTIVITY_MSG activity = model.activityMsg();
    const int offset = int(activity.localTimestamp) - int(activity.timestamp);
    // TZ is restored before QCOMPARE, because a failing QCOMPARE returns from the slot and would
    // leave the zone changed for later tests.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    // 5 h 30 min is 19800 s.
    QCOMPARE(offset, 19800);
}

void TestFitActivityModel::fitRecords_altitudeRoundTrip()
{
    FitActivityModel model;
    ActivitySample sample = sampleAt(1.0, 0);
    sample.altitude = 150;
    model.setSamples({sample}, SampleStance::endingAtEach());
    // A sample altitude of 150 is written as 1250 in the record.
    QCOMPARE(model.fitRecords().first().altitude, uint16_t(1250));

    FIT_REC_MSG record;
    record.timestamp = 500;
    record.altitude = 1250;
    record.speed = 10000;
    // The way back: record altitude 1250 reads as 150, and record speed 10000 reads as 36 km/h.
    model.setFitRecords({record}, SampleStance::endingAtEach());
    QCOMPARE(model.samples().first().altitude, int16_t(150));
    QCOMPARE(model.speedAt(0), 36.0f);
}

void TestFitActivityModel::samplesFromFitRecords_signedTimes()
{
    QList<FIT_REC_MSG> records(5);
    records[0].timestamp = 0; // no timestamp field in the file
    // The first nonzero timestamp, 900000100, is the base the others are measured from.
    records[1].timestamp = 900000100;
    records[2].timestamp = 900000102;
    records[3].timestamp = 900000101; // the clock went back
    records[4].timestamp = 0;
    FitActivityModel model;
    model.setFitRecords(records, SampleStance::endingAtEach());
    // Every record is kept, even one without a timestamp.
    QCOMPARE(model.fitRecords().size(), 5);
    QList<double> times;
    for (const ActivitySample &sample : model.samples())
        times << sample.time;
    // The leading zero timestamp gives 0.0, and the trailing one repeats the previous 1.0. The
    // clock going back also gives 1.0, a difference taken signed rather than wrapped.
    QCOMPARE(times, (QList<double>{0.0, 0.0, 2.0, 1.0, 1.0}));
}

void TestFitActivityModel::startRecording_fillsProfileAndComment()
{
    FitActivityModel model;
    model.setUuid(QStringLiteral("abc"));
    // Set before startRecording to show that it resets them: uuid to empty, interval to 1.
    model.setRecordingInterval(10);
    const QDateTime before = QDateTime::currentDateTime();
    model.startRecording(QStringLiteral("Jörg Maß"), 41, 1, QStringLiteral("Stufen"), nullptr);
    QVERIFY(model.isRecording());
    QCOMPARE(model.uuid(), QString());
    QCOMPARE(model.recordingInterval(), uint8_t(1));
    QCOMPARE(model.athleteName(), QStringLiteral("Jörg Maß"));
    QCOMPARE(model.comment(), QStringLiteral("Stufen"));
    // Start time may trail the moment before the call by up to a second, so it can be kept in
    // whole seconds.
    QVERIFY(model.startTime() >= before.addMSecs(-1000) && model.startTime() <= QDateTime::currentDateTime());

    const FIT_USER_PROF_MSG profile = model.userProfileMsg();
    // The name is stored as UTF-8, so each non-ASCII letter takes two bytes.
    QCOMPARE(QByteArray(profile.friendlyName), QStringLiteral("Jörg Maß").toUtf8());
    QCOMPARE(profile.age, uint8_t(41));
    QCOMPARE(profile.gender, uint8_t(1));
    // Height, weight and local id take the all-ones invalid marker, and all six globalId bytes are
    // zero.
    QCOMPARE(profile.height, uint8_t(0xFF));
    QCOMPARE(profile.heightSetting, uint8_t(0xFF));
    QCOMPARE(profile.weight, uint16_t(0xFFFF));
    QCOMPARE(profile.localId, uint16_t(0xFFFF));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(profile.globalId), 6), QByteArray(6, '\0'));
    // If the profile timestamp were ahead of now, the unsigned difference would wrap high, so this
    // also requires it not to lie in the future.
    const uint32_t now = FitActivityModel::dateTimeToFitTime(QDateTime::currentDateTimeUtc());
    QVERIFY(now - profile.timestamp <= 1);
    // Session, profile and comment share the one FIT timestamp taken at start.
    QCOMPARE(model.sessionMsg().startTime, profile.timestamp);

    const FIT_ZAV_COMMENT_MSG comment = model.commentMsg();
    QCOMPARE(comment.kind, uint8_t(1));
    QCOMPARE(QByteArray(comment.text), QByteArray("Stufen"));
    QCOMPARE(comment.timestamp, profile.timestamp);
}

void TestFitActivityModel::startRecording_nameFieldLimits_data()
{
    QTest::addColumn<QString>("athlete");
    QTest::addColumn<QString>("workoutName");
    QTest::addColumn<QByteArray>("friendlyName");
    QTest::addColumn<QByteArray>("commentText");
    // At the limits, the friendly-name field holds 29 bytes plus a terminator and the comment text
    // holds 127 plus one.
    const QString name29(29, QLatin1Char('a'));
    const QString workout127(127, QLatin1Char('w'));
    QTest::newRow("fit with terminator") << name29 << workout127 << name29.toUtf8() << workout127.toUtf8();
    // One byte more in each and the expected field is "inv" rather than a cut string.
    QTest::newRow("30 bytes, 128 bytes") << QString(30, QLatin1Char('a')) << QString(128, QLatin1Char('w'))
                                         << QByteArray("inv") << QByteArray("inv");
    // An empty workout name leaves the comment text empty.
    QTest::newRow("35 characters") << QString(35, QLatin1Char('b')) << QString() << QByteArray("inv")
                                   << QByteArray();
    // 15 characters, 30 bytes in UTF-8.
    QTest::newRow("two-byte letters") << QString(15, QChar(0xE4)) << QStringLiteral("x")
                                      << QByteArray("inv") << QByteArray("x");
}

void TestFitActivityModel::startRecording_nameFieldLimits()
{
    QFETCH(QString, athlete);
    QFETCH(QString, workoutName);
    FitActivityModel model;
    model.startRecording(athlete, 20, 0, workoutName, nullptr);
    const FIT_USER_PROF_MSG profile = model.userProfileMsg();
    // qstrnlen stops at 30 so a name field without a terminator is not read past its end.
    QTEST(QByteArray(profile.friendlyName, int(qstrnlen(profile.friendlyName, 30))), "friendlyName");
    QTEST(QByteArray(model.commentMsg().text), "commentText");
    // The model's own athlete name and comment keep the full strings even where the FIT fields
    // could not.
    QCOMPARE(model.athleteName(), athlete);
    QCOMPARE(model.comment(), workoutName);
}

void TestFitActivityModel::startRecording_copiesWorkout()
{
    ErgoTestModel workout;
    workout.setWorkoutName(QStringLiteral("Ramp"));
    // One step of one minute; the vectors give per-step values, of which the 2.5 is checked below.
    workout.setSteps({QTime(0, 1, 0)}, {150}, {90}, {0}, {2.5f}, {1}, {QStringLiteral("go")});
    FitActivityModel model;
    startOn(model, &workout);
    // Clearing the source after startRecording shows that the model kept its own copy.
    workout.clear();
    QCOMPARE(model.workout()->rowCount(), 1);
    QCOMPARE(model.workout()->workoutName(), QStringLiteral("Ramp"));
    QCOMPARE(model.workout()->stepExtraValue(0), 2.5f);
}

void TestFitActivityModel::stopRecording_immediately()
{
    FitActivityModel model;
    startOn(model);
    const uint32_t started = model.sessionMsg().startTime;
    model.stopRecording();
    const FIT_SESSION_MSG session = model.sessionMsg();
    // No samples, so no records, and every average and maximum is zero.
    QVERIFY(model.fitRecords().isEmpty());
    QCOMPARE(session.startTime, started);
    QCOMPARE(session.avgPower, uint16_t(0));
    QCOMPARE(session.maxPower, uint16_t(0));
    QCOMPARE(session.avgSpeed, uint16_t(0));
    QCOMPARE(session.maxHeartRate, uint8_t(0));
    QCOMPARE(session.totalTimerTime, 0u);
    QCOMPARE(session.totalMovingTime, 0u);
    // Elapsed time is wall time in ms from start to stop. It stays at most one second here because
    // nothing runs in between.
    QCOMPARE(session.totalElapsedTime, (session.timestamp - started) * 1000);
    QVERIFY(session.totalElapsedTime <= 1000);
    QCOMPARE(session.sport, uint8_t(2));
    QCOMPARE(session.subSport, uint8_t(0xFF));
    QCOMPARE(session.event, uint8_t(8));
    QCOMPARE(session.eventType, uint8_t(1));
    // Normalized and threshold power hold the 0xFFFF invalid marker.
    QCOMPARE(session.normalizedPower, uint16_t(0xFFFF));
    QCOMPARE(session.thresholdPower, uint16_t(0xFFFF));
    QCOMPARE(model.activityMsg().numSessions, uint16_t(1));
    QCOMPARE(model.activityMsg().event, uint8_t(26));
    QCOMPARE(model.activityMsg().eventType, uint8_t(1));
}

void TestFitActivityModel::stopRecording_120WholeSeconds()
{
    QuietDebug quiet;
    FitActivityModel model;
    startOn(model);
    // 10 Hz from 0.1 s to 120.0 s, with the controller's millisecond times.
    for (int ms = 100; ms <= 120000; ms += 100)
        model.insertRecord(ms / 1000.0, uint16_t(100 + ms / 1000), 80, 120, 36.0f, 25.0f, 200, 0, 0);
    model.stopRecording();
    // 1200 samples, ten for each of 120 seconds.
    QCOMPARE(model.sampleCount(), 1200);
    // Power is 100 + ms / 1000 in integer division. So second k has nine samples at 99 + k and one
    // at 100 + k, a mean of 99.1 + k that truncates to 99 + k and peaks at 219 when k is 120.
    QCOMPARE(model.fitRecords().size(), 120);
    const FIT_SESSION_MSG session = model.sessionMsg();
    // Timer and moving time both count the 120 ridden seconds, in ms.
    QCOMPARE(session.totalTimerTime, 120000u);
    QCOMPARE(session.totalMovingTime, 120000u);
    QCOMPARE(model.activityMsg().totalTimerTime, 120000u);
    // 36 km/h is stored as 10000 mm/s.
    QCOMPARE(session.avgSpeed, uint16_t(10000));
    QCOMPARE(session.maxSpeed, uint16_t(10000));
    QCOMPARE(session.avgCadence, uint8_t(80));
    QCOMPARE(session.maxPower, uint16_t(219)); // means per second: 99 + k
    QCOMPARE(session.avgTemperature, int8_t(25)); // degrees, as the records hold them
    // Timestamps run from start + 1 to start + 120, 119 s apart.
    QCOMPARE(model.fitRecords().last().timestamp - model.fitRecords().first().timestamp, 119u);
}

// The test clock ran 30 s with an outage from 10 s to 20 s in the instant
// the test took here: the session spans the ride to its last record, and
// its timer counts the seconds the records cover.
void TestFitActivityModel::stopRecording_summarySpansTheRide()
{
    QuietDebug quiet;
    FitActivityModel model;
    startOn(model);
    for (int tenth = 1; tenth <= 300; ++tenth) {
        // Samples cover 0.1–10.0 s and 20.1–30.0 s; nothing arrives in between.
        if (tenth <= 100 || tenth > 200)
            model.insertRecord(tenth / 10.0, 150, 80, 120, 30.0f, 20.0f, 200, 0, 0);
    }
    model.stopRecording();
    const FIT_SESSION_MSG &session = model.sessionMsg();
    // Twenty records, ten before the gap and ten after it.
    QCOMPARE(model.fitRecords().size(), 20);
    // The session ends at the last record, 30 s after start. Elapsed time (30000 ms) includes the
    // gap, while timer time (20000 ms) counts only the covered seconds.
    QCOMPARE(session.timestamp, session.startTime + 30);
    QCOMPARE(model.fitRecords().last().timestamp, session.timestamp);
    QCOMPARE(session.totalElapsedTime, 30000u);
    QCOMPARE(session.totalTimerTime, 20000u);
    QCOMPARE(session.totalMovingTime, 20000u);
    QCOMPARE(model.activityMsg().timestamp, session.timestamp);
    // localFitTime converts the same stop timestamp with the local offset.
    QCOMPARE(model.activityMsg().localTimestamp, FitActivityModel::localFitTime(session.timestamp));
    QCOMPARE(model.activityMsg().totalTimerTime, 20000u);
}

void TestFitActivityModel::riddenSeconds_wholeSecondsReached_data()
{
    QTest::addColumn<QList<double>>("times"); // each answer ending at its time
    QTest::addColumn<int>("ridden");
    QTest::newRow("no answer") << QList<double>() << 0;
    QTest::newRow("one answer at the start") << QList<double>{0.0} << 1;
    // -0.5 lies before the start and adds no second.
    QTest::newRow("answers before and at the start") << QList<double>{-0.5, 0.0} << 1;
    QTest::newRow("into the first second") << QList<double>{0.0, 0.1} << 1;
    // 1.1 reaches into second 2.
    QTest::newRow("into the second second") << QList<double>{0.0, 1.1} << 2;
}

// A ride counts the seconds its answers reach into, and at least one once
// it has an answer: one whose samples reach only its start shows 1 s.
void TestFitActivityModel::riddenSeconds_wholeSecondsReached()
{
    QFETCH(QList<double>, times);
    QList<ActivitySample> samples;
    for (double time : times)
        samples << sampleAt(time, 150);
    FitActivityModel model;
    model.setSamples(samples, SampleStance::endingAtEach());
    QTEST(int(model.riddenSeconds()), "ridden");
}

void TestFitActivityModel::statistics_emptyAndOutOfRange()
{
    FitActivityModel model;
    // An empty model gives zero for every statistic.
    QCOMPARE(model.averagePower(), uint16_t(0));
    QCOMPARE(model.maxPower(), uint16_t(0));
    QCOMPARE(model.averageCadence(), uint8_t(0));
    QCOMPARE(model.averageHeartRate(), uint8_t(0));
    QCOMPARE(model.averageSpeed(), 0.0f);
    QCOMPARE(model.fitAveragePower(), uint16_t(0));
    QCOMPARE(model.fitMaxSpeed(), 0.0f);
    QCOMPARE(model.fitAverageTemperature(), 0.0f);

    model.setSamples({sampleAt(0.5, 100, 80), sampleAt(1.0, 300, 91)}, SampleStance::endingAtEach());
    // Indices past either end read 0, for times as well.
    QCOMPARE(model.cadenceAt(2), uint8_t(0));
    QCOMPARE(model.cadenceAt(-1), uint8_t(0));
    QCOMPARE(model.powerAt(1), uint16_t(300));
    QCOMPARE(model.timeAt(2), 0.0);
    QCOMPARE(model.averagePower(), uint16_t(200));
    // (80 + 91) / 2 = 85.5, truncated to 85.
    QCOMPARE(model.averageCadence(), uint8_t(85));
    QCOMPARE(model.maxCadence(), uint8_t(91));
}

void TestFitActivityModel::statistics_longRideNeverWraps()
{
    QList<ActivitySample> samples;
    // 144000 samples at 10 Hz make four hours.
    samples.reserve(144000);
    for (int i = 1; i <= 144000; ++i)
        samples << sampleAt(i / 10.0, 4000, 120, 60000);
    FitActivityModel model;
    model.setSamples(samples, SampleStance::endingAtEach());
    QCOMPARE(model.averagePower(), uint16_t(4000));
    // The speed sum reaches 144000 × 60000 = 8.64e9, past 32 bits, so any 32-bit sum would wrap
    // and spoil the mean.
    QCOMPARE(model.averageSpeed(), 60000 * 36.0f / 10000.0f);
    QCOMPARE(model.fitRecords().size(), 14400);
    QCOMPARE(model.fitAveragePower(), uint16_t(4000));
    // 60000 fits the 16-bit record speed field unchanged.
    QCOMPARE(model.fitRecords().last().speed, uint16_t(60000));
}

void TestFitActivityModel::setters_takeStartTimeAndAthleteName()
{
    FitActivityModel model;
    FIT_SESSION_MSG session;
    session.startTime = 1000000000;
    model.setSessionMsg(session);
    // FIT times count seconds from an epoch 631065600 s after the Unix epoch, and startTime() adds
    // that back.
    QCOMPARE(model.startTime(), QDateTime::fromSecsSinceEpoch(1000000000LL + 631065600));

    FIT_USER_PROF_MSG profile;
    // Ten bytes: a UTF-8 name, a NUL, and trailing bytes the name must stop before.
    std::memcpy(profile.friendlyName, "Ren\xc3\xa9\0tail", 10);
    model.setUserProfileMsg(profile);
    QCOMPARE(model.athleteName(), QStringLiteral("René"));
    std::memset(profile.friendlyName, 'x', sizeof profile.friendlyName); // no terminator
    model.setUserProfileMsg(profile);
    // With no NUL in the whole field the name is 30 characters, so the read is bounded by the
    // field's size.
    QCOMPARE(model.athleteName(), QString(30, QLatin1Char('x')));
}

void TestFitActivityModel::clear_keepsStartTime()
{
    QuietDebug quiet;
    FitActivityModel model;
    ErgoTestModel workout;
    workout.setSteps({QTime(0, 0, 30)}, {100}, {80}, {0}, {0.0f}, {1}, {QString()});
    startOn(model, &workout);
    insert(model, 1.0);
    model.stopRecording();
    // Set after stop to show that clear resets these too.
    model.setUuid(QStringLiteral("id"));
    model.setRecordingInterval(5);
    const QDateTime start = model.startTime();
    model.clear();
    QVERIFY(!model.isRecording());
    // clear keeps startTime() even though it zeroes the session message, whose startTime then
    // reads 0.
    QCOMPARE(model.startTime(), start);
    QCOMPARE(model.athleteName(), QString());
    QCOMPARE(model.comment(), QString());
    QCOMPARE(model.uuid(), QString());
    QCOMPARE(model.recordingInterval(), uint8_t(1));
    QCOMPARE(model.sampleCount(), 0);
    QVERIFY(model.fitRecords().isEmpty());
    QCOMPARE(model.workout()->rowCount(), 0);
    QCOMPARE(model.sessionMsg().startTime, 0u);
    QCOMPARE(model.userProfileMsg().gender, uint8_t(0)); // zeroed, not FIT defaults
    QCOMPARE(model.commentMsg().timestamp, 0u);
}

void TestFitActivityModel::fitTime_conversions()
{
    // The FIT epoch itself is FIT time 0.
    QCOMPARE(FitActivityModel::dateTimeToFitTime(QDateTime::fromSecsSinceEpoch(631065600)), 0u);
    // Times before the FIT epoch clamp to 0 rather than wrap.
    QCOMPARE(FitActivityModel::dateTimeToFitTime(QDateTime::fromSecsSinceEpoch(0)), 0u);
    QCOMPARE(FitActivityModel::dateTimeToFitTime(QDateTime::fromSecsSinceEpoch(631065601)), 1u);
    QCOMPARE(FitActivityModel::fitTimeToDateTime(1).toSecsSinceEpoch(), 631065601LL);
    // The largest FIT time converts without overflow, to 0xFFFFFFFF + 631065600.
    QCOMPARE(FitActivityModel::fitTimeToDateTime(0xFFFFFFFF).toSecsSinceEpoch(), 0xFFFFFFFFLL + 631065600);
}

// The moc include after the class supplies the meta-object code Q_OBJECT needs for a class
// declared in a .cpp file.
ZAV_TEST_MAIN(TestFitActivityModel)
#include "tst_fitactivitymodel.moc"
