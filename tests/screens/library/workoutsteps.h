#pragma once

#include "training/ergotestmodel.h"

#include <QList>
#include <QString>
#include <memory>

// A workout for the page and editor tests: one step per entry of seconds,
// 100 W more each step, all controlled by power.
inline std::unique_ptr<ErgoTestModel> workoutOf(const QString &name, const QList<int> &seconds,
                                                const QList<uint8_t> &controlBy = {})
{
    auto workout = std::make_unique<ErgoTestModel>();
    QList<QTime> durations;
    QList<uint16_t> powers;
    for (int i = 0; i < seconds.size(); ++i) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(seconds.at(i)));
        powers << uint16_t(100 * (i + 1));
    }
    const qsizetype n = seconds.size();
    workout->setSteps(durations, powers, QList<uint8_t>(n, 90), QList<uint8_t>(n, 0),
                      QList<float>(n, 0.0f), controlBy.isEmpty() ? QList<uint8_t>(n, 1) : controlBy,
                      QList<QString>(n, "step"));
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
