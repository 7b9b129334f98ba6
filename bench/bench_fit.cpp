// Decodes and encodes a 4-hour activity (14,400 records at 1 Hz) and prints
// MB/s and records/s; when Node.js and the FIT SDK (tests/node_modules) are
// there, times the SDK on the same file and prints both side by side.
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavfitencoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
// 4 * 3600 = 14,400 records, one per second of a 4-hour ride.
constexpr int kRecords = 4 * 3600;
constexpr int kRuns = 15;

// Each channel cycles with its own period, for example power from 150 to 349 over 200 s, so values
// vary across the file; distance grows by 830 a second, so record 14,399 holds 11,951,170.
FIT_REC_MSG recordAt(int second)
{
    FIT_REC_MSG r;
    r.timestamp = 1000000000u + uint32_t(second);
    r.altitude = uint16_t(2500 + second % 50);
    r.cadence = uint8_t(80 + second % 20);
    r.power = uint16_t(150 + second % 200);
    r.heartRate = uint8_t(110 + second % 60);
    r.speed = uint16_t(7000 + second % 3000);
    r.distance = uint32_t(second) * 830u;
    r.temperature = int8_t(20 + second % 5);
    return r;
}

// The file the activity export writes, with kRecords records.
int writeActivity(const QString &path, const QList<FIT_REC_MSG> &records)
{
    // The record definition names these eight field numbers in this order, and every
    // writeRecordData call below is written against this same list.
    FIT_FIELD_LIST list;
    for (uint8_t n : {253, 2, 4, 7, 3, 6, 5, 13})
        fitFieldListAppend(&list, n);
    FIT_USER_PROF_MSG user;
    std::strcpy(user.friendlyName, "Bench Rider");
    FIT_ZAV_COMMENT_MSG comment;
    FIT_ZAV_WORKOUT_INFO_MSG info;
    FIT_ZAV_WORKOUT_STEP_MSG step;
    FIT_SESSION_MSG session;
    FIT_ACTIVITY_MSG activity;

    ZAVFitEncoder encoder;
    int status = encoder.openFile(path, 3, 3001, 0);
    // Statuses are OR-ed rather than checked one by one: every write still runs, and a nonzero
    // status from any call leaves the result nonzero.
    status |= encoder.writeUserProfileDefinition(0) | encoder.writeUserProfileData(&user, 0);
    status |= encoder.writeZavCommentDefinition(0) | encoder.writeZavCommentData(&comment, 0);
    status |= encoder.writeRecordDefinition(&list, 0);
    for (const FIT_REC_MSG &r : records)
        status |= encoder.writeRecordData(&r, &list, 0);
    status |= encoder.writeZavWorkoutInfoDefinition(0) | encoder.writeZavWorkoutInfoData(&info, 0);
    status |= encoder.writeZavWorkoutStepDefinition(0);
    // Ten workout steps follow the one step definition written just before them.
    for (int i = 0; i < 10; ++i)
        status |= encoder.writeZavWorkoutStepData(&step, 0);
    status |= encoder.writeSessionDefinition(0) | encoder.writeSessionData(&session, 0);
    status |= encoder.writeActivityDefinition(0) | encoder.writeActivityData(&activity, 0);
    return status | encoder.finishFile();
}

// Best of kRuns, in milliseconds.
double bestMs(const std::function<bool()> &work)
{
    // Starts above any real time, so the first run always replaces it.
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        // One failed run ends the timing with -1, which main reports as a failed round trip.
        if (!work())
            return -1;
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void printFigure(const char *what, double ms, qint64 bytes, int records)
{
    // Example: 500,000 bytes in 5 ms is 100.0 MB/s; records/s divides the record count by the same
    // seconds.
    std::printf("%-34s %9.3f ms %9.1f MB/s %12.0f records/s\n", what, ms,
                double(bytes) / 1e6 / (ms / 1e3), double(records) / (ms / 1e3));
}

QJsonObject timeSdk(const QString &file)
{
    // The environment variable, when set, overrides the source directory compiled in.
    const QString source = qEnvironmentVariable("ZAV_SOURCE_DIR", QStringLiteral(ZAV_SOURCE_DIR));
    const QString sdk = source + QStringLiteral("/tests/node_modules/@garmin/fitsdk/src/index.js");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() || !QFileInfo::exists(sdk)) {
        std::printf("FIT SDK: not timed (needs node and tests/node_modules; ./test.sh installs them)\n");
        return QJsonObject();
    }
    QProcess process;
    process.start(node, {source + QStringLiteral("/bench/fitsdk_bench.mjs"), sdk, file, QString::number(kRuns)});
    // Waits up to 300,000 ms; a timeout or nonzero exit prints the script's stderr and returns an
    // empty object.
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        std::printf("FIT SDK: timing failed: %s\n", process.readAllStandardError().constData());
        return QJsonObject();
    }
    // Output that is not a JSON object also yields an empty object, which main takes as having no
    // SDK figures.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("activity.fit"));
    QList<FIT_REC_MSG> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        records << recordAt(i);

    // Encoding runs first so that the file exists for decoding; size is that of the last run's
    // file.
    const double encodeMs = bestMs([&] { return writeActivity(path, records) == 0; });
    const qint64 size = QFileInfo(path).size();

    QList<FIT_REC_MSG> decoded;
    ZAVFitDecoder decoder;
    // Connected once; each decode run clears the list and refills it through this signal, and a
    // run counts only if exactly kRecords records arrived.
    QObject::connect(&decoder, &ZAVFitDecoder::sig_fitRecordMsg, [&decoded](FIT_REC_MSG r) { decoded << r; });
    const double decodeMs = bestMs([&] {
        decoded.clear();
        decoded.reserve(kRecords);
        return decoder.decodeFile(path) == 0 && decoded.size() == kRecords;
    });
    if (encodeMs < 0 || decodeMs < 0) {
        std::printf("bench_fit: the activity did not round-trip\n");
        return 1;
    }

    std::printf("FIT activity: %d records, %lld bytes, best of %d runs\n", kRecords, qlonglong(size), kRuns);
    printFigure("ZAVFitDecoder decode", decodeMs, size, kRecords);
    printFigure("ZAVFitEncoder encode", encodeMs, size, kRecords);

    const QJsonObject sdk = timeSdk(path);
    if (sdk.isEmpty())
        return 0;
    const double sdkDecode = sdk.value("decodeMs").toDouble();
    const double sdkRaw = sdk.value("decodeRawMs").toDouble();
    const double sdkEncode = sdk.value("encodeMs").toDouble();
    printFigure("FIT SDK decode (default options)", sdkDecode, size, sdk.value("records").toInt());
    printFigure("FIT SDK decode (raw values)", sdkRaw, size, sdk.value("records").toInt());
    // The SDK encode writes only records, so its MB/s uses the byte count the script reports
    // rather than this file's size.
    printFigure("FIT SDK encode (records only)", sdkEncode, sdk.value("encodedBytes").toInteger(),
                sdk.value("records").toInt());
    // Speed-ups are SDK time over this code's time: 50 ms against 5 ms prints 10.0x.
    std::printf("decode speed-up: %.1fx over SDK default, %.1fx over SDK raw\n", sdkDecode / decodeMs,
                sdkRaw / decodeMs);
    std::printf("encode speed-up: %.1fx over SDK encoder, %.1fx over SDK default decode\n",
                sdkEncode / encodeMs, sdkDecode / encodeMs);
    return 0;
}
