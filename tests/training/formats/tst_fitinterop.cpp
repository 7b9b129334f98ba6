// Interoperability with the official FIT SDK (JavaScript, test-only): files
// we write decode there without errors and with the same values, and files
// the SDK writes decode here.
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavfitencoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/fitannouncements.h"
#include "tests/training/formats/fitsdkscripts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
// qstrnlen stops at size, so a full fixed-size array with no terminating zero still converts, and
// anything after the first zero byte is dropped.
QString text(const char *bytes, int size)
{
    return QString::fromUtf8(bytes, int(qstrnlen(bytes, uint(size))));
}

// N comes from the array type, so this overload takes fixed char arrays only and bounds the text
// by their size.
template <int N>
QString text(const char (&bytes)[N])
{
    return text(bytes, N);
}

// Each valuesOf overload names the struct's fields with the keys the SDK's JSON uses, so
// difference() can compare a decoded message with one of ours in either direction.
QVariantMap valuesOf(const FIT_FILE_ID_MSG &m)
{
    return {{"type", m.type}, {"manufacturer", m.manufacturer}, {"product", m.product},
            {"serialNumber", m.serialNumber}, {"timeCreated", m.timeCreated}};
}

QVariantMap valuesOf(const FIT_USER_PROF_MSG &m)
{
    // Char arrays go through text() so names compare as decoded UTF-8.
    return {{"friendlyName", text(m.friendlyName)}, {"gender", m.gender}, {"age", m.age},
            {"weight", m.weight}, {"height", m.height}};
}

QVariantMap valuesOf(const FIT_REC_MSG &m)
{
    return {{"timestamp", m.timestamp}, {"heartRate", m.heartRate}, {"cadence", m.cadence},
            {"power", m.power}, {"speed", m.speed}, {"distance", m.distance},
            {"altitude", m.altitude}, {"temperature", m.temperature}};
}

QVariantMap valuesOf(const FIT_SESSION_MSG &m)
{
    // Holds every session field; the activity test removes those it left unset before comparing.
    return {{"startTime", m.startTime}, {"timestamp", m.timestamp}, {"sport", m.sport},
            {"subSport", m.subSport}, {"totalElapsedTime", m.totalElapsedTime},
            {"totalTimerTime", m.totalTimerTime}, {"totalDistance", m.totalDistance},
            {"avgPower", m.avgPower}, {"maxPower", m.maxPower}, {"avgCadence", m.avgCadence},
            {"avgHeartRate", m.avgHeartRate}, {"maxHeartRate", m.maxHeartRate}, {"numLaps", m.numLaps},
            {"firstLapIndex", m.firstLapIndex}, {"avgSpeed", m.avgSpeed},
            {"avgTemperature", m.avgTemperature}, {"thresholdPower", m.thresholdPower},
            {"event", m.event}, {"eventType", m.eventType}};
}

QVariantMap valuesOf(const FIT_ACTIVITY_MSG &m)
{
    return {{"timestamp", m.timestamp}, {"numSessions", m.numSessions}, {"type", m.type},
            {"event", m.event}, {"eventType", m.eventType}, {"totalTimerTime", m.totalTimerTime},
            {"localTimestamp", m.localTimestamp}};
}

QVariantMap valuesOf(const FIT_WORKOUT_MSG &m)
{
    return {{"wktName", text(m.wktName)}, {"numValidSteps", m.numValidSteps}, {"sport", m.sport},
            {"capabilities", m.capabilities}};
}

QVariantMap valuesOf(const FIT_WORKOUT_STEP_MSG &m)
{
    return {{"wktStepName", text(m.wktStepName)}, {"durationType", m.durationType},
            {"durationValue", m.durationValue}, {"targetType", m.targetType},
            {"targetValue", m.targetValue}, {"customTargetValueLow", m.customTargetValueLow},
            {"customTargetValueHigh", m.customTargetValueHigh}, {"intensity", m.intensity}};
}

// Every key of expected must stand in actual with the same value; returns
// the first difference, or an empty text.
QString difference(const QVariantMap &expected, const QVariantMap &actual)
{
    // Only the keys of expected are checked, so extra fields in actual are ignored. Strings
    // compare as text and everything else as double, so a uint8 150 equals the JSON number 150.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant other = actual.value(it.key());
        // An absent key gives an invalid QVariant, which is a difference for numbers; an expected
        // empty string, though, matches an absent key, as the invalid value converts to empty
        // text.
        const bool same = it.value().typeId() == QMetaType::QString
            ? other.toString() == it.value().toString()
            : other.isValid() && other.toDouble() == it.value().toDouble();
        if (!same)
            return QStringLiteral("%1: expected %2, got %3")
                .arg(it.key(), it.value().toString(), other.isValid() ? other.toString() : "nothing");
    }
    return QString();
}

// An index past the end yields an empty map, which fails every expected key.
QVariantMap objectAt(const QJsonObject &messages, const char *key, int index)
{
    return messages.value(QLatin1String(key)).toArray().at(index).toObject().toVariantMap();
}

// The do/while(false) wrapper makes the macro one statement, so it can follow an unbraced for as
// at the record loops; QVERIFY2 ends the test at the first differing field.
#define COMPARE_VALUES(expected, actual)                                                           \
    do {                                                                                           \
        const QString diff = difference(expected, actual);                                         \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                \
    } while (false)
} // namespace

class TstFitInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ourActivityDecodesInTheSdk();
    void ourWorkoutDecodesInTheSdk();
    void sdkFilesDecodeHere_data();
    void sdkFilesDecodeHere();

private:
    // Returns the whole result, integrity flag and errors included, for each caller to check.
    QJsonObject sdkDecode(const QString &path);

    FitSdkScripts sdk;
    QTemporaryDir dir;
    QJsonObject manifest;
};

void TstFitInterop::initTestCase()
{
    const QString missing = sdk.locate();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(dir.isValid());
    // Writes the SDK's files into dir; sdkFilesDecodeHere reads them and compares with this
    // manifest.
    manifest = sdk.run("fitsdk_encode.mjs", {dir.path()});
    QVERIFY(manifest.contains("activity") && manifest.contains("workout"));
}

QJsonObject TstFitInterop::sdkDecode(const QString &path)
{
    return sdk.run("fitsdk_decode.mjs", {path});
}

void TstFitInterop::ourActivityDecodesInTheSdk()
{
    FIT_USER_PROF_MSG user;
    // UTF-8 bytes in a fixed array; valuesOf decodes them through text() to match the SDK's
    // string.
    std::strcpy(user.friendlyName, "J\xc3\xbcrgen");
    user.gender = 1;
    user.age = 41;
    user.weight = 812;
    user.height = 183;
    FIT_ZAV_COMMENT_MSG comment;
    comment.timestamp = 0;
    comment.kind = 1;
    std::strcpy(comment.text, "Ramp test");
    FIT_FIELD_LIST list;
    // The field numbers, in this order, fix the record definition that writeRecordDefinition and
    // every writeRecordData call share.
    for (uint8_t n : {253, 2, 4, 7, 3, 6, 5, 13})
        fitFieldListAppend(&list, n);
    QList<FIT_REC_MSG> records;
    // 30 records; the last, i = 29, has power 245, heart rate 139 and distance 20300, and
    // temperatures run from -2 to 1 to cover negative values.
    for (int i = 0; i < 30; ++i) {
        FIT_REC_MSG r;
        r.timestamp = 990000000u + uint32_t(i);
        r.altitude = uint16_t(2500 + i);
        r.cadence = uint8_t(85 + i % 7);
        r.power = uint16_t(100 + 5 * i);
        r.heartRate = uint8_t(110 + i);
        r.speed = uint16_t(7000 + 20 * i);
        r.distance = 700u * uint32_t(i);
        r.temperature = int8_t(i % 4 - 2);
        records << r;
    }
    FIT_ZAV_WORKOUT_STEP_MSG step;
    step.timestamp = 0;
    step.power = 150;
    step.cadence = 0;
    step.heartRate = 0;
    step.value = 5;
    step.controlBy = 1;
    step.duration = 30;
    std::strcpy(step.comment, "Steady");
    FIT_SESSION_MSG session;
    session.startTime = 990000000;
    session.timestamp = 990000030;
    session.sport = 2;
    // 172 is the records' mean power, 172.5, without its fraction; the SDK reports it back as
    // written.
    session.avgPower = 172;
    session.totalTimerTime = 30000;
    session.avgTemperature = -1;
    FIT_ACTIVITY_MSG activity;
    activity.numSessions = 1;
    activity.timestamp = 990000030;
    activity.totalTimerTime = 30000;
    activity.event = 26;
    activity.eventType = 1;

    // In the order and with the local types the activity export uses.
    const QString path = dir.filePath("ours_activity.fit");
    ZAVFitEncoder encoder;
    // Product and serial come back in the file id: 3001 and 0 here, 14000 and 10000 in the workout
    // test.
    QCOMPARE(encoder.openFile(path, 3, 3001, 0), 0);
    // The sum is 0 when both calls return 0.
    QCOMPARE(encoder.writeUserProfileDefinition(0) + encoder.writeUserProfileData(&user, 0), 0);
    QCOMPARE(encoder.writeZavCommentDefinition(0) + encoder.writeZavCommentData(&comment, 0), 0);
    // Every message uses local type 0, so each definition replaces the one before it and its data
    // has to follow before the next definition.
    QCOMPARE(encoder.writeRecordDefinition(&list, 0), 0);
    for (const FIT_REC_MSG &r : records)
        QCOMPARE(encoder.writeRecordData(&r, &list, 0), 0);
    QCOMPARE(encoder.writeZavWorkoutStepDefinition(0) + encoder.writeZavWorkoutStepData(&step, 0), 0);
    QCOMPARE(encoder.writeSessionDefinition(0) + encoder.writeSessionData(&session, 0), 0);
    QCOMPARE(encoder.writeActivityDefinition(0) + encoder.writeActivityData(&activity, 0), 0);
    QCOMPARE(encoder.finishFile(), 0);

    const QJsonObject result = sdkDecode(path);
    // Checked here directly, as sdkDecode does not check integrity or errors.
    QVERIFY2(result.value("integrity").toBool(), "the SDK's integrity check failed");
    QCOMPARE(result.value("errors").toArray().size(), 0);
    const QJsonObject messages = result.value("messages").toObject();
    FIT_FILE_ID_MSG fileId;
    fileId.type = 4;
    fileId.manufacturer = 6;
    fileId.product = 3001;
    fileId.timeCreated = 0;
    QVariantMap fileIdValues = valuesOf(fileId);
    fileIdValues.remove("serialNumber"); // 0 is the invalid value of uint32z: the SDK leaves it out
    COMPARE_VALUES(fileIdValues, objectAt(messages, "fileIdMesgs", 0));
    COMPARE_VALUES(valuesOf(user), objectAt(messages, "userProfileMesgs", 0));
    QCOMPARE(messages.value("recordMesgs").toArray().size(), records.size());
    for (int i = 0; i < records.size(); ++i)
        COMPARE_VALUES(valuesOf(records[i]), objectAt(messages, "recordMesgs", i));
    QVariantMap sessionValues = valuesOf(session);
    for (const char *unset : {"subSport", "totalElapsedTime", "totalDistance", "maxPower", "avgCadence",
                              "avgHeartRate", "maxHeartRate", "numLaps", "firstLapIndex", "avgSpeed",
                              "thresholdPower", "event", "eventType"})
        sessionValues.remove(QLatin1String(unset)); // zeros we did not set
    COMPARE_VALUES(sessionValues, objectAt(messages, "sessionMesgs", 0));
    COMPARE_VALUES(valuesOf(activity), objectAt(messages, "activityMesgs", 0));

    // The maker's messages are unknown to the SDK: keyed by number there.
    const QVariantMap makerComment = objectAt(messages, "65283", 0);
    QCOMPARE(makerComment.value("1").toString(), QStringLiteral("Ramp test"));
    QCOMPARE(makerComment.value("0").toInt(), 1);
    const QVariantMap makerStep = objectAt(messages, "65297", 0);
    // Field numbers follow the step's members: power 0, value 3, controlBy 4, duration 5, comment
    // 6; cadence and heart rate, both 0 here, are left unchecked.
    COMPARE_VALUES((QVariantMap{{"0", 150}, {"3", 5}, {"4", 1}, {"5", 30}, {"6", "Steady"}}), makerStep);
}

void TstFitInterop::ourWorkoutDecodesInTheSdk()
{
    FIT_ZAV_WORKOUT_INFO_MSG info;
    info.timestamp = 0;
    info.kind = 2;
    std::strcpy(info.name, "Stufen \xc3\xa4\xc3\xb6");
    const QString path = dir.filePath("ours_workout.fit");
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path, 5, 14000, 10000), 0);
    QCOMPARE(encoder.writeZavWorkoutInfoDefinition(0) + encoder.writeZavWorkoutInfoData(&info, 0), 0);
    // One definition, then three data messages under it.
    QCOMPARE(encoder.writeZavWorkoutStepDefinition(0), 0);
    // Step i = 2 has power 200, value 20, duration 180 and comment "Stufe 3".
    for (uint16_t i = 0; i < 3; ++i) {
        FIT_ZAV_WORKOUT_STEP_MSG step;
        step.timestamp = 0;
        step.power = uint16_t(100 + 50 * i);
        step.cadence = 90;
        step.heartRate = 0;
        step.value = uint16_t(i * 10);
        step.controlBy = 1;
        step.duration = uint16_t(60 * (i + 1));
        // snprintf bounds the text by the array's size.
        std::snprintf(step.comment, sizeof step.comment, "Stufe %u", unsigned(i + 1));
        QCOMPARE(encoder.writeZavWorkoutStepData(&step, 0), 0);
    }
    QCOMPARE(encoder.finishFile(), 0);

    const QJsonObject result = sdkDecode(path);
    QVERIFY2(result.value("integrity").toBool(), "the SDK's integrity check failed");
    QCOMPARE(result.value("errors").toArray().size(), 0);
    const QJsonObject messages = result.value("messages").toObject();
    // A nonzero serial here, so unlike the activity's 0 the SDK reports it and it can be compared.
    COMPARE_VALUES((QVariantMap{{"type", 5}, {"manufacturer", 6}, {"product", 14000}, {"serialNumber", 10000}}),
                   objectAt(messages, "fileIdMesgs", 0));
    COMPARE_VALUES((QVariantMap{{"0", 2}, {"1", QString::fromUtf8("Stufen \xc3\xa4\xc3\xb6")}}),
                   objectAt(messages, "65298", 0));
    // The steps' heart rate 0 sits in field 2, which the expected maps leave out.
    QCOMPARE(messages.value("65297").toArray().size(), 3);
    for (int i = 0; i < 3; ++i)
        COMPARE_VALUES((QVariantMap{{"0", 100 + 50 * i}, {"1", 90}, {"3", i * 10}, {"4", 1},
                                    {"5", 60 * (i + 1)}, {"6", QStringLiteral("Stufe %1").arg(i + 1)}}),
                       objectAt(messages, "65297", i));
}

void TstFitInterop::sdkFilesDecodeHere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    // The kind picks the manifest entry to compare with and which messages must appear.
    QTest::newRow("activity, 14-byte header") << "sdk_activity_14.fit" << "activity";
    QTest::newRow("activity, 12-byte header") << "sdk_activity_12.fit" << "activity";
    QTest::newRow("workout, 14-byte header") << "sdk_workout_14.fit" << "workout";
    QTest::newRow("workout, 12-byte header") << "sdk_workout_12.fit" << "workout";
}

void TstFitInterop::sdkFilesDecodeHere()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    ZAVFitDecoder decoder;
    // Collects what the decoder reports during decodeFile: each message by kind, and the order of
    // announcements, in which "finished ok" must appear exactly once.
    FitAnnouncements seen(decoder);
    QCOMPARE(decoder.decodeFile(dir.filePath(file)), 0);
    QCOMPARE(seen.order.count("finished ok"), 1);

    const QJsonObject expected = manifest.value(kind).toObject();
    QCOMPARE(seen.fileIds.size(), 1);
    // Only the keys the script put in the manifest are checked, compared with our decoded values.
    COMPARE_VALUES(expected.value("fileId").toObject().toVariantMap(), valuesOf(seen.fileIds[0]));
    if (kind == QLatin1String("workout")) {
        QCOMPARE(seen.workouts.size(), 1);
        COMPARE_VALUES(expected.value("workout").toObject().toVariantMap(), valuesOf(seen.workouts[0]));
        const QJsonArray steps = expected.value("steps").toArray();
        QCOMPARE(seen.workoutSteps.size(), steps.size());
        for (int i = 0; i < steps.size(); ++i)
            COMPARE_VALUES(steps[i].toObject().toVariantMap(), valuesOf(seen.workoutSteps[i]));
        // A workout file stops here; the checks below apply to activities only.
        return;
    }
    QCOMPARE(seen.userProfiles.size(), 1);
    COMPARE_VALUES(expected.value("userProfile").toObject().toVariantMap(), valuesOf(seen.userProfiles[0]));
    const QJsonArray records = expected.value("records").toArray();
    QCOMPARE(seen.records.size(), records.size());
    for (int i = 0; i < records.size(); ++i)
        COMPARE_VALUES(records[i].toObject().toVariantMap(), valuesOf(seen.records[i]));
    QCOMPARE(seen.sessions.size(), 1);
    COMPARE_VALUES(expected.value("session").toObject().toVariantMap(), valuesOf(seen.sessions[0]));
    QCOMPARE(seen.activities.size(), 1);
    COMPARE_VALUES(expected.value("activity").toObject().toVariantMap(), valuesOf(seen.activities[0]));
    // Laps, events and device infos are not in the manifest, so only their counts and one lap
    // value are fixed here.
    QCOMPARE(seen.laps.size(), 1);
    QCOMPARE(seen.laps[0].avgPower, uint16_t(209));
    QCOMPARE(seen.events.size(), 1);
    QCOMPARE(seen.deviceInfos.size(), 1);
}

ZAV_TEST_MAIN(TstFitInterop)
#include "tst_fitinterop.moc"
