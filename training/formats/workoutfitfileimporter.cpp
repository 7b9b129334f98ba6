#include "training/formats/workoutfitfileimporter.h"

#include "training/ergotestmodel.h"
#include "training/fixedtext.h"
#include "training/formats/zavfitdecoder.h"

#include <QFile>

WorkoutFitFileImporter::WorkoutFitFileImporter(QObject *parent)
    : QObject(parent)
{
}

bool WorkoutFitFileImporter::importWorkout(const QString &path, ErgoTestModel *model)
{
    workoutName.clear();
    steps.clear();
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
    connect(&decoder, &D::sig_zavWorkoutStepMsg, this, &I::on_zavWorkoutStepMsg);
    connect(&decoder, &D::sig_zavWorkoutInfoMsg, this, &I::on_zavWorkoutInfoMsg);
    connect(&decoder, &D::sig_fitWorkoutMsg, this, &I::on_fitWorkoutMsg);
    connect(&decoder, &D::sig_fitWorkoutStepMsg, this, &I::on_fitWorkoutStepMsg);
    connect(&decoder, &D::sig_fitPowerZoneMsg, this, &I::on_fitPowerZoneMsg);
    if (decoder.decodeDevice(&file) != ZAVFitDecoder::StatusOk || manufacturer != kFitManufacturerZav)
        return true;
    if (!steps.applyTo(model))
        return true;
    model->setWorkoutName(workoutName);
    return false;
}

void WorkoutFitFileImporter::on_fitFileIdMsg(FIT_FILE_ID_MSG msg)
{
    manufacturer = int16_t(msg.manufacturer);
}

void WorkoutFitFileImporter::on_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg)
{
    steps.appendZavStep(msg);
}

void WorkoutFitFileImporter::on_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg)
{
    workoutName = FixedText::read(msg.name, sizeof msg.name);
}

void WorkoutFitFileImporter::on_fitWorkoutMsg(FIT_WORKOUT_MSG msg)
{
    workoutName = FixedText::read(msg.wktName, sizeof msg.wktName);
}

void WorkoutFitFileImporter::on_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg)
{
    steps.appendFitStep(msg);
}

void WorkoutFitFileImporter::on_fitPowerZoneMsg(FIT_POWER_ZONE_MSG)
{
    // Power zones carry nothing a workout keeps.
}
