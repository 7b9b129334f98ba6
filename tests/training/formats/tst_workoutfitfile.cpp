// Workout FIT files: export and import through the maker's messages, the
// standard workout messages, text limits and refusals.
#include "training/ergotestmodel.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavfitencoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/filesizelimit.h"
#include "tests/training/formats/fitannouncements.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "tests/training/formats/workoutfixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
// Builds a string of count copies of one UTF-8 sequence, so the text-limit rows can give lengths
// in whole characters of a known byte width.
QString repeated(const char *utf8, int count)
{
    return QString::fromUtf8(utf8).repeated(count);
}

// Three steps that cover every column. The first is controlled by power with a value of 0.7. The
// second is controlled by cadence with 12.35, which lands on half a tenth, and has a two-byte
// UTF-8 character in its comment. The third has control 0 with power and heart rate set, value 0
// and no comment.
const QList<StepValues> kThreeSteps = {
    {300, 100, 80, 120, 0.7f, 1, QStringLiteral("Warm up")},
    {90, 0, 95, 0, 12.35f, 2, QString::fromUtf8("Kadenz \xc3\xbc""ber 90")},
    {3600, 250, 0, 155, 0.0f, 0, QString()},
};

// A standard workout_step with its custom target range (0 to 0: none set).
QByteArray standardStep(const char *name, uint8_t durationType, uint32_t durationValue, uint8_t targetType,
                        uint32_t targetValue, uint32_t rangeLow = 0, uint32_t rangeHigh = 0)
{
    // The standard fields come first and the two range ends follow, in the order
    // kStandardStepFields declares them. A definition lists fields in the order their bytes
    // appear, so swapping these appends would shift every value.
    QByteArray body = FitFileBuilder::workoutStep(name, durationType, durationValue, targetType, targetValue);
    FitFileBuilder::appendInt(body, rangeLow, 4);
    FitFileBuilder::appendInt(body, rangeHigh, 4);
    return body;
}

// Fields 5 and 6, four bytes each with base type 0x86, describe the two range ends that
// standardStep appends. Every standardStep body must be paired with this definition, not with
// workoutStepFields alone.
const QList<FitFileBuilder::Field> kStandardStepFields =
    FitFileBuilder::workoutStepFields() + QList<FitFileBuilder::Field>{{5, 4, 0x86}, {6, 4, 0x86}};

// Marks a target that makerStepFile(int, int) leaves out of the definition. The one- and two-byte
// fields can never hold -1, so it cannot clash with a written value.
constexpr int kLeftOut = -1;

// A field of the maker's workout step: its number, width and value.
struct MakerField {
    // Field number within the maker's step message; the same number goes into the definition and
    // decides which step column the importer fills.
    uint8_t number;
    // Byte width; makerStepFile picks the base type from it, and the callers here pass only 1 or
    // 2.
    uint8_t width;
    // Written in width bytes; the rows use 0xFF and 0xFFFF to fill a field entirely, which FIT
    // reads as a value not set.
    uint32_t value;
};

// A maker's workout of one step of the given fields, those of the maker's
// definition for 16-bit and 8-bit values.
QByteArray makerStepFile(const QList<MakerField> &stepFields)
{
    QList<FitFileBuilder::Field> fields;
    QByteArray body;
    // Each field adds one definition entry and its bytes to the single data message, in the same
    // order, so the data stays aligned with the definition whatever fields a row leaves out.
    for (const MakerField &f : stepFields) {
        // Width 2 takes base type 0x84 and every other width 0x02, which matches the one- and
        // two-byte fields the rows pass.
        fields.append({f.number, f.width, uint8_t(f.width == 2 ? 0x84 : 0x02)});
        FitFileBuilder::appendInt(body, f.value, f.width);
    }
    FitFileBuilder file;
    // Manufacturer 6 and file type 5 are what the importer accepts, as the refusal rows show.
    // Local message 0 is defined as global 0xFF11, the maker's step, before its one data message.
    file.fileId(6, 5).definition(0, 0xFF11, fields).data(0, body);
    return file.bytes();
}

// A maker's workout of one 60 s step that sets these targets; a target of
// kLeftOut is not in the step's definition.
QByteArray makerStepFile(int power, int cadence)
{
    // Power (field 0, two bytes) and cadence (field 1, one byte) are added only when set, and the
    // 60 s duration in field 5 always. A row can so drop a target from the definition altogether
    // instead of writing a zero.
    QList<MakerField> fields;
    if (power != kLeftOut)
        fields.append({0, 2, uint32_t(power)});
    if (cadence != kLeftOut)
        fields.append({1, 1, uint32_t(cadence)});
    fields.append({5, 2, 60});
    return makerStepFile(fields);
}

// A standard workout_step led by its message_index.
QByteArray indexedStep(uint16_t index, const char *name, uint8_t durationType, uint32_t durationValue,
                       uint8_t targetType, uint32_t targetValue)
{
    QByteArray body;
    // message_index goes first because kIndexedStepFields lists field 254 ahead of the standard
    // step fields.
    FitFileBuilder::appendInt(body, index, 2);
    return body + FitFileBuilder::workoutStep(name, durationType, durationValue, targetType, targetValue);
}

// Field 254, two bytes with base type 0x84, carries the message_index that indexedStep writes
// first; files without it give their steps a number by place alone.
const QList<FitFileBuilder::Field> kIndexedStepFields =
    QList<FitFileBuilder::Field>{{254, 2, 0x84}} + FitFileBuilder::workoutStepFields();

// A workout of these standard steps, each with or without its message_index.
QByteArray standardStepsFile(const QList<QByteArray> &bodies, bool indexed)
{
    FitFileBuilder file;
    // Global message 27 is the standard workout_step. All bodies share local message 0 and one
    // definition, so each must have the layout that indexed picks.
    file.fileId(6, 5).definition(0, 27, indexed ? kIndexedStepFields : FitFileBuilder::workoutStepFields());
    for (const QByteArray &body : bodies)
        file.data(0, body);
    return file.bytes();
}

// Time steps and repeats of the standard message, as training platforms write them.
constexpr uint8_t kTime = 0;
// A duration type the importer passes over: such a step gives no row, yet it still counts when
// steps are numbered in problems.
constexpr uint8_t kDistance = 1;
// The repeat step of the standard message: its duration value holds the message_index the passes
// start from, and its target value the count of passes.
constexpr uint8_t kRepeatSteps = 6;
// This and the next are repeats that end on a time or on a power, not on a count; the importer
// lays out neither and names both as a step problem.
constexpr uint8_t kRepeatUntilTime = 7;
constexpr uint8_t kRepeatUntilPowerAbove = 13;
// Target type for power; the rows below also use 3 for cadence, 1 for heart rate and 2 for an open
// target.
constexpr uint8_t kPower = 4;

QByteArray timeStep(uint16_t index, const char *name, uint32_t seconds, uint32_t watts)
{
    // The standard message keeps durations in milliseconds, so 180 s is written as 180000; the
    // importer divides back, rounding, as the 90600 ms row shows.
    return indexedStep(index, name, kTime, seconds * 1000, kPower, watts);
}

// Passes over the steps from the one of message_index from up to the repeat.
QByteArray repeatStep(uint16_t index, uint32_t from, uint32_t passes)
{
    // Target type 0 and an empty name: only the duration type and the two values matter to a
    // repeat. passes counts the first pass too, so 5 passes over two steps give 10 rows and 1 pass
    // adds none.
    return indexedStep(index, "", kRepeatSteps, from, 0, passes);
}

StepValues watts(uint32_t seconds, uint16_t power, const char *name)
{
    // The row that a time step with this power and name yields: control 1, with no cadence, heart
    // rate or value.
    return StepValues{seconds, power, 0, 0, 0.0f, 1, QString::fromUtf8(name)};
}

// Bytes that mean nothing, the same on every run.
QByteArray noiseBytes(int count)
{
    QByteArray bytes;
    // A fixed seed makes the bytes, and so any refusal they cause, the same on every run.
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step; uint32_t arithmetic wraps modulo 2^32, which the generator
        // relies on.
        state = state * 1103515245u + 12345u;
        // Bits 16 to 23 of the state become the byte, since the low bits of such a generator
        // repeat in short cycles.
        bytes.append(char(state >> 16));
    }
    return bytes;
}

// A maker's workout of count steps of 10 s in six bytes each (power and
// duration only), the power of each its step number in 16 bits.
QByteArray numberedStepsFile(int count)
{
    FitFileBuilder file;
    // Power in field 0 and duration in field 5, both two bytes with base type 0x84, on the maker's
    // step message 0xFF11.
    file.fileId(6, 5).definition(0, 0xFF11, {{0, 2, 0x84}, {5, 2, 0x84}});
    for (int i = 0; i < count; ++i) {
        QByteArray body;
        // The step number cut to 16 bits, so past 65535 the powers wrap to 0 again. stepCountBound
        // reads step 65534's power back as 65534 to see that the steps kept their order.
        FitFileBuilder::appendInt(body, uint16_t(i), 2);
        // 10 s a step, so totalDuration is ten times the step count.
        FitFileBuilder::appendInt(body, 10, 2);
        file.data(0, body);
    }
    return file.bytes();
}
} // namespace

// Each test works in a fresh temporary directory from init. exportWorkout and importWorkout return
// false on success and true on failure, which every check below relies on.
class TstWorkoutFitFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip();
    void fileLayout();
    void textLimits_data();
    void textLimits();
    void emptyOrMissingModelWritesNothing();
    void failedWriteKeepsTheOlderFile();
    void missingFolderFails();
    void headerAndFileIdOnlyGiveAnEmptyWorkout();
    void refusedFilesLeaveTheModel_data();
    void refusedFilesLeaveTheModel();
    void standardSteps_data();
    void standardSteps();
    void makerStepsBeyondTheEditor_data();
    void makerStepsBeyondTheEditor();
    void laterNameWins();
    void stepCountBound_data();
    void stepCountBound();
    void stepCountBoundBeforeARepeat();
    void makerStepFieldsLeftOut_data();
    void makerStepFieldsLeftOut();
    void stepLayouts_data();
    void stepLayouts();
    void textsCutInsideACharacter_data();
    void textsCutInsideACharacter();

private:
    // Every file a test writes goes in its own directory, so checks such as the directory holding
    // w.fit alone see nothing from other tests.
    QString path(const QString &name) const { return dir->filePath(name); }
    // Takes the list by value and returns it with each value rounded as the file keeps it.
    QList<StepValues> expectedAfterRoundTrip(QList<StepValues> steps) const;

    // Replaced in init before each test function; the previous directory and its files go when its
    // QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
};

void TstWorkoutFitFile::init()
{
    // The assignment destroys the old QTemporaryDir, which removes its files.
    dir = std::make_unique<QTemporaryDir>();
    // Without a valid directory every path() would point nowhere, so the test stops here.
    QVERIFY(dir->isValid());
}

// qRound rounds a half away from zero, the same rounding the written value takes. So 12.35 becomes
// 123.5 tenths, then 124, and reads back as 12.4, while 0.7 stays 7 tenths.
QList<StepValues> TstWorkoutFitFile::expectedAfterRoundTrip(QList<StepValues> steps) const
{
    // Values travel in tenths, rounded.
    for (StepValues &s : steps)
        s.value = float(qRound(double(s.value) * 10.0)) / 10.0f;
    return steps;
}

void TstWorkoutFitFile::roundTrip()
{
    ErgoTestModel source;
    // The name holds a three-byte UTF-8 character, so the round trip covers multi-byte text in the
    // name as well as in a step comment.
    QVERIFY(fillWorkout(source, QString::fromUtf8("Stufentest \xe2\x82\xac"), kThreeSteps));
    WorkoutFitFileExporter exporter;
    // false here means the file was written; the import below uses the same convention.
    QCOMPARE(exporter.exportWorkout(path("w.fit"), &source), false);

    ErgoTestModel target;
    WorkoutFitFileImporter importer;
    // A second model, so nothing of source can reach what is compared.
    QCOMPARE(importer.importWorkout(path("w.fit"), &target), false);
    QCOMPARE(target.workoutName(), source.workoutName());
    COMPARE_STEPS(stepsOf(target), expectedAfterRoundTrip(kThreeSteps));
    QCOMPARE(target.stepExtraValue(0), 0.7f);  // stored as 7, not 6
    QCOMPARE(target.stepExtraValue(1), 12.4f); // 123.5 tenths round up

    // The directory holds the file alone: no staging file is left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"w.fit"});
}

void TstWorkoutFitFile::fileLayout()
{
    ErgoTestModel source;
    QVERIFY(fillWorkout(source, QStringLiteral("Layout"), kThreeSteps));
    // The size below adds up as FIT lays records out. A definition takes 6 bytes plus 3 for each
    // field, so 24, 15 and 30 define six, three and eight fields. A data message is a header byte
    // and its fields, as 16, 106 and 114 are. Any field added to the writer changes this sum.
    QCOMPARE(WorkoutFitFileExporter().exportWorkout(path("w.fit"), &source), false);
    // Header, file_id, info definition and data, step definition, three steps, CRC.
    QCOMPARE(readAll(path("w.fit")).size(), 14 + 24 + 16 + 15 + 106 + 30 + 3 * 114 + 2);

    ZAVFitDecoder decoder;
    // FitAnnouncements records, in order, what the decoder announces, so the check covers the
    // message order as well as the content.
    FitAnnouncements seen(decoder);
    // decodeFile returns 0 when it reads the whole file; "finished ok" in the order is the
    // decoder's own end announcement.
    QCOMPARE(decoder.decodeFile(path("w.fit")), 0);
    QCOMPARE(seen.order, (QStringList{"file_id", "info", "step", "step", "step", "finished ok"}));
    // File type 5 with product 14000 and serial number 10000, the same values
    // headerAndFileIdOnlyGiveAnEmptyWorkout passes to ZAVFitEncoder::openFile.
    QCOMPARE(seen.fileIds[0].type, uint8_t(5));
    QCOMPARE(seen.fileIds[0].product, uint16_t(14000));
    QCOMPARE(seen.fileIds[0].serialNumber, 10000u);
    // The info message and the steps carry a timestamp of 0.
    QCOMPARE(seen.infos[0].timestamp, 0u);
    QCOMPARE(seen.infos[0].kind, uint8_t(2));
    // Values arrive in tenths: 0.7 as 7 and 12.35 as 124.
    QCOMPARE(seen.steps[0].value, uint16_t(7));
    QCOMPARE(seen.steps[1].value, uint16_t(124));
    // The duration is held in whole seconds, 3600 for the third step.
    QCOMPARE(seen.steps[2].duration, uint16_t(3600));
    QCOMPARE(seen.steps[2].timestamp, 0u);
}

void TstWorkoutFitFile::textLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // Every row shows a limit of 99 UTF-8 bytes, cut only between characters. 120 ASCII bytes keep
    // 99, and 50 three-byte characters (150 bytes) keep 33, which is 99 bytes. 60 two-byte
    // characters keep 49, since a 50th would need 100, and 30 four-byte ones keep 24, which is 96
    // bytes.
    const QString ascii120 = QString(120, QLatin1Char('a'));
    QTest::newRow("120 ASCII characters") << ascii120 << ascii120.left(99);
    QTest::newRow("99 ASCII characters") << ascii120.left(99) << ascii120.left(99);
    QTest::newRow("50 three-byte characters") << repeated("\xe2\x82\xac", 50) << repeated("\xe2\x82\xac", 33);
    QTest::newRow("60 two-byte characters") << repeated("\xc3\xa4", 60) << repeated("\xc3\xa4", 49);
    QTest::newRow("30 four-byte characters") << repeated("\xf0\x9f\x9a\xb4", 30)
                                             << repeated("\xf0\x9f\x9a\xb4", 24);
    // 98 ASCII bytes leave one byte free, too few for a two-byte character, so the whole character
    // goes.
    QTest::newRow("98 ASCII and a two-byte character")
        << QString(98, QLatin1Char('b')) + QString::fromUtf8("\xc3\xa4") << QString(98, QLatin1Char('b'));
}

void TstWorkoutFitFile::textLimits()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    ErgoTestModel source;
    // The same text is the workout name and the comment of the one step, so both are held to the
    // same limit.
    QVERIFY(fillWorkout(source, text, {{60, 100, 0, 0, 0.0f, 1, text}}));
    QCOMPARE(WorkoutFitFileExporter().exportWorkout(path("t.fit"), &source), false);
    ErgoTestModel target;
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("t.fit"), &target), false);
    QCOMPARE(target.workoutName(), stored);
    QCOMPARE(target.stepComment(0), stored);
}

void TstWorkoutFitFile::emptyOrMissingModelWritesNothing()
{
    // A model with a name but no rows counts as empty.
    ErgoTestModel empty;
    empty.setWorkoutName(QStringLiteral("No steps"));
    WorkoutFitFileExporter exporter;
    // Refused with true, and no file is made: the directory check below finds none.
    QCOMPARE(exporter.exportWorkout(path("empty.fit"), &empty), true);
    QCOMPARE(exporter.exportWorkout(path("none.fit"), nullptr), true);
    QVERIFY(QDir(dir->path()).isEmpty());
    // Import into no model fails as well.
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("none.fit"), nullptr), true);
}

void TstWorkoutFitFile::failedWriteKeepsTheOlderFile()
{
    // 200 bytes no export would write, so the check below can tell them from a cut new file.
    const QByteArray older(200, 'o');
    QVERIFY(writeAll(path("w.fit"), older));
    ErgoTestModel source;
    QList<StepValues> many;
    // Twenty steps at 114 bytes give a file of 2487 bytes by the sum in fileLayout, past the
    // 1000-byte limit.
    for (int i = 0; i < 20; ++i)
        many << StepValues{60, uint16_t(100 + i), 90, 0, 0.5f, 1, QStringLiteral("Step %1").arg(i)};
    QVERIFY(fillWorkout(source, QStringLiteral("Too big for the disk"), many));
    {
        // The limit holds only inside this block, so the reads after it are not bound by it.
        FileSizeLimit limit(1000);
        // Where no limit can be set the export would succeed, so the test is skipped rather than
        // passed.
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        QCOMPARE(WorkoutFitFileExporter().exportWorkout(path("w.fit"), &source), true);
    }
    // The old bytes survive and the directory holds w.fit alone, so a failed write leaves neither
    // a cut file nor its staging file.
    QCOMPARE(readAll(path("w.fit")), older);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"w.fit"});
}

void TstWorkoutFitFile::missingFolderFails()
{
    ErgoTestModel source;
    QVERIFY(fillWorkout(source, QStringLiteral("W"), kThreeSteps));
    // Neither direction creates the missing folder; both report failure.
    QCOMPARE(WorkoutFitFileExporter().exportWorkout(path("missing/w.fit"), &source), true);
    ErgoTestModel target;
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("missing/w.fit"), &target), true);
}

void TstWorkoutFitFile::headerAndFileIdOnlyGiveAnEmptyWorkout()
{
    ZAVFitEncoder encoder;
    // Only a header and a file_id: openFile takes the file type, product and serial number, and 0
    // means success.
    QCOMPARE(encoder.openFile(path("bare.fit"), 5, 14000, 10000), 0);
    QCOMPARE(encoder.finishFile(), 0);
    ErgoTestModel target;
    // Filled first, so the checks after show the import emptied the model instead of leaving it as
    // it was.
    QVERIFY(fillWorkout(target, QStringLiteral("Before"), kThreeSteps));
    // A file without steps or name still imports, and it replaces the model's rows and name with
    // none.
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("bare.fit"), &target), false);
    QCOMPARE(target.rowCount(), 0);
    QCOMPARE(target.workoutName(), QString());
}

void TstWorkoutFitFile::refusedFilesLeaveTheModel_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("reason"); // how the reason the reader gives starts
    // A good file of one standard step; the cut and altered rows below derive from it.
    FitFileBuilder workout;
    workout.fileId(6, 5).definition(0, 27, kStandardStepFields).data(0, standardStep("Go", 0, 60000, 4, 250));
    const QByteArray good = workout.bytes();
    // write is false only here, so bad.fit is never created.
    QTest::newRow("missing file") << QByteArray() << false << "cannot be opened: ";
    QByteArray badCrc = good;
    // The CRC is the file's last two bytes; flipping the low bit of its last byte keeps the file's
    // length and body as they were.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
    QTest::newRow("bad CRC") << badCrc << true << "is damaged: its checksum does not match";
    QTest::newRow("cut where its checksum is due")
        << good.chopped(2) << true << "is cut short: it ends where its checksum is due";
    // Twelve bytes take the CRC and the last ten bytes of the step message, so the file ends
    // inside that message.
    QTest::newRow("cut inside a message") << good.chopped(12) << true << "is cut short: it ends inside a message";
    QTest::newRow("cut inside a definition")
        << good.left(14 + 4) << true << "is cut short: it ends before the data its header announces";
    QTest::newRow("random bytes") << noiseBytes(200) << true << "is not a FIT file";
    QTest::newRow("text file") << QByteArray("not a FIT file at all") << true << "is not a FIT file";
    FitFileBuilder withoutFileId;
    // With no fileId call the file opens straight on the step definition.
    withoutFileId.definition(0, 27, kStandardStepFields).data(0, standardStep("Go", 0, 60000, 4, 250));
    QTest::newRow("without a file identity")
        << withoutFileId.bytes() << true << "has no file identity (file_id) naming its maker";
    FitFileBuilder otherMaker;
    // Manufacturer 1 instead of 6, all else as in the good file.
    otherMaker.fileId(1, 5).definition(0, 27, kStandardStepFields).data(0, standardStep("Go", 0, 60000, 4, 250));
    QTest::newRow("a workout of another maker")
        << otherMaker.bytes() << true
        << "comes from another maker (manufacturer 1); only workouts of manufacturer 6 are read";
}

void TstWorkoutFitFile::refusedFilesLeaveTheModel()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, write);
    QFETCH(QString, reason);
    if (write)
        QVERIFY(writeAll(path("bad.fit"), contents));
    ErgoTestModel target;
    // Filled first, so the checks after show that every refusal leaves the model's name and steps
    // untouched.
    QVERIFY(fillWorkout(target, QStringLiteral("Kept"), kThreeSteps));
    WorkoutFitFileImporter importer;
    QCOMPARE(importer.importWorkout(path("bad.fit"), &target), true);
    // The reason is matched by its start; the whole text is printed when it does not match.
    QVERIFY2(importer.failureReason().startsWith(reason), qPrintable(importer.failureReason()));
    QCOMPARE(target.workoutName(), QStringLiteral("Kept"));
    COMPARE_STEPS(stepsOf(target), kThreeSteps);
}

void TstWorkoutFitFile::standardSteps_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");
    QTest::addColumn<StepValues>("step");
    QTest::addColumn<QString>("problem"); // a value the workout editor cannot hold
    // Duration type 0 is time in milliseconds. Target type 4 is power, 3 cadence, 1 heart rate and
    // 2 open, as the held control values 1, 2, 3 and 0 show.
    QTest::newRow("power, 60000 ms") << standardStep("Push", 0, 60000, 4, 250) << 1
                                     << StepValues{60, 250, 0, 0, 0.0f, 1, "Push"} << "";
    // 90600 ms is 90.6 s and rounds to 91.
    QTest::newRow("cadence, ms rounded") << standardStep("Spin", 0, 90600, 3, 95) << 1
                                         << StepValues{91, 0, 95, 0, 0.0f, 2, "Spin"} << "";
    QTest::newRow("heart rate") << standardStep("Pulse", 0, 120000, 1, 140) << 1
                                << StepValues{120, 0, 0, 140, 0.0f, 3, "Pulse"} << "";
    // An open target ignores its value of 7 and sets control 0.
    QTest::newRow("open target") << standardStep("Free", 0, 30000, 2, 7) << 1
                                 << StepValues{30, 0, 0, 0, 0.0f, 0, "Free"} << "";
    // Duration type 1, distance, gives no row and no problem.
    QTest::newRow("distance is passed over") << standardStep("Far", 1, 100000, 4, 250) << 0 << StepValues{}
                                             << "";
    // 65535 s and 4096 W are the most the editor takes, so no problem. The next row's 70000000 ms
    // is held as 65535 s and named.
    QTest::newRow("as the editor takes at most") << standardStep("Top", 0, 65535000, 4, 4096) << 1
                                                 << StepValues{65535, 4096, 0, 0, 0.0f, 1, "Top"} << "";
    // Held as the workout can, and named, so the page refuses the file.
    QTest::newRow("longer than a step can be")
        << standardStep("Long", 0, 70000000, 4, 200) << 1 << StepValues{65535, 200, 0, 0, 0.0f, 1, "Long"}
        << "sets step 1 \"Long\" to 70000 s; a workout step takes at most 65535 s";
    // 5000 W is held as written; only the problem names it.
    QTest::newRow("more power than the editor takes")
        << standardStep("Hard", 0, 60000, 4, 5000) << 1 << StepValues{60, 5000, 0, 0, 0.0f, 1, "Hard"}
        << "sets step 1 \"Hard\" to 5000 W; a workout step takes at most 4096 W";
    // 0x10123 is 65827. The model keeps its low 16 bits, 0x0123 or 291 W, while the problem names
    // the whole value.
    QTest::newRow("power beyond 16 bits")
        << standardStep("Wide", 0, 60000, 4, 0x10123) << 1 << StepValues{60, 0x0123, 0, 0, 0.0f, 1, "Wide"}
        << "sets step 1 \"Wide\" to 65827 W; a workout step takes at most 4096 W";
    // 300 rpm keeps its low 8 bits, 300 − 256 = 44; the heart-rate row below does the same for 300
    // bpm.
    QTest::newRow("cadence beyond 8 bits")
        << standardStep("Fast", 0, 60000, 3, 300) << 1 << StepValues{60, 0, 44, 0, 0.0f, 2, "Fast"}
        << "sets step 1 \"Fast\" to 300 rpm; a workout step takes at most 250 rpm";
    QTest::newRow("heart rate beyond 8 bits")
        << standardStep("Racing", 0, 60000, 1, 300) << 1 << StepValues{60, 0, 0, 44, 0.0f, 3, "Racing"}
        << "sets step 1 \"Racing\" to 300 bpm; a workout step takes at most 255 bpm";
    // A target value of 0 leaves the target to the custom range.
    QTest::newRow("power range in W, its middle") << standardStep("Range", 0, 60000, 4, 0, 1200, 1250) << 1
                                                  << StepValues{60, 225, 0, 0, 0.0f, 1, "Range"} << "";
    // Power range ends above 1000 are watts plus 1000. 1200 to 1250 has its middle at 1225, held
    // as 225 W in the row above, and 1201 to 1250 has it at 1225.5, which rounds up to 226.
    QTest::newRow("power range, a half rounded up") << standardStep("Odd", 0, 60000, 4, 0, 1201, 1250) << 1
                                                    << StepValues{60, 226, 0, 0, 0.0f, 1, "Odd"} << "";
    // Cadence ranges carry rpm with no offset: 80 to 90 gives 85.
    QTest::newRow("cadence range") << standardStep("Spin", 0, 60000, 3, 0, 80, 90) << 1
                                   << StepValues{60, 0, 85, 0, 0.0f, 2, "Spin"} << "";
    // Heart-rate ends above 100 are bpm plus 100: 230 to 250 has its middle at 240, held as 140
    // bpm.
    QTest::newRow("heart-rate range in bpm") << standardStep("Pulse", 0, 60000, 1, 0, 230, 250) << 1
                                             << StepValues{60, 0, 0, 140, 0.0f, 3, "Pulse"} << "";
    // A target value that is set wins, and the range is not read.
    QTest::newRow("a target value beside a range") << standardStep("Set", 0, 60000, 4, 250, 1200, 1300) << 1
                                                   << StepValues{60, 250, 0, 0, 0.0f, 1, "Set"} << "";
    // With no range a target of 0 is 0 W, not a problem.
    QTest::newRow("power 0 without a range") << standardStep("Zero", 0, 60000, 4, 0) << 1
                                             << StepValues{60, 0, 0, 0, 0.0f, 1, "Zero"} << "";
    // 0xFFFFFFFF in the target and in both ends counts as not set and holds 0.
    QTest::newRow("targets FIT marks as not set")
        << standardStep("Unset", 0, 60000, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) << 1
        << StepValues{60, 0, 0, 0, 0.0f, 1, "Unset"} << "";
    // 5000 to 7000 has its middle at 6000, which is 5000 W after the offset, past 4096, so it is
    // held and named.
    QTest::newRow("power range beyond the editor")
        << standardStep("Sprint", 0, 60000, 4, 0, 5000, 7000) << 1
        << StepValues{60, 5000, 0, 0, 0.0f, 1, "Sprint"}
        << "sets step 1 \"Sprint\" to 5000 W; a workout step takes at most 4096 W";
    // A share of a threshold the program does not know: held as 0, named.
    QTest::newRow("power range in percent")
        << standardStep("Ftp", 0, 60000, 4, 0, 55, 65) << 1 << StepValues{60, 0, 0, 0, 0.0f, 1, "Ftp"}
        << "sets step 1 \"Ftp\" to 55 % to 65 % of the threshold power; a workout step takes its target in W, "
           "and the program knows no threshold power";
    // Power ends of 1000 or less are a percentage of the threshold power. One such end is enough
    // to make the range a percentage held as 0, and the problem names only that end, 1000 %.
    QTest::newRow("power range with one end in percent")
        << standardStep("Mixed", 0, 60000, 4, 0, 1000, 1250) << 1 << StepValues{60, 0, 0, 0, 0.0f, 1, "Mixed"}
        << "sets step 1 \"Mixed\" to 1000 % of the threshold power; a workout step takes its target in W, "
           "and the program knows no threshold power";
    // A heart-rate end of 100 or less is a percentage of the maximum heart rate; equal ends are
    // named once, as 70 %.
    QTest::newRow("heart-rate range in percent")
        << standardStep("Zone", 0, 60000, 1, 0, 70, 70) << 1 << StepValues{60, 0, 0, 0, 0.0f, 3, "Zone"}
        << "sets step 1 \"Zone\" to 70 % of the maximum heart rate; a workout step takes its target in bpm, "
           "and the program knows no maximum heart rate";
    // Low target values are zones of the rider, higher ones W and bpm.
    const QString noPowerZones = "; a workout step takes its target in W, and the program knows no power zones";
    const QString noHeartRateZones =
        "; a workout step takes its target in bpm, and the program knows no heart-rate zones";
    // Power target values 1 to 7 name a zone, held as 0 W and named; from 8 on they are watts.
    QTest::newRow("power zone 1") << standardStep("Easy", 0, 60000, 4, 1) << 1
                                  << StepValues{60, 0, 0, 0, 0.0f, 1, "Easy"}
                                  << "sets step 1 \"Easy\" to power zone 1" + noPowerZones;
    QTest::newRow("power zone 7") << standardStep("Max", 0, 60000, 4, 7) << 1
                                  << StepValues{60, 0, 0, 0, 0.0f, 1, "Max"}
                                  << "sets step 1 \"Max\" to power zone 7" + noPowerZones;
    // 8 W is the first power value read as watts.
    QTest::newRow("8 W, above the power zones") << standardStep("Low", 0, 60000, 4, 8) << 1
                                                << StepValues{60, 8, 0, 0, 0.0f, 1, "Low"} << "";
    // Heart-rate values 1 to 5 name a zone; from 6 on they are bpm.
    QTest::newRow("heart-rate zone 2") << standardStep("Base", 0, 60000, 1, 2) << 1
                                       << StepValues{60, 0, 0, 0, 0.0f, 3, "Base"}
                                       << "sets step 1 \"Base\" to heart-rate zone 2" + noHeartRateZones;
    QTest::newRow("heart-rate zone 5") << standardStep("Peak", 0, 60000, 1, 5) << 1
                                       << StepValues{60, 0, 0, 0, 0.0f, 3, "Peak"}
                                       << "sets step 1 \"Peak\" to heart-rate zone 5" + noHeartRateZones;
    QTest::newRow("6 bpm, above the heart-rate zones") << standardStep("Calm", 0, 60000, 1, 6) << 1
                                                      << StepValues{60, 0, 0, 6, 0.0f, 3, "Calm"} << "";
    // Cadence has no zones: 3 is 3 rpm.
    QTest::newRow("cadence 3 is rpm") << standardStep("Slow", 0, 60000, 3, 3) << 1
                                      << StepValues{60, 0, 3, 0, 0.0f, 2, "Slow"} << "";
    // Without a name the problem leaves out the quoted name.
    QTest::newRow("a step without a name")
        << standardStep("", 0, 60000, 4, 5000) << 1 << StepValues{60, 5000, 0, 0, 0.0f, 1, ""}
        << "sets step 1 to 5000 W; a workout step takes at most 4096 W";
}

void TstWorkoutFitFile::standardSteps()
{
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    QFETCH(StepValues, step);
    QFETCH(QString, problem);
    FitFileBuilder file;
    // Every row's body follows the definition with the range fields, so each body must come from
    // standardStep.
    file.fileId(6, 5).definition(0, 27, kStandardStepFields).data(0, body);
    QVERIFY(writeAll(path("std.fit"), file.bytes()));
    ErgoTestModel target;
    WorkoutFitFileImporter importer;
    // Import succeeds even where it sets a problem; stepProblem reports a value the model holds
    // but the editor cannot take.
    QCOMPARE(importer.importWorkout(path("std.fit"), &target), false);
    QCOMPARE(target.rowCount(), rows);
    if (rows > 0)
        QCOMPARE(stepsOf(target).at(0), step);
    // An empty problem means every value fits the editor.
    QCOMPARE(importer.stepProblem(), problem);
}

void TstWorkoutFitFile::makerStepsBeyondTheEditor_data()
{
    // Power and cadence as written, or kLeftOut to drop the field from the step's definition.
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("cadence");
    QTest::addColumn<int>("heldPower");
    QTest::addColumn<int>("heldCadence");
    QTest::addColumn<QString>("problem");
    // 4096 W and 250 rpm are the highest values that give no problem.
    QTest::newRow("as the editor takes at most") << 4096 << 250 << 4096 << 250 << "";
    QTest::newRow("more power than the editor takes")
        << 5000 << 90 << 5000 << 90 << "sets step 1 to 5000 W; a workout step takes at most 4096 W";
    QTest::newRow("a cadence the editor does not take")
        << 200 << 251 << 200 << 251 << "sets step 1 to 251 rpm; a workout step takes at most 250 rpm";
    // A target the step does not set is none, as the editor shows it.
    QTest::newRow("without its cadence field") << 200 << kLeftOut << 200 << 0 << "";
    QTest::newRow("without its power field") << kLeftOut << 90 << 0 << 90 << "";
    // 0xFFFF and 0xFF fill their fields and read as not set, so both hold 0.
    QTest::newRow("power and cadence FIT marks as not set") << 0xFFFF << 0xFF << 0 << 0 << "";
}

// The workout holds these values as written; only the page refuses them, so
// a stored workout that holds them still loads.
void TstWorkoutFitFile::makerStepsBeyondTheEditor()
{
    QFETCH(int, power);
    QFETCH(int, cadence);
    QFETCH(int, heldPower);
    QFETCH(int, heldCadence);
    QFETCH(QString, problem);
    QVERIFY(writeAll(path("maker.fit"), makerStepFile(power, cadence)));
    ErgoTestModel target;
    WorkoutFitFileImporter importer;
    QCOMPARE(importer.importWorkout(path("maker.fit"), &target), false);
    QCOMPARE(int(target.stepPower(0)), heldPower);
    QCOMPARE(int(target.stepCadence(0)), heldCadence);
    QCOMPARE(importer.stepProblem(), problem);
}

void TstWorkoutFitFile::laterNameWins()
{
    // Field 8 of the standard workout message 26 holds 30 bytes of text; field 1 of the maker's
    // info message 0xFF12 holds 100.
    const QList<FitFileBuilder::Field> workoutFields = {{8, 30, 0x07}};
    const QList<FitFileBuilder::Field> infoFields = {{1, 100, 0x07}};
    // standardLast has the maker's name first and the standard name after it; makerLast has the
    // reverse.
    FitFileBuilder standardLast;
    standardLast.fileId(6, 5)
        .definition(1, 0xFF12, infoFields).data(1, FitFileBuilder::text("Maker name", 100))
        .definition(2, 26, workoutFields).data(2, FitFileBuilder::text("Standard name", 30));
    QVERIFY(writeAll(path("a.fit"), standardLast.bytes()));
    FitFileBuilder makerLast;
    makerLast.fileId(6, 5)
        .definition(2, 26, workoutFields).data(2, FitFileBuilder::text("Standard name", 30))
        .definition(1, 0xFF12, infoFields).data(1, FitFileBuilder::text("Maker name", 100));
    QVERIFY(writeAll(path("b.fit"), makerLast.bytes()));

    ErgoTestModel target;
    // One model serves both imports, so the second name must replace the first.
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("a.fit"), &target), false);
    QCOMPARE(target.workoutName(), QStringLiteral("Standard name"));
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("b.fit"), &target), false);
    QCOMPARE(target.workoutName(), QStringLiteral("Maker name"));
}

void TstWorkoutFitFile::stepCountBound_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("refused");
    // kMaxSteps steps import whole.
    QTest::newRow("as many as a workout holds") << ErgoTestModel::kMaxSteps << false;
    QTest::newRow("one step more than a workout holds") << ErgoTestModel::kMaxSteps + 1 << true;
    // 420 KB: taken whole, step 65,537 was stored and run as step 1.
    QTest::newRow("70,000 steps") << 70000 << true;
}

void TstWorkoutFitFile::stepCountBound()
{
    QFETCH(int, steps);
    QFETCH(bool, refused);
    const QByteArray bytes = numberedStepsFile(steps);
    // Each row's file stays under the importer's byte limit, so a refusal comes from the step
    // count and not from the size.
    QVERIFY(bytes.size() < WorkoutFitFileImporter::kMaxFileBytes);
    QVERIFY(writeAll(path("many.fit"), bytes));
    ErgoTestModel target;
    QVERIFY(fillWorkout(target, QStringLiteral("Kept"), kThreeSteps));
    WorkoutFitFileImporter importer;
    // refused is true exactly for the rows past kMaxSteps.
    QCOMPARE(importer.importWorkout(path("many.fit"), &target), refused);
    if (refused) {
        // Named by the step that passes the bound.
        QCOMPARE(importer.failureReason(),
                 QStringLiteral("adds step 65536, which makes 65536 steps; a workout holds at most 65535 steps"));
        // The refused import leaves the name and steps filled above as they were.
        QCOMPARE(target.workoutName(), QStringLiteral("Kept"));
        COMPARE_STEPS(stepsOf(target), kThreeSteps);
        return;
    }
    QCOMPARE(target.rowCount(), steps);
    // Step 65534 holds power 65534, so the steps kept their order through the last one.
    QCOMPARE(target.stepPower(65534), uint16_t(65534));
    // 10 s each: 655350 s for kMaxSteps steps.
    QCOMPARE(target.totalDuration(), uint32_t(steps) * 10);
}

// As other writers give one step more than a workout holds: without a
// message_index, then a repeat of two passes over them all. The passes were
// once laid out for ever.
void TstWorkoutFitFile::stepCountBoundBeforeARepeat()
{
    // kMaxSteps + 1 copies of one 10 s, 200 W step without message_index, so their numbers come
    // from their places.
    QList<QByteArray> bodies(ErgoTestModel::kMaxSteps + 1, FitFileBuilder::workoutStep("", kTime, 10000, kPower, 200));
    // A repeat from place 0 with 2 passes would double the count. The refusal below names step
    // 65536, which is reached before the repeat is read.
    bodies << FitFileBuilder::workoutStep("", kRepeatSteps, 0, 0, 2);
    QVERIFY(writeAll(path("cap.fit"), standardStepsFile(bodies, false)));
    ErgoTestModel target;
    QVERIFY(fillWorkout(target, QStringLiteral("Kept"), kThreeSteps));
    WorkoutFitFileImporter importer;
    // Refused outright, unlike a repeat that only passes the bound in stepLayouts, which is held
    // and named.
    QCOMPARE(importer.importWorkout(path("cap.fit"), &target), true);
    QCOMPARE(importer.failureReason(),
             QStringLiteral("adds step 65536, which makes 65536 steps; a workout holds at most 65535 steps"));
    QCOMPARE(target.workoutName(), QStringLiteral("Kept"));
    COMPARE_STEPS(stepsOf(target), kThreeSteps);
}

void TstWorkoutFitFile::makerStepFieldsLeftOut_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<StepValues>("step");
    QTest::addColumn<QString>("problem");
    // Field 5, two bytes, 60 s: every row keeps its duration.
    const MakerField duration{5, 2, 60};
    // Fields 0 power, 1 cadence, 2 heart rate, 3 value in tenths (55 is 5.5), 4 control-by and 5
    // duration.
    QTest::newRow("every field written")
        << makerStepFile({{0, 2, 200}, {1, 1, 90}, {2, 1, 120}, {3, 2, 55}, {4, 1, 1}, duration})
        << StepValues{60, 200, 90, 120, 5.5f, 1, ""} << "";
    // A field the step leaves out sets nothing: no heart rate, no value, no control.
    QTest::newRow("without its heart rate")
        << makerStepFile({{0, 2, 200}, {3, 2, 55}, {4, 1, 1}, duration}) << StepValues{60, 200, 0, 0, 5.5f, 1, ""}
        << "";
    // Without field 3 the value stays 0.0 and the other fields read as before.
    QTest::newRow("without its value")
        << makerStepFile({{0, 2, 200}, {2, 1, 120}, {4, 1, 1}, duration})
        << StepValues{60, 200, 0, 120, 0.0f, 1, ""} << "";
    // Without field 4 the control is 0.
    QTest::newRow("without its control-by")
        << makerStepFile({{0, 2, 200}, {2, 1, 120}, {3, 2, 55}, duration})
        << StepValues{60, 200, 0, 120, 5.5f, 0, ""} << "";
    // A duration alone gives a row of zeros with control 0.
    QTest::newRow("a duration alone") << makerStepFile({duration}) << StepValues{60, 0, 0, 0, 0.0f, 0, ""} << "";
    // 0xFF and 0xFFFF fill their fields and count as not set.
    QTest::newRow("fields FIT marks as not set")
        << makerStepFile({{2, 1, 0xFF}, {3, 2, 0xFFFF}, {4, 1, 0xFF}, duration})
        << StepValues{60, 0, 0, 0, 0.0f, 0, ""} << "";
    // Control-by 3 with 140 bpm in field 2.
    QTest::newRow("controlled by heart rate")
        << makerStepFile({{2, 1, 140}, {4, 1, 3}, duration}) << StepValues{60, 0, 0, 140, 0.0f, 3, ""} << "";
    // Control-by 6 is the offset control the program sends, so no problem.
    QTest::newRow("controlled by offset")
        << makerStepFile({{0, 2, 150}, {4, 1, 6}, duration}) << StepValues{60, 150, 0, 0, 0.0f, 6, ""} << "";
    const QString unsendable = "; the program controls a step by 0 (idle), 1 (power), 2 (cadence), "
                               "3 (heart rate) or 6 (offset)";
    // Control-by 4 is held as written and named; the import still succeeds.
    QTest::newRow("a control-by the program cannot send")
        << makerStepFile({{0, 2, 150}, {4, 1, 4}, duration}) << StepValues{60, 150, 0, 0, 0.0f, 4, ""}
        << "sets step 1 to control by 4" + unsendable;
    // 254, one below the one-byte not-set value 0xFF, is held and named, not taken as unset.
    QTest::newRow("control-by 254")
        << makerStepFile({{4, 1, 254}, duration}) << StepValues{60, 0, 0, 0, 0.0f, 254, ""}
        << "sets step 1 to control by 254" + unsendable;
}

void TstWorkoutFitFile::makerStepFieldsLeftOut()
{
    QFETCH(QByteArray, file);
    QFETCH(StepValues, step);
    QFETCH(QString, problem);
    QVERIFY(writeAll(path("maker.fit"), file));
    ErgoTestModel target;
    WorkoutFitFileImporter importer;
    QCOMPARE(importer.importWorkout(path("maker.fit"), &target), false);
    COMPARE_STEPS(stepsOf(target), QList<StepValues>{step});
    QCOMPARE(importer.stepProblem(), problem);
}

void TstWorkoutFitFile::stepLayouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<StepValues>>("steps"); // the first rows
    QTest::addColumn<QString>("problem");
    // The rows that two time steps yield, used across the layouts below.
    const StepValues on = watts(180, 300, "On");
    const StepValues off = watts(120, 100, "Off");
    // Two indexed steps in file order give two rows.
    QTest::newRow("time steps in the file's order")
        << standardStepsFile({timeStep(0, "On", 180, 300), timeStep(1, "Off", 120, 100)}, true) << 2
        << QList<StepValues>{on, off} << "";
    // The repeat at index 2 starts over from index 0 for 5 passes in all, so steps 0 and 1 appear
    // 5 times each: 10 rows.
    QTest::newRow("five passes of two steps")
        << standardStepsFile({timeStep(0, "On", 180, 300), timeStep(1, "Off", 120, 100), repeatStep(2, 0, 5)}, true)
        << 10 << QList<StepValues>{on, off, on, off, on, off, on, off, on, off} << "";
    // Without message_index the repeat's 0 is a place: 3 passes of two steps give 6 rows.
    QTest::newRow("passes without message_index")
        << standardStepsFile({FitFileBuilder::workoutStep("On", kTime, 180000, kPower, 300),
                              FitFileBuilder::workoutStep("Off", kTime, 120000, kPower, 100),
                              FitFileBuilder::workoutStep("", kRepeatSteps, 0, 0, 3)},
                             false)
        << 6 << QList<StepValues>{on, off, on, off, on, off} << "";
    // One pass adds nothing, and a step after the repeat follows it.
    QTest::newRow("a repeat of one pass")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0, 1), timeStep(2, "Off", 120, 100)}, true)
        << 2 << QList<StepValues>{on, off} << "";
    const StepValues warm = watts(600, 150, "Warm");
    const StepValues cool = watts(300, 120, "Cool");
    const StepValues sprint = watts(10, 800, "Sprint");
    // Passes of 0xFFFFFFFF count as not set; the repeat adds no rows and no problem.
    QTest::newRow("passes FIT marks as not set")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0, 0xFFFFFFFF)}, true) << 1
        << QList<StepValues>{on} << "";
    // Passes expand as the steps are read. The repeat at index 3 makes Sprint run 3 times, and the
    // one at index 4 passes again over On and all three Sprints, so 1 + 2 × 4 + 1 = 10 rows.
    QTest::newRow("nested repeats")
        << standardStepsFile({timeStep(0, "Warm", 600, 150), timeStep(1, "On", 180, 300),
                              timeStep(2, "Sprint", 10, 800), repeatStep(3, 2, 3), repeatStep(4, 1, 2),
                              timeStep(5, "Cool", 300, 120)},
                             true)
        << 10 << QList<StepValues>{warm, on, sprint, sprint, sprint, on, sprint, sprint, sprint, cool} << "";
    // Sorted by message_index whatever the file's order: Warm 0, On 1, a repeat at 2 from 1 with 2
    // passes, then Cool 3.
    QTest::newRow("steps in message_index order")
        << standardStepsFile({timeStep(3, "Cool", 300, 120), timeStep(0, "Warm", 600, 150),
                              repeatStep(2, 1, 2), timeStep(1, "On", 180, 300)},
                             true)
        << 4 << QList<StepValues>{warm, on, on, cool} << "";
    // Writers of long plans number past the 12 bits the profile's mask keeps.
    QList<QByteArray> numbered;
    // Only step 1 "Second" and step 4096 "Late" differ. Were 4096 masked to 12 bits it would
    // become 0 and move ahead of the rest.
    for (uint16_t i = 0; i < 5000; ++i)
        numbered << timeStep(i, i == 1 ? "Second" : i == 4096 ? "Late" : "On", 180, 300);
    // The whole index orders the steps, so the first three rows keep file order.
    QTest::newRow("message_index past 4095 in order")
        << standardStepsFile(numbered, true) << 5000
        << QList<StepValues>{on, watts(180, 300, "Second"), on} << "";
    // 4096 sorts after 0 as its whole value, not as 0.
    QTest::newRow("message_index past 4095 out of order")
        << standardStepsFile({timeStep(4096, "Cool", 300, 120), timeStep(0, "Warm", 600, 150)}, true) << 2
        << QList<StepValues>{warm, cool} << "";
    // Where an index sets bits 12 to 14 the low bits are no step's number.
    QList<QByteArray> fromOne;
    // Indices 1 to 4096: the last sets bit 12, and were only its low bits read it would sort first
    // as 0.
    for (uint16_t i = 1; i <= 4096; ++i)
        fromOne << timeStep(i, i == 4096 ? "Last" : "On", 180, 300);
    QTest::newRow("4,096 steps numbered from 1")
        << standardStepsFile(fromOne, true) << 4096
        << QList<StepValues>(4095, on) + QList<StepValues>{watts(180, 300, "Last")} << "";
    // Ordered by the whole index, ties in file order: 1 Off, 4096 Warm, 4096 Cool, 4097 On.
    QTest::newRow("message_index past 4095 twice: the whole index, equal ones in the file's order")
        << standardStepsFile({timeStep(4097, "On", 180, 300), timeStep(4096, "Warm", 600, 150),
                              timeStep(1, "Off", 120, 100), timeStep(4096, "Cool", 300, 120)},
                             true)
        << 4 << QList<StepValues>{off, warm, cool, on} << "";
    // Equal indices keep their file order: 0 Warm, then the two 1s in the order written.
    QTest::newRow("message_index within 12 bits twice")
        << standardStepsFile({timeStep(1, "On", 180, 300), timeStep(0, "Warm", 600, 150),
                              timeStep(1, "Off", 120, 100)},
                             true)
        << 3 << QList<StepValues>{warm, on, off} << "";
    // Bit 15 marks a selected step and gives it no place.
    QList<QByteArray> oneSelected;
    // Step 2 carries 0x8000 | 2. With bit 15 dropped it keeps place 2 among 5000, and the name
    // "Chosen" shows where it lands.
    for (uint16_t i = 0; i < 5000; ++i)
        oneSelected << timeStep(i == 2 ? uint16_t(0x8000 | i) : i, i == 2 ? "Chosen" : "On", 180, 300);
    QTest::newRow("5,000 steps in order, one selected")
        << standardStepsFile(oneSelected, true) << 5000
        << QList<StepValues>{on, on, watts(180, 300, "Chosen"), on} << "";
    // 0x8000 reads as index 0, so Warm sorts first.
    QTest::newRow("a selected step within 12 bits twice")
        << standardStepsFile({timeStep(1, "On", 180, 300), timeStep(0x8000, "Warm", 600, 150),
                              timeStep(1, "Off", 120, 100)},
                             true)
        << 3 << QList<StepValues>{warm, on, off} << "";
    // The repeat names 4096 by its whole index, so it passes over On twice.
    QTest::newRow("a repeat from a message_index past 4095")
        << standardStepsFile({timeStep(4096, "On", 180, 300), timeStep(0, "Warm", 600, 150),
                              repeatStep(4097, 4096, 2)},
                             true)
        << 3 << QList<StepValues>{warm, on, on} << "";
    // A repeat's step is named by its index, read as the steps' are.
    QTest::newRow("a repeat from a selected step")
        << standardStepsFile({timeStep(0, "Warm", 600, 150), timeStep(0x8001, "On", 180, 300),
                              repeatStep(2, 0x8001, 2)},
                             true)
        << 3 << QList<StepValues>{warm, on, on} << "";
    // 0x9000 without bit 15 is 0x1000, or 4096, the index of On; the row above reads 0x8001 as 1
    // the same way.
    QTest::newRow("a repeat from a selected step past 4095")
        << standardStepsFile({timeStep(4096, "On", 180, 300), timeStep(0, "Warm", 600, 150),
                              repeatStep(4097, 0x9000, 2)},
                             true)
        << 3 << QList<StepValues>{warm, on, on} << "";
    // 0x10000 needs 17 bits, so no step can have it: the repeat adds nothing and is named.
    QTest::newRow("a repeat from an index beyond 16 bits")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0x10000, 2)}, true) << 1
        << QList<StepValues>{on} << "sets step 2 to repeat from message_index 65536; no step before it has that index";
    // Where indices repeat, the nearest step before the repeat of its index.
    QTest::newRow("a repeat from an index two steps share")
        << standardStepsFile({timeStep(0, "Warm", 600, 150), timeStep(1, "On", 180, 300),
                              timeStep(1, "Off", 120, 100), repeatStep(2, 1, 3)},
                             true)
        << 5 << QList<StepValues>{warm, on, off, off, off} << "";
    // Sorted, the file reads 4096 Warm, 4097 Off, 4097 On, then the repeat at 4098. The nearest
    // 4097 before the repeat is On, passed over twice; the row above likewise repeats Off, the
    // later of its two 1s.
    QTest::newRow("a repeat from an index two steps share past 4095")
        << standardStepsFile({timeStep(4097, "Off", 120, 100), repeatStep(4098, 4097, 2),
                              timeStep(4096, "Warm", 600, 150), timeStep(4097, "On", 180, 300)},
                             true)
        << 4 << QList<StepValues>{warm, off, on, on} << "";
    // Without message_index a step goes by its place, past 12 bits too.
    QList<QByteArray> unnumbered(4100, FitFileBuilder::workoutStep("On", kTime, 180000, kPower, 300));
    // Place 4097, past 12 bits, is Late.
    unnumbered[4097] = FitFileBuilder::workoutStep("Late", kTime, 180000, kPower, 300);
    // A repeat from place 4097 with 2 passes: Late and the two On after it run again, so 4100 + 3
    // = 4103 rows.
    unnumbered << FitFileBuilder::workoutStep("", kRepeatSteps, 4097, 0, 2);
    const StepValues late = watts(180, 300, "Late");
    QTest::newRow("a repeat from past step 4096 without message_index")
        << standardStepsFile(unnumbered, false) << 4103
        << QList<StepValues>(4097, on) + QList<StepValues>{late, on, on, late, on, on} << "";
    // The distance step at index 1 gives no row inside the repeat either, so 2 passes over On give
    // two rows.
    QTest::newRow("a passed-over step inside a repeat")
        << standardStepsFile({timeStep(0, "On", 180, 300), indexedStep(1, "Far", kDistance, 100000, kPower, 200),
                              repeatStep(2, 0, 2)},
                             true)
        << 2 << QList<StepValues>{on, on} << "";
    // Counted over every step message, the passed-over one too.
    QTest::newRow("a refusal after a passed-over step")
        << standardStepsFile({indexedStep(0, "Far", kDistance, 100000, kPower, 200), timeStep(1, "Hard", 60, 5000)},
                             true)
        << 1 << QList<StepValues>{watts(60, 5000, "Hard")}
        << "sets step 2 \"Hard\" to 5000 W; a workout step takes at most 4096 W";
    const QString byPasses = "; the program lays out only repeats of a number of passes";
    // Repeats that end on a time or on power give no rows and are named; only On remains, and the
    // step number counts the repeat as step 2.
    QTest::newRow("a repeat until a time")
        << standardStepsFile({timeStep(0, "On", 180, 300), indexedStep(1, "Loop", kRepeatUntilTime, 0, 0, 1800000)},
                             true)
        << 1 << QList<StepValues>{on} << "sets step 2 \"Loop\" to repeat until a time" + byPasses;
    QTest::newRow("a repeat until the power is above a value")
        << standardStepsFile({timeStep(0, "On", 180, 300), indexedStep(1, "", kRepeatUntilPowerAbove, 0, 0, 1250)},
                             true)
        << 1 << QList<StepValues>{on} << "sets step 2 to repeat until the power is above a value" + byPasses;
    // A repeat only goes back. Index 2 lies after it, so the repeat is named and adds nothing, and
    // Off still follows.
    QTest::newRow("a repeat from a step after it")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 2, 3), timeStep(2, "Off", 120, 100)}, true)
        << 2 << QList<StepValues>{on, off}
        << "sets step 2 to repeat from message_index 2; no step before it has that index";
    // One step and kMaxSteps passes fill the workout exactly.
    QTest::newRow("passes to as many steps as a workout holds")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0, ErgoTestModel::kMaxSteps)}, true)
        << ErgoTestModel::kMaxSteps << QList<StepValues>{on, on} << "";
    // One pass more is held at kMaxSteps rows and named with the count it would make.
    QTest::newRow("passes to one step more than a workout holds")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0, ErgoTestModel::kMaxSteps + 1)}, true)
        << ErgoTestModel::kMaxSteps << QList<StepValues>{on, on}
        << "sets step 2 to 65536 passes, which make 65536 steps; a workout holds at most 65535 steps";
    QList<QByteArray> fullWorkout;
    for (int i = 0; i < ErgoTestModel::kMaxSteps; ++i)
        fullWorkout << FitFileBuilder::workoutStep("On", kTime, 180000, kPower, 300);
    // kMaxSteps steps and a repeat of 2 passes would make 131070. The repeat is message 65536, so
    // that step is named, and the rows stay at kMaxSteps.
    QTest::newRow("a repeat after as many steps as a workout holds")
        << standardStepsFile(fullWorkout + QList<QByteArray>{FitFileBuilder::workoutStep("", kRepeatSteps, 0, 0, 2)},
                             false)
        << ErgoTestModel::kMaxSteps << QList<StepValues>{on, on}
        << "sets step 65536 to 2 passes, which make 131070 steps; a workout holds at most 65535 steps";
    // Held to the whole passes that fit, and named, so the page refuses it.
    QTest::newRow("passes past the steps a workout holds")
        << standardStepsFile({timeStep(0, "On", 180, 300), timeStep(1, "Off", 120, 100), repeatStep(2, 0, 40000)},
                             true)
        << 65534 << QList<StepValues>{on, off, on}
        << "sets step 3 to 40000 passes, which make 80000 steps; a workout holds at most 65535 steps";
    // In the row above, 40000 passes of two steps make 80000, so only the 32767 whole passes that
    // fit are laid out: 65534 rows. Here the first repeat makes 60000 rows, and the second passes
    // over them all 4294967294 times. That is 60000 × 4294967294 = 257698037640000 steps, past 32
    // bits yet given exactly; no second pass fits, so the rows stay 60000.
    QTest::newRow("passes to steps beyond 32 bits")
        << standardStepsFile({timeStep(0, "On", 180, 300), repeatStep(1, 0, 60000), repeatStep(2, 0, 0xFFFFFFFE)},
                             true)
        << 60000 << QList<StepValues>{on, on}
        << "sets step 3 to 4294967294 passes, which make 257698037640000 steps; a workout holds at most 65535 steps";
}

void TstWorkoutFitFile::stepLayouts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    QFETCH(QList<StepValues>, steps);
    QFETCH(QString, problem);
    QVERIFY(writeAll(path("layout.fit"), file));
    ErgoTestModel target;
    WorkoutFitFileImporter importer;
    // Every layout imports; the problem text alone carries what the editor cannot hold.
    QVERIFY2(!importer.importWorkout(path("layout.fit"), &target), qPrintable(importer.failureReason()));
    QCOMPARE(importer.stepProblem(), problem);
    QCOMPARE(target.rowCount(), rows);
    // Only as many leading rows as the row lists are compared, so long layouts need not be spelled
    // out.
    COMPARE_STEPS(stepsOf(target).mid(0, steps.size()), steps);
}

void TstWorkoutFitFile::textsCutInsideACharacter_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    const QByteArray a28(28, 'a');
    const QByteArray a98(98, 'a');
    // Fields declared a byte longer than the reader keeps: the last
    // character kept is cut after its first byte.
    FitFileBuilder standard;
    // The workout name ends on "x" and a two-byte character, and the step comment on a three-byte
    // one. Each partial character is dropped rather than shown, so the name ends on "x" and the
    // comment on the 28 a's.
    standard.fileId(6, 5)
        .definition(1, 26, {{8, 31, 0x07}}).data(1, FitFileBuilder::text(a28 + "x\xc3\xa4", 31))
        .definition(2, 27, {{0, 31, 0x07}, {1, 1, 0x00}, {2, 4, 0x86}})
        .data(2, FitFileBuilder::text(a28 + "\xe2\x82\xac", 31) + QByteArray(1, kTime)
                     + QByteArray::fromHex("60ea0000"));
    QTest::newRow("standard names") << standard.bytes() << QString(a28 + "x") << QString(a28);
    FitFileBuilder maker;
    // The maker's info name and step comment in 101-byte fields: after 98 a's a four-byte
    // character is dropped whole, and after "b" only the two-byte character is lost.
    maker.fileId(6, 5)
        .definition(1, 0xFF12, {{1, 101, 0x07}}).data(1, FitFileBuilder::text(a98 + "\xf0\x9f\x9a\xb4", 101))
        .definition(2, 0xFF11, {{5, 2, 0x84}, {6, 101, 0x07}})
        .data(2, QByteArray::fromHex("3c00") + FitFileBuilder::text(a98 + "b\xc3\xbc", 101));
    QTest::newRow("maker's name and comment") << maker.bytes() << QString(a98) << QString(a98 + "b");
    // A whole character at the field's end, and a broken byte inside, read as before.
    FitFileBuilder whole;
    // The name fills its 30-byte field with a whole two-byte character at the end, so it is kept.
    whole.fileId(6, 5)
        .definition(1, 26, {{8, 30, 0x07}}).data(1, FitFileBuilder::text(a28 + "\xc3\xa4", 30))
        .definition(2, 0xFF11, {{5, 2, 0x84}, {6, 100, 0x07}})
        .data(2, QByteArray::fromHex("3c00") + FitFileBuilder::text("a\xff" "b", 100));
    // The 0xFF byte inside the comment decodes to the replacement character, as QString::fromUtf8
    // gives it, and the text around it stays.
    QTest::newRow("whole characters") << whole.bytes() << QString(a28) + QString::fromUtf8("\xc3\xa4")
                                      << QString::fromUtf8("a\xef\xbf\xbd" "b");
}

void TstWorkoutFitFile::textsCutInsideACharacter()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QVERIFY(writeAll(path("texts.fit"), file));
    ErgoTestModel target;
    // Import succeeds for each row; only the texts differ.
    QCOMPARE(WorkoutFitFileImporter().importWorkout(path("texts.fit"), &target), false);
    QCOMPARE(target.workoutName(), name);
    QCOMPARE(target.stepComment(0), comment);
}

ZAV_TEST_MAIN(TstWorkoutFitFile)
#include "tst_workoutfitfile.moc"
