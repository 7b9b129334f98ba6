#pragma once

#include "training/formats/fitmessages.h"

#include <QList>
#include <QString>
#include <QTime>
#include <cstdint>

class ErgoTestModel;

// The seven step lists a workout reader collects before handing them to
// ErgoTestModel::setSteps in one go, so a failed read leaves the model as it
// was. Also turns the FIT step messages into steps.
class WorkoutStepLists
{
public:
    // Target types of the standard workout_step message.
    enum FitTargetType : uint8_t { TargetHeartRate = 1, TargetCadence = 3, TargetPower = 4 };
    static constexpr uint8_t kFitDurationTime = 0;

    // A step as a problem names it: its place in the file, counted from 1
    // over every step the file holds (taken or not), and its name, if any.
    struct Place {
        qsizetype number = 0;
        QString name;
    };

    void clear();
    bool isEmpty() const { return durations.isEmpty(); }
    qsizetype size() const { return durations.size(); }
    // The place of a step appended next, where every step of the file is taken.
    Place nextPlace() const { return Place{size() + 1, QString()}; }

    // The values as the file holds them; a step keeps what of them the
    // workout can hold (durations held, targets cut to their width). The
    // lists stop one step past the steps a workout holds, which overflow()
    // names, so a file of any length costs no more.
    void append(uint64_t seconds, uint64_t power, uint64_t cadence, uint64_t heartRate, float value,
                uint8_t controlBy, const QString &comment);
    void append(const Place &place, uint64_t seconds, uint64_t power, uint64_t cadence, uint64_t heartRate,
                float value, uint8_t controlBy, const QString &comment);
    // A field the step does not set (FIT's invalid value, which a field the
    // message leaves out holds too) is none: 0.
    void appendZavStep(const FIT_ZAV_WORKOUT_STEP_MSG &msg, const Place &place);
    // Only steps that last a time are taken; false for any other. A target
    // value of 0 leaves the target to the step's custom range: its middle
    // where the range is in W, bpm or rpm; a range in percent of the rider's
    // threshold power or maximum heart rate, or a target value that is a
    // zone, is a problem, the step holds 0.
    bool appendFitStep(const FIT_WORKOUT_STEP_MSG &msg, const Place &place);
    // Appends the steps from index from to the end passes - 1 times more,
    // as many whole passes as a workout holds; more are a problem of the
    // repeat at place.
    void repeatFrom(qsizetype from, uint32_t passes, const Place &place);

    // The step appended past the steps a workout holds, with the count it
    // makes, as words that follow the file's name ("adds step 65536, which
    // makes 65536 steps; ..."); empty while the steps fit.
    const QString &overflow() const { return overflowWords; }

    // The model's setSteps with the lists; false when it refused them.
    bool applyTo(ErgoTestModel *model) const;

    // The first value read beyond what a workout step takes (the workout
    // editor's limits), or the first target in percent, as words that follow
    // the file's name ("sets step 2 "Sprint" to 5000 W; ..."); empty when
    // every value fits.
    const QString &problem() const { return firstProblem; }
    // Notes a problem of the step at place, unless an earlier one was noted.
    void noteProblem(const Place &place, const QString &setting, const QString &why);

private:
    struct FitCustomRange;

    uint32_t fitTarget(const FIT_WORKOUT_STEP_MSG &msg, const FitCustomRange &range, const Place &place);
    void noteBeyondLimit(const Place &place, uint64_t value, uint32_t limit, const char *unit);

    QList<QTime> durations;
    QList<uint16_t> powers;
    QList<uint8_t> cadences;
    QList<uint8_t> heartRates;
    QList<float> values;
    QList<uint8_t> controlByCodes;
    QList<QString> comments;
    QString firstProblem;
    QString overflowWords;
};
