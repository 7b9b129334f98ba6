#pragma once

#include "training/formats/fitmessagelayout.h"
#include "training/formats/fitmessages.h"
#include "training/formats/fitstream.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <vector>

// Reads one FIT file and announces every data message it knows as one signal
// carrying its record. Signals are delivered synchronously, so every slot has
// run when decodeFile returns; the status tells whether to keep what arrived.
class ZAVFitDecoder : public QObject
{
    Q_OBJECT

public:
    enum Status {
        StatusOk = 0,
        StatusBadHeader = 4,         // unreadable file or file header
        StatusBadRecordHeader = 7,   // compressed timestamp or reserved bits
        StatusTruncatedData = 8,     // a data message cut by the end of the file
        StatusNoDefinition = 9,      // data for a local type without definition
        StatusNoRecords = 10,        // nothing after the file header
        StatusTooManyFields = 11,    // a definition of 50 or more fields
        StatusCrcMismatch = 12,      // the file CRC does not match
        StatusTruncated = 13,        // the file ends before its data size
        StatusOverrun = 14,          // a record runs past the data size
        StatusMissingCrc = 15,       // the file ends where its CRC is due
        StatusRecordLimit = 16,      // more data messages than one file may hold
    };

    static constexpr int kMaxFields = 49;
    static constexpr int kLocalTypes = 16;
    // Data messages in one file: a day at 10 Hz is 864000.
    static constexpr int kMaxRecords = 1000000;

    ZAVFitDecoder();

    // What a status other than StatusOk says of the file, as words that
    // follow its name ("is not a FIT file").
    static QString statusText(int status);

    int decodeFile(const QString &path);
    // The same for an open device positioned at the file's first byte.
    int decodeDevice(QIODevice *device);

signals:
    void sig_parserFinished(bool checksumCorrect);
    void sig_fitFileHeader(FIT_FILE_HEADER msg);
    void sig_fitFileIdMsg(FIT_FILE_ID_MSG msg);
    void sig_fitFileCreatorMsg(FIT_FILE_CREATOR_MSG msg);
    void sig_fitLapMsg(FIT_LAP_MSG msg);
    void sig_fitBikeProfileMsg(FIT_BIKE_PROF_MSG msg);
    void sig_fitUserProfileMsg(FIT_USER_PROF_MSG msg);
    void sig_fitDeviceSettingsMsg(FIT_DEV_SETT_MSG msg);
    void sig_fitRecordMsg(FIT_REC_MSG msg);
    void sig_fitSessionMsg(FIT_SESSION_MSG msg);
    void sig_fitActivityMsg(FIT_ACTIVITY_MSG msg);
    void sig_fitHrmMsg(FIT_HRM_PROF_MSG msg);
    void sig_fitZonesTargetMsg(FIT_ZONES_TARGET_MSG msg);
    void sig_fitHrZoneMsg(FIT_HR_ZONE_MSG msg);
    void sig_fitPowerZoneMsg(FIT_POWER_ZONE_MSG msg);
    void sig_fitDeviceInfoMsg(FIT_DEV_INFO_MSG msg);
    void sig_fitWeightScaleMsg(FIT_WEIGHT_SCALE_MSG msg);
    void sig_fitEventMsg(FIT_EVENT_MSG msg);
    void sig_fitWorkoutMsg(FIT_WORKOUT_MSG msg);
    void sig_fitWorkoutStepMsg(FIT_WORKOUT_STEP_MSG msg);
    void sig_zavDispMsg(FIT_ZAV_DISP_PROF_MSG msg);
    void sig_zavWdtMsg(FIT_ZAV_WDT_PROF_MSG msg);
    void sig_zavUserProfileMsg(FIT_ZAV_USER_PROF_MSG msg);
    void sig_zavBikeProfileMsg(FIT_ZAV_BIKE_PROF_MSG msg);
    void sig_zavTotalsMsg(FIT_ZAV_TOTALS_MSG msg);
    void sig_zavSessionMsg(FIT_ZAV_SESSION_MSG msg);
    void sig_zavCompatMsg(FIT_ZAV_COMPAT_MSG msg);
    void sig_zavIndoorSetMsg(FIT_ZAV_INDOOR_SET_MSG msg);
    void sig_zavIndoorGearOffsetMsg(FIT_ZAV_INDOOR_GEAR_OFFSET_MSG msg);
    void sig_zavWorkoutStepMsg(FIT_ZAV_WORKOUT_STEP_MSG msg);
    void sig_zavWorkoutInfoMsg(FIT_ZAV_WORKOUT_INFO_MSG msg);
    void sig_zavCommentMsg(FIT_ZAV_COMMENT_MSG msg);

private:
    struct FieldDefinition {
        uint8_t number = 0;
        uint8_t size = 0;
        uint8_t baseType = 0;
    };

    struct DefinitionSlot {
        bool valid = false;
        uint8_t reserved = 0;
        uint8_t architecture = 0;
        uint16_t globalNumber = 0;
        uint8_t fieldCount = 0;
        // Developer fields and all: a definition may total far beyond 255.
        uint32_t messageLength = 0;
        FieldDefinition fields[kMaxFields];
        // Where each field lands in the record, resolved once per definition.
        const FitMessageLayout::Field *targets[kMaxFields] = {};
    };

    void resetState();
    int readFileHeader();
    int readRecords();
    int checkFileCrc();
    int decodeRecord(uint8_t recordHeader);
    int decodeDefinition(uint8_t localType, bool hasDeveloperFields);
    int readDefinitionFields(DefinitionSlot &slot);
    int readDeveloperFieldSizes(uint32_t &total);
    int decodeDataMessage(uint8_t localType);
    void announce(const DefinitionSlot &slot);
    void announceZav(const DefinitionSlot &slot);
    void announceRecord(const DefinitionSlot &slot);
    // The value of a 4-byte field of the message just read; false without one.
    bool readUInt32Field(const DefinitionSlot &slot, uint8_t number, uint32_t *value);
    template <typename Msg>
    void announceAs(const DefinitionSlot &slot, void (ZAVFitDecoder::*signal)(Msg));
    void fillRecord(const DefinitionSlot &slot, uint8_t *record);
    static void takeField(FITStream &stream, const FieldDefinition &field,
                          const FitMessageLayout::Field &target, uint8_t *record);

    static bool takesNumber(const FieldDefinition &field, const FitMessageLayout::Field &target);
    static bool setsField(const DefinitionSlot &slot, uint8_t number);

    // Reads count record bytes into the running CRC and byte count; a read
    // past the data size is refused before anything is read.
    int readRecordBytes(uint8_t *target, uint32_t count, int statusWhenShort);
    qint64 readRaw(uint8_t *target, qint64 count);

    QFile file;
    QIODevice *input = nullptr;
    FIT_FILE_HEADER header;
    DefinitionSlot definitions[kLocalTypes];
    std::vector<uint8_t> messageBuffer;
    FITStream messageStream;
    uint16_t manufacturer = 0;
    uint64_t recordBytesRead = 0;
    uint16_t runningCrc = 0;

    // Read-ahead, so that a file of small records is not read byte by byte.
    std::vector<uint8_t> readAhead;
    qint64 readAheadPos = 0;
    qint64 readAheadEnd = 0;
};
