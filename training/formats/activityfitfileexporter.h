#pragma once

#include "training/formats/fitfieldlist.h"

#include <QObject>
#include <QString>

class FitActivityModel;
class ZAVFitEncoder;

// Writes an activity as a FIT activity file: file_id, user profile, the
// maker's comment, one record per FIT record, the workout it ran (the
// maker's workout information and steps), session and activity.
class ActivityFitFileExporter : public QObject
{
    Q_OBJECT

public:
    static constexpr uint16_t kProduct = 3001;
    static constexpr uint16_t kSerialNumber = 0;
    // Longer names and comments are left out rather than cut.
    static constexpr int kMaxTextCharacters = 99;

    explicit ActivityFitFileExporter(QObject *parent = nullptr);

    // 0 on success; 1 for no model, a ride too long for one FIT file, or a
    // file that could not be written whole (an older file at path is kept);
    // one of the problems then says why.
    int exportActivity(const QString &path, const FitActivityModel *activity);
    // Why no FIT file can hold the ride, in words that follow the ride's name.
    const QString &rideProblem() const { return rideFailure; }
    // Why the file could not be made or written, in words that follow its path.
    const QString &fileProblem() const { return fileFailure; }

    // The data messages a file of the activity holds, file_id included.
    static qint64 messageCount(const FitActivityModel *activity);

private:
    static QString write(const QString &path, const FitActivityModel *activity);
    static int writeMessages(ZAVFitEncoder &encoder, const FitActivityModel *activity);
    static FIT_FIELD_LIST recordFields();
    static QByteArray textOrNothing(const QString &text);
    static int writeSummaryHead(ZAVFitEncoder &encoder, const FitActivityModel *activity);
    static int writeRecords(ZAVFitEncoder &encoder, const FitActivityModel *activity);
    static int writeWorkout(ZAVFitEncoder &encoder, const FitActivityModel *activity);
    static int writeSummaryTail(ZAVFitEncoder &encoder, const FitActivityModel *activity);

    QString rideFailure;
    QString fileFailure;
};
