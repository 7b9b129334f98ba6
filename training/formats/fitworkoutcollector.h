#pragma once

#include "training/formats/fitmessages.h"
#include "training/formats/workoutsteplists.h"

#include <QHash>
#include <QList>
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
    // The steps as the file means them: standard steps in the order of their
    // message_index (its low 12 bits, or, where any index sets bits 12 to 14,
    // all but the selected bit 15), repeats of a number of passes laid out,
    // every other repeat a problem; laid out once all messages are in.
    const WorkoutStepLists &steps() const;

public slots:
    void on_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg);
    void on_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg);
    void on_fitWorkoutMsg(FIT_WORKOUT_MSG msg);
    void on_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg);

private:
    // A step message, in the order the file holds them: one of the maker's
    // steps or of the standard ones, by its entry there.
    struct FileStep {
        bool maker;
        qsizetype entry;
        qsizetype place; // counted from 1 over every step message
    };

    // The index each standard step goes by, by its entry, and the bits of
    // a message_index that make it.
    struct StepIndices {
        QList<uint32_t> ofEntry;
        uint16_t mask;
    };

    StepIndices stepIndices() const;
    QList<FileStep> inMessageIndexOrder(const StepIndices &indices) const;
    void layOut() const;
    // startOfIndex: where the steps of the last message of each index begin.
    void layOutRepeat(const FIT_WORKOUT_STEP_MSG &msg, const StepIndices &indices,
                      const QHash<uint32_t, qsizetype> &startOfIndex, const WorkoutStepLists::Place &place) const;

    QString name;
    QList<FIT_ZAV_WORKOUT_STEP_MSG> makerSteps;
    QList<FIT_WORKOUT_STEP_MSG> standardSteps;
    QList<FileStep> fileSteps;
    // A repeat refers to steps after it in the file, so the steps are laid
    // out when first asked for; the lists are a cache of the messages.
    mutable WorkoutStepLists stepLists;
    mutable bool laidOut = true;
};
