/*
 * Lets tests state a workout as a list of StepValues, load it into an ErgoTestModel with
 * fillWorkout, read it back with stepsOf, and compare the two one step at a time with
 * COMPARE_STEPS. The equality operator and the QTest::toString specialization make a failed
 * comparison print the differing fields.
 */
#pragma once

#include "training/ergotestmodel.h"

#include <QList>
#include <QString>
#include <QTest>

// One workout step as a test writes it down.
struct StepValues {
    // Whole seconds; fillWorkout turns them into a time with ErgoTestModel::stepDurationTime, and
    // stepsOf reads them back from stepDuration.
    uint32_t seconds = 0;
    uint16_t power = 0;
    uint8_t cadence = 0;
    uint8_t heartRate = 0;
    float value = 0.0f;
    uint8_t controlBy = 0;
    QString comment;
};

inline bool fillWorkout(ErgoTestModel &model, const QString &name, const QList<StepValues> &steps)
{
    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences, heartRates, controlBy;
    QList<float> values;
    QList<QString> comments;
    // Each step is spread over seven parallel lists, the form setSteps takes; every field is
    // appended for every step, so the lists stay the same length.
    for (const StepValues &s : steps) {
        durations << ErgoTestModel::stepDurationTime(s.seconds);
        powers << s.power;
        cadences << s.cadence;
        heartRates << s.heartRate;
        values << s.value;
        controlBy << s.controlBy;
        comments << s.comment;
    }
    // The name is set before setSteps runs, so it stays set even when setSteps refuses the lists
    // and this returns false.
    model.setWorkoutName(name);
    return model.setSteps(durations, powers, cadences, heartRates, values, controlBy, comments);
}

inline QList<StepValues> stepsOf(const ErgoTestModel &model)
{
    QList<StepValues> steps;
    for (int i = 0; i < model.rowCount(); ++i) {
        // The model's step accessors take a 16-bit index.
        const uint16_t s = uint16_t(i);
        steps << StepValues{model.stepDuration(s), model.stepPower(s), model.stepCadence(s),
                            model.stepHeartrate(s), model.stepExtraValue(s), model.stepControlBy(s),
                            model.stepComment(s)};
    }
    return steps;
}

inline bool operator==(const StepValues &a, const StepValues &b)
{
    // qFuzzyCompare does not work when one value is zero, so both values are shifted by 1 first:
    // 0.0 against 0.0 becomes 1.0 against 1.0.
    return a.seconds == b.seconds && a.power == b.power && a.cadence == b.cadence
           && a.heartRate == b.heartRate && qFuzzyCompare(1.0f + a.value, 1.0f + b.value)
           && a.controlBy == b.controlBy && a.comment == b.comment;
}

namespace QTest {
template <>
inline char *toString(const StepValues &s)
{
    // QTest frees the returned string with delete[], which is why the text is copied with qstrdup.
    return qstrdup(QStringLiteral("%1 s, %2 W, %3 rpm, %4 bpm, value %5, by %6, \"%7\"")
                       .arg(s.seconds).arg(s.power).arg(s.cadence).arg(s.heartRate)
                       .arg(double(s.value)).arg(s.controlBy).arg(s.comment)
                       .toUtf8().constData());
}
} // namespace QTest

// Registering the type lets it sit in a QVariant and in a data-driven test column.
Q_DECLARE_METATYPE(StepValues)

// Compares two step lists one step at a time, naming the step that differs.
#define COMPARE_STEPS(actual, expected)                                                            \
    do {                                                                                           \
        const QList<StepValues> actualSteps = (actual);                                            \
        const QList<StepValues> expectedSteps = (expected);                                        \
        QCOMPARE(actualSteps.size(), expectedSteps.size());                                        \
        for (int stepIndex = 0; stepIndex < actualSteps.size(); ++stepIndex)                       \
            QCOMPARE(actualSteps.at(stepIndex), expectedSteps.at(stepIndex));                      \
    } while (false)
