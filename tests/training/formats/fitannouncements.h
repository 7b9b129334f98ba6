/*
 * Subscribes to a ZAVFitDecoder's signals and keeps what it announces: each message kind goes into
 * its own list, and order gets one short name per announcement, then "finished ok" or "finished
 * bad" when parsing ends. Tests compare order with an expected sequence and read fields from the
 * lists. watch must run before decoding starts. The connections have no context object, so the
 * struct must outlive every announcement the decoder makes, since the lambdas hold this and
 * references to its lists.
 */
#pragma once

#include "training/formats/zavfitdecoder.h"

#include <QList>
#include <QStringList>

// Collects what a decoder announces: the records of the kinds the tests look
// at, and the order of every announcement by short name.
struct FitAnnouncements {
    // Connects nothing; call watch before decoding.
    FitAnnouncements() = default;
    explicit FitAnnouncements(ZAVFitDecoder &decoder) { watch(decoder); }

    // Calling watch twice on one decoder connects twice, so each announcement would then be
    // recorded twice.
    void watch(ZAVFitDecoder &decoder)
    {
        using D = ZAVFitDecoder;
        QObject::connect(&decoder, &D::sig_parserFinished,
                         [this](bool ok) { order << (ok ? "finished ok" : "finished bad"); });
        collect(decoder, &D::sig_fitFileIdMsg, fileIds, "file_id");
        collect(decoder, &D::sig_fitRecordMsg, records, "record");
        collect(decoder, &D::sig_fitUserProfileMsg, userProfiles, "user_profile");
        collect(decoder, &D::sig_fitSessionMsg, sessions, "session");
        collect(decoder, &D::sig_fitActivityMsg, activities, "activity");
        collect(decoder, &D::sig_fitLapMsg, laps, "lap");
        collect(decoder, &D::sig_fitEventMsg, events, "event");
        collect(decoder, &D::sig_fitDeviceInfoMsg, deviceInfos, "device_info");
        collect(decoder, &D::sig_fitWorkoutMsg, workouts, "workout");
        collect(decoder, &D::sig_fitWorkoutStepMsg, workoutSteps, "workout_step");
        collect(decoder, &D::sig_zavCommentMsg, comments, "comment");
        collect(decoder, &D::sig_zavWorkoutStepMsg, steps, "step");
        collect(decoder, &D::sig_zavWorkoutInfoMsg, infos, "info");
    }

    QStringList order;
    QList<FIT_FILE_ID_MSG> fileIds;
    QList<FIT_REC_MSG> records;
    QList<FIT_USER_PROF_MSG> userProfiles;
    QList<FIT_SESSION_MSG> sessions;
    QList<FIT_ACTIVITY_MSG> activities;
    QList<FIT_LAP_MSG> laps;
    QList<FIT_EVENT_MSG> events;
    QList<FIT_DEV_INFO_MSG> deviceInfos;
    QList<FIT_WORKOUT_MSG> workouts;
    QList<FIT_WORKOUT_STEP_MSG> workoutSteps;
    QList<FIT_ZAV_COMMENT_MSG> comments;
    QList<FIT_ZAV_WORKOUT_STEP_MSG> steps;
    QList<FIT_ZAV_WORKOUT_INFO_MSG> infos;

private:
    template <typename Msg>
    void collect(ZAVFitDecoder &decoder, void (ZAVFitDecoder::*signal)(Msg), QList<Msg> &into,
                 const char *name)
    {
        // The lambda keeps a reference to the member list and the name pointer, so the name must
        // be a literal or otherwise outlive the connection; the list and order grow in the order
        // the signals arrive.
        QObject::connect(&decoder, signal, [this, &into, name](Msg msg) {
            into << msg;
            order << QString::fromLatin1(name);
        });
    }
};
