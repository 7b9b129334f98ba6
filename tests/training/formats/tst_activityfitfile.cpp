// Activity FIT files: message order, a full round trip, files of other
// makers, refusals that leave the activity as it was, and limits.
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/fitmessagelayout.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/zavfitdecoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/filesizelimit.h"
#include "tests/training/formats/fitannouncements.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "tests/training/formats/samefields.h"
#include "tests/training/formats/workoutfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

namespace {
// Records from the helpers below count up from here a second each, so record i has timestamp
// kStart + i.
constexpr uint32_t kStart = 1000000000; // FIT time

// Builds count records a second apart whose fields each vary with the index in a different cycle,
// so a record lost, repeated or shuffled on the way through a file changes some field; for i =
// 305: altitude 525, cadence 85, power 155, heart rate 105, speed 8305, distance 91500,
// temperature 2.
QList<FIT_REC_MSG> recordsOf(int count)
{
    QList<FIT_REC_MSG> records;
    for (int i = 0; i < count; ++i) {
        FIT_REC_MSG r;
        r.timestamp = kStart + uint32_t(i);
        r.altitude = uint16_t(500 + 5 * (i % 300));
        r.cadence = uint8_t(80 + i % 20);
        r.power = uint16_t(100 + i % 250);
        r.heartRate = uint8_t(100 + i % 60);
        r.speed = uint16_t(8000 + i);
        r.distance = 300u * uint32_t(i);
        r.temperature = int8_t(i % 10 - 3);
        records << r;
    }
    return records;
}

// Four steps with different durations and targets: the second has a non-ASCII comment, the third
// no comment and the value 0.7f, which lies just below 0.7 and must round to 7 tenths rather than
// be cut to 6.
const QList<StepValues> kFourSteps = {
    {120, 100, 0, 0, 0.0f, 1, QStringLiteral("Warm up")},
    {180, 0, 90, 0, 1.5f, 2, QString::fromUtf8("Kadenz h\xc3\xa4lt")},
    {200, 250, 0, 150, 0.7f, 1, QString()},
    {100, 0, 0, 0, 0.0f, 0, QStringLiteral("Cool down")},
};

// An activity as a stopped test leaves it: records, summaries and workout.
void fillActivity(FitActivityModel &activity, int records, const QString &workoutName,
                  const QList<StepValues> &steps)
{
    activity.setFitRecords(recordsOf(records), SampleStance::endingAtEach());
    FIT_USER_PROF_MSG user;
    // A UTF-8 name with umlauts, so multi-byte text is checked through the round trip.
    std::strcpy(user.friendlyName, "J\xc3\xbcrgen M\xc3\xbcller");
    user.gender = 1;
    user.age = 41;
    user.weight = 812;
    activity.setUserProfileMsg(user);
    FIT_ZAV_COMMENT_MSG comment;
    comment.timestamp = kStart;
    comment.kind = 1;
    std::strcpy(comment.text, "Stufentest");
    activity.setCommentMsg(comment);
    FIT_SESSION_MSG session;
    session.startTime = kStart;
    session.timestamp = kStart + uint32_t(records);
    session.sport = 2;
    // 0xFF here and 0xFFFF for maxAltitude are the FIT invalid markers of these field sizes; the
    // round trip must keep them as they are.
    session.subSport = 0xFF;
    session.avgPower = 211;
    session.maxPower = 349;
    // Milliseconds, one second per record, e.g. 600 records give 600000.
    session.totalTimerTime = uint32_t(records) * 1000;
    session.avgTemperature = -1;
    session.maxAltitude = 0xFFFF;
    session.event = 8;
    session.eventType = 1;
    activity.setSessionMsg(session);
    FIT_ACTIVITY_MSG summary;
    summary.numSessions = 1;
    summary.timestamp = kStart + uint32_t(records);
    summary.totalTimerTime = session.totalTimerTime;
    summary.localTimestamp = summary.timestamp;
    summary.event = 26;
    summary.eventType = 1;
    activity.setActivityMsg(summary);
    // On failure QVERIFY returns only from this helper; QtTest has already marked the calling test
    // failed, but that test goes on running.
    QVERIFY(fillWorkout(*activity.workout(), workoutName, steps));
}

// What the file keeps of each step value: tenths, rounded, so 1.5 stays 1.5 and 0.7f comes back as
// 0.7f.
QList<StepValues> roundedToTenths(QList<StepValues> steps)
{
    for (StepValues &s : steps)
        s.value = float(qRound(double(s.value) * 10.0)) / 10.0f;
    return steps;
}

// Body for the record definition used in these tests: timestamp (field 253, four bytes) then power
// (field 7, two bytes), little-endian.
QByteArray recordBody(uint32_t timestamp, uint16_t power)
{
    QByteArray body;
    FitFileBuilder::appendInt(body, timestamp, 4);
    FitFileBuilder::appendInt(body, power, 2);
    return body;
}

// Body of the maker's own step message 0xFF11: two two-byte fields holding 250 and 60.
QByteArray makerStepBody()
{
    QByteArray body;
    FitFileBuilder::appendInt(body, 250, 2);
    FitFileBuilder::appendInt(body, 60, 2);
    return body;
}

// Matches the standard workout_step definition of otherMakers_data, whose name field is 10 bytes
// wide rather than the 16 of workoutStepFields.
QByteArray standardStepBody()
{
    QByteArray body = FitFileBuilder::text("Tempo", 10);
    body.append(char(0));                       // duration type: time
    FitFileBuilder::appendInt(body, 120000, 4); // milliseconds
    body.append(char(4));                       // target: power
    FitFileBuilder::appendInt(body, 200, 4);
    return body;
}
// Another maker's ride of count records a second from kStart, local type 1.
FitFileBuilder rideOfRecords(uint16_t manufacturer, int count)
{
    FitFileBuilder ride;
    // File type 4 is an activity; local type 1 then defines global message 20, record, with
    // timestamp and power.
    ride.fileId(manufacturer, 4).definition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}});
    for (int second = 0; second < count; ++second)
        ride.data(1, recordBody(kStart + uint32_t(second), 200));
    return ride;
}

// Records a second, then a session whose timer runs for sessionSeconds
// from the first of them, as a device that records only changes writes it.
FitFileBuilder timedRide(int records, uint32_t sessionSeconds)
{
    // Manufacturer 255 is the FIT development value.
    FitFileBuilder ride = rideOfRecords(255, records);
    QByteArray session;
    FitFileBuilder::appendInt(session, kStart + sessionSeconds, 4);
    FitFileBuilder::appendInt(session, kStart, 4);
    FitFileBuilder::appendInt(session, sessionSeconds * 1000, 4);
    // Global 18 is session: timestamp, start_time and total_timer_time, e.g. sessionSeconds 600
    // gives an end at kStart + 600 and a timer of 600000 ms.
    ride.definition(3, 18, {{253, 4, 0x86}, {2, 4, 0x86}, {8, 4, 0x86}}).data(3, session);
    return ride;
}
} // namespace

// Each test function gets a fresh temporary folder from init, which QtTest runs before every one,
// so the files of one test never reach another.
class TstActivityFitFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void messageOrder();
    void roundTrip();
    void textLimits_data();
    void textLimits();
    void otherMakers_data();
    void otherMakers();
    void refusedFilesLeaveTheActivity_data();
    void refusedFilesLeaveTheActivity();
    void missingModelOrFolder();
    void failedWriteKeepsTheOlderFile();
    void rideTooLongForOneFileIsRefused();
    void timerFilledUpToTheRecordBound();
    void recordsHoldWhileTheTimerRuns_data();
    void recordsHoldWhileTheTimerRuns();

private:
    // Path of a file in the current test's folder; valid only after init.
    QString path(const QString &name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TstActivityFitFile::init()
{
    // Replacing the pointer deletes the previous test's folder with its files.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TstActivityFitFile::messageOrder()
{
    FitActivityModel activity;
    fillActivity(activity, 600, QStringLiteral("Stufentest"), kFourSteps);
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("a.fit"), &activity), 0);

    ZAVFitDecoder decoder;
    FitAnnouncements seen(decoder);
    QCOMPARE(decoder.decodeFile(path("a.fit")), 0);
    // Expected sequence: header messages, all 600 records, the workout's info and one step per
    // workout step, then session and activity, and the decoder's end signal last.
    QStringList expected{"file_id", "user_profile", "comment"};
    for (int i = 0; i < 600; ++i)
        expected << "record";
    expected << "info" << "step" << "step" << "step" << "step" << "session" << "activity" << "finished ok";
    QCOMPARE(seen.order, expected);
    // File type 4, product 3001 and serial number 0 are what the exporter writes into file_id.
    QCOMPARE(seen.fileIds[0].type, uint8_t(4));
    QCOMPARE(seen.fileIds[0].product, uint16_t(3001));
    QCOMPARE(seen.fileIds[0].serialNumber, 0u);
    QCOMPARE(seen.infos[0].kind, uint8_t(2));
    QCOMPARE(seen.infos[0].timestamp, 0u);
    QCOMPARE(seen.steps[2].value, uint16_t(7)); // 0.7 rounded, not cut to 6
    QCOMPARE(seen.steps[1].duration, uint16_t(180));
    // The export leaves no temporary or backup file beside a.fit.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"a.fit"});
}

void TstActivityFitFile::roundTrip()
{
    FitActivityModel source;
    // A workout name ending in a three-byte euro sign.
    fillActivity(source, 600, QString::fromUtf8("Stufentest \xe2\x82\xac"), kFourSteps);
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("a.fit"), &source), 0);

    FitActivityModel target;
    // A uuid set before the import must be cleared by it, as checked below.
    target.setUuid(QStringLiteral("0123"));
    QCOMPARE(ActivityFitFileImporter().importActivity(path("a.fit"), &target), 0);
    QCOMPARE(target.fitRecords().size(), 600);
    for (int i = 0; i < 600; ++i)
        QVERIFY2(sameFields(target.fitRecords()[i], source.fitRecords()[i], FitMessageLayout::Record),
                 qPrintable(QStringLiteral("record %1").arg(i)));
    QCOMPARE(target.sampleCount(), 600);
    QCOMPARE(target.powerAt(599), source.powerAt(599));
    QVERIFY(sameFields(target.sessionMsg(), source.sessionMsg(), FitMessageLayout::Session));
    QVERIFY(sameFields(target.activityMsg(), source.activityMsg(), FitMessageLayout::Activity));
    QVERIFY(sameFields(target.userProfileMsg(), source.userProfileMsg(), FitMessageLayout::UserProfile));
    QVERIFY(sameFields(target.commentMsg(), source.commentMsg(), FitMessageLayout::ZavComment));
    QCOMPARE(target.startTime(), FitActivityModel::fitTimeToDateTime(kStart));
    QCOMPARE(target.athleteName(), QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller"));
    QCOMPARE(target.uuid(), QString()); // cleared: a new activity until stored
    QCOMPARE(target.recordingInterval(), uint8_t(10)); // a record a second
    QCOMPARE(target.workout()->workoutName(), source.workout()->workoutName());
    // Step values come back in tenths, so the source steps are rounded before comparing.
    COMPARE_STEPS(stepsOf(*target.workout()), roundedToTenths(kFourSteps));
}

// Byte counts decide: 99 ASCII characters are 99 bytes, 33 euro signs are also 99 bytes, and 100
// bikes are 400 bytes, so a text past the limit is either shortened to whole characters or left
// out.
void TstActivityFitFile::textLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    const QString ascii(100, QLatin1Char('x'));
    QTest::newRow("100 characters are left out") << ascii << QString();
    QTest::newRow("99 characters are kept") << ascii.left(99) << ascii.left(99);
    const QString euro = QString::fromUtf8("\xe2\x82\xac");
    QTest::newRow("99 three-byte characters: the 33 that fit") << euro.repeated(99) << euro.repeated(33);
    const QString bike = QString::fromUtf8("\xf0\x9f\x9a\xb4");
    QTest::newRow("100 four-byte characters are left out") << bike.repeated(100) << QString();
}

void TstActivityFitFile::textLimits()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    FitActivityModel source;
    // The same text is the workout name and the one step's comment, so both limits are checked at
    // once.
    fillActivity(source, 3, text, {{60, 100, 0, 0, 0.0f, 1, text}});
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("t.fit"), &source), 0);
    FitActivityModel target;
    QCOMPARE(ActivityFitFileImporter().importActivity(path("t.fit"), &target), 0);
    QCOMPARE(target.workout()->workoutName(), stored);
    QCOMPARE(target.workout()->stepComment(0), stored);
}

void TstActivityFitFile::otherMakers_data()
{
    // Record fields as recordBody writes them; the step fields give a 10-byte name.
    const QList<FitFileBuilder::Field> recordFields = {{253, 4, 0x86}, {7, 2, 0x84}};
    const QList<FitFileBuilder::Field> makerStepFields = {{0, 2, 0x84}, {5, 2, 0x84}};
    const QList<FitFileBuilder::Field> stepFields = {{0, 10, 0x07}, {1, 1, 0x00}, {2, 4, 0x86},
                                                     {3, 1, 0x00}, {4, 4, 0x86}};
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("workoutName");
    QTest::addColumn<QList<StepValues>>("steps");
    FitFileBuilder makerMessages;
    // Manufacturer 1 with two records plus messages of the maker's own global numbers 0xFF12 and
    // 0xFF11, which the importer must skip, leaving no workout name and no steps.
    makerMessages.fileId(1, 4)
        .definition(1, 20, recordFields).data(1, recordBody(kStart, 150)).data(1, recordBody(kStart + 1, 160))
        .definition(2, 0xFF12, {{1, 10, 0x07}}).data(2, FitFileBuilder::text("Hidden", 10))
        .definition(3, 0xFF11, makerStepFields).data(3, makerStepBody());
    QTest::newRow("the maker's messages are not read") << makerMessages.bytes() << QString() << QList<StepValues>{};
    FitFileBuilder standard;
    // Standard workout (global 26, name in field 8) and workout_step (global 27) messages, which
    // the importer turns into a workout.
    standard.fileId(1, 4)
        .definition(1, 20, recordFields).data(1, recordBody(kStart, 150)).data(1, recordBody(kStart + 1, 160))
        .definition(2, 26, {{8, 10, 0x07}}).data(2, FitFileBuilder::text("Standard", 10))
        .definition(3, 27, stepFields).data(3, standardStepBody());
    // The step's 120000 ms becomes 120 seconds and its power target 200 becomes the step's 200.
    QTest::newRow("standard workout messages") << standard.bytes() << QStringLiteral("Standard")
                                               << QList<StepValues>{{120, 200, 0, 0, 0.0f, 1, "Tempo"}};
}

void TstActivityFitFile::otherMakers()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, workoutName);
    QFETCH(QList<StepValues>, steps);
    QVERIFY(writeAll(path("o.fit"), file));
    FitActivityModel target;
    // The target starts filled, so an import that merged instead of replacing would leave old
    // values behind, e.g. the old workout or the old average power.
    fillActivity(target, 5, QStringLiteral("Before"), kFourSteps);
    QCOMPARE(ActivityFitFileImporter().importActivity(path("o.fit"), &target), 0);
    QCOMPARE(target.fitRecords().size(), 2);
    // Second record's power, from recordBody(kStart + 1, 160).
    QCOMPARE(target.fitRecords()[1].power, uint16_t(160));
    QCOMPARE(target.sessionMsg().avgPower, uint16_t(0)); // none in the file: zero, not the old one
    QCOMPARE(target.workout()->workoutName(), workoutName);
    COMPARE_STEPS(stepsOf(*target.workout()), steps);
}

void TstActivityFitFile::refusedFilesLeaveTheActivity_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the words that follow the file's name
    QTest::newRow("CRC error") << "crc" << "is damaged: its checksum does not match";
    QTest::newRow("workout file") << "workout" << "holds no ride: it has no records";
    QTest::newRow("activity without records") << "empty" << "holds no ride: it has no records";
    QTest::newRow("missing file") << "missing" << "is not a FIT file";
    QTest::newRow("not a FIT file") << "text" << "is not a FIT file";
    // 70,000 maker steps pass the most a workout holds; the reason names the first step too many,
    // 65536.
    QTest::newRow("70,000 workout steps")
        << "steps" << "adds step 65536, which makes 65536 steps; a workout holds at most 65535 steps";
    QTest::newRow("65,536 standard workout steps and a repeat")
        << "steps and a repeat" << "adds step 65536, which makes 65536 steps; a workout holds at most 65535 steps";
    // A record a second while the timer runs would pass what a file holds.
    QTest::newRow("a timer past the record bound")
        << "timer past the bound"
        << "holds more than 1000000 records once every second its timer ran has one; "
           "a FIT file holds at most 1000000";
}

void TstActivityFitFile::refusedFilesLeaveTheActivity()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Each branch writes a file the importer must refuse; the "missing" kind writes nothing, so
    // r.fit does not exist.
    const QString file = path("r.fit");
    if (kind == QLatin1String("crc")) {
        FitActivityModel source;
        fillActivity(source, 30, QStringLiteral("W"), kFourSteps);
        QCOMPARE(ActivityFitFileExporter().exportActivity(file, &source), 0);
        QByteArray bytes = readAll(file);
        // Flips one bit 100 bytes before the end, inside the messages rather than the header, so
        // only the checksum can catch it; the decoder call below confirms that.
        bytes[bytes.size() - 100] = char(bytes.at(bytes.size() - 100) ^ 0x10);
        QVERIFY(writeAll(file, bytes));
        QCOMPARE(ZAVFitDecoder().decodeFile(file), int(ZAVFitDecoder::StatusCrcMismatch));
    } else if (kind == QLatin1String("workout")) {
        ErgoTestModel workout;
        QVERIFY(fillWorkout(workout, QStringLiteral("W"), kFourSteps));
        // A workout file holds no records, so the importer refuses it just as it refuses the empty
        // activity below.
        QCOMPARE(WorkoutFitFileExporter().exportWorkout(file, &workout), false);
    } else if (kind == QLatin1String("empty")) {
        FitActivityModel source;
        // Zero records: a well-formed activity whose export itself succeeds.
        fillActivity(source, 0, QStringLiteral("W"), kFourSteps);
        QCOMPARE(ActivityFitFileExporter().exportActivity(file, &source), 0);
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeAll(file, "no FIT here"));
    } else if (kind == QLatin1String("steps")) {
        // The maker's ride of a workout of more steps than a workout holds.
        FitFileBuilder ride;
        // Manufacturer 6 with 60 records a second apart, then 70,000 messages of the maker's step
        // message 0xFF11.
        ride.fileId(6, 4).definition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}});
        for (uint32_t second = 1; second <= 60; ++second) {
            QByteArray body;
            FitFileBuilder::appendInt(body, 1000000000u + second, 4);
            FitFileBuilder::appendInt(body, 200, 2);
            ride.data(1, body);
        }
        ride.definition(2, 0xFF11, {{0, 2, 0x84}, {5, 2, 0x84}});
        for (int step = 0; step < 70000; ++step)
            ride.data(2, QByteArray("\xC8\x00\x01\x00", 4));
        QVERIFY(writeAll(file, ride.bytes()));
    } else if (kind == QLatin1String("steps and a repeat")) {
        // Another maker's ride whose workout has one step more than a
        // workout holds, without message_index, then two passes of them all.
        FitFileBuilder ride = rideOfRecords(1, 60);
        ride.definition(2, 27, FitFileBuilder::workoutStepFields());
        // The loop runs from 0 to kMaxSteps inclusive, so kMaxSteps + 1 steps are written.
        for (int step = 0; step <= ErgoTestModel::kMaxSteps; ++step)
            ride.data(2, FitFileBuilder::workoutStep("", 0, 10000, 4, 200));
        // Duration type 6 repeats from the step index in the duration value, 0, for the count in
        // the target value, 2.
        ride.data(2, FitFileBuilder::workoutStep("", 6, 0, 0, 2));
        QVERIFY(writeAll(file, ride.bytes()));
    } else if (kind == QLatin1String("timer past the bound")) {
        // A session timer one second longer than a file can hold records for, over only 600 real
        // records.
        QVERIFY(writeAll(file, timedRide(600, ZAVFitDecoder::kMaxRecords + 1).bytes()));
    }
    FitActivityModel target;
    // State the failed import must leave untouched: 5 records, uuid abc, average power 211 from
    // fillActivity and the four-step workout named Kept.
    fillActivity(target, 5, QStringLiteral("Kept"), kFourSteps);
    target.setUuid(QStringLiteral("abc"));
    ActivityFitFileImporter importer;
    // 1 is the refusal; failureReason holds only the words after the file's name.
    QCOMPARE(importer.importActivity(file, &target), 1);
    QCOMPARE(importer.failureReason(), reason);
    QCOMPARE(target.fitRecords().size(), 5);
    QCOMPARE(target.uuid(), QStringLiteral("abc"));
    QCOMPARE(target.sessionMsg().avgPower, uint16_t(211));
    QCOMPARE(target.workout()->workoutName(), QStringLiteral("Kept"));
    QCOMPARE(target.workout()->rowCount(), 4);
}

void TstActivityFitFile::missingModelOrFolder()
{
    // A null model is refused before any file is made, so the folder stays empty.
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("a.fit"), nullptr), 1);
    QVERIFY(QDir(dir->path()).isEmpty());
    FitActivityModel source;
    fillActivity(source, 3, QStringLiteral("W"), kFourSteps);
    ActivityFitFileExporter exporter;
    // A folder that does not exist is reported, not created.
    QCOMPARE(exporter.exportActivity(path("missing/a.fit"), &source), 1);
    QCOMPARE(exporter.fileProblem(),
             QString("cannot be made: the folder %1 does not exist").arg(path("missing")));
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("a.fit"), &source), 0);
    // Importing into a null model is refused even though the file is valid.
    QCOMPARE(ActivityFitFileImporter().importActivity(path("a.fit"), nullptr), 1);
}

void TstActivityFitFile::failedWriteKeepsTheOlderFile()
{
    // 500 bytes that must survive a failed export byte for byte.
    const QByteArray older(500, 'o');
    QVERIFY(writeAll(path("a.fit"), older));
    FitActivityModel source;
    fillActivity(source, 300, QStringLiteral("W"), kFourSteps);
    {
        // 2000 bytes is far less than a 300-record file needs, so the write fails partway.
        FileSizeLimit limit(2000);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        ActivityFitFileExporter exporter;
        QCOMPARE(exporter.exportActivity(path("a.fit"), &source), 1);
        QCOMPARE(exporter.fileProblem(), QString("could not be written: File too large"));
    }
    // The limit was lifted at the end of the block above; the older content is still in place and
    // no partial or temporary file is left.
    QCOMPARE(readAll(path("a.fit")), older);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"a.fit"});
}

void TstActivityFitFile::rideTooLongForOneFileIsRefused()
{
    FitActivityModel source;
    fillActivity(source, 0, QStringLiteral("W"), kFourSteps);
    // Records that fit beside the other messages this activity writes, so fits records give
    // exactly kMaxRecords messages and one more passes the bound.
    const int fits = int(ZAVFitDecoder::kMaxRecords - ActivityFitFileExporter::messageCount(&source));
    source.setFitRecords(recordsOf(fits + 1), SampleStance::endingAtEach());
    ActivityFitFileExporter exporter;
    QCOMPARE(exporter.exportActivity(path("long.fit"), &source), 1);
    QCOMPARE(exporter.rideProblem(),
             QString("needs 1000001 messages, more than the 1000000 a FIT file holds"));
    // Refused before anything is written: no file exists afterwards.
    QVERIFY(!QFile::exists(path("long.fit")));

    // One record fewer is the longest ride a file holds, and it reads back.
    source.setFitRecords(recordsOf(fits), SampleStance::endingAtEach());
    QCOMPARE(ActivityFitFileExporter().exportActivity(path("long.fit"), &source), 0);
    FitActivityModel target;
    QCOMPARE(ActivityFitFileImporter().importActivity(path("long.fit"), &target), 0);
    QCOMPARE(target.fitRecords().size(), fits);
}

// The longest timer a file's records are held over: a record each second
// it ran, as many as a file holds.
void TstActivityFitFile::timerFilledUpToTheRecordBound()
{
    // Only 600 real records, but a timer of kMaxRecords seconds, so the importer fills the rest of
    // the ride a second at a time.
    QVERIFY(writeAll(path("long.fit"), timedRide(600, ZAVFitDecoder::kMaxRecords).bytes()));
    FitActivityModel activity;
    ActivityFitFileImporter importer;
    QCOMPARE(importer.importActivity(path("long.fit"), &activity), 0);
    QCOMPARE(activity.fitRecords().size(), ZAVFitDecoder::kMaxRecords);
    // Seconds 0 to kMaxRecords - 1 each hold one record, so the last lies a second short of kStart
    // + kMaxRecords.
    QCOMPARE(activity.fitRecords().last().timestamp, kStart + uint32_t(ZAVFitDecoder::kMaxRecords) - 1);
}

// A file's records by their second and power, its timer's events by their
// second and type, and each session by its end and timer: where the
// sessions time more than a second a record, each record holds the ride
// up to the next one, the sessions' end or a timer stop, a second at a
// time; otherwise the file's gaps stay.
struct TimedRide {
    // Pairs of the second after kStart and the power.
    QList<QPair<int, int>> records;
    QList<QPair<int, int>> timerEvents; // 0 start, 1 stop, 4 stop all
    QList<QPair<int, int>> sessions;    // end second, timer in ms
};
Q_DECLARE_METATYPE(TimedRide)

void TstActivityFitFile::recordsHoldWhileTheTimerRuns_data()
{
    QTest::addColumn<TimedRide>("ride");
    QTest::addColumn<QString>("seconds"); // of the samples, with their power
    QTest::addColumn<int>("meanPower");
    // A 6000 ms timer over 3 records: records 1 and 4 are held to fill seconds 2-3 and 5, so the
    // mean is 1300 / 6, truncated to 216.
    QTest::newRow("gaps the timer ran through")
        << TimedRide{{{0, 100}, {1, 200}, {4, 300}}, {}, {{6, 6000}}}
        << "0:100 1:200 2:200 3:200 4:300 5:300" << 216;
    // The stop at 3 and start at 10 leave seconds 3 to 9 empty, and the stop-all at 11 ends record
    // 10 there; the mean is 700 / 4 = 175.
    QTest::newRow("a timer stop in a gap")
        << TimedRide{{{0, 100}, {2, 200}, {10, 300}}, {{0, 0}, {3, 1}, {10, 0}, {11, 4}}, {{11, 4000}}}
        << "0:100 1:100 2:200 10:300" << 175;
    // Two sessions timing 6000 ms over 3 records: each record fills up to the next, so the mean is
    // 1000 / 6, truncated to 166.
    QTest::newRow("two sessions")
        << TimedRide{{{0, 100}, {3, 200}, {5, 300}}, {}, {{3, 3000}, {6, 3000}}}
        << "0:100 1:100 2:100 3:200 4:200 5:300" << 166;
    // As this program exports a ride with an outage.
    QTest::newRow("a timer of a second a record")
        << TimedRide{{{1, 100}, {2, 200}, {30, 300}}, {}, {{30, 3000}}} << "1:100 2:200 30:300" << 200;
    // A zero timer leaves the file's gap as it is: the mean is 300 / 2 = 150.
    QTest::newRow("no timer") << TimedRide{{{0, 100}, {5, 200}}, {}, {{6, 0}}} << "0:100 5:200" << 150;
}

void TstActivityFitFile::recordsHoldWhileTheTimerRuns()
{
    QFETCH(TimedRide, ride);
    // Shadows the namespace kStart with the same value.
    constexpr uint32_t kStart = 1000000000;
    FitFileBuilder file;
    // Event (global 21) carries timestamp, event 0 (timer) and event_type; timer events are
    // written first, then records, then sessions.
    file.fileId(255, 4)
        .definition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}})
        .definition(2, 21, {{253, 4, 0x86}, {0, 1, 0x00}, {1, 1, 0x00}})
        .definition(3, 18, {{253, 4, 0x86}, {2, 4, 0x86}, {8, 4, 0x86}});
    for (const auto &[second, type] : ride.timerEvents) {
        QByteArray body;
        FitFileBuilder::appendInt(body, kStart + uint32_t(second), 4);
        body.append(char(0)).append(char(type));
        file.data(2, body);
    }
    for (const auto &[second, power] : ride.records) {
        QByteArray body;
        FitFileBuilder::appendInt(body, kStart + uint32_t(second), 4);
        FitFileBuilder::appendInt(body, uint32_t(power), 2);
        file.data(1, body);
    }
    for (const auto &[end, timerMs] : ride.sessions) {
        QByteArray body;
        FitFileBuilder::appendInt(body, kStart + uint32_t(end), 4);
        FitFileBuilder::appendInt(body, kStart, 4);
        FitFileBuilder::appendInt(body, uint32_t(timerMs), 4);
        file.data(3, body);
    }
    QVERIFY(writeAll(path("timed.fit"), file.bytes()));
    FitActivityModel activity;
    QCOMPARE(ActivityFitFileImporter().importActivity(path("timed.fit"), &activity), 0);
    QStringList seconds;
    for (const ActivitySample &sample : activity.samples())
        seconds << QString("%1:%2").arg(sample.time).arg(sample.power);
    QTEST(seconds.join(' '), "seconds");
    // Compared as an int, so a mean of 216.67 matches 216.
    QTEST(int(activity.averagePower()), "meanPower");
}

// Isolates the per-user folders before QApplication exists, then runs every test slot.
ZAV_TEST_MAIN(TstActivityFitFile)
#include "tst_activityfitfile.moc"
