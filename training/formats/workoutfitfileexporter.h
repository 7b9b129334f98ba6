#pragma once

#include "training/formats/fitmessages.h"

#include <QObject>
#include <QString>

class ErgoTestModel;
class ZAVFitEncoder;

// Writes a workout as a FIT workout file: file_id, the maker's workout
// information with the name, one maker's workout step per step.
class WorkoutFitFileExporter : public QObject
{
    Q_OBJECT

public:
    static constexpr uint16_t kProduct = 14000;
    static constexpr uint16_t kSerialNumber = 10000;
    static constexpr uint8_t kWorkoutInfoKind = 2;
    // Names and comments keep a zero byte in their 100-byte fields.
    static constexpr int kMaxTextCharacters = 99;
    static constexpr int kMaxTextBytes = 99;

    explicit WorkoutFitFileExporter(QObject *parent = nullptr);

    // A name or comment as the file keeps it: cut at a character boundary.
    static QString keptText(const QString &text);

    // True on failure: no model, a workout without steps, or a file that
    // could not be written whole (an older file at path is then kept).
    bool exportWorkout(const QString &path, const ErgoTestModel *model);

    // The maker's step message of a step of the workout, with the comment
    // bytes the caller cut for its field.
    static FIT_ZAV_WORKOUT_STEP_MSG stepMessage(const ErgoTestModel *model, int index,
                                                const QByteArray &comment);
    // The step's decimal value in tenths, rounded, in 16 bits.
    static uint16_t valueInTenths(float value);

private:
    static int writeMessages(ZAVFitEncoder &encoder, const ErgoTestModel *model);
};
