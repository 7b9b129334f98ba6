#include "training/formats/fitworkoutcollector.h"

#include "training/fixedtext.h"
#include "training/formats/zavfitdecoder.h"

FitWorkoutCollector::FitWorkoutCollector(QObject *parent)
    : QObject(parent)
{
}

void FitWorkoutCollector::listenTo(ZAVFitDecoder *decoder)
{
    using D = ZAVFitDecoder;
    using C = FitWorkoutCollector;
    connect(decoder, &D::sig_zavWorkoutStepMsg, this, &C::on_zavWorkoutStepMsg);
    connect(decoder, &D::sig_zavWorkoutInfoMsg, this, &C::on_zavWorkoutInfoMsg);
    connect(decoder, &D::sig_fitWorkoutMsg, this, &C::on_fitWorkoutMsg);
    connect(decoder, &D::sig_fitWorkoutStepMsg, this, &C::on_fitWorkoutStepMsg);
}

void FitWorkoutCollector::clear()
{
    name.clear();
    stepLists.clear();
}

void FitWorkoutCollector::on_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg)
{
    stepLists.appendZavStep(msg);
}

void FitWorkoutCollector::on_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg)
{
    name = FixedText::read(msg.name, sizeof msg.name);
}

void FitWorkoutCollector::on_fitWorkoutMsg(FIT_WORKOUT_MSG msg)
{
    name = FixedText::read(msg.wktName, sizeof msg.wktName);
}

void FitWorkoutCollector::on_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg)
{
    stepLists.appendFitStep(msg);
}
