// Feeds arbitrary bytes to the XML workout importer as a file. Whatever it
// accepts must survive an export and a second import unchanged, so a value
// the reader takes but the writer cannot carry shows up as a crash.
#include "training/ergotestmodel.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/formats/workoutergfileimporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Both paths carry the process id, so parallel fuzzing processes sharing one temporary folder
// never write to each other's files.
QString inputPath;
QString exportPath;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Compares the name, the step count and six fields of each step. Steps are addressed by a uint16_t
// index, as the model's accessors take one.
bool sameWorkout(const ErgoTestModel &a, const ErgoTestModel &b)
{
    if (a.workoutName() != b.workoutName() || a.rowCount() != b.rowCount())
        return false;
    for (int i = 0; i < a.rowCount(); ++i) {
        const uint16_t s = uint16_t(i);
        if (a.stepDuration(s) != b.stepDuration(s) || a.stepPower(s) != b.stepPower(s)
            || a.stepCadence(s) != b.stepCadence(s) || a.stepHeartrate(s) != b.stepHeartrate(s)
            || a.stepControlBy(s) != b.stepControlBy(s) || a.stepComment(s) != b.stepComment(s))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static, so the application is built on the first call and lasts for the whole process. Every
    // run then uses this one instance.
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    const QString base = QDir::tempPath() + QStringLiteral("/fuzz_ergimporter_%1").arg(QCoreApplication::applicationPid());
    inputPath = base + QStringLiteral(".erg");
    exportPath = base + QStringLiteral("_out.erg");
    // The files are removed only at process exit. Between runs they are reused, and the input is
    // truncated at the start of each run.
    std::atexit([] {
        QFile::remove(inputPath);
        QFile::remove(exportPath);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile input(inputPath);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    input.write(reinterpret_cast<const char *>(data), qint64(size));
    input.close();

    ErgoTestModel imported;
    // A nonzero result counts as a refused input and ends the run without any check. Only accepted
    // workouts go on to the round trip.
    if (WorkoutErgFileImporter().importWorkout(inputPath, &imported))
        return 0;
    if (WorkoutErgFileExporter().exportWorkout(exportPath, &imported))
        std::abort();
    ErgoTestModel again;
    // A failed export, a failed re-import or any difference between the two models aborts, so the
    // fuzzer keeps the input.
    if (WorkoutErgFileImporter().importWorkout(exportPath, &again) || !sameWorkout(imported, again))
        std::abort();
    return 0;
}
