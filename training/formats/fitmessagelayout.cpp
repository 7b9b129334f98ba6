/*
 * Describes, for each FIT global message number the program knows, where each listed field lives
 * in the matching message struct: its field number, byte size, base-type code, whether it is
 * copied as raw bytes or as a number, and its offset. The tables are built at compile time from
 * the structs themselves, so sizes and offsets track the struct definitions. forGlobal finds a
 * message's table, readableField then finds one field in it by number and hides write-only
 * entries, and baseTypeSize gives the width of a base-type code. Lookups are linear scans over
 * small constant arrays.
 */
#include "training/formats/fitmessagelayout.h"

#include "training/formats/fitmessages.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace {
using Field = FitMessageLayout::Field;

// Only the base-type codes these tables use are named. The low five bits of each code index
// baseTypeSize's width table: kUint32 is 0x86, whose low bits are 6, giving 4 bytes, and kString
// is 0x07, giving 1.
enum BaseType : uint8_t {
    kEnum = 0x00,
    kSint8 = 0x01,
    kUint8 = 0x02,
    kString = 0x07,
    kByte = 0x0D,
    kUint16 = 0x84,
    kSint32 = 0x85,
    kUint32 = 0x86,
    kUint32z = 0x8C,
};

// Builds one Field from a struct member. The size is sizeof the member, so an array member records
// its whole length (a char[16] gives 16) and is marked Bytes, while any non-array member is marked
// Number. The offset comes from offsetof, which needs the message structs to be standard-layout.
// The field number and the size are cast to uint8_t, so both must stay below 256.
#define FIT_FIELD(Msg, member, number, baseType)                                                   \
    Field                                                                                          \
    {                                                                                              \
        uint8_t(number), uint8_t(sizeof(Msg::member)), uint8_t(baseType),                          \
            uint8_t(std::is_array<decltype(Msg::member)>::value ? FitMessageLayout::Bytes          \
                                                                : FitMessageLayout::Number),       \
            uint16_t(offsetof(Msg, member))                                                        \
    }

// Records the system writes: the order is the order of the writer's definitions.

const Field kFileId[] = {
    FIT_FIELD(FIT_FILE_ID_MSG, serialNumber, 3, kUint32z),
    FIT_FIELD(FIT_FILE_ID_MSG, timeCreated, 4, kUint32),
    FIT_FIELD(FIT_FILE_ID_MSG, manufacturer, 1, kUint16),
    FIT_FIELD(FIT_FILE_ID_MSG, product, 2, kUint16),
    FIT_FIELD(FIT_FILE_ID_MSG, number, 5, kUint16),
    FIT_FIELD(FIT_FILE_ID_MSG, type, 0, kEnum),
};

// Field 253 is written out by hand as a four-byte WriteOnly entry at the timestamp's offset, the
// only WriteOnly entry in these tables, so readableField returns nullptr for it and lookups for
// reading treat it as absent. Its size is the literal 4, not sizeof the member, so it does not
// follow a change to that member.
const Field kUserProfile[] = {
    {253, 4, kUint32, FitMessageLayout::WriteOnly, uint16_t(offsetof(FIT_USER_PROF_MSG, timestamp))},
    FIT_FIELD(FIT_USER_PROF_MSG, friendlyName, 0, kString),
    FIT_FIELD(FIT_USER_PROF_MSG, gender, 1, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, age, 2, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, height, 3, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, weight, 4, kUint16),
    FIT_FIELD(FIT_USER_PROF_MSG, language, 5, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, elevationSetting, 6, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, weightSetting, 7, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, restingHeartRate, 8, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, defaultMaxBikingHeartRate, 10, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, defaultMaxHeartRate, 11, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, speedSetting, 13, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, distanceSetting, 14, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, powerSetting, 16, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, temperatureSetting, 21, kEnum),
    FIT_FIELD(FIT_USER_PROF_MSG, localId, 22, kUint16),
    FIT_FIELD(FIT_USER_PROF_MSG, globalId, 23, kUint8),
    FIT_FIELD(FIT_USER_PROF_MSG, heightSetting, 30, kEnum),
};

// avgTemperature is the only signed code in this table; signedness lives only in the base-type
// code, since the macro marks every non-array member Number whatever its sign.
const Field kSession[] = {
    FIT_FIELD(FIT_SESSION_MSG, startTime, 2, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, sport, 5, kEnum),
    FIT_FIELD(FIT_SESSION_MSG, subSport, 6, kEnum),
    FIT_FIELD(FIT_SESSION_MSG, avgPower, 20, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, avgCadence, 18, kUint8),
    FIT_FIELD(FIT_SESSION_MSG, avgHeartRate, 16, kUint8),
    FIT_FIELD(FIT_SESSION_MSG, avgSpeed, 14, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, totalElapsedTime, 7, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, totalMovingTime, 59, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, totalTimerTime, 8, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, numLaps, 26, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, firstLapIndex, 25, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, totalDistance, 9, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, totalWork, 48, kUint32),
    FIT_FIELD(FIT_SESSION_MSG, maxSpeed, 15, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, maxPower, 21, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, maxCadence, 19, kUint8),
    FIT_FIELD(FIT_SESSION_MSG, maxHeartRate, 17, kUint8),
    FIT_FIELD(FIT_SESSION_MSG, maxAltitude, 50, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, minAltitude, 71, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, normalizedPower, 34, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, trainingStressScore, 35, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, intensityFactor, 36, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, totalAscent, 22, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, totalDescent, 23, kUint16),
    FIT_FIELD(FIT_SESSION_MSG, avgTemperature, 57, kSint8),
    FIT_FIELD(FIT_SESSION_MSG, event, 0, kEnum),
    FIT_FIELD(FIT_SESSION_MSG, eventType, 1, kEnum),
    FIT_FIELD(FIT_SESSION_MSG, thresholdPower, 45, kUint16),
};

// timestamp (253) and localTimestamp (5) are separate kUint32 fields; nothing in this file relates
// one to the other.
const Field kActivity[] = {
    FIT_FIELD(FIT_ACTIVITY_MSG, numSessions, 1, kUint16),
    FIT_FIELD(FIT_ACTIVITY_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ACTIVITY_MSG, totalTimerTime, 0, kUint32),
    FIT_FIELD(FIT_ACTIVITY_MSG, localTimestamp, 5, kUint32),
    FIT_FIELD(FIT_ACTIVITY_MSG, type, 2, kEnum),
    FIT_FIELD(FIT_ACTIVITY_MSG, event, 3, kEnum),
    FIT_FIELD(FIT_ACTIVITY_MSG, eventType, 4, kEnum),
};

// The record message's writer picks its fields from a list; this is the set
// it knows, in the order of the record's members.
const Field kRecord[] = {
    FIT_FIELD(FIT_REC_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_REC_MSG, positionLat, 0, kSint32),
    FIT_FIELD(FIT_REC_MSG, positionLong, 1, kSint32),
    FIT_FIELD(FIT_REC_MSG, altitude, 2, kUint16),
    FIT_FIELD(FIT_REC_MSG, heartRate, 3, kUint8),
    FIT_FIELD(FIT_REC_MSG, cadence, 4, kUint8),
    FIT_FIELD(FIT_REC_MSG, speed, 6, kUint16),
    FIT_FIELD(FIT_REC_MSG, distance, 5, kUint32),
    FIT_FIELD(FIT_REC_MSG, power, 7, kUint16),
    FIT_FIELD(FIT_REC_MSG, temperature, 13, kSint8),
    FIT_FIELD(FIT_REC_MSG, leftRightBalance, 30, kUint8),
    FIT_FIELD(FIT_REC_MSG, gpsAccuracy, 31, kUint8),
};

// For string fields the Bytes or Number kind follows the member's type, not the kString code: text
// is marked Bytes only if its member is an array.
const Field kZavComment[] = {
    FIT_FIELD(FIT_ZAV_COMMENT_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_COMMENT_MSG, kind, 0, kEnum),
    FIT_FIELD(FIT_ZAV_COMMENT_MSG, text, 1, kString),
};

// The widths stored here are the struct members' sizes; nothing in this file checks them against
// baseTypeSize of the listed code, so duration's member and kUint16 must be kept in step by hand.
const Field kZavWorkoutStep[] = {
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, power, 0, kUint16),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, cadence, 1, kUint8),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, heartRate, 2, kUint8),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, value, 3, kUint16),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, controlBy, 4, kUint8),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, duration, 5, kUint16),
    FIT_FIELD(FIT_ZAV_WORKOUT_STEP_MSG, comment, 6, kString),
};

const Field kZavWorkoutInfo[] = {
    FIT_FIELD(FIT_ZAV_WORKOUT_INFO_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_WORKOUT_INFO_MSG, kind, 0, kEnum),
    FIT_FIELD(FIT_ZAV_WORKOUT_INFO_MSG, name, 1, kString),
};

// Records that are only read.

const Field kDeviceSettings[] = {
    FIT_FIELD(FIT_DEV_SETT_MSG, utcOffset, 1, kUint32),
};

// Read-only tables hold only FIT_FIELD entries, so readableField returns every field they list; a
// number they don't list gives nullptr.
const Field kHrmProfile[] = {
    FIT_FIELD(FIT_HRM_PROF_MSG, hrmAntId, 1, kUint16),
    FIT_FIELD(FIT_HRM_PROF_MSG, hrmAntIdTransType, 3, kUint8),
};

// Entries need not follow field-number order (crankLength 19 comes before spdEnabled 15), because
// lookups match by number rather than position.
const Field kBikeProfile[] = {
    FIT_FIELD(FIT_BIKE_PROF_MSG, name, 0, kString),
    FIT_FIELD(FIT_BIKE_PROF_MSG, sport, 1, kEnum),
    FIT_FIELD(FIT_BIKE_PROF_MSG, subSport, 2, kEnum),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikeSpdAntId, 4, kUint16),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikeCadAntId, 5, kUint16),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikePowerAntId, 7, kUint16),
    FIT_FIELD(FIT_BIKE_PROF_MSG, customWheelsize, 8, kUint16),
    FIT_FIELD(FIT_BIKE_PROF_MSG, autoPowerZero, 13, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, id, 14, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, enabled, 20, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikeSpdAntIdTransType, 21, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikeCadAntIdTransType, 22, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, bikePowerAntIdTransType, 24, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, crankLength, 19, kUint8),
    FIT_FIELD(FIT_BIKE_PROF_MSG, spdEnabled, 15, kUint8),
};

// hrCalcType and pwrCalcType are kEnum codes, which baseTypeSize maps to one byte each.
const Field kZonesTarget[] = {
    FIT_FIELD(FIT_ZONES_TARGET_MSG, functionalThresholdPower, 3, kUint16),
    FIT_FIELD(FIT_ZONES_TARGET_MSG, hrCalcType, 5, kEnum),
    FIT_FIELD(FIT_ZONES_TARGET_MSG, pwrCalcType, 7, kEnum),
};

const Field kHrZone[] = {
    FIT_FIELD(FIT_HR_ZONE_MSG, highBpm, 1, kUint8),
    FIT_FIELD(FIT_HR_ZONE_MSG, name, 2, kString),
};

const Field kPowerZone[] = {
    FIT_FIELD(FIT_POWER_ZONE_MSG, highValue, 1, kUint16),
    FIT_FIELD(FIT_POWER_ZONE_MSG, name, 2, kString),
};

// field52 and field45 are named after their field numbers and are stored as ordinary Number fields
// of kUint32 and kUint16.
const Field kLap[] = {
    FIT_FIELD(FIT_LAP_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_LAP_MSG, startTime, 2, kUint32),
    FIT_FIELD(FIT_LAP_MSG, totalElapsedTime, 7, kUint32),
    FIT_FIELD(FIT_LAP_MSG, totalTimerTime, 8, kUint32),
    FIT_FIELD(FIT_LAP_MSG, field52, 52, kUint32),
    FIT_FIELD(FIT_LAP_MSG, event, 0, kEnum),
    FIT_FIELD(FIT_LAP_MSG, eventType, 1, kEnum),
    FIT_FIELD(FIT_LAP_MSG, totalDistance, 9, kUint32),
    FIT_FIELD(FIT_LAP_MSG, totalWork, 41, kUint32),
    FIT_FIELD(FIT_LAP_MSG, normalizedPower, 33, kUint16),
    FIT_FIELD(FIT_LAP_MSG, avgPower, 19, kUint16),
    FIT_FIELD(FIT_LAP_MSG, avgCadence, 17, kUint8),
    FIT_FIELD(FIT_LAP_MSG, avgSpeed, 13, kUint16),
    FIT_FIELD(FIT_LAP_MSG, avgHeartRate, 15, kUint8),
    FIT_FIELD(FIT_LAP_MSG, maxPower, 20, kUint16),
    FIT_FIELD(FIT_LAP_MSG, maxCadence, 18, kUint8),
    FIT_FIELD(FIT_LAP_MSG, maxSpeed, 14, kUint16),
    FIT_FIELD(FIT_LAP_MSG, maxHeartRate, 16, kUint8),
    FIT_FIELD(FIT_LAP_MSG, totalAscent, 21, kUint16),
    FIT_FIELD(FIT_LAP_MSG, totalDescent, 22, kUint16),
    FIT_FIELD(FIT_LAP_MSG, field45, 45, kUint16),
};

// event and eventType are kEnum (code 0), whose low bits index the first width, 1 byte.
const Field kEvent[] = {
    FIT_FIELD(FIT_EVENT_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_EVENT_MSG, event, 0, kEnum),
    FIT_FIELD(FIT_EVENT_MSG, eventType, 1, kEnum),
};

// serialNumber uses kUint32z, whose low five bits are 12, which baseTypeSize maps to 4 bytes, the
// same width as kUint32.
const Field kDeviceInfo[] = {
    FIT_FIELD(FIT_DEV_INFO_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_DEV_INFO_MSG, deviceIndex, 0, kUint8),
    FIT_FIELD(FIT_DEV_INFO_MSG, deviceType, 1, kUint8),
    FIT_FIELD(FIT_DEV_INFO_MSG, manufacturer, 2, kUint16),
    FIT_FIELD(FIT_DEV_INFO_MSG, serialNumber, 3, kUint32z),
    FIT_FIELD(FIT_DEV_INFO_MSG, product, 4, kUint16),
    FIT_FIELD(FIT_DEV_INFO_MSG, softwareVersion, 5, kUint16),
    FIT_FIELD(FIT_DEV_INFO_MSG, hardwareVersion, 6, kUint8),
    FIT_FIELD(FIT_DEV_INFO_MSG, cumOperatingTime, 7, kUint32),
    FIT_FIELD(FIT_DEV_INFO_MSG, batteryVoltage, 10, kUint16),
    FIT_FIELD(FIT_DEV_INFO_MSG, batteryStatus, 11, kUint8),
    FIT_FIELD(FIT_DEV_INFO_MSG, descriptor, 19, kString),
    FIT_FIELD(FIT_DEV_INFO_MSG, antTransmissionType, 20, kUint8),
    FIT_FIELD(FIT_DEV_INFO_MSG, antDeviceNumber, 21, kUint16),
    FIT_FIELD(FIT_DEV_INFO_MSG, antNetwork, 22, kEnum),
    FIT_FIELD(FIT_DEV_INFO_MSG, sourceType, 25, kEnum),
};

const Field kWorkout[] = {
    FIT_FIELD(FIT_WORKOUT_MSG, capabilities, 5, kUint32),
    FIT_FIELD(FIT_WORKOUT_MSG, wktName, 8, kString),
    FIT_FIELD(FIT_WORKOUT_MSG, numValidSteps, 6, kUint16),
    FIT_FIELD(FIT_WORKOUT_MSG, sport, 4, kEnum),
};

// messageIndex uses field number 254, which like the 253 timestamps still fits the uint8_t number
// the macro stores.
const Field kWorkoutStep[] = {
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, wktStepName, 0, kString),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, durationValue, 2, kUint32),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, targetValue, 4, kUint32),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, customTargetValueLow, 5, kUint32),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, customTargetValueHigh, 6, kUint32),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, durationType, 1, kEnum),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, targetType, 3, kEnum),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, intensity, 7, kEnum),
    FIT_FIELD(FIT_WORKOUT_STEP_MSG, messageIndex, 254, kUint16),
};

const Field kWeightScale[] = {
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, weight, 0, kUint16),
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, percentFat, 1, kUint16),
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, percentHydration, 2, kUint16),
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, boneMass, 4, kUint16),
    FIT_FIELD(FIT_WEIGHT_SCALE_MSG, muscleMass, 5, kUint16),
};

// This table has no timestamp entry, so a lookup of field 253 here gives nullptr.
const Field kFileCreator[] = {
    FIT_FIELD(FIT_FILE_CREATOR_MSG, softwareVersion, 0, kUint16),
    FIT_FIELD(FIT_FILE_CREATOR_MSG, hardwareVersion, 1, kUint8),
};

// The maker's other messages.

const Field kZavUserProfile[] = {
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field0, 0, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field10, 10, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field19, 19, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field2, 2, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field3, 3, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field4, 4, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field5, 5, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field6, 6, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field7, 7, kUint32),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field8, 8, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field9, 9, kUint16),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field11, 11, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field12, 12, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field13, 13, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field14, 14, kUint16),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field15, 15, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field16, 16, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field17, 17, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field18, 18, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field20, 20, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field21, 21, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field22, 22, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field23, 23, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field24, 24, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field25, 25, kUint8),
    FIT_FIELD(FIT_ZAV_USER_PROF_MSG, field26, 26, kUint16),
};

// As in the other maker tables, members are named by their field numbers and the rows need not run
// in that order: field6 comes first here.
const Field kZavBikeProfile[] = {
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field6, 6, kUint16),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field1, 1, kUint16),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field2, 2, kUint8),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field3, 3, kUint8),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field4, 4, kUint8),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field7, 7, kUint16),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field8, 8, kUint16),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field9, 9, kUint16),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field10, 10, kUint8),
    FIT_FIELD(FIT_ZAV_BIKE_PROF_MSG, field11, 11, kUint8),
};

const Field kZavDisplayProfile[] = {
    FIT_FIELD(FIT_ZAV_DISP_PROF_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_DISP_PROF_MSG, field0, 0, kUint8),
    FIT_FIELD(FIT_ZAV_DISP_PROF_MSG, field1, 1, kString),
    FIT_FIELD(FIT_ZAV_DISP_PROF_MSG, field2, 2, kUint8),
    FIT_FIELD(FIT_ZAV_DISP_PROF_MSG, field3, 3, kUint8),
};

const Field kZavWdtProfile[] = {
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field0, 0, kUint8),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field1, 1, kUint8),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field2, 2, kUint8),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field3, 3, kUint16),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field4, 4, kUint16),
    FIT_FIELD(FIT_ZAV_WDT_PROF_MSG, field5, 5, kUint16),
};

const Field kZavTotals[] = {
    FIT_FIELD(FIT_ZAV_TOTALS_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_TOTALS_MSG, field0, 0, kUint8),
    FIT_FIELD(FIT_ZAV_TOTALS_MSG, field1, 1, kUint32),
    FIT_FIELD(FIT_ZAV_TOTALS_MSG, field2, 2, kUint32),
    FIT_FIELD(FIT_ZAV_TOTALS_MSG, field3, 3, kUint32),
};

const Field kZavSession[] = {
    FIT_FIELD(FIT_ZAV_SESSION_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_SESSION_MSG, field0, 0, kUint16),
};

// kZavCompat and kZavSession have the same shape, a timestamp and a 16-bit field0, but stay
// separate tables so each global number keeps its own layout.
const Field kZavCompat[] = {
    FIT_FIELD(FIT_ZAV_COMPAT_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_COMPAT_MSG, field0, 0, kUint16),
};

const Field kZavIndoorSet[] = {
    FIT_FIELD(FIT_ZAV_INDOOR_SET_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_INDOOR_SET_MSG, field0, 0, kUint16),
    FIT_FIELD(FIT_ZAV_INDOOR_SET_MSG, field1, 1, kUint8),
    FIT_FIELD(FIT_ZAV_INDOOR_SET_MSG, field2, 2, kUint8),
};

// A new message needs both a table like this one and a row in kLayouts; without the row forGlobal
// returns nullptr for its number.
const Field kZavIndoorGearOffset[] = {
    FIT_FIELD(FIT_ZAV_INDOOR_GEAR_OFFSET_MSG, timestamp, 253, kUint32),
    FIT_FIELD(FIT_ZAV_INDOOR_GEAR_OFFSET_MSG, field0, 0, kUint16),
    FIT_FIELD(FIT_ZAV_INDOOR_GEAR_OFFSET_MSG, field1, 1, kUint16),
};

#undef FIT_FIELD

// The field count comes from std::size of the table, so adding or removing a row needs no count
// edit; std::size does not compile for a pointer, so the macro accepts only real arrays.
#define FIT_LAYOUT(global, table) FitMessageLayout{global, table, int(std::size(table))}

// One row per known global message, each pointing at its table above. forGlobal takes the first
// row with a matching number, so a number listed twice would only ever reach its first table;
// otherwise the row order only changes how far a lookup scans.
const FitMessageLayout kLayouts[] = {
    FIT_LAYOUT(FitMessageLayout::FileId, kFileId),
    FIT_LAYOUT(FitMessageLayout::DeviceSettings, kDeviceSettings),
    FIT_LAYOUT(FitMessageLayout::UserProfile, kUserProfile),
    FIT_LAYOUT(FitMessageLayout::HrmProfile, kHrmProfile),
    FIT_LAYOUT(FitMessageLayout::BikeProfile, kBikeProfile),
    FIT_LAYOUT(FitMessageLayout::ZonesTarget, kZonesTarget),
    FIT_LAYOUT(FitMessageLayout::HrZone, kHrZone),
    FIT_LAYOUT(FitMessageLayout::PowerZone, kPowerZone),
    FIT_LAYOUT(FitMessageLayout::Session, kSession),
    FIT_LAYOUT(FitMessageLayout::Lap, kLap),
    FIT_LAYOUT(FitMessageLayout::Record, kRecord),
    FIT_LAYOUT(FitMessageLayout::Event, kEvent),
    FIT_LAYOUT(FitMessageLayout::DeviceInfo, kDeviceInfo),
    FIT_LAYOUT(FitMessageLayout::Workout, kWorkout),
    FIT_LAYOUT(FitMessageLayout::WorkoutStep, kWorkoutStep),
    FIT_LAYOUT(FitMessageLayout::WeightScale, kWeightScale),
    FIT_LAYOUT(FitMessageLayout::Activity, kActivity),
    FIT_LAYOUT(FitMessageLayout::FileCreator, kFileCreator),
    FIT_LAYOUT(FitMessageLayout::ZavComment, kZavComment),
    FIT_LAYOUT(FitMessageLayout::ZavUserProfile, kZavUserProfile),
    FIT_LAYOUT(FitMessageLayout::ZavBikeProfile, kZavBikeProfile),
    FIT_LAYOUT(FitMessageLayout::ZavDisplayProfile, kZavDisplayProfile),
    FIT_LAYOUT(FitMessageLayout::ZavWdtProfile, kZavWdtProfile),
    FIT_LAYOUT(FitMessageLayout::ZavTotals, kZavTotals),
    FIT_LAYOUT(FitMessageLayout::ZavSession, kZavSession),
    FIT_LAYOUT(FitMessageLayout::ZavCompat, kZavCompat),
    FIT_LAYOUT(FitMessageLayout::ZavIndoorSet, kZavIndoorSet),
    FIT_LAYOUT(FitMessageLayout::ZavIndoorGearOffset, kZavIndoorGearOffset),
    FIT_LAYOUT(FitMessageLayout::ZavWorkoutStep, kZavWorkoutStep),
    FIT_LAYOUT(FitMessageLayout::ZavWorkoutInfo, kZavWorkoutInfo),
};

#undef FIT_LAYOUT
} // namespace

// Scans the table in order and stops at the first entry with the number: a WriteOnly match gives
// nullptr, as does a number the table lacks. For example, field 253 in the user profile and field
// 99 in the record table both give nullptr.
const FitMessageLayout::Field *FitMessageLayout::readableField(uint8_t number) const
{
    for (int i = 0; i < fieldCount; ++i) {
        if (fields[i].number == number)
            return fields[i].kind == WriteOnly ? nullptr : &fields[i];
    }
    return nullptr;
}

// Returns a pointer into the namespace-scope kLayouts array, so it stays valid for the whole run
// and must not be freed; an unknown global number gives nullptr.
const FitMessageLayout *FitMessageLayout::forGlobal(uint16_t globalNumber)
{
    // The range-for visits rows in declaration order, so the cost of a lookup grows with the row's
    // position.
    for (const FitMessageLayout &layout : kLayouts) {
        if (layout.globalNumber == globalNumber)
            return &layout;
    }
    return nullptr;
}

// Width in bytes of one value of a base-type code, looked up by the code's low five bits only, so
// 0x84 (kUint16) and 0x04 both give 2.
int FitMessageLayout::baseTypeSize(uint8_t baseType)
{
    // Seventeen widths, for indices 0 to 16; kUint16 (index 4) gives 2 and kUint32z (index 12)
    // gives 4.
    static constexpr int kSizes[] = {1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
    // Masking bounds the index to 0 through 31, so the check below has only indices 17 to 31 left
    // to reject.
    const unsigned index = baseType & 0x1F;
    // An index past the table gives 0 rather than a read beyond the array; 0x91, for example,
    // masks to 17 and gives 0.
    return index < std::size(kSizes) ? kSizes[index] : 0;
}
