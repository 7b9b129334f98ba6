#pragma once

#include "training/activitysample.h"
#include "training/samplestance.h"
#include "training/formats/fitmessages.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class ErgoTestModel;

// One activity in memory: every received sample, the same ride condensed to
// one FIT record per second, the FIT summaries, and the workout it ran.
// Tests are recorded into it; the activity importers fill it and the
// exporters, charts and pages read it.
class FitActivityModel : public QObject
{
    Q_OBJECT

public:
    // Seconds from the Unix epoch to the FIT epoch, 1989-12-31 00:00:00 UTC.
    static constexpr qint64 kFitEpochOffset = 631065600;

    explicit FitActivityModel(QObject *parent = nullptr);
    ~FitActivityModel() override;

    // FIT seconds of a date-time; 0 for the FIT epoch and earlier.
    static uint32_t dateTimeToFitTime(const QDateTime &dateTime);
    static QDateTime fitTimeToDateTime(uint32_t fitSeconds);
    // The local time of a FIT time, as FIT's local timestamps hold it.
    static uint32_t localFitTime(uint32_t fitSeconds);

    void startRecording(const QString &athleteName, uint8_t age, uint8_t gender,
                        const QString &workoutName, const ErgoTestModel *workout);
    // Ignored unless recording.
    void insertRecord(double time, uint16_t power, uint8_t cadence, uint8_t heartRate,
                      float speed, float temperatureValue, uint16_t altitudeValue,
                      uint16_t torqueValue, uint8_t cadenceEvents);
    void stopRecording();
    bool isRecording() const { return recording; }
    // Empties everything but the start time.
    void clear();

    // Each replaces one list and rebuilds the other from it, the list
    // standing where its source placed it within the time it holds. The
    // records take their timestamps from the session's start, and the
    // samples count from the ride's start (rideStartOf): set the session
    // first.
    void setSamples(const QList<ActivitySample> &samples, SampleStance stance);
    void setFitRecords(const QList<FIT_REC_MSG> &records, SampleStance stance);
    SampleStance sampleStance() const { return stance; }
    const QList<ActivitySample> &samples() const { return activitySamples; }
    const QList<FIT_REC_MSG> &fitRecords() const { return records; }
    int sampleCount() const { return int(activitySamples.size()); }

    // Also takes the start time from the session's start time.
    void setSessionMsg(const FIT_SESSION_MSG &session);
    void setActivityMsg(const FIT_ACTIVITY_MSG &activity) { this->activity = activity; }
    void setCommentMsg(const FIT_ZAV_COMMENT_MSG &comment) { commentMessage = comment; }
    // Also takes the athlete name from the profile's friendly name.
    void setUserProfileMsg(const FIT_USER_PROF_MSG &profile);
    const FIT_SESSION_MSG &sessionMsg() const { return session; }
    const FIT_ACTIVITY_MSG &activityMsg() const { return activity; }
    const FIT_ZAV_COMMENT_MSG &commentMsg() const { return commentMessage; }
    const FIT_USER_PROF_MSG &userProfileMsg() const { return userProfile; }

    void setUuid(const QString &uuid) { identifier = uuid; }
    const QString &uuid() const { return identifier; }
    const QString &athleteName() const { return athlete; }
    const QString &comment() const { return workoutComment; }
    // The workout's name, as a recorded ride has it.
    void setComment(const QString &comment) { workoutComment = comment; }
    const QDateTime &startTime() const { return start; }
    // The moment the samples count from, where it is known more finely
    // than the session's whole second; set after the session.
    void setStartTime(const QDateTime &startTime) { start = startTime; }
    // The activity's own copy of the workout; owned by the model.
    ErgoTestModel *workout() const { return workoutCopy; }

    // Tenths of a second: 1 is 0.1 s, 10 is 1.0 s.
    void setRecordingInterval(uint8_t tenths) { interval = tenths; }
    uint8_t recordingInterval() const { return interval; }

    // The first timestamp of the records; 0 when none has one.
    static uint32_t firstTimestampOf(const QList<FIT_REC_MSG> &records);
    // The FIT time a ride's records count from: its session's start, or its
    // first record where that is earlier or the session names no start.
    static uint32_t rideStartOf(uint32_t sessionStart, const QList<FIT_REC_MSG> &records);

    // Where the samples stand, as the ride's stance says; every reader of
    // the samples by time goes through these.
    // The tenth of a second up to which a sample holds the ride.
    qint64 heldUntilTenths(const ActivitySample &sample) const;
    // The tenth of the ride a sample stands in, and so the step or span it
    // counts in.
    qint64 standingTenth(const ActivitySample &sample) const;
    // The tenth of the ride a moment lies in.
    qint64 tenthAt(double seconds) const { return stance.tenthAt(seconds); }
    // The index of the sample that holds the ride at a moment; the sample
    // count for a moment at or after the ride's end.
    qsizetype indexHolding(double seconds) const;
    // The index of the first sample that stands in the tenth or after it;
    // the sample count when none does.
    qsizetype firstStandingFrom(qint64 tenth) const;
    // The moment in seconds up to which the samples hold the ride; 0
    // without samples.
    double rideEnd() const;
    // The point of a grid of stepTenths, counted from the start, that ends
    // the interval holding the sample; the first point for a sample at the
    // start instant or before it.
    qint64 pointOf(const ActivitySample &sample, qint64 stepTenths) const;
    // Where the grid of forEachInterval counts from: the start, or, for
    // records that begin the interval of the grid's step (a file's), the
    // first record of each run of them, the first and each after an
    // interval without any.
    enum class GridStart { AtTheStart, AtEachRun };
    // Runs through the samples in time order, interval by interval of the
    // grid: each interval that holds samples gives its point, its last
    // sample and the sums of all of them. A sample earlier than the one
    // before is left out, as is one without a usable time.
    void forEachInterval(qint64 stepTenths, GridStart gridStart,
                         const std::function<void(qint64 pointTenths, const ActivitySample &last,
                                                  const ActivitySums &sums)> &take) const;

    // The test time ridden, pauses excluded, in whole seconds: up to the
    // end of the second that holds the latest sample's reach, and at least
    // one for a ride of any sample. Link outages count as ridden.
    qint64 riddenSeconds() const;

    // Fills the session and the activity from the FIT records. The session
    // spans the ride from its start to the end of its last record, outages
    // included, or to stoppedAt (FIT seconds, 0 where unknown) where that
    // is later; its timer counts timerMs, the time the records cover. Both
    // end with the last FIT record or later.
    void summarise(uint32_t stoppedAt, qint64 timerMs);

    // Over the samples; 0 for an activity without samples.
    uint16_t averagePower() const;
    uint16_t maxPower() const;
    uint8_t averageCadence() const;
    uint8_t maxCadence() const;
    uint8_t averageHeartRate() const;
    uint8_t maxHeartRate() const;
    float averageSpeed() const; // km/h

    // The sample at index; 0 at or beyond the sample count.
    uint16_t powerAt(int index) const;
    uint8_t cadenceAt(int index) const;
    uint8_t heartRateAt(int index) const;
    double timeAt(int index) const;
    float speedAt(int index) const; // km/h

    // Over the FIT records; 0 without records.
    uint16_t fitAveragePower() const;
    uint16_t fitMaxPower() const;
    uint8_t fitAverageCadence() const;
    uint8_t fitMaxCadence() const;
    uint8_t fitAverageHeartRate() const;
    uint8_t fitMaxHeartRate() const;
    float fitAverageSpeed() const; // km/h
    float fitMaxSpeed() const;     // km/h
    float fitAverageTemperature() const;

    static float speedToKmh(qint64 millimetresPerSecond);
    // mm/s of a speed in km/h, rounded and held to the 16-bit FIT field.
    static uint16_t kmhToFitSpeed(float kmh);

private:
    void resetMessages();
    void fillUserProfile(const QString &athleteName, uint8_t age, uint8_t gender, uint32_t now);
    void fillCommentMessage(const QString &workoutName, uint32_t now);
    void rebuildFitRecords();
    void rebuildSamples();
    qint64 pointOf(const ActivitySample &sample, qint64 stepTenths, qint64 gridFrom) const;
    FIT_REC_MSG fitRecordOf(const ActivitySample &sample, qint64 second, const ActivitySums &sums) const;
    template <typename Tenth>
    qsizetype firstSampleFrom(qint64 tenth, Tenth tenthOfSample) const;
    const ActivitySample *sampleAt(int index) const;

    FIT_USER_PROF_MSG userProfile;
    FIT_ZAV_COMMENT_MSG commentMessage;
    FIT_SESSION_MSG session;
    FIT_ACTIVITY_MSG activity;
    QList<FIT_REC_MSG> records;
    QList<ActivitySample> activitySamples;
    uint8_t interval = 1;
    bool recording = false;
    SampleStance stance = SampleStance::endingAtEach();
    QDateTime start;
    QString athlete;
    QString workoutComment;
    ErgoTestModel *workoutCopy = nullptr;
    QString identifier;
};
