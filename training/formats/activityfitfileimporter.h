#pragma once

#include "training/formats/fitmessages.h"
#include "training/formats/fitworkoutcollector.h"
#include "training/samplestance.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>

class FitActivityModel;

// Reads a FIT activity file, the maker's or any other, into an activity:
// records, summaries and, from the maker's files, the workout ridden.
class ActivityFitFileImporter : public QObject
{
    Q_OBJECT

public:
    explicit ActivityFitFileImporter(QObject *parent = nullptr);

    // The largest file the pages hand over: the decoder takes a million
    // records, 30.5 MiB at 31 bytes each; a day's ride at 10 Hz as written
    // here takes 1.5 MiB (bench_importcaps).
    static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;

    // 0 on success; 1 for no model, a file that cannot be read or does not
    // decode, one without any record (a workout file, an empty ride), one
    // whose records all stand at one time, one whose timer, a record each
    // second it ran, makes more records than a file holds, or one of a
    // workout with a step past the steps a workout holds (a repeat's
    // passes past them are held to the whole passes that fit, as the
    // workout's other problems are held). Records out of time order are
    // taken in time order. The model is changed only on success.
    int importActivity(const QString &path, FitActivityModel *activity);
    // Why the last import failed, as words that follow the file's name
    // ("is not a FIT file"); empty after a success.
    const QString &failureReason() const { return reason; }

public slots:
    void on_fitFileIdMsg(FIT_FILE_ID_MSG msg);
    void on_fitRecordMsg(FIT_REC_MSG msg);
    void on_fitSessionMsg(FIT_SESSION_MSG msg);
    void on_fitEventMsg(FIT_EVENT_MSG msg);
    void on_fitActivityMsg(FIT_ACTIVITY_MSG msg);
    void on_fitUserProfileMsg(FIT_USER_PROF_MSG msg);
    void on_zavCommentMsg(FIT_ZAV_COMMENT_MSG msg);

private:
    void reset();
    int decode(const QString &path);
    bool putRecordsInTimeOrder();
    bool holdRecordsWhileTheTimerRuns();
    uint32_t rideStart() const;
    SampleStance stanceOfRecords() const;
    bool fill(FitActivityModel *activity) const;

    FitWorkoutCollector workoutCollector;
    FIT_USER_PROF_MSG userProfile;
    FIT_SESSION_MSG session;
    int sessionCount = 0;
    // Of all sessions, in milliseconds.
    qint64 sessionsTimerMs = 0;
    // The latest end of a session, in FIT seconds; 0 where none names one.
    uint32_t sessionsEnd = 0;
    // The timer's starts (true) and stops (false), with their FIT times.
    QList<QPair<uint32_t, bool>> timerEvents;
    FIT_ACTIVITY_MSG activityMsg;
    FIT_ZAV_COMMENT_MSG comment;
    QList<FIT_REC_MSG> records;
    QString reason;
};
