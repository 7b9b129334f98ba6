/*
 * Plain value records for each FIT message the system reads or writes, with the profile constants
 * and the invalid markers FIT uses for absent values. Each struct stands for one global message
 * number, and each member's C++ type has the width of its stored field. Because a field a message
 * does not carry leaves the initial value in place, a struct's defaults decide whether an absent
 * field reads as zero or as the invalid marker. The records are declared and registered with Qt's
 * meta-type system so they can travel as signal arguments and inside QVariant.
 */
#pragma once

// Plain records of the FIT messages the system reads and writes. Members hold
// the raw values as stored in the file (no scale or offset applied); the
// initial value of each member is what it keeps when a message does not carry
// its field. Texts are the stored bytes (UTF-8, zero-terminated when shorter
// than the member).

#include <QMetaType>
#include <cstdint>

// The maker's manufacturer code; its own messages (0xFF03 to 0xFF12) are
// read only from files whose file_id names it.
constexpr uint16_t kFitManufacturerZav = 6;

// Values of the profile the system writes into sessions and activities.
constexpr uint8_t kFitSportCycling = 2;
constexpr uint8_t kFitEventSession = 8;
constexpr uint8_t kFitEventActivity = 26;
constexpr uint8_t kFitEventTypeStop = 1;
// Values the system reads of other writers' files.
constexpr uint8_t kFitEventTimer = 0;
// Together with kFitEventTimer this equals the initial event and eventType of FIT_EVENT_MSG, so an
// event message carrying neither field compares as a timer start.
constexpr uint8_t kFitEventTypeStart = 0;
// What a field holds when the file has no value for it.
constexpr uint8_t kFitInvalidUInt8 = 0xFF;
// Each marker is the all-ones pattern of its width: a uint16 field holding 65535 means no value,
// not a reading of 65535.
constexpr uint16_t kFitInvalidUInt16 = 0xFFFF;
constexpr uint32_t kFitInvalidUInt32 = 0xFFFFFFFF;

// The members add up to 1+1+2+4+4+2 = 14 bytes, but the uint32 alignment pads the struct to 16, so
// sizeof this struct is not the header's length on disk; headerSize tells the 12-byte header from
// the 14-byte one that carries headerCrc.
struct FIT_FILE_HEADER {
    uint8_t headerSize = 0;
    uint8_t protocolVersion = 0;
    uint16_t profileVersion = 0;
    uint32_t dataSize = 0;
    // Four characters with no terminating zero, so the array must not be treated as a C string.
    char dataType[4] = {};
    uint8_t headerCrc[2] = {};
};

// Global 0.
struct FIT_FILE_ID_MSG {
    // Unlike the other members this starts at 0 rather than the invalid marker, so a file_id
    // without it reads as serial 0.
    uint32_t serialNumber = 0;
    uint32_t timeCreated = 0xFFFFFFFF;
    // Starting at 0xFFFF means a file_id that leaves out its manufacturer never equals
    // kFitManufacturerZav, so such a file's maker messages are not read.
    uint16_t manufacturer = 0xFFFF;
    uint16_t product = 0xFFFF;
    uint16_t number = 0xFFFF;
    uint8_t type = 0xFF;
};

// Global 3. The reader leaves timestamp at 0.
struct FIT_USER_PROF_MSG {
    uint32_t timestamp = 0;
    // Up to 30 bytes of UTF-8 with no terminator when all 30 are used; FitTextField::read stops at
    // the first zero or after 30 bytes.
    char friendlyName[30] = {};
    uint8_t gender = 0xFF;
    uint8_t age = 0xFF;
    uint8_t height = 0xFF;
    // Stored in tenths of a kilogram under the FIT profile, so 725 is 72.5 kg.
    uint16_t weight = 0xFFFF;
    uint8_t language = 0xFF;
    uint8_t restingHeartRate = 0xFF;
    uint8_t defaultMaxBikingHeartRate = 0xFF;
    uint8_t defaultMaxHeartRate = 0xFF;
    uint8_t powerSetting = 0xFF;
    uint16_t localId = 0xFFFF;
    // The byte-array form of the invalid marker: each of the six bytes is 0xFF.
    uint8_t globalId[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t elevationSetting = 0xFF;
    uint8_t weightSetting = 0xFF;
    uint8_t speedSetting = 0xFF;
    uint8_t distanceSetting = 0xFF;
    uint8_t temperatureSetting = 0xFF;
    uint8_t heightSetting = 0xFF;
};

// Global 20.
struct FIT_REC_MSG {
    uint32_t timestamp = 0;
    // Semicircles: degrees are value × 180 / 2^31, so 2^30 is 90 degrees.
    int32_t positionLat = 0;
    int32_t positionLong = 0;
    // Under the FIT profile's scale of 5 and offset of 500, metres are value / 5 − 500: 2600 gives
    // 20 m.
    uint16_t altitude = 0;
    uint8_t heartRate = 0;
    uint8_t cadence = 0;
    // Thousandths of a metre per second: 8333 is about 30 km/h.
    uint16_t speed = 0;
    // Hundredths of a metre: 150000 is 1500 m.
    uint32_t distance = 0;
    uint16_t power = 0;
    int8_t temperature = 0;
    uint8_t leftRightBalance = 0;
    uint8_t gpsAccuracy = 0;
};

// Global 18.
struct FIT_SESSION_MSG {
    uint32_t startTime = 0;
    uint32_t timestamp = 0;
    // Starts at 0, so a session without sport reads as 0, not as kFitSportCycling.
    uint8_t sport = 0;
    uint8_t subSport = 0;
    uint16_t avgPower = 0;
    uint8_t avgCadence = 0;
    uint8_t avgHeartRate = 0;
    uint16_t avgSpeed = 0;
    // Thousandths of a second, so a one-hour ride stores 3600000.
    uint32_t totalElapsedTime = 0;
    uint32_t totalMovingTime = 0;
    uint32_t totalTimerTime = 0;
    uint16_t numLaps = 0;
    uint16_t firstLapIndex = 0;
    uint32_t totalDistance = 0;
    uint32_t totalWork = 0;
    uint16_t maxSpeed = 0;
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    uint8_t maxHeartRate = 0;
    uint16_t maxAltitude = 0;
    uint16_t minAltitude = 0;
    uint16_t normalizedPower = 0;
    // Under the FIT profile this is tenths, so 1000 is a score of 100.
    uint16_t trainingStressScore = 0;
    // Thousandths, so 850 is an intensity factor of 0.85.
    uint16_t intensityFactor = 0;
    uint16_t totalAscent = 0;
    uint16_t totalDescent = 0;
    int8_t avgTemperature = 0;
    uint8_t event = 0;
    uint8_t eventType = 0;
    uint16_t thresholdPower = 0;
};

// Global 34.
struct FIT_ACTIVITY_MSG {
    uint16_t numSessions = 0;
    uint32_t timestamp = 0;
    // Thousandths of a second, like the session's timer time.
    uint32_t totalTimerTime = 0;
    // Minus timestamp this gives the local offset from UTC in seconds, e.g. 3600 for one hour
    // ahead.
    uint32_t localTimestamp = 0;
    uint8_t type = 0;
    uint8_t event = 0;
    uint8_t eventType = 0;
};

// Global 0xFF03, the maker's comment.
struct FIT_ZAV_COMMENT_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint8_t kind = 0xFF;
    // No terminator when all 128 bytes are used; a text brought down by FitTextField::cut to at
    // most 128 bytes ends on a whole character.
    char text[128] = {};
};

// Global 0xFF11, the maker's workout step.
struct FIT_ZAV_WORKOUT_STEP_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint16_t power = 0xFFFF;
    uint8_t cadence = 0xFF;
    uint8_t heartRate = 0xFF;
    uint16_t value = 0xFFFF; // the step's decimal value in tenths
    uint8_t controlBy = 0xFF;
    uint16_t duration = 0xFFFF;
    // Zero-filled behind the text; a comment of exactly 100 bytes has no terminator.
    char comment[100] = {};
};

// Global 0xFF12, the maker's workout information.
struct FIT_ZAV_WORKOUT_INFO_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint8_t kind = 0xFF;
    // Same rule as the step comment: up to 100 bytes, no terminator when full.
    char name[100] = {};
};

// Standard messages that are only read.

// Global 2.
struct FIT_DEV_SETT_MSG {
    uint32_t utcOffset = 0;
};

// Global 4.
struct FIT_HRM_PROF_MSG {
    uint16_t hrmAntId = 0;
    uint8_t hrmAntIdTransType = 0;
};

// Global 6.
struct FIT_BIKE_PROF_MSG {
    // Starts all zero, so a bike profile without a name reads as an empty text.
    char name[30] = {};
    uint8_t sport = 0xFF;
    uint8_t subSport = 0xFF;
    uint16_t bikeSpdAntId = 0;
    uint16_t bikeCadAntId = 0;
    uint16_t bikePowerAntId = 0;
    uint16_t customWheelsize = 0xFFFF;
    uint8_t autoPowerZero = 0xFF;
    uint8_t id = 0xFF;
    uint8_t enabled = 0xFF;
    uint8_t bikeSpdAntIdTransType = 0;
    uint8_t bikeCadAntIdTransType = 0;
    uint8_t bikePowerAntIdTransType = 0;
    uint8_t crankLength = 0xFF;
    uint8_t spdEnabled = 0xFF;
};

// Global 7.
struct FIT_ZONES_TARGET_MSG {
    uint16_t functionalThresholdPower = 0;
    uint8_t hrCalcType = 0;
    uint8_t pwrCalcType = 0;
};

// Global 8.
struct FIT_HR_ZONE_MSG {
    uint8_t highBpm = 0;
    char name[10] = {};
};

// Global 9.
struct FIT_POWER_ZONE_MSG {
    uint16_t highValue = 0;
    char name[10] = {};
};

// Global 19.
struct FIT_LAP_MSG {
    uint32_t timestamp = 0;
    uint32_t startTime = 0;
    uint32_t totalElapsedTime = 0;
    uint32_t totalTimerTime = 0;
    uint32_t field52 = 0;
    uint8_t event = 0;
    uint8_t eventType = 0;
    uint32_t totalDistance = 0;
    uint32_t totalWork = 0;
    uint16_t normalizedPower = 0;
    uint16_t avgPower = 0;
    uint8_t avgCadence = 0;
    uint16_t avgSpeed = 0;
    uint8_t avgHeartRate = 0;
    uint16_t maxPower = 0;
    uint8_t maxCadence = 0;
    uint16_t maxSpeed = 0;
    uint8_t maxHeartRate = 0;
    uint16_t totalAscent = 0;
    uint16_t totalDescent = 0;
    uint16_t field45 = 0;
};

// Global 21.
struct FIT_EVENT_MSG {
    uint32_t timestamp = 0;
    uint8_t event = 0;
    uint8_t eventType = 0;
};

// Global 23.
struct FIT_DEV_INFO_MSG {
    uint32_t timestamp = 0;
    uint8_t deviceIndex = 0;
    uint8_t deviceType = 0;
    uint16_t manufacturer = 0;
    uint32_t serialNumber = 0;
    uint16_t product = 0;
    uint16_t softwareVersion = 0;
    uint8_t hardwareVersion = 0;
    uint32_t cumOperatingTime = 0;
    uint16_t batteryVoltage = 0;
    uint8_t batteryStatus = 0;
    char descriptor[30] = {};
    uint8_t antTransmissionType = 0;
    uint16_t antDeviceNumber = 0;
    uint8_t antNetwork = 0;
    uint8_t sourceType = 0;
};

// Global 26.
struct FIT_WORKOUT_MSG {
    uint32_t capabilities = 0;
    // The collector takes this as the workout's name; a later workout or maker workout-info
    // message replaces it, so the last one received wins.
    char wktName[30] = {};
    uint16_t numValidSteps = 0;
    uint8_t sport = 0;
};

// Global 27.
struct FIT_WORKOUT_STEP_MSG {
    char wktStepName[30] = {};
    // For durationType 6 the collector reads this as the message_index the repeat returns to,
    // masked the way the steps' own indices are; a value above 0xFFFF names no step.
    uint32_t durationValue = 0;
    // For a durationType 6 repeat this is the number of passes handed to repeatFrom.
    uint32_t targetValue = 0;
    uint32_t customTargetValueLow = 0;
    uint32_t customTargetValueHigh = 0;
    // 6 lays out a counted repeat; 7 to 13, 17, 18 and 27 are repeats ending on a condition met
    // while riding, which the collector notes as a problem instead of laying out; any other value
    // becomes a plain step.
    uint8_t durationType = 0;
    uint8_t targetType = 0;
    uint8_t intensity = 0;
    // The low 12 bits hold the index and the top bit marks a selected step, so 0x8003 is step 3,
    // selected.
    uint16_t messageIndex = 0xFFFF; // the step's place in the workout; none when left out
};

// Global 30.
struct FIT_WEIGHT_SCALE_MSG {
    // All members start at the invalid markers; weight is in hundredths of a kilogram, so 7250 is
    // 72.5 kg.
    uint32_t timestamp = 0xFFFFFFFF;
    uint16_t weight = 0xFFFF;
    uint16_t percentFat = 0xFFFF;
    uint16_t percentHydration = 0xFFFF;
    uint16_t boneMass = 0xFFFF;
    uint16_t muscleMass = 0xFFFF;
};

// Global 49.
struct FIT_FILE_CREATOR_MSG {
    uint16_t softwareVersion = 0;
    uint8_t hardwareVersion = 0;
};

// The maker's other messages; the system uses none of their meanings, so
// members are named by their field numbers.

// Global 0xFF04.
struct FIT_ZAV_USER_PROF_MSG {
    uint32_t timestamp = 0;
    uint8_t field0 = 0xFF;
    uint8_t field10 = 0xFF;
    uint8_t field19 = 0xFF;
    uint8_t field2 = 0xFF;
    uint8_t field3 = 0xFF;
    uint8_t field4 = 0xFF;
    uint8_t field5 = 0xFF;
    uint8_t field6 = 0xFF;
    uint32_t field7 = 0xFFFFFFFF;
    uint8_t field8 = 0xFF;
    uint16_t field9 = 0xFFFF;
    uint8_t field11 = 0xFF;
    uint8_t field12 = 0xFF;
    uint8_t field13 = 0xFF;
    uint16_t field14 = 0xFFFF;
    uint8_t field15 = 0xFF;
    uint8_t field16 = 0xFF;
    uint8_t field17 = 0xFF;
    uint8_t field18 = 0xFF;
    uint8_t field20 = 0xFF;
    uint8_t field21 = 0xFF;
    uint8_t field22 = 0xFF;
    uint8_t field23 = 0xFF;
    uint8_t field24 = 0xFF;
    uint8_t field25 = 0xFF;
    uint16_t field26 = 0xFFFF;
};

// Global 0xFF05.
struct FIT_ZAV_BIKE_PROF_MSG {
    uint32_t timestamp = 0;
    uint16_t field6 = 0;
    uint16_t field1 = 0;
    uint8_t field2 = 0;
    uint8_t field3 = 0;
    uint8_t field4 = 0;
    uint16_t field7 = 0;
    uint16_t field8 = 0;
    uint16_t field9 = 0;
    uint8_t field10 = 0;
    uint8_t field11 = 0;
};

// Global 0xFF07.
struct FIT_ZAV_DISP_PROF_MSG {
    uint32_t timestamp = 0;
    uint8_t field0 = 0;
    char field1[10] = {};
    uint8_t field2 = 0;
    uint8_t field3 = 0;
};

// Global 0xFF08.
struct FIT_ZAV_WDT_PROF_MSG {
    uint32_t timestamp = 0;
    uint8_t field0 = 0;
    uint8_t field1 = 0;
    uint8_t field2 = 0;
    uint16_t field3 = 0;
    uint16_t field4 = 0;
    uint16_t field5 = 0;
};

// Global 0xFF0C.
struct FIT_ZAV_TOTALS_MSG {
    uint32_t timestamp = 0;
    uint8_t field0 = 0;
    uint32_t field1 = 0;
    uint32_t field2 = 0;
    uint32_t field3 = 0;
};

// Global 0xFF0D.
struct FIT_ZAV_SESSION_MSG {
    uint32_t timestamp = 0;
    uint16_t field0 = 0;
};

// Global 0xFF0E.
struct FIT_ZAV_COMPAT_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint16_t field0 = 0xFFFF;
};

// Global 0xFF0F.
struct FIT_ZAV_INDOOR_SET_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint16_t field0 = 0xFFFF;
    uint8_t field1 = 0xFF;
    uint8_t field2 = 0xFF;
};

// Global 0xFF10.
struct FIT_ZAV_INDOOR_GEAR_OFFSET_MSG {
    uint32_t timestamp = 0xFFFFFFFF;
    uint16_t field0 = 0xFFFF;
    uint16_t field1 = 0xFFFF;
};

// Declaring each type lets QVariant hold it and lets the meta-type templates find its id;
// registerFitMessageTypes below adds the run-time registration by name.
Q_DECLARE_METATYPE(FIT_FILE_HEADER)
Q_DECLARE_METATYPE(FIT_FILE_ID_MSG)
Q_DECLARE_METATYPE(FIT_USER_PROF_MSG)
Q_DECLARE_METATYPE(FIT_REC_MSG)
Q_DECLARE_METATYPE(FIT_SESSION_MSG)
Q_DECLARE_METATYPE(FIT_ACTIVITY_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_COMMENT_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_WORKOUT_STEP_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_WORKOUT_INFO_MSG)
Q_DECLARE_METATYPE(FIT_DEV_SETT_MSG)
Q_DECLARE_METATYPE(FIT_HRM_PROF_MSG)
Q_DECLARE_METATYPE(FIT_BIKE_PROF_MSG)
Q_DECLARE_METATYPE(FIT_ZONES_TARGET_MSG)
Q_DECLARE_METATYPE(FIT_HR_ZONE_MSG)
Q_DECLARE_METATYPE(FIT_POWER_ZONE_MSG)
Q_DECLARE_METATYPE(FIT_LAP_MSG)
Q_DECLARE_METATYPE(FIT_EVENT_MSG)
Q_DECLARE_METATYPE(FIT_DEV_INFO_MSG)
Q_DECLARE_METATYPE(FIT_WORKOUT_MSG)
Q_DECLARE_METATYPE(FIT_WORKOUT_STEP_MSG)
Q_DECLARE_METATYPE(FIT_WEIGHT_SCALE_MSG)
Q_DECLARE_METATYPE(FIT_FILE_CREATOR_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_USER_PROF_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_BIKE_PROF_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_DISP_PROF_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_WDT_PROF_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_TOTALS_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_SESSION_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_COMPAT_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_INDOOR_SET_MSG)
Q_DECLARE_METATYPE(FIT_ZAV_INDOOR_GEAR_OFFSET_MSG)

// Registers every record under its own name, for queued connections and
// QVariant; safe to call more than once.
inline void registerFitMessageTypes()
{
    // Each string spells the struct's name exactly, since connections made by signature name their
    // argument types by these strings.
    qRegisterMetaType<FIT_FILE_HEADER>("FIT_FILE_HEADER");
    qRegisterMetaType<FIT_FILE_ID_MSG>("FIT_FILE_ID_MSG");
    qRegisterMetaType<FIT_USER_PROF_MSG>("FIT_USER_PROF_MSG");
    qRegisterMetaType<FIT_REC_MSG>("FIT_REC_MSG");
    qRegisterMetaType<FIT_SESSION_MSG>("FIT_SESSION_MSG");
    qRegisterMetaType<FIT_ACTIVITY_MSG>("FIT_ACTIVITY_MSG");
    qRegisterMetaType<FIT_ZAV_COMMENT_MSG>("FIT_ZAV_COMMENT_MSG");
    qRegisterMetaType<FIT_ZAV_WORKOUT_STEP_MSG>("FIT_ZAV_WORKOUT_STEP_MSG");
    qRegisterMetaType<FIT_ZAV_WORKOUT_INFO_MSG>("FIT_ZAV_WORKOUT_INFO_MSG");
    qRegisterMetaType<FIT_DEV_SETT_MSG>("FIT_DEV_SETT_MSG");
    qRegisterMetaType<FIT_HRM_PROF_MSG>("FIT_HRM_PROF_MSG");
    qRegisterMetaType<FIT_BIKE_PROF_MSG>("FIT_BIKE_PROF_MSG");
    qRegisterMetaType<FIT_ZONES_TARGET_MSG>("FIT_ZONES_TARGET_MSG");
    qRegisterMetaType<FIT_HR_ZONE_MSG>("FIT_HR_ZONE_MSG");
    qRegisterMetaType<FIT_POWER_ZONE_MSG>("FIT_POWER_ZONE_MSG");
    qRegisterMetaType<FIT_LAP_MSG>("FIT_LAP_MSG");
    qRegisterMetaType<FIT_EVENT_MSG>("FIT_EVENT_MSG");
    qRegisterMetaType<FIT_DEV_INFO_MSG>("FIT_DEV_INFO_MSG");
    qRegisterMetaType<FIT_WORKOUT_MSG>("FIT_WORKOUT_MSG");
    qRegisterMetaType<FIT_WORKOUT_STEP_MSG>("FIT_WORKOUT_STEP_MSG");
    qRegisterMetaType<FIT_WEIGHT_SCALE_MSG>("FIT_WEIGHT_SCALE_MSG");
    qRegisterMetaType<FIT_FILE_CREATOR_MSG>("FIT_FILE_CREATOR_MSG");
    qRegisterMetaType<FIT_ZAV_USER_PROF_MSG>("FIT_ZAV_USER_PROF_MSG");
    qRegisterMetaType<FIT_ZAV_BIKE_PROF_MSG>("FIT_ZAV_BIKE_PROF_MSG");
    qRegisterMetaType<FIT_ZAV_DISP_PROF_MSG>("FIT_ZAV_DISP_PROF_MSG");
    qRegisterMetaType<FIT_ZAV_WDT_PROF_MSG>("FIT_ZAV_WDT_PROF_MSG");
    qRegisterMetaType<FIT_ZAV_TOTALS_MSG>("FIT_ZAV_TOTALS_MSG");
    qRegisterMetaType<FIT_ZAV_SESSION_MSG>("FIT_ZAV_SESSION_MSG");
    qRegisterMetaType<FIT_ZAV_COMPAT_MSG>("FIT_ZAV_COMPAT_MSG");
    qRegisterMetaType<FIT_ZAV_INDOOR_SET_MSG>("FIT_ZAV_INDOOR_SET_MSG");
    qRegisterMetaType<FIT_ZAV_INDOOR_GEAR_OFFSET_MSG>("FIT_ZAV_INDOOR_GEAR_OFFSET_MSG");
}
