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
    if (!model)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    ZAVFitDecoder decoder;
    using D = ZAVFitDecoder;
    using I = WorkoutFitFileImporter;
    connect(&decoder, &D::sig_fitFileIdMsg, this, &I::on_fitFileIdMsg);
    workoutCollector.listenTo(&decoder);
    connect(&decoder, &D::sig_fitPowerZoneMsg, this, &I::on_fitPowerZoneMsg);
    if (decoder.decodeDevice(&file) != ZAVFitDecoder::StatusOk || manufacturer != kFitManufacturerZav)
        return true;
    if (!workoutCollector.steps().applyTo(model))
        return true;
    model->setWorkoutName(workoutCollector.workoutName());
    return false;
}

void WorkoutFitFileImporter::on_fitFileIdMsg(FIT_FILE_ID_MSG msg)
{
    manufacturer = int16_t(msg.manufacturer);
}

void WorkoutFitFileImporter::on_fitPowerZoneMsg(FIT_POWER_ZONE_MSG)
{
    // Power zones carry nothing a workout keeps.
}
