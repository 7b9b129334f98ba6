#pragma once

#include "training/formats/fitmessages.h"
#include "training/formats/workoutsteplists.h"

#include <QObject>
#include <QString>

class ZAVFitDecoder;

// Collects the workout a FIT file carries, from the maker's and the standard
// workout messages alike; workout and activity files store it the same way.
class FitWorkoutCollector : public QObject
{
    Q_OBJECT

public:
    explicit FitWorkoutCollector(QObject *parent = nullptr);

    // Takes the workout messages the decoder emits from now on.
    void listenTo(ZAVFitDecoder *decoder);
    void clear();

    const QString &workoutName() const { return name; }
    const WorkoutStepLists &steps() const { return stepLists; }

public slots:
    void on_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg);
    void on_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg);
    void on_fitWorkoutMsg(FIT_WORKOUT_MSG msg);
    void on_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg);

private:
    QString name;
    WorkoutStepLists stepLists;
};
