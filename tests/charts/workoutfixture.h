/*
 * Helpers for the chart tests. workoutOf turns a list of WorkoutStep rows into an ErgoTestModel
 * with a fixed name, and pointsOf reads a graph's data back as (key, value) points for comparison.
 */
#pragma once

#include "training/ergotestmodel.h"

#include <QList>
#include <QPointF>
#include <memory>
#include <qcustomplot.h>

// A hand-made workout for the chart tests: one entry per step.
struct WorkoutStep {
    int seconds;
    int power;
    int cadence;
    int controlBy;
};
// Lets QList<WorkoutStep> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<WorkoutStep>)

inline std::unique_ptr<ErgoTestModel> workoutOf(const QList<WorkoutStep> &steps)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences;
    QList<uint8_t> heartRates;
    QList<float> extraValues;
    QList<uint8_t> controlByCodes;
    QList<QString> comments;
    // Each step adds one entry to every parallel list, so setSteps receives lists of equal length.
    // Heart rate and extra value are zero and every comment is "step". Power is cut to 16 bits,
    // and cadence and controlBy to 8 bits, so cadence 300 would become 44.
    for (const WorkoutStep &step : steps) {
        durations << ErgoTestModel::stepDurationTime(uint32_t(step.seconds));
        powers << uint16_t(step.power);
        cadences << uint8_t(step.cadence);
        heartRates << 0;
        extraValues << 0.0f;
        controlByCodes << uint8_t(step.controlBy);
        comments << QStringLiteral("step");
    }
    auto model = std::make_unique<ErgoTestModel>();
    model->setWorkoutName(QStringLiteral("Fixture"));
    model->setSteps(durations, powers, cadences, heartRates, extraValues, controlByCodes, comments);
    return model;
}

inline QList<QPointF> pointsOf(const QCPGraph *graph)
{
    QList<QPointF> points;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        points << QPointF(it->key, it->value);
    return points;
}
