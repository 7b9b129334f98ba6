#pragma once

#include "training/formats/fitmessages.h"
#include "training/formats/fitworkoutcollector.h"

#include <QObject>
#include <QString>

class ErgoTestModel;

// Reads a FIT workout file of the maker into a workout: the maker's workout
// messages and the standard workout and workout_step messages.
class WorkoutFitFileImporter : public QObject
{
    Q_OBJECT

public:
    explicit WorkoutFitFileImporter(QObject *parent = nullptr);

    // The largest file the pages hand over: about 9,000 steps of 114 bytes,
    // a whole day of 10-second steps (bench_importcaps).
    static constexpr qint64 kMaxFileBytes = 1024LL * 1024;

    // True on failure: no model, a file that cannot be read or does not
    // decode, one whose file_id is missing or names another maker, or one
    // of a step past the steps a workout holds (a repeat's passes past them
    // are a step problem). The model is changed only on success.
    bool importWorkout(const QString &path, ErgoTestModel *model);
    // Why the last import failed, as words that follow the file's name
    // ("is not a FIT file"); empty after a success or without a model.
    const QString &failureReason() const { return reason; }
    // After a success: the first step value beyond what a workout step
    // takes, which the workout holds cut to fit, a target in percent or a
    // zone, which it holds as 0, a control-by the program cannot send, a
    // repeat that ends on a condition or passes beyond the steps a workout
    // holds (WorkoutStepLists::problem); empty when the workout is the
    // file's. Stored workouts load all the same.
    const QString &stepProblem() const { return workoutCollector.steps().problem(); }

public slots:
    void on_fitFileIdMsg(FIT_FILE_ID_MSG msg);
    void on_fitPowerZoneMsg(FIT_POWER_ZONE_MSG msg);

private:
    QString makerProblem() const;

    FitWorkoutCollector workoutCollector;
    int16_t manufacturer = -1;
    QString reason;
};
