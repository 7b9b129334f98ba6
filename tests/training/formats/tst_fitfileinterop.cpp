// Workout and activity FIT files against the official FIT SDK (JavaScript,
// test-only): our files decode there without errors, and files the SDK
// writes import here.
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/fitsdkscripts.h"
#include "tests/training/formats/workoutfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>

namespace {
// The SDK's change-only ride is checked against it too: its session must start at this same value,
// so the encode script and this test share one start.
constexpr uint32_t kStart = 1000000000; // FIT time

// QJsonArray::at gives an undefined value past the end and toObject turns that into an empty
// object, so a missing message reads as zeros and empty texts and fails the comparison instead of
// crashing.
QJsonObject messageAt(const QJsonObject &messages, const char *key, int index)
{
    return messages.value(QLatin1String(key)).toArray().at(index).toObject();
}

// A key the SDK did not report counts as 0 messages.
int countOf(const QJsonObject &messages, const char *key)
{
    return int(messages.value(QLatin1String(key)).toArray().size());
}

// Fields follow the order the maker test below fills in: seconds, power, cadence, heart rate, a
// float, controlBy, comment. The first step's 0.5 comes out as 5 in field 3 of the SDK's step
// message, and its comment holds non-ASCII UTF-8 so the text has to survive as bytes.
const QList<StepValues> kSteps = {
    {300, 150, 0, 0, 0.5f, 1, QString::fromUtf8("Einfahren \xc3\xa4")},
    {60, 0, 100, 0, 0.0f, 2, QStringLiteral("Spin")},
};
} // namespace

// initTestCase has the SDK write its files into dir once; each later test reads them from there or
// writes its own files beside them.
class TstFitFileInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ourWorkoutFileDecodesInTheSdk();
    void ourActivityFileDecodesInTheSdk();
    void sdkActivityImportsHere_data();
    void sdkActivityImportsHere();
    void sdkRideOfChangesKeepsItsTimer();
    void sdkWorkoutOfTheMakerImportsHere_data();
    void sdkWorkoutOfTheMakerImportsHere();
    void sdkWorkoutOfAnotherMakerIsRefused();

private:
    QJsonObject sdkMessages(const QString &path);

    // locate returns an empty text when the scripts can be run, otherwise what is missing; run
    // starts a script with arguments and returns its JSON.
    FitSdkScripts sdk;
    // One temporary directory for every test: the SDK's files, ours and the round-trip files all
    // live here until the test case ends.
    QTemporaryDir dir;
    // What the SDK encode script reports about the files it wrote; the import tests compare our
    // models against it.
    QJsonObject manifest;
};

void TstFitFileInterop::initTestCase()
{
    const QString missing = sdk.locate();
    // Failing initTestCase makes QTest skip every test function, so a machine without the SDK
    // stops here with the reason in the log.
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(dir.isValid());
    // Writes files such as sdk_activity_14.fit, sdk_changes_only.fit and sdk_workout_14.fit into
    // dir.
    manifest = sdk.run("fitsdk_encode.mjs", {dir.path()});
    QVERIFY(manifest.contains("activity") && manifest.contains("workout"));
}

// The SDK's messages of a file, after checking that it read it cleanly.
QJsonObject TstFitFileInterop::sdkMessages(const QString &path)
{
    const QJsonObject result = sdk.run("fitsdk_decode.mjs", {path});
    // Both problems are logged before returning, so a failing caller shows why the messages came
    // back empty.
    if (!result.value("integrity").toBool())
        qWarning() << "the SDK's integrity check failed for" << path;
    if (!result.value("errors").toArray().isEmpty())
        qWarning() << "the SDK reported" << result.value("errors").toArray();
    // The empty object is the only failure signal: callers check QVERIFY(!messages.isEmpty()).
    if (!result.value("integrity").toBool() || !result.value("errors").toArray().isEmpty())
        return QJsonObject();
    return result.value("messages").toObject();
}

void TstFitFileInterop::ourWorkoutFileDecodesInTheSdk()
{
    ErgoTestModel workout;
    QVERIFY(fillWorkout(workout, QString::fromUtf8("Stufen \xe2\x82\xac"), kSteps));
    const QString path = dir.filePath("ours_workout.fit");
    // The workout exporter returns false when it succeeds; the refusal test below expects true
    // from the importer.
    QCOMPARE(WorkoutFitFileExporter().exportWorkout(path, &workout), false);

    const QJsonObject messages = sdkMessages(path);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messageAt(messages, "fileIdMesgs", 0).value("type").toInt(), 5);
    QCOMPARE(messageAt(messages, "fileIdMesgs", 0).value("manufacturer").toInt(), 6);
    // The maker's messages are unknown to the SDK: keyed by number there.
    QCOMPARE(messageAt(messages, "65298", 0).value("1").toString(), QString::fromUtf8("Stufen \xe2\x82\xac"));
    // One message per kSteps entry.
    QCOMPARE(countOf(messages, "65297"), 2);
    const QJsonObject first = messageAt(messages, "65297", 0);
    // Step 0: power 150 in field 0, the float 0.5 as 5 in field 3, 300 s in field 5, the comment
    // in field 6; step 1's cadence 100 lands in field 1.
    QCOMPARE(first.value("0").toInt(), 150);
    QCOMPARE(first.value("3").toInt(), 5);
    QCOMPARE(first.value("5").toInt(), 300);
    QCOMPARE(first.value("6").toString(), kSteps[0].comment);
    QCOMPARE(messageAt(messages, "65297", 1).value("1").toInt(), 100);
}

void TstFitFileInterop::ourActivityFileDecodesInTheSdk()
{
    FitActivityModel activity;
    QList<FIT_REC_MSG> records;
    // 60 records one second apart; the last, i = 59, has power 150 + 59 = 209, speed 8000 + 590 =
    // 8590 and timestamp kStart + 59, as checked below.
    for (int i = 0; i < 60; ++i) {
        FIT_REC_MSG r;
        r.timestamp = kStart + uint32_t(i);
        r.power = uint16_t(150 + i);
        r.cadence = 90;
        r.heartRate = uint8_t(120 + i / 2);
        r.speed = uint16_t(8000 + 10 * i);
        r.altitude = 2500;
        // A negative temperature checks that the signed field keeps its sign through the SDK.
        r.temperature = -2;
        records << r;
    }
    activity.setFitRecords(records, SampleStance::endingAtEach());
    FIT_USER_PROF_MSG user;
    std::strcpy(user.friendlyName, "Rider");
    user.gender = 1;
    user.age = 41;
    activity.setUserProfileMsg(user);
    FIT_SESSION_MSG session;
    session.startTime = kStart;
    session.timestamp = kStart + 60;
    session.sport = 2;
    // 60 s of timer as 60000, the same scale as 1200000 for the 1200 s ride below.
    session.totalTimerTime = 60000;
    activity.setSessionMsg(session);
    FIT_ACTIVITY_MSG summary;
    summary.numSessions = 1;
    summary.timestamp = kStart + 60;
    summary.event = 26;
    summary.eventType = 1;
    activity.setActivityMsg(summary);
    // The workout inside the activity is exported as the maker's messages too: its name "Ramp" and
    // its two steps are looked up by number below.
    QVERIFY(fillWorkout(*activity.workout(), QStringLiteral("Ramp"), kSteps));
    const QString path = dir.filePath("ours_activity.fit");
    // The activity exporter returns 0 on success, unlike the workout exporter's false.
    QCOMPARE(ActivityFitFileExporter().exportActivity(path, &activity), 0);

    const QJsonObject messages = sdkMessages(path);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messageAt(messages, "fileIdMesgs", 0).value("type").toInt(), 4);
    QCOMPARE(messageAt(messages, "userProfileMesgs", 0).value("friendlyName").toString(), QStringLiteral("Rider"));
    QCOMPARE(countOf(messages, "recordMesgs"), 60);
    const QJsonObject last = messageAt(messages, "recordMesgs", 59);
    QCOMPARE(last.value("timestamp").toInteger(), qint64(kStart + 59));
    QCOMPARE(last.value("power").toInt(), 209);
    QCOMPARE(last.value("speed").toInt(), 8590);
    QCOMPARE(last.value("temperature").toInt(), -2);
    QCOMPARE(messageAt(messages, "sessionMesgs", 0).value("totalTimerTime").toInt(), 60000);
    QCOMPARE(messageAt(messages, "activityMesgs", 0).value("numSessions").toInt(), 1);
    QCOMPARE(messageAt(messages, "65298", 0).value("1").toString(), QStringLiteral("Ramp"));
    QCOMPARE(countOf(messages, "65297"), 2);
}

void TstFitFileInterop::sdkActivityImportsHere_data()
{
    QTest::addColumn<QString>("file");
    // Both files carry the same activity, so each row compares against the one manifest entry
    // "activity".
    QTest::newRow("14-byte header") << "sdk_activity_14.fit";
    QTest::newRow("12-byte header") << "sdk_activity_12.fit";
}

void TstFitFileInterop::sdkActivityImportsHere()
{
    QFETCH(QString, file);
    FitActivityModel activity;
    // The workout is filled before importing so the end of the test can show the import replaced
    // it: no rows and no name afterwards.
    QVERIFY(fillWorkout(*activity.workout(), QStringLiteral("Before"), kSteps));
    QCOMPARE(ActivityFitFileImporter().importActivity(dir.filePath(file), &activity), 0);

    const QJsonObject expected = manifest.value("activity").toObject();
    const QJsonArray records = expected.value("records").toArray();
    QCOMPARE(activity.fitRecords().size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject r = records.at(i).toObject();
        const FIT_REC_MSG &ours = activity.fitRecords().at(i);
        QCOMPARE(qint64(ours.timestamp), r.value("timestamp").toInteger());
        QCOMPARE(int(ours.power), r.value("power").toInt());
        QCOMPARE(int(ours.heartRate), r.value("heartRate").toInt());
        QCOMPARE(int(ours.speed), r.value("speed").toInt());
        QCOMPARE(int(ours.temperature), r.value("temperature").toInt());
    }
    // Here each record is one sample; the change-only ride below turns 480 records into 1200
    // samples.
    QCOMPARE(activity.sampleCount(), int(records.size()));
    const QJsonObject session = expected.value("session").toObject();
    QCOMPARE(int(activity.sessionMsg().avgPower), session.value("avgPower").toInt());
    QCOMPARE(qint64(activity.sessionMsg().totalTimerTime), session.value("totalTimerTime").toInteger());
    // Compared through fitTimeToDateTime, so the model's start time must come from the session's
    // startTime.
    QCOMPARE(activity.startTime(), FitActivityModel::fitTimeToDateTime(uint32_t(session.value("startTime").toInteger())));
    QCOMPARE(int(activity.activityMsg().numSessions), 1);
    QCOMPARE(activity.athleteName(), expected.value("userProfile").toObject().value("friendlyName").toString());
    // Another maker's file: no workout of ours in it.
    QCOMPARE(activity.workout()->rowCount(), 0);
    QCOMPARE(activity.workout()->workoutName(), QString());
}

// A ride recorded when a value changed, 480 records over 1200 s of timer:
// each record holds the ride up to the next one while the timer runs, so
// the ride keeps its timer and its means are over time (1, 2, 3 and 4 s
// of 150, 200, 250 and 300 W in every 10 s: 250 W), stored as a binary
// file and exported as FIT again. The minute the timer stood still stays a
// gap, and so does it in the export, whose timer counts its records.
void TstFitFileInterop::sdkRideOfChangesKeepsItsTimer()
{
    // 480 records cover 1200 s of timer, 4 records per 10 s cycle over 120 cycles.
    const QJsonObject expected = manifest.value("changesOnly").toObject();
    QCOMPARE(expected.value("records").toInt(), 480);
    // Records from the start hold the second from them on; exported, the
    // records end their seconds, a second later.
    const auto checkRide = [](const FitActivityModel &ride, const char *path, double first) {
        qInfo() << path;
        QCOMPARE(ride.sampleCount(), 1200);
        QCOMPARE(ride.rideEnd(), 1260.0);
        // 1200 + 60 s of pause = 1260 rideEnd; sample 599 sits at 599 s and sample 600 at 660 s,
        // skipping the minute the timer stood still.
        QCOMPARE(ride.timeAt(599), first + 599.0);
        QCOMPARE(ride.timeAt(600), first + 660.0);
        // Held from 3 s to 6 s.
        QCOMPARE(ride.powerAt(5), uint16_t(250));
        // Weighted by time: (150 + 400 + 750 + 1200) / 10 = 250 W; a plain mean of the 4 records
        // per cycle would give 225 W.
        QCOMPARE(ride.averagePower(), uint16_t(250));
        QCOMPARE(ride.averageCadence(), uint8_t(83));
        QCOMPARE(ride.averageHeartRate(), uint8_t(133));
        // The timer counts only running time in both session and activity; the elapsed 1260000 is
        // checked separately for the import and the stored copy.
        QCOMPARE(ride.sessionMsg().totalTimerTime, 1200000u);
        QCOMPARE(ride.activityMsg().totalTimerTime, 1200000u);
        QCOMPARE(ride.sessionMsg().startTime, kStart);
    };
    FitActivityModel imported;
    QCOMPARE(ActivityFitFileImporter().importActivity(dir.filePath("sdk_changes_only.fit"), &imported), 0);
    checkRide(imported, "imported", 0.0);
    QCOMPARE(imported.sessionMsg().totalElapsedTime, 1260000u);

    const QString zav = dir.filePath("changes_only.zav");
    // A round trip through the binary format; importFile returns 0 on success.
    QCOMPARE(ActivityZavFileExporter().exportActivity(zav, &imported), 0);
    FitActivityModel stored;
    QCOMPARE(ActivityZavFileImporter().importFile(zav, &stored), 0);
    checkRide(stored, "stored", 0.0);
    QCOMPARE(stored.sessionMsg().totalElapsedTime, 1260000u);

    const QString fit = dir.filePath("changes_only_again.fit");
    QCOMPARE(ActivityFitFileExporter().exportActivity(fit, &stored), 0);
    const QJsonObject messages = sdkMessages(fit);
    QVERIFY(!messages.isEmpty());
    // Exported, the ride has one record per sample, 1200 instead of the SDK's 480, and the timer
    // still adds up to 1200 s.
    QCOMPARE(countOf(messages, "recordMesgs"), 1200);
    QCOMPARE(messageAt(messages, "sessionMesgs", 0).value("totalTimerTime").toInteger(), 1200000);
    FitActivityModel again;
    QCOMPARE(ActivityFitFileImporter().importActivity(fit, &again), 0);
    checkRide(again, "exported again", 1.0);
}

void TstFitFileInterop::sdkWorkoutOfTheMakerImportsHere_data()
{
    // The forms fitsdk_encode_workout.mjs writes; it gives each one's steps and problem.
    QTest::addColumn<QString>("form");
    QTest::newRow("time steps and custom ranges") << "steps";
    QTest::newRow("nested repeats") << "repeats";
    QTest::newRow("steps out of message_index order") << "unordered";
    QTest::newRow("a power zone") << "zones";
    QTest::newRow("a repeat until a time") << "conditional repeat";
    QTest::newRow("5,000 steps numbered past 4095") << "numbered past 4095";
}

void TstFitFileInterop::sdkWorkoutOfTheMakerImportsHere()
{
    QFETCH(QString, form);
    // Each row reuses this path; the script overwrites the file for its form.
    const QString path = dir.filePath("sdk_workout_maker.fit");
    // The script writes the form's workout and returns what should come out here: name, steps and
    // problem text.
    const QJsonObject expected = sdk.run("fitsdk_encode_workout.mjs", {path, form});
    QVERIFY(expected.contains("steps"));
    ErgoTestModel workout;
    WorkoutFitFileImporter importer;
    QCOMPARE(importer.importWorkout(path, &workout), false);
    // The importer's problem text must match the script's exactly, for every form.
    QCOMPARE(importer.stepProblem(), expected.value("problem").toString());
    QCOMPARE(workout.workoutName(), expected.value("name").toString());
    QList<StepValues> steps;
    for (const QJsonValue &value : expected.value("steps").toArray()) {
        const QJsonObject s = value.toObject();
        // The float member is always 0.0f here: the script's expectation has no value for it.
        steps << StepValues{uint32_t(s.value("seconds").toInt()), uint16_t(s.value("power").toInt()),
                            uint8_t(s.value("cadence").toInt()), uint8_t(s.value("heartRate").toInt()), 0.0f,
                            uint8_t(s.value("controlBy").toInt()), s.value("comment").toString()};
    }
    COMPARE_STEPS(stepsOf(workout), steps);
}

void TstFitFileInterop::sdkWorkoutOfAnotherMakerIsRefused()
{
    ErgoTestModel workout;
    // Filled with two steps and the name "Kept" so the refusal can be seen to leave the model
    // untouched.
    QVERIFY(fillWorkout(workout, QStringLiteral("Kept"), kSteps));
    // true means the import was refused; the model keeps its name and both rows.
    QCOMPARE(WorkoutFitFileImporter().importWorkout(dir.filePath("sdk_workout_14.fit"), &workout), true);
    QCOMPARE(workout.workoutName(), QStringLiteral("Kept"));
    QCOMPARE(workout.rowCount(), 2);
}

ZAV_TEST_MAIN(TstFitFileInterop)
#include "tst_fitfileinterop.moc"
