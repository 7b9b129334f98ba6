// XML workout files: the exact text written, round trips, the reader's
// rules, the in-memory repair of old files and hostile or broken input.
#include "training/ergotestmodel.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/filesizelimit.h"
#include "tests/training/formats/workoutfixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

namespace {
// This is the exact text written for the step in oneStepFileText. Each value is scaled into the
// file's units: 90 s as 9000 hundredths, 250 W as 2000 eighths, 120 bpm as 7680 (x64) and 90 rpm
// as 2880 (x32). Only the flag of the element the step is controlled by is 1.
const char kOneStepFile[] =
    "<?xml version=\"1.0\"?>\n"
    "<ZAVErgoFile>\n"
    "    <Variable Name=\"Commentary\" Value=\"Ramp &amp; more\"/>\n"
    "    <Section>\n"
    "        <Time>\n"
    "            <Variable Name=\"Value\" Value=\"9000\"/>\n"
    "            <Variable Name=\"Checked\" Value=\"0\"/>\n"
    "        </Time>\n"
    "        <Power>\n"
    "            <Variable Name=\"Value\" Value=\"2000\"/>\n"
    "            <Variable Name=\"Checked\" Value=\"1\"/>\n"
    "        </Power>\n"
    "        <Heartrate>\n"
    "            <Variable Name=\"Value\" Value=\"7680\"/>\n"
    "            <Variable Name=\"Checked\" Value=\"0\"/>\n"
    "        </Heartrate>\n"
    "        <Cadence>\n"
    "            <Variable Name=\"Value\" Value=\"2880\"/>\n"
    "            <Variable Name=\"Checked\" Value=\"0\"/>\n"
    "        </Cadence>\n"
    "    </Section>\n"
    "</ZAVErgoFile>\n";

// A file of one section with the given children, as other tools write them.
QByteArray sectionFile(const QByteArray &children)
{
    // Unlike kOneStepFile this is unindented, and it carries "Hand made" as the name every
    // readerRules row checks.
    return "<?xml version=\"1.0\"?>\n<ZAVErgoFile>\n<Variable Name=\"Commentary\" Value=\"Hand made\"/>\n"
           "<Section>\n" + children + "\n</Section>\n</ZAVErgoFile>\n";
}

QByteArray element(const char *name, const char *value, const char *checked)
{
    // Builds one value element with its Value and Checked variables on one line, so
    // element("Power", "800", "1") is 100 W, controlled by power.
    return QByteArray("<") + name + "><Variable Name=\"Value\" Value=\"" + value
           + "\"/><Variable Name=\"Checked\" Value=\"" + checked + "\"/></" + name + ">";
}

// A one-step workout whose section sits inside a chain of wrapper elements,
// so that its deepest element lies depth levels below the document.
QByteArray nestedFile(int depth)
{
    // For example, depth 10 gives 6 wrappers: root + 6 + Section + Time + Variable = 10 levels.
    const int wrappers = depth - 4; // root, section, value element, variable
    return "<?xml version=\"1.0\"?>\n<ZAVErgoFile>" + QByteArray("<a>").repeated(wrappers) + "<Section>"
           + element("Time", "6000", "0") + "</Section>" + QByteArray("</a>").repeated(wrappers)
           + "</ZAVErgoFile>\n";
}

// A workout of count sections, written as tightly as XML allows: the first
// of 100 W, the last of lastWatts, all others empty.
QByteArray manySectionsFile(int count, const char *lastWatts)
{
    // The first section's 800 is 100 W. count - 2 empty sections between it and the last make
    // count in all, so 70000 yields 69998 empty ones.
    return "<?xml version=\"1.0\"?>\n<ZAVErgoFile><Variable Name=\"Commentary\" Value=\"Many\"/>"
           "<Section>" + element("Power", "800", "1") + "</Section>"
           + QByteArray("<Section/>").repeated(count - 2) + "<Section>" + element("Power", lastWatts, "1")
           + "</Section></ZAVErgoFile>\n";
}

// One element nested depth levels deep, as a hostile file would be.
QByteArray chainFile(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}
} // namespace

class TstWorkoutErgFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void oneStepFileText();
    void controlByRoundTrip_data();
    void controlByRoundTrip();
    void nameRoundTrip_data();
    void nameRoundTrip();
    void workoutWithoutSteps();
    void unclosedCommentaryIsRepairedInMemory();
    void readerRules_data();
    void readerRules();
    void encodingsAreRead_data();
    void encodingsAreRead();
    void refusedFilesLeaveTheModel_data();
    void refusedFilesLeaveTheModel();
    void nestingUpToTheLimitIsRead();
    void asManySectionsAsAWorkoutHoldsAreRead();
    void deepDocumentOnASmallStackIsRefused();
    void failedWriteKeepsTheOlderFile();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TstWorkoutErgFile::init()
{
    // Each test gets a fresh directory, and path() builds every file name inside it.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TstWorkoutErgFile::oneStepFileText()
{
    ErgoTestModel source;
    QVERIFY(fillWorkout(source, QStringLiteral("Ramp & more"),
                        {{90, 250, 90, 120, 2.5f, 1, QStringLiteral("not stored")}}));
    // The exporter returns false on success, and so does the importer.
    QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("w.erg"), &source), false);
    QCOMPARE(readAll(path("w.erg")), QByteArray(kOneStepFile));
    // Only the target file is in the directory, so no temporary file outlives the export.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"w.erg"});

    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("w.erg"), &target), false);
    QCOMPARE(target.workoutName(), QStringLiteral("Ramp & more"));
    // The file has no room for the value and the comment.
    COMPARE_STEPS(stepsOf(target), (QList<StepValues>{{90, 250, 90, 120, 0.0f, 1, QString()}}));
}

void TstWorkoutErgFile::controlByRoundTrip_data()
{
    QTest::addColumn<int>("controlBy");
    QTest::addColumn<QByteArray>("powerChecked");
    QTest::addColumn<QByteArray>("cadenceChecked");
    QTest::addColumn<int>("readBack");
    // Power's Checked flag is set only for controlBy 1, and cadence's only for 2. 3 sets both, and
    // the reader takes the last flag in file order, where Cadence follows Power, so it reads back
    // 2. 6 writes only the cadence flag and also comes back as 2.
    QTest::newRow("idle") << 0 << QByteArray("0") << QByteArray("0") << 0;
    QTest::newRow("power") << 1 << QByteArray("1") << QByteArray("0") << 1;
    QTest::newRow("cadence") << 2 << QByteArray("0") << QByteArray("1") << 2;
    QTest::newRow("heart rate: both flags, cadence last") << 3 << QByteArray("1") << QByteArray("1") << 2;
    QTest::newRow("offset: cadence flag") << 6 << QByteArray("0") << QByteArray("1") << 2;
}

void TstWorkoutErgFile::controlByRoundTrip()
{
    QFETCH(int, controlBy);
    QFETCH(QByteArray, powerChecked);
    QFETCH(QByteArray, cadenceChecked);
    QFETCH(int, readBack);
    ErgoTestModel source;
    // The second step's 100 W and 60 rpm are 800 and 1920 in the file, so the 1600 and 2720
    // searched for below can only be the first step's 200 W and 85 rpm.
    QVERIFY(fillWorkout(source, QStringLiteral("C"), {{600, 200, 85, 0, 0.0f, uint8_t(controlBy), ""},
                                                     {30, 100, 60, 0, 0.0f, 1, ""}}));
    QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("c.erg"), &source), false);
    const QByteArray text = readAll(path("c.erg"));
    QVERIFY(text.contains("<Power>\n            <Variable Name=\"Value\" Value=\"1600\"/>\n"
                          "            <Variable Name=\"Checked\" Value=\"" + powerChecked + "\"/>"));
    QVERIFY(text.contains("<Cadence>\n            <Variable Name=\"Value\" Value=\"2720\"/>\n"
                          "            <Variable Name=\"Checked\" Value=\"" + cadenceChecked + "\"/>"));
    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("c.erg"), &target), false);
    QCOMPARE(target.rowCount(), 2);
    QCOMPARE(int(target.stepControlBy(0)), readBack);
    QCOMPARE(target.stepDuration(0), uint16_t(600));
    // The second step, controlled by power, is read back unchanged as 1.
    QCOMPARE(int(target.stepControlBy(1)), 1);
}

void TstWorkoutErgFile::nameRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("readBack");
    const QString marked = QStringLiteral("A & B <C> \"quoted\" 'single' > end");
    QTest::newRow("markup characters") << marked << marked;
    QTest::newRow("multi-byte") << QString::fromUtf8("Schwelle \xc3\xa4\xc3\xb6\xc3\xbc \xf0\x9f\x9a\xb4")
                                << QString::fromUtf8("Schwelle \xc3\xa4\xc3\xb6\xc3\xbc \xf0\x9f\x9a\xb4");
    QTest::newRow("line break and tab") << QStringLiteral("two\nlines\tand tab") << QStringLiteral("two\nlines\tand tab");
    // U+0001 is not allowed in XML 1.0 text, so it is dropped and "ab" comes back.
    QTest::newRow("control character XML cannot hold") << QStringLiteral("a\x01" "b") << QStringLiteral("ab");
    QTest::newRow("100 characters cut to 90") << QString(100, QLatin1Char('n')) << QString(90, QLatin1Char('n'));
    const QString bikes = QString::fromUtf8("\xf0\x9f\x9a\xb4").repeated(100);
    // The cut counts characters, not UTF-16 units: 100 bikes are 200 QChars, 90 come back as 180,
    // and no surrogate pair is split.
    QTest::newRow("100 four-byte characters cut to 90") << bikes << QString::fromUtf8("\xf0\x9f\x9a\xb4").repeated(90);
    QTest::newRow("empty") << QString() << QString();
}

void TstWorkoutErgFile::nameRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, readBack);
    ErgoTestModel source;
    // One step gives the file a section, so rowCount can be checked as 1.
    QVERIFY(fillWorkout(source, name, {{60, 100, 0, 0, 0.0f, 1, ""}}));
    QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("n.erg"), &source), false);
    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("n.erg"), &target), false);
    QCOMPARE(target.workoutName(), readBack);
    QCOMPARE(target.rowCount(), 1);
}

void TstWorkoutErgFile::workoutWithoutSteps()
{
    ErgoTestModel source;
    source.setWorkoutName(QStringLiteral("Nothing yet"));
    QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("e.erg"), &source), false);
    // Without steps no Section element is written at all.
    QCOMPARE(readAll(path("e.erg")), QByteArray("<?xml version=\"1.0\"?>\n<ZAVErgoFile>\n"
                                                "    <Variable Name=\"Commentary\" Value=\"Nothing yet\"/>\n"
                                                "</ZAVErgoFile>\n"));
    ErgoTestModel target;
    // The target already holds a step and a name, so the import below must replace both, not add
    // to them.
    QVERIFY(fillWorkout(target, QStringLiteral("Before"), {{60, 100, 0, 0, 0.0f, 1, ""}}));
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("e.erg"), &target), false);
    QCOMPARE(target.rowCount(), 0);
    QCOMPARE(target.workoutName(), QStringLiteral("Nothing yet"));
    // With no model there is nothing to write, so the call returns true and no file is created.
    QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("x.erg"), nullptr), true);
    QVERIFY(!QFile::exists(path("x.erg")));
}

void TstWorkoutErgFile::unclosedCommentaryIsRepairedInMemory()
{
    // The Commentary Variable is never closed and lines end in CRLF, so the bytes as stored are
    // not well-formed XML.
    const QByteArray old = "<?xml version=\"1.0\"?>\r\n<ZAVErgoFile>\r\n"
                           "  <Variable Name=\"Commentary\" Value=\"Old tool\">\r\n"
                           "  <Section>" + element("Time", "6000", "0") + element("Power", "800", "1")
                           + "</Section>\r\n</ZAVErgoFile>\r\n";
    QVERIFY(writeAll(path("old.erg"), old));
    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("old.erg"), &target), false);
    QCOMPARE(target.workoutName(), QStringLiteral("Old tool"));
    COMPARE_STEPS(stepsOf(target), (QList<StepValues>{{60, 100, 0, 0, 0.0f, 1, QString()}}));
    // The file on disk keeps every byte it had.
    QCOMPARE(readAll(path("old.erg")), old);
}

void TstWorkoutErgFile::readerRules_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<StepValues>("step");
    QTest::addColumn<QString>("problem"); // a value the workout editor cannot hold
    // 12345 hundredths is 123.45 s, and a whole number of hundredths is truncated, so the step
    // takes 123 s.
    QTest::newRow("time in hundredths, cut") << element("Time", "12345", "0")
                                             << StepValues{123, 0, 0, 0, 0, 0, ""} << "";
    // Each Variable has two attributes. Whichever one carries the label Value or Checked, the
    // other holds the number: 1600/8 = 200 W.
    QTest::newRow("attributes in either order")
        << QByteArray("<Power><Variable Value=\"1600\" Name=\"Value\"/><Variable Value=\"1\" Name=\"Checked\"/></Power>")
        << StepValues{0, 200, 0, 0, 0, 1, ""} << "";
    // The label is found by its value, not by the attribute's name: 3200/32 = 100 rpm, and the
    // Checked flag 1 gives controlBy 2.
    QTest::newRow("attribute names do not count")
        << QByteArray("<Cadence><Variable A=\"Value\" B=\"3200\"/><Variable C=\"1\" D=\"Checked\"/></Cadence>")
        << StepValues{0, 0, 100, 0, 0, 2, ""} << "";
    // Text without digits reads as 0 and raises no problem, while the flag still sets controlBy to
    // power.
    QTest::newRow("not a number reads as 0") << element("Power", "lots", "1")
                                             << StepValues{0, 0, 0, 0, 0, 1, ""} << "";
    // Digits are never read as 0: a number, or named.
    const QString noNumber = "; that is no number this program reads";
    QTest::newRow("letters and digits are not a number")
        << element("Time", "90s", "0") << StepValues{0, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to \"90s\" as its time" + noNumber;
    QTest::newRow("a thousands separator")
        << element("Power", "6,000.0", "1") << StepValues{0, 0, 0, 0, 0, 1, ""}
        << "sets step 1 to \"6,000.0\" as its power" + noNumber;
    QTest::newRow("an exponent without digits")
        << element("Cadence", "96e", "1") << StepValues{0, 0, 0, 0, 0, 2, ""}
        << "sets step 1 to \"96e\" as its cadence" + noNumber;
    // Numbers in exponent form, as some tools write them, rounded in the
    // element's own scale.
    QTest::newRow("time in exponent form") << element("Time", "9e3", "0")
                                           << StepValues{90, 0, 0, 0, 0, 0, ""} << "";
    // 2.0E3 = 2000 eighths = 250 W, and an upper-case E is accepted.
    QTest::newRow("power in exponent form with a decimal") << element("Power", "2.0E3", "1")
                                                           << StepValues{0, 250, 0, 0, 0, 1, ""} << "";
    QTest::newRow("heart rate with a signed exponent") << element("Heartrate", "7.68e+3", "0")
                                                       << StepValues{0, 0, 0, 120, 0, 0, ""} << "";
    // 31995e-1 = 3199.5, and /32 gives 99.98 rpm, rounded to 100.
    QTest::newRow("a negative exponent, rounded") << element("Cadence", "31995e-1", "1")
                                                  << StepValues{0, 0, 100, 0, 0, 2, ""} << "";
    // 5e-1 is 0.5 hundredths of a second, which rounds to 0 s.
    QTest::newRow("an exponent below every digit") << element("Time", "5e-1", "0")
                                                   << StepValues{0, 0, 0, 0, 0, 0, ""} << "";
    // -6e3 is -6000 hundredths = -60 s, named like a plain negative time.
    QTest::newRow("a negative number in exponent form")
        << element("Time", "-6e3", "0") << StepValues{0, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to -60 s; a workout step takes at least 0 s";
    // 4e10/8 = 5000000000 W. The step holds that value modulo 65536, and the named problem is what
    // refuses the file.
    QTest::newRow("an exponent beyond 32 bits")
        << element("Power", "4e10", "1") << StepValues{0, uint16_t(5000000000u % 65536), 0, 0, 0, 1, ""}
        << "sets step 1 to 5000000000 W; a workout step takes at most 4096 W";
    // 1e300 exceeds every integer, so the problem quotes the text instead of a value, and the time
    // is held at 65535.
    QTest::newRow("an exponent past every number")
        << element("Time", "1e300", "0") << StepValues{65535, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to \"1e300\" as its time; that is beyond every value a workout step takes";
    // A zero mantissa is 0 however large the exponent, and no problem is raised.
    QTest::newRow("zero to any power") << element("Time", "0e999999999999", "0")
                                       << StepValues{0, 0, 0, 0, 0, 0, ""} << "";
    // Decimals are numbers, rounded to what the element counts in.
    QTest::newRow("time with a decimal point") << element("Time", "9000.0", "0")
                                               << StepValues{90, 0, 0, 0, 0, 0, ""} << "";
    QTest::newRow("time with a decimal comma") << element("Time", "9000,0", "0")
                                               << StepValues{90, 0, 0, 0, 0, 0, ""} << "";
    // 1999.5/8 = 249.94 W, rounded to 250.
    QTest::newRow("power rounded to eighths of a watt") << element("Power", "1999.5", "1")
                                                        << StepValues{0, 250, 0, 0, 0, 1, ""} << "";
    // With the comma as decimal mark, 2880,4/32 = 90.01 rpm, rounded to 90.
    QTest::newRow("cadence with a decimal comma") << element("Cadence", "2880,4", "1")
                                                  << StepValues{0, 0, 90, 0, 0, 2, ""} << "";
    // Spaces around the number are passed over.
    QTest::newRow("heart rate with a decimal point") << element("Heartrate", " 7680.0 ", "0")
                                                     << StepValues{0, 0, 0, 120, 0, 0, ""} << "";
    // -0.4/8 = -0.05 W rounds to 0, which is not negative, so nothing is named.
    QTest::newRow("a negative decimal that rounds to 0") << element("Power", "-0.4", "1")
                                                         << StepValues{0, 0, 0, 0, 0, 1, ""} << "";
    // A point followed by a comma fits neither decimal form, so it is named as not a number.
    QTest::newRow("digits this program cannot read as a number")
        << element("Time", "9.000,5", "0") << StepValues{0, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to \"9.000,5\" as its time; that is no number this program reads";
    // A negative value is no step's: held as 0, named.
    QTest::newRow("a negative time") << element("Time", "-6000", "0") << StepValues{0, 0, 0, 0, 0, 0, ""}
                                     << "sets step 1 to -60 s; a workout step takes at least 0 s";
    QTest::newRow("a negative power") << element("Power", "-2000", "1") << StepValues{0, 0, 0, 0, 0, 1, ""}
                                      << "sets step 1 to -250 W; a workout step takes at least 0 W";
    // -160,0/32 = -5 rpm.
    QTest::newRow("a negative cadence in a decimal") << element("Cadence", "-160,0", "1")
                                                     << StepValues{0, 0, 0, 0, 0, 2, ""}
                                                     << "sets step 1 to -5 rpm; a workout step takes at least 0 rpm";
    // Both flags are 1, and Power comes after Cadence, so controlBy is 1 while both values are
    // kept.
    QTest::newRow("the later flag wins") << element("Cadence", "2880", "1") + element("Power", "2000", "1")
                                         << StepValues{0, 250, 90, 0, 0, 1, ""} << "";
    // A set heart-rate flag leaves controlBy at 0, while its value, 9600/64 = 150 bpm, is kept.
    QTest::newRow("heart rate flag is passed over") << element("Heartrate", "9600", "1")
                                                    << StepValues{0, 0, 0, 150, 0, 0, ""} << "";
    // A Variable with three attributes is ignored whole, so neither the 800 nor a flag is read.
    QTest::newRow("three attributes are passed over")
        << QByteArray("<Power><Variable Name=\"Value\" Value=\"800\" X=\"1\"/></Power>")
        << StepValues{0, 0, 0, 0, 0, 0, ""} << "";
    QTest::newRow("unknown children are passed over") << QByteArray("<Slope><Variable Name=\"Value\" Value=\"5\"/></Slope>")
                                                      << StepValues{0, 0, 0, 0, 0, 0, ""} << "";
    // These are the largest values held without a problem: 6553500 hundredths = 65535 s, 32768/8 =
    // 4096 W and 8000/32 = 250 rpm.
    QTest::newRow("as the editor takes at most")
        << element("Time", "6553500", "0") + element("Power", "32768", "1") + element("Cadence", "8000", "0")
        << StepValues{65535, 4096, 250, 0, 0, 1, ""} << "";
    // Held as the workout can, and named, so the page refuses the file.
    QTest::newRow("longer than a step can be")
        << element("Time", "7000000", "0") << StepValues{65535, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to 70000 s; a workout step takes at most 65535 s";
    // A time past the maximum is held at 65535 s, even at 40000000 s.
    QTest::newRow("far longer than a step can be")
        << element("Time", "4000000000", "0") << StepValues{65535, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to 40000000 s; a workout step takes at most 65535 s";
    QTest::newRow("more power than the editor takes")
        << element("Power", "40000", "1") << StepValues{0, 5000, 0, 0, 0, 1, ""}
        << "sets step 1 to 5000 W; a workout step takes at most 4096 W";
    // 9600/32 = 300 rpm. The step keeps its low 8 bits, 300 - 256 = 44, while the problem names
    // 300.
    QTest::newRow("a cadence beyond 8 bits")
        << element("Cadence", "9600", "1") << StepValues{0, 0, 44, 0, 0, 2, ""}
        << "sets step 1 to 300 rpm; a workout step takes at most 250 rpm";
    // 19200/64 = 300 bpm, held as 44 the same way.
    QTest::newRow("a heart rate beyond 8 bits")
        << element("Heartrate", "19200", "0") << StepValues{0, 0, 0, 44, 0, 0, ""}
        << "sets step 1 to 300 bpm; a workout step takes at most 255 bpm";
    // Beyond 32 bits, past every bound.
    QTest::newRow("a time beyond 32 bits")
        << element("Time", "500000000000", "0") << StepValues{65535, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to 5000000000 s; a workout step takes at most 65535 s";
    QTest::newRow("a power beyond 32 bits")
        << element("Power", "40000000000", "1") << StepValues{0, uint16_t(5000000000u % 65536), 0, 0, 0, 1, ""}
        << "sets step 1 to 5000000000 W; a workout step takes at most 4096 W";
    // 274877906944/64 = 4294967296 = 2^32, whose low 8 bits are 0.
    QTest::newRow("a decimal beyond 32 bits")
        << element("Heartrate", "274877906944.0", "0") << StepValues{0, 0, 0, 0, 0, 0, ""}
        << "sets step 1 to 4294967296 bpm; a workout step takes at most 255 bpm";
}

void TstWorkoutErgFile::readerRules()
{
    QFETCH(QByteArray, children);
    QFETCH(StepValues, step);
    QFETCH(QString, problem);
    // Every row is wrapped by sectionFile, so the name read back is "Hand made".
    QVERIFY(writeAll(path("r.erg"), sectionFile(children)));
    ErgoTestModel target;
    WorkoutErgFileImporter importer;
    QCOMPARE(importer.importWorkout(path("r.erg"), &target), false);
    QCOMPARE(target.workoutName(), QStringLiteral("Hand made"));
    COMPARE_STEPS(stepsOf(target), QList<StepValues>{step});
    // stepProblem is empty when every value fits, and otherwise it names the step and the value
    // that does not fit.
    QCOMPARE(importer.stepProblem(), problem);
}

void TstWorkoutErgFile::encodingsAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Every row carries the same text with a non-ASCII ü in the name, so each encoding must decode
    // to the same QString.
    const QString text = QString::fromUtf8(sectionFile(element("Time", "6000", "0")))
                             .replace("Hand made", QString::fromUtf8("Stufe \xc3\xbc""ber 90"));
    const QString declaration = "<?xml version=\"1.0\"?>\n";
    const auto declaring = [&](const char *encoding) {
        // Replaces the bare declaration with one that names the encoding.
        return QString(text).replace(declaration, QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n")
                                                      .arg(QLatin1String(encoding)));
    };
    using C = QStringConverter;
    const QString utf16 = declaring("UTF-16");
    QTest::newRow("UTF-16, little-endian, with its mark")
        << QByteArray(QStringEncoder(C::Utf16LE, C::Flag::WriteBom).encode(utf16));
    QTest::newRow("UTF-16, big-endian, with its mark")
        << QByteArray(QStringEncoder(C::Utf16BE, C::Flag::WriteBom).encode(utf16));
    // Without a byte order mark, the UTF-16 bytes must be recognised from the content alone.
    QTest::newRow("UTF-16 without a mark") << QByteArray(QStringEncoder(C::Utf16LE).encode(utf16));
    QTest::newRow("UTF-8 with its mark") << QByteArray(QStringEncoder(C::Utf8, C::Flag::WriteBom).encode(text));
    QTest::newRow("UTF-8 without a declaration") << QString(text).remove(declaration).toUtf8();
    QTest::newRow("UTF-8 as declared") << declaring("UTF-8").toUtf8();
    // Read as UTF-8, its Latin-1 byte 0xFC came out as a replacement character.
    QTest::newRow("ISO-8859-1 as declared") << declaring("ISO-8859-1").toLatin1();
    // Such files were always read as UTF-8; no 8-bit text is UTF-16.
    QTest::newRow("UTF-8 that claims UTF-16") << utf16.toUtf8();
}

void TstWorkoutErgFile::encodingsAreRead()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeAll(path("u.erg"), bytes));
    ErgoTestModel target;
    WorkoutErgFileImporter importer;
    // importWorkout returns true on failure, and failureReason is then printed with the failed
    // check.
    QVERIFY2(!importer.importWorkout(path("u.erg"), &target), qPrintable(importer.failureReason()));
    QCOMPARE(target.workoutName(), QString::fromUtf8("Stufe \xc3\xbc""ber 90"));
    // 6000 hundredths = 60 s, with every other value 0 and no flag set.
    COMPARE_STEPS(stepsOf(target), (QList<StepValues>{{60, 0, 0, 0, 0.0f, 0, QString()}}));
}

void TstWorkoutErgFile::refusedFilesLeaveTheModel_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("reason"); // how the reason the reader gives starts
    const QString notXml = "is not XML: ";
    // No file is written, so bad.erg does not exist when the importer opens it.
    QTest::newRow("missing file") << QByteArray() << false << "cannot be opened: ";
    QTest::newRow("not XML") << QByteArray("FIT? no, plain text") << true << notXml;
    QTest::newRow("an encoding that cannot be read")
        << sectionFile(element("Time", "6000", "0"))
               .replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?>")
        << true << "is written in EBCDIC-US, an encoding this program cannot read";
    QTest::newRow("unclosed root") << QByteArray("<?xml version=\"1.0\"?>\n<ZAVErgoFile>\n<Section>") << true
                                   << notXml;
    // A document declaring an external entity is refused as not XML, and the model keeps its name.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n"
                      "<ZAVErgoFile><Variable Name=\"Commentary\" Value=\"&x;\"/></ZAVErgoFile>\n")
        << true << notXml;
    // l0 is "lol", and each of l1..l9 is ten references to the one before, so &l9; would expand to
    // 10^9 copies of "lol".
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += "]>\n<ZAVErgoFile><Variable Name=\"Commentary\" Value=\"&l9;\"/></ZAVErgoFile>\n";
    QTest::newRow("entities that expand without end") << laughs << true << notXml;
    // This is one level past the depth the reader accepts, and nestingUpToTheLimitIsRead checks
    // that the limit itself is still read.
    const int tooDeep = WorkoutErgFileImporter::kMaxElementDepth + 1;
    const QString deeper = "is nested deeper than 32 levels";
    QTest::newRow("a section nested deeper than a workout can be") << nestedFile(tooDeep) << true << deeper;
    // 1.12 MB: before the depth was checked, a two-minute freeze and a stack overflow.
    QTest::newRow("one element nested 160,000 deep") << chainFile(160000) << true << deeper;
    // 700 KB: taken whole, step 65,537 was stored and run as step 1.
    const QByteArray tooMany = manySectionsFile(70000, "1600");
    // The file stays under the size limit, so it is refused for its section count, not its size.
    QVERIFY(tooMany.size() < WorkoutErgFileImporter::kMaxFileBytes);
    QTest::newRow("70,000 sections, more steps than a workout holds")
        << tooMany << true << "holds more than 65535 sections, the steps a workout holds";
}

void TstWorkoutErgFile::refusedFilesLeaveTheModel()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, write);
    QFETCH(QString, reason);
    if (write)
        QVERIFY(writeAll(path("bad.erg"), contents));
    ErgoTestModel target;
    // The target is filled first, because a refused file must leave its name and every step,
    // comment included, as they were.
    const QList<StepValues> kept = {{60, 100, 80, 0, 0.5f, 1, QStringLiteral("kept")}};
    QVERIFY(fillWorkout(target, QStringLiteral("Kept"), kept));
    WorkoutErgFileImporter importer;
    QCOMPARE(importer.importWorkout(path("bad.erg"), &target), true);
    QVERIFY2(importer.failureReason().startsWith(reason), qPrintable(importer.failureReason()));
    QCOMPARE(target.workoutName(), QStringLiteral("Kept"));
    COMPARE_STEPS(stepsOf(target), kept);
    // The importer must not change the file it refused.
    if (write)
        QCOMPARE(readAll(path("bad.erg")), contents);
}

void TstWorkoutErgFile::nestingUpToTheLimitIsRead()
{
    // At exactly kMaxElementDepth the section is still found and read as a 60 s step.
    QVERIFY(writeAll(path("deep.erg"), nestedFile(WorkoutErgFileImporter::kMaxElementDepth)));
    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("deep.erg"), &target), false);
    COMPARE_STEPS(stepsOf(target), (QList<StepValues>{{60, 0, 0, 0, 0.0f, 0, QString()}}));
}

void TstWorkoutErgFile::asManySectionsAsAWorkoutHoldsAreRead()
{
    // There are kMaxSteps sections, the first of 100 W and the last of 1600/8 = 200 W, and they
    // are checked at rows 0 and 65534.
    QVERIFY(writeAll(path("full.erg"), manySectionsFile(ErgoTestModel::kMaxSteps, "1600")));
    ErgoTestModel target;
    QCOMPARE(WorkoutErgFileImporter().importWorkout(path("full.erg"), &target), false);
    // Every section, the empty ones included, becomes a step.
    QCOMPARE(target.rowCount(), 65535);
    QCOMPARE(target.stepPower(0), uint16_t(100));
    QCOMPARE(target.stepPower(65534), uint16_t(200));
}

// Windows gives the GUI thread a 1 MiB stack; 20,000 levels (140 KB) used
// to overflow it inside the XML parser.
void TstWorkoutErgFile::deepDocumentOnASmallStackIsRefused()
{
    QVERIFY(writeAll(path("chain.erg"), chainFile(20000)));
    bool failed = false;
    // The import runs on its own thread so that its stack size can be set, and failed is read only
    // after wait returns.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ErgoTestModel target;
        failed = WorkoutErgFileImporter().importWorkout(path("chain.erg"), &target);
    }));
    thread->setStackSize(1024 * 1024);
    thread->start();
    // The wait gives up after 60 s, so a hang fails the test instead of blocking it.
    QVERIFY(thread->wait(60000));
    // true from importWorkout means the document was refused, and reaching this line means the 1
    // MiB stack held.
    QVERIFY(failed);
}

void TstWorkoutErgFile::failedWriteKeepsTheOlderFile()
{
    const QByteArray older(300, 'o');
    QVERIFY(writeAll(path("w.erg"), older));
    ErgoTestModel source;
    QList<StepValues> many;
    // Twenty steps write well over 1000 bytes, so the export runs into the size limit.
    for (int i = 0; i < 20; ++i)
        many << StepValues{60, uint16_t(100 + i), 90, 0, 0.0f, 1, ""};
    QVERIFY(fillWorkout(source, QStringLiteral("Too big"), many));
    {
        FileSizeLimit limit(1000);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        // true means the export failed.
        QCOMPARE(WorkoutErgFileExporter().exportWorkout(path("w.erg"), &source), true);
    }
    QCOMPARE(readAll(path("w.erg")), older);
    // The failed export leaves no staging file behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"w.erg"});
}

ZAV_TEST_MAIN(TstWorkoutErgFile)
#include "tst_workoutergfile.moc"
