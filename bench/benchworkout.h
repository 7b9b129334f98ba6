#pragma once

// A long workout for the benchmarks: steps of 30 s to 2 min at changing
// targets, some with heart rate and decimal values, named and commented
// with text outside ASCII. Its steps alternate between power and cadence
// control unless all are to be power steps.
#include "training/ergotestmodel.h"

#include <QList>
#include <QString>
#include <QTime>

inline void fillWorkout(ErgoTestModel &workout, int steps, bool powerOnly = false)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> values;
    QList<QString> comments;
    for (int i = 0; i < steps; ++i) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(30 + i % 90));
        powers << uint16_t(100 + 5 * (i % 60));
        cadences << uint8_t(70 + i % 40);
        heartRates << uint8_t(i % 3 ? 0 : 140);
        values << float(i % 10) / 10.0f;
        controlBy << uint8_t(powerOnly ? 1 : 1 + i % 2);
        comments << QStringLiteral("Stufe %1 \u00fcber der Schwelle").arg(i + 1);
    }
    workout.setSteps(durations, powers, cadences, heartRates, values, controlBy, comments);
    workout.setWorkoutName(QStringLiteral("Zweihundert Stufen"));
}
