/*
 * Loads a FIT workout file into an ErgoTestModel by running ZAVFitDecoder over it. The decoder's
 * file_id message sets the maker, and the FitWorkoutCollector attached to the same decoder gathers
 * the workout. The model is touched only after the whole file decoded and named the expected
 * maker. Each call first clears the collector, the maker and the failure words, so nothing of an
 * earlier import carries over.
 */
#include "training/formats/workoutfitfileimporter.h"

#include "training/ergotestmodel.h"
#include "training/formats/zavfitdecoder.h"

#include <QFile>

WorkoutFitFileImporter::WorkoutFitFileImporter(QObject *parent)
    : QObject(parent)
{
}

bool WorkoutFitFileImporter::importWorkout(const QString &path, ErgoTestModel *model)
{
    workoutCollector.clear();
    manufacturer = -1;
    reason.clear();
    if (!model)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot be opened: %1").arg(file.errorString());
        return true;
    }
    ZAVFitDecoder decoder;
    using D = ZAVFitDecoder;
    using I = WorkoutFitFileImporter;
    connect(&decoder, &D::sig_fitFileIdMsg, this, &I::on_fitFileIdMsg);
    workoutCollector.listenTo(&decoder);
    connect(&decoder, &D::sig_fitPowerZoneMsg, this, &I::on_fitPowerZoneMsg);
    const int status = decoder.decodeDevice(&file);
    if (status != ZAVFitDecoder::StatusOk) {
        reason = ZAVFitDecoder::statusText(status);
        return true;
    }
    if (manufacturer != kFitManufacturerZav) {
        reason = makerProblem();
        return true;
    }
    // Only steps past what a workout holds are refused by the model.
    if (!workoutCollector.steps().applyTo(model)) {
        reason = workoutCollector.steps().overflow();
        return true;
    }
    // The name is set only after the model took the steps, so a refused file leaves the name as
    // well as the steps unchanged.
    model->setWorkoutName(workoutCollector.workoutName());
    return false;
}

// A file_id without a manufacturer names it as invalid (0xFFFF): none.
QString WorkoutFitFileImporter::makerProblem() const
{
    if (manufacturer == -1)
        return QStringLiteral("has no file identity (file_id) naming its maker");
    // uint16_t undoes the signed cast of on_fitFileIdMsg, so a stored 0xFFFE that reads back as -2
    // is printed as 65534.
    return QStringLiteral("comes from another maker (manufacturer %1); only workouts of manufacturer %2 are read")
        .arg(uint16_t(manufacturer))
        .arg(kFitManufacturerZav);
}

void WorkoutFitFileImporter::on_fitFileIdMsg(FIT_FILE_ID_MSG msg)
{
    // The 16-bit signed cast turns the invalid 0xFFFF into -1, the same value as no file_id at
    // all.
    manufacturer = int16_t(msg.manufacturer);
}

void WorkoutFitFileImporter::on_fitPowerZoneMsg(FIT_POWER_ZONE_MSG)
{
    // Power zones carry nothing a workout keeps.
}
