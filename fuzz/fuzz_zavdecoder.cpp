// Feeds arbitrary bytes to the binary activity decoder through the importer,
// so the block timing, marker-to-step and summary arithmetic run on hostile
// files too; whatever imports is written back out and read once more.
#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/activityzavfileimporter.h"
#include "training/formats/zavzavdecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString exported = dir.filePath(QStringLiteral("fuzz.zav"));
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    ZAVZavDecoder decoder;
    decoder.decodeDevice(&buffer);

    FitActivityModel activity;
    ActivityZavFileImporter importer;
    buffer.seek(0);
    if (importer.importDevice(&buffer, &activity) != 0)
        return 0;
    volatile double sink = activity.averageSpeed() + activity.fitAverageTemperature();
    (void)sink;
    // Long imports are left out of the write-back to keep the fuzzer fast.
    if (activity.sampleCount() > 5000)
        return 0;
    if (ActivityZavFileExporter().exportActivity(exported, &activity) == 0) {
        FitActivityModel again;
        ActivityZavFileImporter().importFile(exported, &again);
    }
    return 0;
}
