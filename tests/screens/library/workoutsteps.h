#pragma once

#include "tests/charts/workoutfixture.h"

#include <QList>
#include <QString>
#include <memory>

// A named workout for the page and editor tests: one step per entry of
// seconds, 100 W more each step, controlled by power unless told otherwise.
inline std::unique_ptr<ErgoTestModel> namedWorkout(const QString &name, const QList<int> &seconds,
                                                   const QList<int> &controlBy = {})
{
    QList<WorkoutStep> steps;
    for (int i = 0; i < seconds.size(); ++i)
        steps << WorkoutStep{seconds.at(i), 100 * (i + 1), 90, controlBy.value(i, 1)};
    auto workout = workoutOf(steps);
    workout->setWorkoutName(name);
    return workout;
}

// The step powers in table order: a new default step shows as 0.
inline QList<int> powersOf(const ErgoTestModel &workout)
{
    QList<int> powers;
    for (int step = 0; step < workout.rowCount(); ++step)
        powers << workout.stepPower(uint16_t(step));
    return powers;
}
