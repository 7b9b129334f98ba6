#pragma once

#include "training/formats/fitfieldlist.h"
#include "training/formats/fitmessagelayout.h"
#include "training/formats/fitmessages.h"
#include "training/formats/fitstream.h"

#include <QFile>
#include <QObject>
#include <QString>

// Writes one FIT file: the header, a file_id naming the maker, whatever
// definitions and data messages the caller asks for in its order, then the
// file CRC and the final header. Everything is written little-endian.
class ZAVFitEncoder : public QObject
{
    Q_OBJECT

public:
    enum Status {
        StatusOk = 0,
        StatusMissingArgument = 2, // no record or list given, or file kind 0
        StatusShortWrite = 3,      // the file took fewer bytes than assembled
        StatusOpenFailed = 4,
        StatusNotOpened = 5,       // finishFile without a successful openFile
    };

    static constexpr int kStagingSize = 254;

    ZAVFitEncoder();

    // File kinds: 1 settings, 2 device, 3 activity, 4 totals, 5 workout.
    int openFile(const QString &path, uint8_t fileKind, uint16_t product, uint16_t serialNumber);
    int finishFile();
    // The system's words for the last failed open or write.
    QString errorString() const { return file.errorString(); }

    int writeUserProfileDefinition(uint8_t localType);
    int writeSessionDefinition(uint8_t localType);
    int writeActivityDefinition(uint8_t localType);
    int writeRecordDefinition(const FIT_FIELD_LIST *fieldList, uint8_t localType);
    int writeZavCommentDefinition(uint8_t localType);
    int writeZavWorkoutStepDefinition(uint8_t localType);
    int writeZavWorkoutInfoDefinition(uint8_t localType);

    int writeFileIdData(const FIT_FILE_ID_MSG *msg, uint8_t localType);
    int writeUserProfileData(const FIT_USER_PROF_MSG *msg, uint8_t localType);
    int writeSessionData(const FIT_SESSION_MSG *msg, uint8_t localType);
    int writeActivityData(const FIT_ACTIVITY_MSG *msg, uint8_t localType);
    int writeRecordData(const FIT_REC_MSG *msg, const FIT_FIELD_LIST *fieldList, uint8_t localType);
    int writeZavCommentData(const FIT_ZAV_COMMENT_MSG *msg, uint8_t localType);
    int writeZavWorkoutStepData(const FIT_ZAV_WORKOUT_STEP_MSG *msg, uint8_t localType);
    int writeZavWorkoutInfoData(const FIT_ZAV_WORKOUT_INFO_MSG *msg, uint8_t localType);

private:
    using Field = FitMessageLayout::Field;

    int writeFileIdDefinition(uint8_t localType);
    int writeDefinition(uint8_t localType, uint16_t globalNumber, const Field *const *fields, int count);
    int writeData(uint8_t localType, const void *record, const Field *const *fields, int count);
    int writeWholeDefinition(uint8_t localType, uint16_t globalNumber);
    int writeWholeData(uint8_t localType, uint16_t globalNumber, const void *record);
    static int recordFields(const FIT_FIELD_LIST *fieldList, const Field **fields);
    void writeMember(const uint8_t *record, const Field &field);
    int writeChunk(const uint8_t *bytes, int count);
    int writeRaw(const uint8_t *bytes, int count);
    void assembleHeader(uint8_t *bytes) const;

    QFile file;
    uint8_t staging[kStagingSize] = {};
    FITStream stagingStream;
    uint16_t runningCrc = 0;
    FIT_FILE_HEADER header;
    bool opened = false;
};
