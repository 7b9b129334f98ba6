// The figures behind the import size caps of the library pages: how large a
// day's ride at 10 Hz is in each activity format and a long workout in each
// workout format, and how long an import of each takes and how much memory
// it needs at its peak. Rides imported as ".zav" are also stored as the
// library stores them, and the stored file imported again. Each import runs
// in a child process of its own, so that one import's peak does not hide
// the next.
#include "bench/benchride.h"
#include "bench/benchworkout.h"
#include "tests/training/formats/fitfilebuilder.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"
#include "training/formats/workoutfitfileexporter.h"
#include "training/formats/workoutfitfileimporter.h"
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavzavdecoder.h"
#include "training/formats/zavzavencoder.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {
// 24 * 3600 * 10 = 864,000 samples.
constexpr int kDayAt10Hz = 24 * 3600 * 10;
constexpr int kLongWorkoutSteps = 1000;
// Given as the first argument, it makes main run one import as the child instead of the whole
// benchmark.
const char *const kChildOption = "--import";
// Appended to the imported path, so the stored copy lies beside its source in the same temporary
// directory.
const char *const kStoredSuffix = ".stored.zav";

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The process' peak resident memory. Unlike getrusage's figure it starts
// anew at exec, so the parent's memory does not count.
long peakKiB()
{
    // Reads the kernel's status file; where it cannot be opened or has no VmHWM line, the figure
    // is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The child: one import, then "<ms> <peak MiB above the start> <failed>".
int runImport(const QString &kind, const QString &path)
{
    // Taken before the import, so the printed figure is the rise in peak during the import: 51200
    // KiB before and 153600 after prints 100.
    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    // Stays true for an unknown kind, so a wrong argument is reported as a failed import.
    bool failed = true;
    if (kind == QLatin1String("zav")) {
        FitActivityModel activity;
        failed = ActivityZavFileImporter().importFile(path, &activity) != 0;
    } else if (kind == QLatin1String("zavstore")) {
        // The activities page: the import, then the library's own file.
        FitActivityModel activity;
        failed = ActivityZavFileImporter().importFile(path, &activity) != 0
                 || ActivityZavFileExporter().exportActivity(path + kStoredSuffix, &activity) != 0;
    } else if (kind == QLatin1String("activityfit")) {
        FitActivityModel activity;
        failed = ActivityFitFileImporter().importActivity(path, &activity) != 0;
    } else if (kind == QLatin1String("erg")) {
        ErgoTestModel workout;
        // The workout importers' result is used as the failure flag directly, while the activity
        // importers' results are compared with 0.
        failed = WorkoutErgFileImporter().importWorkout(path, &workout);
    } else if (kind == QLatin1String("workoutfit")) {
        ErgoTestModel workout;
        failed = WorkoutFitFileImporter().importWorkout(path, &workout);
    }
    // Printed even on failure so the parent always gets three fields; the trailing newline ends up
    // in the third.
    std::printf("%.0f %.0f %d\n", double(timer.nsecsElapsed()) / 1e6,
                double(peakKiB() - before) / 1024.0, failed ? 1 : 0);
    return 0;
}

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

void measure(const char *what, const QString &kind, const QString &path, qint64 cap)
{
    QProcess child;
    // Runs this same binary with the child option, kind and path, which matches the four-argument
    // check in main.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildOption), kind, path});
    // -1 waits with no time limit.
    child.waitForFinished(-1);
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
    const qint64 size = QFileInfo(path).size();
    // A child that crashed or printed nothing splits into fewer than three parts and is reported
    // as not having reported.
    if (figures.size() != 3) {
        std::printf("%-64s %7.2f MiB   import did not report\n", what, mib(size));
        return;
    }
    // The size is also shown as a share of the cap: a 30 MiB file under a 120 MiB cap prints 25.0
    // %. The failure flag is trimmed because it carries the newline.
    std::printf("%-64s %7.2f MiB (%5.1f %% of the cap)  import %6s ms  peak +%5s MiB%s\n", what,
                mib(size), 100.0 * double(size) / double(cap), qPrintable(figures.at(0)),
                qPrintable(figures.at(1)), figures.at(2).trimmed() == QLatin1String("1") ? "  FAILED" : "");
}

// A ".zav" file imported and stored, then the stored file imported again
// as the activities page would: it must lie within the cap.
void measureStored(const char *what, const QString &path)
{
    // First pass: the zavstore child imports the file and then writes it again to path plus
    // kStoredSuffix.
    const QByteArray imported = QByteArray(what) + ", imported and stored";
    measure(imported.constData(), QStringLiteral("zavstore"), path, ActivityZavFileImporter::kMaxFileBytes);
    const QString stored = path + kStoredSuffix;
    // If no stored file was written, there is nothing to import a second time.
    if (!QFileInfo::exists(stored))
        return;
    const QByteArray again = QByteArray(what) + ", as stored, imported again";
    // A stored file above the cap is reported with its size instead of being imported.
    if (QFileInfo(stored).size() > ActivityZavFileImporter::kMaxFileBytes)
        std::printf("%-64s %7.2f MiB   beyond the cap: refused on import\n", again.constData(),
                    mib(QFileInfo(stored).size()));
    else
        measure(again.constData(), QStringLiteral("zav"), stored, ActivityZavFileImporter::kMaxFileBytes);
}

// A ride recorded by the program: a day at 10 Hz, as ".zav" (version 7) and FIT.
void measureRecordedDay(const QTemporaryDir &dir)
{
    ErgoTestModel workout;
    fillWorkout(workout, 48);
    FitActivityModel ride;
    BenchRide::record(ride, workout, kDayAt10Hz);
    const QString zav = dir.filePath(QStringLiteral("day.zav"));
    const QString fit = dir.filePath(QStringLiteral("day.fit"));
    // Export results are not checked here; the imports below read whatever files were written.
    ActivityZavFileExporter().exportActivity(zav, &ride);
    ActivityFitFileExporter().exportActivity(fit, &ride);
    measure("day at 10 Hz, .zav (as written: version 9)", QStringLiteral("zav"), zav,
            ActivityZavFileImporter::kMaxFileBytes);
    measure("day at 10 Hz, FIT activity (as written)", QStringLiteral("activityfit"), fit,
            ActivityFitFileImporter::kMaxFileBytes);
}

ZAV_FILE_HEADER_MSG zavHeader(char version, uint16_t blocks)
{
    ZAV_FILE_HEADER_MSG header;
    // Three magic bytes with no terminator, copied in as bytes and not as a C string.
    std::memcpy(header.magic, "ZAV", 3);
    header.version = version;
    // The version digit as a number: '9' gives 9 and '5' gives 5.
    header.versionNumber = int16_t(version - '0');
    header.date = 50000;
    header.intervalNumerator = 1;
    header.intervalDenominator = 10;
    header.blockCount = blocks;
    // 11 counts the ten characters of the text and its terminating NUL, all of which are copied on
    // the next line.
    header.commentLength = 11;
    std::memcpy(header.comment, "ERGOTEST: ", 11);
    return header;
}

// The largest ride the library keeps: the record bound at 10 Hz (27.7
// hours) on a workout of as many steps as one holds, each a marker.
void measureLargestStoredRide(const QTemporaryDir &dir)
{
    // The ride fills the .zav record bound exactly, and the workout fills the step bound.
    const int records = int(ZAVZavDecoder::kMaxRecords);
    const int steps = ErgoTestModel::kMaxSteps;
    FitActivityModel ride;
    FIT_SESSION_MSG session;
    session.startTime = FitActivityModel::dateTimeToFitTime(QDateTime(QDate(2024, 3, 4), QTime(6, 0)));
    ride.setSessionMsg(session);
    QList<QTime> durations;
    for (int step = 0; step < steps; ++step)
        durations << QTime(0, 0, step < 34465 ? 2 : 1); // 100,000 s, the ride's length
    ride.workout()->setSteps(durations, QList<uint16_t>(steps, 200), QList<uint8_t>(steps, 90),
                             QList<uint8_t>(steps, 0), QList<float>(steps, 0.0f), QList<uint8_t>(steps, 1),
                             QList<QString>(steps, QStringLiteral("Stufe")));
    // Sample i ends at (i + 1) / 10 s, which fits the ending-at-each stance passed below: the
    // first sample ends at 0.1 s. Each latitude is one above the last.
    QList<ActivitySample> samples(records);
    for (int i = 0; i < records; ++i) {
        samples[i].time = double(i + 1) / 10.0;
        samples[i].power = uint16_t(150 + i % 200);
        samples[i].cadence = uint8_t(80 + i % 20);
        samples[i].speed = 8000 + i % 1000;
        samples[i].latitude = 0x22000000 + i;
    }
    ride.setSamples(samples, SampleStance::endingAtEach());
    ride.setRecordingInterval(1);
    const QString path = dir.filePath(QStringLiteral("largest.zav"));
    // Checked, unlike the other exports, because measureStored needs this file to exist.
    if (ActivityZavFileExporter().exportActivity(path, &ride) != 0) {
        std::printf("largest ride kept: not written\n");
        return;
    }
    measureStored("largest ride kept, .zav (version 9)", path);
}

// A version-9 file (22-byte records with positions) of a day at 10 Hz.
void measureVersion9Day(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("day9.zav"));
    // Creates or empties the file before the encoder opens it.
    QFile(path).open(QIODevice::WriteOnly);
    ZAVZavEncoder encoder;
    encoder.open(path);
    // One block in the header, matching the single writeBlock below.
    encoder.writeHeader(zavHeader('9', 1));
    ZAV_FILE_MARKER_MSG marker;
    marker.active = 1;
    // The marker spans the whole day: its last index is 863,999.
    marker.lastIndex = kDayAt10Hz - 1;
    encoder.writeMarker(marker);
    // One block starting at record 0 that holds all 864,000 records.
    encoder.writeBlock(0, kDayAt10Hz);
    // The same calibration pair is written near the end of the header of the version-5 files
    // below.
    encoder.writeCalibration(488, 7242);
    QList<ZAV_FILE_BLOCK_MSG> records(kDayAt10Hz);
    for (int i = 0; i < kDayAt10Hz; ++i) {
        records[i].power = uint32_t(150 + i % 200);
        records[i].cadence = uint32_t(80 + i % 20);
        records[i].speed = 30000 + i % 1000;
        records[i].latitude = 48.0 + i * 1e-6;
        records[i].longitude = 11.0 + i * 1e-6;
        records[i].temperature = 21.5;
    }
    encoder.writeData(records);
    encoder.close();
    measure("day at 10 Hz, .zav version 9", QStringLiteral("zav"), path,
            ActivityZavFileImporter::kMaxFileBytes);
}

// A version-5 file: five-byte records, the most records per byte of any
// version, in blocks of 65535 (their count has 16 bits).
void writeVersion5(const QString &path, qint64 records)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // A block holds at most 65,535 records, so the count rounds up: 864,000 records make (864,000
    // + 65,534) / 65,535 = 14 blocks, the last holding 12,045.
    const qint64 blocks = (records + 0xFFFE) / 0xFFFF;
    const ZAV_FILE_HEADER_MSG header = zavHeader('5', uint16_t(blocks));
    out.writeRawData(header.magic, 3);
    // Fields are written one at a time in little-endian order instead of copying the struct as it
    // lies in memory.
    out << qint8(header.version) << header.date << header.wheelCircumference << header.intervalNumerator
        << header.intervalDenominator << header.blockCount << header.markerCountMinus1 << quint8(6)
        << header.commentLength;
    out.writeRawData(header.comment, 70);
    out.writeRawData("\0\0\0", 3);
    // One marker whose last index is clamped to 65,535, the largest a 16-bit field holds, even
    // when the file has more records.
    out << quint8(1) << quint16(0) << quint16(qMin<qint64>(records - 1, 0xFFFF));
    for (int i = 0; i < ZavMarkerValueCount; ++i)
        out << quint16(0);
    for (qint64 b = 0, left = records; b < blocks; ++b, left -= 0xFFFF)
        out << quint32(b * 0xFFFF * 10) << quint16(qMin<qint64>(left, 0xFFFF));
    out << quint16(488) << quint16(7242) << quint16(0) << quint8(0);
    const char record[5] = {0x20, 0x1F, 0x09, 90, char(130)};
    for (qint64 i = 0; i < records; ++i)
        out.writeRawData(record, 5);
}

// A FIT ride from another device at the decoder's limit of a million
// records, each of 31 bytes (positions, the usual channels and six bytes the
// reader does not know).
void writeFitAtRecordLimit(const QString &path)
{
    FitFileBuilder builder;
    builder.fileId(1, 4);
    // Eleven fields whose sizes add up to 31 bytes (4+4+4+2+1+1+4+2+2+1+6); each body below
    // appends them in the same order.
    builder.definition(1, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}, {3, 1, 0x02},
                               {4, 1, 0x02}, {5, 4, 0x86}, {6, 2, 0x84}, {7, 2, 0x84}, {13, 1, 0x01},
                               {100, 6, 0x0D}});
    for (uint32_t i = 0; i < 999000; ++i) {
        QByteArray body;
        FitFileBuilder::appendInt(body, 1000000000u + i, 4);
        FitFileBuilder::appendInt(body, 0x22000000u + i, 4);
        FitFileBuilder::appendInt(body, 0x07000000u + i, 4);
        FitFileBuilder::appendInt(body, 2500, 2);
        body.append(char(140)).append(char(90));
        FitFileBuilder::appendInt(body, i * 100, 4);
        FitFileBuilder::appendInt(body, 8000, 2);
        FitFileBuilder::appendInt(body, 200 + i % 100, 2);
        // The last 6 bytes fill the field the reader does not know.
        body.append(char(21)).append(QByteArray(6, '\x55'));
        builder.data(1, body);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(builder.bytes());
}

// A workout as other tools write it: no indentation, so the most steps per byte.
void writeCompactErg(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\"?><ZAVErgoFile><Variable Name=\"Commentary\" Value=\"Compact\"/>");
    const QByteArray section =
        "<Section><Time><Variable Name=\"Value\" Value=\"3000\"/><Variable Name=\"Checked\" Value=\"0\"/>"
        "</Time><Power><Variable Name=\"Value\" Value=\"1600\"/><Variable Name=\"Checked\" Value=\"1\"/>"
        "</Power></Section>";
    const QByteArray end = "</ZAVErgoFile>";
    // A section is written only if it and the closing tag still fit within maxBytes, so the
    // finished file ends at or just under the cap.
    while (file.size() + section.size() + end.size() <= maxBytes)
        file.write(section);
    file.write(end);
}

void measureWorkouts(const QTemporaryDir &dir)
{
    ErgoTestModel workout;
    fillWorkout(workout, kLongWorkoutSteps);
    const QString erg = dir.filePath(QStringLiteral("long.erg"));
    const QString fit = dir.filePath(QStringLiteral("long.fit"));
    WorkoutErgFileExporter().exportWorkout(erg, &workout);
    WorkoutFitFileExporter().exportWorkout(fit, &workout);
    std::printf("%d-step workout as written: XML %lld bytes a step, FIT %lld bytes a step\n",
                kLongWorkoutSteps, QFileInfo(erg).size() / kLongWorkoutSteps,
                QFileInfo(fit).size() / kLongWorkoutSteps);
    measure("1000-step XML workout (as written)", QStringLiteral("erg"), erg,
            WorkoutErgFileImporter::kMaxFileBytes);
    measure("1000-step FIT workout (as written)", QStringLiteral("workoutfit"), fit,
            WorkoutFitFileImporter::kMaxFileBytes);

    const QString compact = dir.filePath(QStringLiteral("compact.erg"));
    writeCompactErg(compact, WorkoutErgFileImporter::kMaxFileBytes);
    measure("XML workout at the cap, no indentation", QStringLiteral("erg"), compact,
            WorkoutErgFileImporter::kMaxFileBytes);
    // Bytes per step from the 1000-step file, rounded down: a 60,000-byte file would give 60.
    const qint64 bytesPerStep = QFileInfo(fit).size() / kLongWorkoutSteps;
    ErgoTestModel atCap;
    // The step count that fills the cap at that rate, less one: a 6,000,000-byte cap at 60 bytes a
    // step gives 99,999 steps.
    fillWorkout(atCap, int(WorkoutFitFileImporter::kMaxFileBytes / bytesPerStep) - 1);
    const QString fitAtCap = dir.filePath(QStringLiteral("cap.fit"));
    WorkoutFitFileExporter().exportWorkout(fitAtCap, &atCap);
    measure("FIT workout at the cap", QStringLiteral("workoutfit"), fitAtCap,
            WorkoutFitFileImporter::kMaxFileBytes);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    const QStringList args = app.arguments();
    // Exactly four arguments with the child option select the child role; any other command line
    // runs the whole benchmark.
    if (args.size() == 4 && args.at(1) == QLatin1String(kChildOption))
        return runImport(args.at(2), args.at(3));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("caps: .zav %.0f MiB, FIT activity %.0f MiB, XML workout %.0f MiB, FIT workout %.0f MiB\n",
                mib(ActivityZavFileImporter::kMaxFileBytes), mib(ActivityFitFileImporter::kMaxFileBytes),
                mib(WorkoutErgFileImporter::kMaxFileBytes), mib(WorkoutFitFileImporter::kMaxFileBytes));
    std::printf("bounds: a ride of %u records (.zav), %d FIT messages, a workout of %d steps\n",
                ZAVZavDecoder::kMaxRecords, ZAVFitDecoder::kMaxRecords, ErgoTestModel::kMaxSteps);
    measureRecordedDay(dir);
    measureVersion9Day(dir);
    const QString day5 = dir.filePath(QStringLiteral("day5.zav"));
    // A day at 10 Hz in the five-byte records, and below it the .zav record bound in the same
    // layout; both are also stored and imported again.
    writeVersion5(day5, kDayAt10Hz);
    measureStored("day at 10 Hz, .zav version 5", day5);
    const QString bound5 = dir.filePath(QStringLiteral("bound5.zav"));
    writeVersion5(bound5, ZAVZavDecoder::kMaxRecords);
    measureStored(".zav version 5 of the record bound", bound5);
    const QString cap5 = dir.filePath(QStringLiteral("cap5.zav"));
    // Enough five-byte records to fill the cap less 4096 bytes for the header, marker and block
    // table, so the file stays under the size cap and its record count is what this line tests.
    writeVersion5(cap5, (ActivityZavFileImporter::kMaxFileBytes - 4096) / 5);
    measure(".zav version 5 at the cap (too many records)", QStringLiteral("zav"), cap5,
            ActivityZavFileImporter::kMaxFileBytes);
    measureLargestStoredRide(dir);
    const QString fitLimit = dir.filePath(QStringLiteral("limit.fit"));
    writeFitAtRecordLimit(fitLimit);
    measure("FIT ride of 999,000 records of 31 bytes", QStringLiteral("activityfit"), fitLimit,
            ActivityFitFileImporter::kMaxFileBytes);
    measureWorkouts(dir);
    return 0;
}
